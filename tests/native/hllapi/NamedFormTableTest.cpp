// The README's table of named forms is the one the function table makes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hllapi/Functions.h"
#include "hllapi/NamedFormTable.h"

namespace {

std::string ReadmeTable() {
    std::ifstream file(std::string(HC_SOURCE_DIR) + "/README.md", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    const std::string begin = std::string(hllapi::kNamedFormTableBegin) + "\n";
    const std::string end = std::string("\n") + hllapi::kNamedFormTableEnd + "\n";
    const std::size_t from = readme.find(begin);
    const std::size_t to = readme.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from) return "(no table)";
    return readme.substr(from + begin.size(), to + 1 - from - begin.size());
}

TEST(NamedFormTable, ReadmeHoldsTheTable) {
    EXPECT_EQ(ReadmeTable(), hllapi::NamedFormTable())
        << "README.md's table of named forms is stale: run scripts/named-forms-table";
}

TEST(NamedFormTable, EveryNamedFormHasItsRowWithItsNumber) {
    const std::string table = hllapi::NamedFormTable();
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) {
        if (info.scriptName.empty()) continue;
        const std::string start = "| `" + std::string(info.scriptName);
        const std::size_t at = table.find(start);
        ASSERT_NE(at, std::string::npos) << info.scriptName;
        const std::string row = table.substr(at, table.find('\n', at) - at);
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
