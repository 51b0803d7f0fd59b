// The keystroke notation as s3270 actions, and the quoting of typed text.
#include <gtest/gtest.h>

#include "emulators/s3270/KeyActions.h"

using s3270::KeyStep;
using s3270::ParseKeyString;
using s3270::StringAction;

namespace {

KeyStep Key(const char* action, bool aid = false) {
    KeyStep s;
    s.action = action;
    s.aid = aid;
    s.reset = std::string(action) == "Reset()";
    return s;
}

KeyStep Text(const wchar_t* text) {
    KeyStep s;
    s.text = text;
    return s;
}

TEST(S3270Keys, EachMnemonicIsItsAction) {
    struct Case {
        const wchar_t* keys;
        std::vector<KeyStep> steps;
    } cases[] = {
        {L"@E", {Key("Enter()", true)}},
        {L"@C", {Key("Clear()", true)}},
        {L"@T@B", {Key("Tab()"), Key("BackTab()")}},
        {L"@0@F@R", {Key("Home()"), Key("EraseEOF()"), Key("Reset()")}},
        {L"@L@Z@U@V", {Key("Left()"), Key("Right()"), Key("Up()"), Key("Down()")}},
        {L"@N@D@I@q", {Key("Newline()"), Key("Delete()"), Key("ToggleInsert()"), Key("FieldEnd()")}},
        {L"@1@9@a@o", {Key("PF(1)", true), Key("PF(9)", true), Key("PF(10)", true),
                       Key("PF(24)", true)}},
        {L"@x@y@z", {Key("PA(1)", true), Key("PA(2)", true), Key("PA(3)", true)}},
        {L"@A@F@A@D@A@H", {Key("EraseInput()"), Key("DeleteWord()"), Key("SysReq()", true)}},
        {L"ab@@c@Ed", {Text(L"ab@c"), Key("Enter()", true), Text(L"d")}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        auto steps = ParseKeyString(c.keys);
        ASSERT_TRUE(steps) << c.keys;
        EXPECT_EQ(*steps, c.steps) << c.keys;
    }
}

TEST(S3270Keys, AFaultRefusesTheWholeString) {
    // p to w lie between the last PF key and PA1: none is a key.
    for (const wchar_t* keys : {L"abc@", L"@p", L"@w", L"@A", L"@A@X", L"@AF", L"a\tb", L"@?",
                                L"x\x7f"}) {
        EXPECT_FALSE(ParseKeyString(keys)) << keys;
    }
}

TEST(S3270Keys, TypedTextIsQuotedForString) {
    EXPECT_EQ(StringAction(L"abc"), "String(\"abc\")");
    EXPECT_EQ(StringAction(L"say \"hi\" \\"), "String(\"say \\\"hi\\\" \\\\\")");
    EXPECT_EQ(StringAction(L"caf\u00e9 \u20ac"), "String(\"caf\\u00e9 \\u20ac\")");
}

}  // namespace
