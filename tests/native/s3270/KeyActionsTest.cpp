// The keystroke notation as s3270 actions, and the quoting of typed text.
#include <gtest/gtest.h>

#include "emulators/s3270/KeyActions.h"
#include "tests/native/support/Fakes.h"

using s3270::KeyStep;
using s3270::StringAction;
using testing_support::FakeCodePage;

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

std::optional<std::vector<KeyStep>> Parse(const std::string& keys) {
    static const FakeCodePage codePage;
    return s3270::ParseKeyString(keys, codePage);
}

TEST(S3270Keys, EachMnemonicIsItsAction) {
    struct Case {
        std::string keys;
        std::vector<KeyStep> steps;
    } cases[] = {
        {"@E", {Key("Enter()", true)}},
        {"@C", {Key("Clear()", true)}},
        {"@T@B", {Key("Tab()"), Key("BackTab()")}},
        {"@0@F@R", {Key("Home()"), Key("EraseEOF()"), Key("Reset()")}},
        {"@L@Z@U@V", {Key("Left()"), Key("Right()"), Key("Up()"), Key("Down()")}},
        {"@N@D@I@q", {Key("Newline()"), Key("Delete()"), Key("ToggleInsert()"), Key("FieldEnd()")}},
        {"@1@9@a@o", {Key("PF(1)", true), Key("PF(9)", true), Key("PF(10)", true),
                      Key("PF(24)", true)}},
        {"@x@y@z", {Key("PA(1)", true), Key("PA(2)", true), Key("PA(3)", true)}},
        {"@A@F@A@D@A@H", {Key("EraseInput()"), Key("DeleteWord()"), Key("SysReq()", true)}},
        {"ab@@c@Ed", {Text(L"ab@c"), Key("Enter()", true), Text(L"d")}},
        {"caf\xe9 \x80", {Text(L"caf\u00e9 \u20ac")}},  // typed bytes through the code page
        {"", {}},
    };
    for (const auto& c : cases) {
        auto steps = Parse(c.keys);
        ASSERT_TRUE(steps) << c.keys;
        EXPECT_EQ(*steps, c.steps) << c.keys;
    }
}

TEST(S3270Keys, AFaultRefusesTheWholeString) {
    // p to w lie between the last PF key and PA1: none is a key.
    for (const char* keys : {"abc@", "@p", "@w", "@A", "@A@X", "@AF", "a\tb", "@?", "x\x7f"}) {
        EXPECT_FALSE(Parse(keys)) << keys;
    }
}

TEST(S3270Keys, AKeyOfTheNotationWithoutAnActionRefusesTheWholeString) {
    // Keys a 3270 keyboard has that the bridge does not press: refused like a fault, so nothing
    // of the string reaches s3270.
    for (const char* keys : {"@J", "ab@O", "@P", "@$", "@<", "@A@Q", "@A@J", "@A@I", "@A@E",
                             "@S@x", "@S@y", "@E@A@T"}) {
        EXPECT_FALSE(Parse(keys)) << keys;
    }
}

TEST(S3270Keys, TypedTextIsQuotedForString) {
    EXPECT_EQ(StringAction(L"abc"), "String(\"abc\")");
    EXPECT_EQ(StringAction(L"say \"hi\" \\"), "String(\"say \\\"hi\\\" \\\\\")");
    EXPECT_EQ(StringAction(L"caf\u00e9 \u20ac"), "String(\"caf\\u00e9 \\u20ac\")");
}

}  // namespace
