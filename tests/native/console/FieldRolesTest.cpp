// The catalogue, the field roles each entry gives the rows, the order of their writes, and the
// length rule.
#include <gtest/gtest.h>

#include <climits>

#include "console/Catalogue.h"
#include "tests/native/console/ConsoleFakes.h"

namespace {

using console::Operation;
using console::RowId;
using console_testing::ConsoleHarness;

TEST(Catalogue, EntriesInListOrder) {
    struct Case {
        const wchar_t* text;
        std::int32_t function;
        Operation operation;
    } cases[] = {
        {L"Connect Presentation Space", 1, Operation::ConnectPresentationSpace},
        {L"Disconnect Presentation Space", 2, Operation::DisconnectPresentationSpace},
        {L"Send Key", 3, Operation::SendKey},
        {L"Copy Presentation Space", 5, Operation::CopyPresentationSpace},
        {L"Search Presentation Space", 6, Operation::SearchPresentationSpace},
        {L"Query Cursor Location", 7, Operation::QueryCursorLocation},
        {L"Copy String to Presentation Space", 15, Operation::CopyStringToPresentationSpace},
        {L"Set Cursor Position", 40, Operation::SetCursorPosition},
    };
    const auto& entries = console::Catalogue();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].text, cases[i].text) << i;
        EXPECT_EQ(entries[i].function, cases[i].function) << i;
        EXPECT_EQ(entries[i].operation, cases[i].operation) << i;
    }
}

// Each entry is the table's row of its number: its list text is the row's name, and the
// defaults an operation leaves to the table are the row's.
TEST(Catalogue, EntriesAreRowsOfTheFunctionTable) {
    for (const console::CatalogueEntry& entry : console::Catalogue()) {
        const hllapi::FunctionInfo* row = hllapi::FindFunction(entry.function);
        ASSERT_NE(row, nullptr) << entry.function;
        EXPECT_EQ(entry.info, row) << entry.function;
        EXPECT_EQ(entry.text, std::wstring(row->name.begin(), row->name.end()));
        EXPECT_EQ(entry.fixedData, std::wstring(row->fixedData.begin(), row->fixedData.end()));
    }
    struct Case {
        Operation operation;
        const wchar_t* data;
        std::int32_t position;
    } cases[] = {
        {Operation::ConnectPresentationSpace, L"", 0},
        {Operation::SendKey, L"@E", 0},
        {Operation::SearchPresentationSpace, L"Welcome", 1},  // the table's default position
        {Operation::CopyStringToPresentationSpace, L"Sample string", 1860},
        {Operation::SetCursorPosition, L"", 1862},
    };
    for (const Case& c : cases) {
        const console::CatalogueEntry& entry = console::EntryOf(c.operation);
        EXPECT_EQ(entry.operation, c.operation);
        EXPECT_EQ(entry.defaults.data, c.data) << entry.function;
        EXPECT_EQ(entry.defaults.position, c.position) << entry.function;
    }
}

struct RolesCase {
    int position;
    const wchar_t* dataCaption;
    const wchar_t* dataText;
    bool dataEditable;
    const wchar_t* lengthCaption;
    const wchar_t* lengthText;
    bool lengthEditable;
    const wchar_t* codeCaption;
    bool codeEditable;
};

const RolesCase kRoles[] = {
    {0, L"Session ID:", L"A", false, L"Data Length:", L"1", false, L"Return Code:", false},
    {1, L"Session ID:", L"A", false, L"Data Length:", L"1", false, L"Return Code:", false},
    {2, L"Send Key String:", L"", true, L"Data Length:", L"0", false, L"Return Code:", false},
    {3, L"Data:", L"N/A", false, L"Data Length:", L"N/A", false, L"Return Code:", false},
    {4, L"Search String:", L"", true, L"String Length:", L"", true, L"Position:", true},
    {5, L"Data:", L"N/A", false, L"Data Length:", L"N/A", false, L"Return Code:", false},
    {6, L"String to Copy:", L"", true, L"String Length:", L"", true, L"Position:", true},
    {7, L"Cursor Location:", L"N/A", false, L"Data Length:", L"N/A", false, L"Cursor Position:",
     true},
};

// Every entry, chosen after another whose rows hold text, gives its own roles and an empty code
// row: the return code of the previous execution is gone.
TEST(FieldRoles, EachPositionGivesItsRoles) {
    for (const RolesCase& c : kRoles) {
        for (int before : {0, 4, 7}) {
            ConsoleHarness h;
            h.console.cboFunction_Click(before);
            h.console.UserEdited(RowId::Data, L"typed");
            h.console.UserEdited(RowId::Length, L"99");
            h.console.UserEdited(RowId::Code, L"24");
            h.console.cboFunction_Click(c.position);
            const auto& data = h.console.Row(RowId::Data);
            const auto& length = h.console.Row(RowId::Length);
            const auto& code = h.console.Row(RowId::Code);
            SCOPED_TRACE(testing::Message() << "position " << c.position << " after " << before);
            EXPECT_EQ(data.caption, c.dataCaption);
            EXPECT_EQ(data.text, c.dataText);
            EXPECT_EQ(data.editable, c.dataEditable);
            EXPECT_EQ(length.caption, c.lengthCaption);
            EXPECT_EQ(length.text, c.lengthText);
            EXPECT_EQ(length.editable, c.lengthEditable);
            EXPECT_EQ(code.caption, c.codeCaption);
            EXPECT_EQ(code.text, L"");
            EXPECT_EQ(code.editable, c.codeEditable);
        }
    }
}

// Writing the data text runs the length rule at once, so its count appears before the entry's
// own length text, which is the one that stays.
TEST(FieldRoles, OrderOfWrites) {
    struct Case {
        int position;
        std::vector<std::wstring> writes;
    } cases[] = {
        {0,
         {L"caption data Session ID:", L"text data A", L"text length 1", L"editable data no",
          L"caption length Data Length:", L"text length 1", L"editable length no",
          L"caption code Return Code:", L"text code ", L"editable code no"}},
        {1,
         {L"caption data Session ID:", L"text data A", L"text length 1", L"editable data no",
          L"caption length Data Length:", L"text length 1", L"editable length no",
          L"caption code Return Code:", L"text code ", L"editable code no"}},
        {2,
         {L"caption data Send Key String:", L"text data ", L"text length 0", L"editable data yes",
          L"caption length Data Length:", L"text length 0", L"editable length no",
          L"caption code Return Code:", L"text code ", L"editable code no"}},
        {3,
         {L"caption data Data:", L"text data N/A", L"text length 3", L"editable data no",
          L"caption length Data Length:", L"text length N/A", L"editable length no",
          L"caption code Return Code:", L"text code ", L"editable code no"}},
        {4,
         {L"caption data Search String:", L"editable data yes", L"text data ", L"text length 0",
          L"caption length String Length:", L"text length ", L"editable length yes",
          L"caption code Position:", L"text code ", L"editable code yes"}},
        {5,
         {L"caption data Data:", L"text data N/A", L"text length 3", L"editable data no",
          L"caption length Data Length:", L"text length N/A", L"editable length no",
          L"caption code Return Code:", L"text code ", L"editable code no"}},
        {6,
         {L"caption data String to Copy:", L"text data ", L"text length 0", L"editable data yes",
          L"caption length String Length:", L"text length ", L"editable length yes",
          L"caption code Position:", L"text code ", L"editable code yes"}},
        {7,
         {L"caption data Cursor Location:", L"text data N/A", L"text length 3", L"editable data no",
          L"caption length Data Length:", L"text length N/A", L"editable length no",
          L"caption code Cursor Position:", L"text code ", L"editable code yes"}},
    };
    for (const auto& c : cases) {
        ConsoleHarness h;
        h.console.UserEdited(RowId::Data, L"abcdef");  // so the length rule's write shows
        h.log.lines.clear();
        h.console.cboFunction_Click(c.position);
        EXPECT_EQ(h.log.lines, c.writes) << "position " << c.position;
    }
}

TEST(FieldRoles, OtherPositionsChangeNothing) {
    for (int position : {-1, 8, 9, 100, INT_MIN, INT_MAX}) {
        ConsoleHarness h;
        h.console.cboFunction_Click(4);
        h.console.UserEdited(RowId::Data, L"abc");
        h.console.UserEdited(RowId::Code, L"12");
        auto before = h.Snapshot();
        h.log.lines.clear();
        h.console.cboFunction_Click(position);
        EXPECT_TRUE(h.Snapshot() == before) << position;
        EXPECT_TRUE(h.log.lines.empty()) << position;
    }
}

TEST(LengthRule, FollowsTheDataTextInEveryConfiguration) {
    for (int position = 0; position < 8; ++position) {
        ConsoleHarness h;
        h.Choose(position);
        h.console.UserEdited(RowId::Data, L"abc");
        EXPECT_EQ(h.Text(RowId::Length), L"3") << position;
        // The typed text is the window's already; only the length row is written back to it.
        EXPECT_EQ(h.log.lines, std::vector<std::wstring>{L"text length 3"}) << position;
    }
}

TEST(LengthRule, CountsCharactersNotBytes) {
    ConsoleHarness h;
    h.Choose(2);
    h.console.UserEdited(RowId::Data, L"\u20AC\u00E9  ");
    EXPECT_EQ(h.Text(RowId::Length), L"4");
    h.console.UserEdited(RowId::Data, L"");
    EXPECT_EQ(h.Text(RowId::Length), L"0");
}

TEST(LengthRule, ATypedCountIsOverwrittenByTheNextDataChange) {
    for (int position : {4, 6}) {
        ConsoleHarness h;
        h.Choose(position);
        h.console.UserEdited(RowId::Data, L"ab");
        h.console.UserEdited(RowId::Length, L"10");
        EXPECT_EQ(h.Text(RowId::Length), L"10");
        EXPECT_EQ(h.log.lines,
                  std::vector<std::wstring>{L"text length 2"});  // typing is not echoed
        h.console.UserEdited(RowId::Data, L"abc");
        EXPECT_EQ(h.Text(RowId::Length), L"3") << position;
    }
}

TEST(LengthRule, TxtDataChangeAloneRecountsTheDataText) {
    ConsoleHarness h;
    h.Choose(6);
    h.console.UserEdited(RowId::Length, L"77");
    h.console.txtData_Change();
    EXPECT_EQ(h.Text(RowId::Length), L"0");
}

}  // namespace
