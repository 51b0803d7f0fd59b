// Send Key: the keys the session presses and the ones it refuses, typing, cursor keys, the
// keyboard lock and Reset, and the simulated host's answers to AID keys.
#include <gtest/gtest.h>

#include <climits>

#include "tests/native/sim/SessionTestSupport.h"

using namespace sim_testing;
namespace fn = hllapi::fn;
namespace welcome = sim::welcome;

namespace {

using SendKey = ConnectedSession;

TEST_F(SendKey, TypingAndCursorKeys) {
    // Each case starts on a fresh welcome screen with the cursor set to start.
    struct Case {
        const char* name;
        int start;
        std::string keys;
        int cursorAfter;
        int checkAt;  // 0: no text to check
        std::string text;
    } cases[] = {
        {"types at the cursor", 656, "abc", 659, 656, std::string("abc\0", 4)},
        {"overwrites", 656, "abc@0XY", 658, 656, "XYc"},
        {"literal @", 656, "a@@b", 659, 656, "a@b"},
        {"runs on into the next field", 656, "123456789", 737, 656, "12345678"},
        {"the next field gets the rest", 656, "123456789", 737, 736, std::string("9\0", 2)},
        {"last field wraps to the first", 1920, "z", 656, 1920, "z"},
        {"tab", 656, "@T", 736, 0, ""},
        {"tab from inside a field", 660, "@T", 736, 0, ""},
        {"tab twice", 656, "@T@T", 1860, 0, ""},
        {"tab wraps", 1860, "@T", 656, 0, ""},
        {"tab from protected text", 2, "@T", 656, 0, ""},
        {"backtab to the field start", 1865, "@B", 1860, 0, ""},
        {"backtab from a field start", 736, "@B", 656, 0, ""},
        {"backtab wraps", 656, "@B", 1860, 0, ""},
        {"backtab from protected text", 1000, "@B", 736, 0, ""},
        {"home", 1900, "@0", 656, 0, ""},
        {"left", 656, "@L", 655, 0, ""},
        {"right", 656, "@Z", 657, 0, ""},
        {"up", 656, "@U", 576, 0, ""},
        {"down", 656, "@V", 736, 0, ""},
        {"left wraps", 1, "@L", 1920, 0, ""},
        {"right wraps", 1920, "@Z", 1, 0, ""},
        {"up wraps", 5, "@U", 1845, 0, ""},
        {"down wraps", 1915, "@V", 75, 0, ""},
        {"erase to end of field", 656, "abcdef@0@Z@Z@F", 658, 656,
         std::string("ab\0\0\0\0\0\0", 8)},
        {"erase leaves other fields", 656, "abc@Txyz@B@B@F", 656, 736, "xyz"},
        {"keys in order", 656, "a@Tb@Tc", 1861, 1860, "c"},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        CallWith(fresh, fn::kConnect, "A", 1, 0);
        ASSERT_EQ(CallWith(fresh, fn::kSetCursor, "", 0, c.start).rc, 0) << c.name;
        EXPECT_EQ(SendKeys(fresh, c.keys), 0) << c.name;
        EXPECT_EQ(fresh.Cursor(), c.cursorAfter) << c.name;
        EXPECT_FALSE(fresh.KeyboardLocked()) << c.name;
        if (c.checkAt) {
            EXPECT_EQ(TextAt(fresh, c.checkAt, c.text.size()), c.text) << c.name;
        }
    }
}

TEST_F(SendKey, LengthIsExplicit) {
    struct Case {
        std::string data;
        std::int32_t length;
        std::int32_t rc;
        std::string typed;  // at the userid field
    } cases[] = {
        {"abc", 2, 0, std::string("ab\0", 3)},
        {"ab@E", 3, 5, std::string("\0\0", 2)},  // cut inside a mnemonic: a lone @
        {std::string("ab\0cd", 5), 5, 5, std::string("\0\0", 2)},  // a zero byte is no key
        {"abc", 0, 2, std::string("\0", 1)},
        {"abc", -1, 2, std::string("\0", 1)},
        {"abc", INT_MIN, 2, std::string("\0", 1)},
        {std::string(255, 'k'), 255, 0, "kkkkkkkk"},
        {std::string(256, 'k'), 256, 2, std::string("\0", 1)},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        CallWith(fresh, fn::kConnect, "A", 1, 0);
        Result r = CallWith(fresh, fn::kSendKey, c.data, c.length, 0);
        EXPECT_EQ(r.rc, c.rc) << c.length;
        EXPECT_EQ(r.length, c.length) << c.length;
        EXPECT_EQ(TextAt(fresh, welcome::kUseridField, c.typed.size()), c.typed) << c.length;
    }
}

TEST_F(SendKey, HugeLengthIsRefusedWithoutReadingTheData) {
    std::int32_t function = fn::kSendKey;
    char data[2] = {'a', 'b'};
    std::int32_t length = INT_MAX;
    std::int32_t position = 0;
    EXPECT_EQ(session.Call(&function, data, &length, &position), 2);
}

TEST_F(SendKey, UnknownMnemonicRefusesTheWholeStringWithoutLocking) {
    for (const char* keys : {"@Q", "abc@Q", "abc@", "@E@Q", "a@Ab"}) {
        sim::Session fresh;
        CallWith(fresh, fn::kConnect, "A", 1, 0);
        std::string screen = fresh.Screen();
        EXPECT_EQ(SendKeys(fresh, keys), 5) << keys;
        EXPECT_EQ(fresh.Screen(), screen) << keys << ": a key of the string was processed";
        EXPECT_EQ(fresh.Cursor(), welcome::kUseridField) << keys;
        EXPECT_FALSE(fresh.KeyboardLocked()) << keys;
        EXPECT_EQ(SendKeys(fresh, "ok"), 0) << keys;
    }
}

TEST_F(SendKey, AKeyOfTheNotationTheSessionLacksRefusesTheWholeString) {
    // Keys a 3270 keyboard has but this session does not: the string is refused before any key
    // of it runs, as a fault is.
    for (const char* keys : {"@D", "abc@I", "@N", "@q", "x@A@F", "@A@Q", "@A@H", "@S@x", "@J",
                             "@O", "@P", "@$", "@<", "ab@E@A@D"}) {
        sim::Session fresh;
        CallWith(fresh, fn::kConnect, "A", 1, 0);
        std::string screen = fresh.Screen();
        EXPECT_EQ(SendKeys(fresh, keys), 5) << keys;
        EXPECT_EQ(fresh.Screen(), screen) << keys << ": a key of the string was processed";
        EXPECT_EQ(fresh.Cursor(), welcome::kUseridField) << keys;
        EXPECT_EQ(fresh.CurrentPanel(), sim::Panel::Welcome) << keys;
        EXPECT_FALSE(fresh.KeyboardLocked()) << keys;
    }
}

TEST_F(SendKey, TypingIntoProtectedTextLocksTheKeyboardUntilReset) {
    ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, 1).rc, 0);
    std::string screen = session.Screen();
    // @Z takes the cursor onto protected text; x locks; the keys after it are not processed.
    EXPECT_EQ(SendKeys(session, "@Zx@0"), 5);
    EXPECT_TRUE(session.KeyboardLocked());
    EXPECT_EQ(session.Cursor(), 2);
    EXPECT_EQ(session.Screen(), screen);

    // While locked every key but Reset is refused, AID keys too: the host sees nothing.
    struct Refused {
        const char* keys;
    } refused[] = {{"y"}, {"@T"}, {"@E"}, {"@C"}, {"@3"}, {"@x"}, {"y@R"}};
    for (const auto& r : refused) {
        EXPECT_EQ(SendKeys(session, r.keys), 5) << r.keys;
        EXPECT_TRUE(session.KeyboardLocked()) << r.keys;
        EXPECT_EQ(session.Screen(), screen) << r.keys;
        EXPECT_EQ(session.CurrentPanel(), sim::Panel::Welcome) << r.keys;
        EXPECT_EQ(session.Cursor(), 2) << r.keys;
    }
    // Other functions still answer; Set Cursor is allowed.
    EXPECT_EQ(CallWith(session, fn::kSearchPresentationSpace, "Welcome", 7, 1).rc, 0);
    EXPECT_EQ(CallWith(session, fn::kQueryCursorLocation, "", 0, 0).length, 2);
    EXPECT_EQ(CallWith(session, fn::kSetCursor, "", 0, welcome::kUseridField).rc, 0);

    // Reset unlocks, and the keys after it in the same string are processed.
    EXPECT_EQ(SendKeys(session, "@Rok"), 0);
    EXPECT_FALSE(session.KeyboardLocked());
    EXPECT_EQ(TextAt(session, welcome::kUseridField, 2), "ok");
    EXPECT_EQ(CallWith(session, fn::kCopyPresentationSpace, std::string(1920, ' '), 0, 0).rc, 0);
}

TEST_F(SendKey, KeysBeforeARefusedKeyStayDone) {
    // Typing runs through the userid field, then the cursor is put on the protected text
    // after the account field by Tab and Right moves.
    EXPECT_EQ(SendKeys(session, "ab@T@Z@Z@Z@Z@Z@Z@Z@Z@Zq@Rzz"), 5);
    EXPECT_EQ(TextAt(session, welcome::kUseridField, 2), "ab");
    EXPECT_EQ(session.Cursor(), welcome::kAccountField + 9);
    EXPECT_TRUE(session.KeyboardLocked());
    EXPECT_EQ(session.Row(10).find('q'), std::string::npos);
}

TEST_F(SendKey, EraseEofOnProtectedTextLocks) {
    ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, 100).rc, 0);
    EXPECT_EQ(SendKeys(session, "@F"), 5);
    EXPECT_TRUE(session.KeyboardLocked());
    EXPECT_EQ(SendKeys(session, "@R"), 0);
    EXPECT_FALSE(session.KeyboardLocked());
}

TEST_F(SendKey, TheHostAnswersEachAidKey) {
    struct Case {
        const char* name;
        std::string keys;
        sim::Panel panel;
        int cursor;
        std::string messageHas;  // on row 23; empty: the row is blank
        std::string screenHas;
    } cases[] = {
        {"enter shows the input", "ALICE@TACCT7@TLIST FILES@E", sim::Panel::Answer, 1860,
         "ENTER received: the host read 3 input fields.", "Userid    : ALICE"},
        {"enter shows every field", "ALICE@TACCT7@TLIST FILES@E", sim::Panel::Answer, 1860, "ENTER",
         "Command   : LIST FILES"},
        {"enter with nothing typed", "@E", sim::Panel::Answer, 1860, "ENTER",
         "Account   : (nothing typed)"},
        {"enter twice", "@Tfirst@Esecond@E", sim::Panel::Answer, 1860, "read 1 input field.",
         "Command   : second"},
        {"pf3 returns to the welcome screen", "ALICE@E@3", sim::Panel::Welcome, 656, "", "Welcome"},
        {"pf3 gives empty fields", "ALICE@3", sim::Panel::Welcome, 656, "", "Userid  ===>"},
        {"pf1 helps", "@1", sim::Panel::Welcome, 656, "PF3 comes back here", "Welcome"},
        {"other pf keys", "@7", sim::Panel::Welcome, 656, "PF7 is not assigned", "Welcome"},
        {"pf24", "@o", sim::Panel::Welcome, 656, "PF24 is not assigned", "Welcome"},
        {"pa keys", "@x", sim::Panel::Welcome, 656, "PA1 is not assigned", "Welcome"},
        {"pa3", "@z", sim::Panel::Welcome, 656, "PA3 is not assigned", "Welcome"},
        {"pf on the answer", "@E@8", sim::Panel::Answer, 1860, "PF8 is not assigned",
         "Input received"},
        {"pf3 after clear", "@C@3", sim::Panel::Welcome, 656, "", "Welcome"},
        {"enter after clear", "@Chello@E", sim::Panel::Answer, 1860,
         "the host read the cleared screen", "Screen    : hello"},
        {"several aid keys in order", "@E@C@3@7", sim::Panel::Welcome, 656, "PF7", "Welcome"},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        CallWith(fresh, fn::kConnect, "A", 1, 0);
        EXPECT_EQ(SendKeys(fresh, c.keys), 0) << c.name;
        EXPECT_EQ(fresh.CurrentPanel(), c.panel) << c.name;
        EXPECT_EQ(fresh.Cursor(), c.cursor) << c.name;
        EXPECT_FALSE(fresh.KeyboardLocked()) << c.name;
        std::string message = fresh.Row(welcome::kMessageRow);
        if (c.messageHas.empty()) {
            EXPECT_EQ(message, std::string(80, ' ')) << c.name;
        } else {
            EXPECT_NE(message.find(c.messageHas), std::string::npos) << c.name << ": " << message;
        }
        EXPECT_NE(fresh.Screen().find(c.screenHas), std::string::npos) << c.name;
        // Every panel but the cleared one keeps the command field at 1860.
        EXPECT_FALSE(fresh.IsProtected(1860)) << c.name;
        EXPECT_TRUE(fresh.IsFieldAttribute(1859)) << c.name;
    }
}

TEST_F(SendKey, ClearLeavesAnUnformattedScreenOfNulls) {
    EXPECT_EQ(SendKeys(session, "ALICE@C"), 0);
    EXPECT_EQ(session.CurrentPanel(), sim::Panel::Cleared);
    EXPECT_EQ(session.Screen(), std::string(1920, '\0'));
    EXPECT_EQ(session.Cursor(), 1);
    // Nothing is protected on an unformatted screen: text goes anywhere, and a string may run
    // to the end of the screen.
    EXPECT_EQ(CallWith(session, fn::kCopyStringToPresentationSpace, "abc", 3, 1919).rc, 6);
    EXPECT_EQ(TextAt(session, 1919, 2), "ab");
    EXPECT_EQ(SendKeys(session, "hi@T@B"), 0);
    EXPECT_EQ(TextAt(session, 1, 2), "hi");
    EXPECT_EQ(session.Cursor(), 1);
    EXPECT_EQ(CallWith(session, fn::kSearchPresentationSpace, "hi", 2, 1).length, 1);
}

}  // namespace
