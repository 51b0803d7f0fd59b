// The script format page's table of named forms is the one the function table makes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hllapi/Functions.h"
#include "hllapi/NamedFormTable.h"

namespace {

// Compares the table of named forms stored in a text page with the string NamedFormTable() builds,
// then checks that string itself. PageTable cuts the page's copy out from between its begin and
// end marker lines, and the first test wants it equal byte for byte. The other two tests work on
// the built string alone: one looks up a row for each function that has a script name, the other
// pins how parameters are written.
std::string PageTable() {
    std::ifstream file(std::string(HC_SOURCE_DIR) + "/" + hllapi::kNamedFormTablePage,
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const std::string begin = std::string(hllapi::kNamedFormTableBegin) + "\n";
    const std::string end = std::string("\n") + hllapi::kNamedFormTableEnd + "\n";
    const std::size_t from = page.find(begin);
    const std::size_t to = page.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from) return "(no table)";
    // The end marker is searched with the line break before it, and the + 1 keeps that break as
    // the table's last character. With the page "B\nrow\nE\n", from is 0, begin.size() is 2 and to
    // is 5, so 4 characters are taken: "row\n".
    return page.substr(from + begin.size(), to + 1 - from - begin.size());
}

TEST(NamedFormTable, PageHoldsTheTable) {
    EXPECT_EQ(PageTable(), hllapi::NamedFormTable())
        << hllapi::kNamedFormTablePage
        << "'s table of named forms is stale: run scripts/named-forms-table";
}

TEST(NamedFormTable, EveryNamedFormHasItsRowWithItsNumber) {
    const std::string table = hllapi::NamedFormTable();
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) {
        if (info.scriptName.empty()) continue;
        const std::string start = "| `" + std::string(info.scriptName);
        const std::size_t at = table.find(start);
        ASSERT_NE(at, std::string::npos) << info.scriptName;
        // Cutting at the line break keeps a number in a later row from satisfying the check below.
        const std::string row = table.substr(at, table.find('\n', at) - at);
        // The blanks and bars on both sides make the number fill its cell, so 1 is not found
        // inside 10.
        EXPECT_NE(row.find(" | " + std::to_string(info.number) + " | "), std::string::npos) << row;
    }
}

TEST(NamedFormTable, OptionalPartsAreBracketedAndRequiredOnesAreNot) {
    const std::string table = hllapi::NamedFormTable();
    for (const char* row : {"| `copypstostring at N length L` |", "| `copyps [length N]` |",
                            "| `search STRING [from N]` |", "| `querystatus [NAME] [length N]` |",
                            "| `startnotify P\\|O\\|B` ", "| `copyfield at N length L` |"}) {
        EXPECT_NE(table.find(row), std::string::npos) << row;
    }
}

}  // namespace
