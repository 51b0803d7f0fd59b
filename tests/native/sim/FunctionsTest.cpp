// Copy PS, Search PS, Query Cursor, Copy String to PS and Set Cursor: codes and outputs, on a
// connected session showing the welcome screen.
#include <gtest/gtest.h>

#include <climits>

#include "tests/native/sim/SessionTestSupport.h"

using namespace sim_testing;
namespace fn = hllapi::fn;
namespace welcome = sim::welcome;

namespace {

using CopyPresentationSpace = ConnectedSession;
using SearchPresentationSpace = ConnectedSession;
using QueryCursorLocation = ConnectedSession;
using CopyStringToPresentationSpace = ConnectedSession;
using SetCursor = ConnectedSession;

TEST_F(CopyPresentationSpace, WritesTheScreenIntoTheFirst1920BytesOnly) {
    Result r = CallWith(session, fn::kCopyPresentationSpace, std::string(4000, '#'), 0, 0);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.data.substr(0, 1920), session.Screen());
    EXPECT_EQ(r.data.substr(1920), std::string(2080, '#'));
    // The length is not used: a buffer of exactly 1920 bytes is enough whatever it says.
    Result exact = CallWith(session, fn::kCopyPresentationSpace, std::string(1920, '#'), -7, 0);
    EXPECT_EQ(exact.rc, 0);
    EXPECT_EQ(exact.length, -7);
    EXPECT_EQ(exact.data, session.Screen());
}

TEST_F(CopyPresentationSpace, AttributesAreSpacesAndEmptyInputPositionsAreNulls) {
    std::string screen =
        CallWith(session, fn::kCopyPresentationSpace, std::string(1920, '#'), 0, 0).data;
    struct Case {
        int position;
        char expected;
    } cases[] = {
        {1, ' '},                           // attribute of the protected text
        {welcome::kCommandField - 1, ' '},  // attribute of the command field
        {welcome::kUseridField - 1, ' '},   // attribute of the userid field
        {welcome::kUseridField + 8, ' '},   // attribute ending it
        {welcome::kUseridField, '\0'},      // empty input positions
        {welcome::kUseridField + 7, '\0'},
        {welcome::kAccountField, '\0'},
        {welcome::kCommandField, '\0'},
        {welcome::kCommandField + 2, '\0'},
        {1920, '\0'},
        {2, 'S'},   // protected text
        {81, ' '},  // blank protected text is blanks, not nulls
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen[static_cast<std::size_t>(c.position - 1)], c.expected)
            << "position " << c.position;
    }
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\0'), 8 + 8 + 61);
}

TEST_F(CopyPresentationSpace, LockedKeyboardStillCopiesAndAnswersFive) {
    ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, 2).rc, 0);
    ASSERT_EQ(SendKeys(session, "x"), 5);
    Result r = CallWith(session, fn::kCopyPresentationSpace, std::string(4000, '#'), 0, 0);
    EXPECT_EQ(r.rc, 5);
    EXPECT_EQ(r.data.substr(0, 1920), session.Screen());
    EXPECT_EQ(r.data.substr(1920), std::string(2080, '#'));
}

TEST_F(SearchPresentationSpace, CodesAndFoundPositions) {
    const std::size_t welcomeAt = session.Screen().find("Welcome") + 1;
    ASSERT_EQ(welcomeAt, 2u * 80 + 22);
    struct Case {
        const char* name;
        std::string data;
        std::int32_t length;
        std::int32_t position;
        std::int32_t rc;
        std::int32_t lengthAfter;
    } cases[] = {
        {"found", "Welcome", 7, 1, 0, static_cast<std::int32_t>(welcomeAt)},
        {"start position ignored", "Welcome", 7, 1900, 0, static_cast<std::int32_t>(welcomeAt)},
        {"start out of range ignored", "Welcome", 7, -3, 0, static_cast<std::int32_t>(welcomeAt)},
        {"only length bytes read", "WelcomeXYZ", 7, 1, 0, static_cast<std::int32_t>(welcomeAt)},
        {"first occurrence", "S", 1, 1, 0, 2},
        {"case matters", "WELCOME", 7, 1, 24, 0},
        {"not found", "Goodbye", 7, 1, 24, 0},
        {"nulls are searchable", std::string(8, '\0'), 8, 1, 0, welcome::kUseridField},
        {"length past the data's own zero", std::string("Welcome\0", 8), 8, 1, 24, 0},
        {"longer than the screen", std::string(1921, ' '), 1921, 1, 24, 0},
        {"whole screen", "", 0, 1, 2, 0},  // replaced below with the screen itself
        {"zero length", "Welcome", 0, 1, 2, 0},
        {"negative length", "Welcome", -1, 1, 2, -1},
        {"most negative length", "Welcome", INT_MIN, 1, 2, INT_MIN},
    };
    for (auto& c : cases) {
        if (std::string(c.name) == "whole screen") {
            c.data = session.Screen();
            c.length = 1920;
            c.rc = 0;
            c.lengthAfter = 1;
        }
        Result r = CallWith(session, fn::kSearchPresentationSpace, c.data, c.length, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        EXPECT_EQ(r.length, c.lengthAfter) << c.name;
        EXPECT_EQ(r.data, c.data) << c.name << ": the search text was written";
    }
}

TEST_F(SearchPresentationSpace, HugeLengthIsNotFoundWithoutReadingTheData) {
    // A length no screen can hold is answered before the data is looked at: a 3-byte buffer
    // with INT_MAX as its length must not be read.
    std::int32_t function = fn::kSearchPresentationSpace;
    char data[3] = {'a', 'b', 'c'};
    std::int32_t length = INT_MAX;
    std::int32_t position = 1;
    EXPECT_EQ(session.Call(&function, data, &length, &position), 24);
    EXPECT_EQ(length, 0);
}

TEST_F(QueryCursorLocation, LengthBecomesTheCursorPosition) {
    struct Case {
        std::int32_t setTo;  // 0: leave the cursor where connect found it
        std::int32_t expected;
    } cases[] = {{0, welcome::kUseridField}, {1, 1}, {1862, 1862}, {1920, 1920}, {81, 81}};
    for (const auto& c : cases) {
        if (c.setTo) {
            ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, c.setTo).rc, 0);
        }
        Result r = CallWith(session, fn::kQueryCursorLocation, "xy", 0, 0);
        EXPECT_EQ(r.rc, 0) << c.setTo;
        EXPECT_EQ(r.length, c.expected) << c.setTo;
        EXPECT_EQ(r.data, "xy") << "the data is not touched";
    }
}

TEST_F(CopyStringToPresentationSpace, CodesAndWhatLandsOnTheScreen) {
    const std::string before = session.Screen();
    struct Case {
        const char* name;
        std::string data;
        std::int32_t length;
        std::int32_t position;
        std::int32_t rc;
        std::string written;  // what the screen then holds at position
    } cases[] = {
        {"into the command field", "Sample string", 13, 1860, 0, "Sample string"},
        {"inside a field", "xy", 2, 1862, 0, std::string("xy\0", 3)},
        {"only length bytes", "abcdef", 3, 1860, 0, std::string("abc\0", 4)},
        {"fills the field exactly", "12345678", 8, welcome::kUseridField, 0, "12345678 "},
        {"runs past its field", "1234567890", 10, welcome::kUseridField, 6, "12345678 "},
        {"to the last position", "xy", 2, 1919, 0, "xy"},
        {"past the last position", "xyz", 3, 1919, 6, "xy"},
        {"mnemonics stay text", "@E@@", 4, 1860, 0, "@E@@"},
        {"zero bytes are written", std::string("a\0b", 3), 3, 1860, 0, std::string("a\0b", 3)},
        {"protected text", "xy", 2, 2, 5, "SI"},
        {"field attribute", "xy", 2, 1859, 5, std::string(" \0", 2)},
        {"protected between fields", "xy", 2, welcome::kUseridField + 8, 5, "  "},
        {"position 0", "xy", 2, 0, 7, ""},
        {"position 1921", "xy", 2, 1921, 7, ""},
        {"negative position", "xy", 2, -1860, 7, ""},
        {"zero length", "xy", 0, 1860, 2, ""},
        {"negative length", "xy", -2, 1860, 2, ""},
        {"length checked before position", "xy", 0, 0, 2, ""},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        CallWith(fresh, fn::kConnect, "A", 1, 0);
        int cursor = fresh.Cursor();
        Result r =
            CallWith(fresh, fn::kCopyStringToPresentationSpace, c.data, c.length, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        EXPECT_EQ(r.data, c.data) << c.name;
        EXPECT_EQ(r.length, c.length) << c.name;
        EXPECT_EQ(fresh.Cursor(), cursor) << c.name << ": the cursor moved";
        if (c.written.empty()) {
            EXPECT_EQ(fresh.Screen(), before) << c.name;
        } else {
            EXPECT_EQ(TextAt(fresh, c.position, c.written.size()), c.written) << c.name;
            // Nothing outside the target field changes.
            std::string after = fresh.Screen();
            for (int p = 1; p <= 1920; ++p) {
                bool inTarget = p >= c.position && p < c.position + c.length;
                if (!inTarget && after[p - 1] != before[p - 1]) {
                    ADD_FAILURE() << c.name << ": position " << p << " changed";
                    break;
                }
            }
        }
        // Writing never turns an attribute into text.
        EXPECT_TRUE(fresh.IsFieldAttribute(welcome::kUseridField - 1)) << c.name;
        EXPECT_TRUE(fresh.IsFieldAttribute(welcome::kUseridField + 8)) << c.name;
    }
}

TEST_F(CopyStringToPresentationSpace, HugeLengthReadsOnlyWhatFits) {
    // INT_MAX bytes claimed, but only the 61 positions of the command field are read.
    std::string data(61, 'q');
    std::int32_t function = fn::kCopyStringToPresentationSpace;
    std::int32_t length = INT_MAX;
    std::int32_t position = 1860;
    EXPECT_EQ(session.Call(&function, data.data(), &length, &position), 6);
    EXPECT_EQ(TextAt(session, 1860, 61), data);
    EXPECT_EQ(length, INT_MAX);
}

TEST_F(CopyStringToPresentationSpace, LockedKeyboardRefusesWithFive) {
    ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, 2).rc, 0);
    ASSERT_EQ(SendKeys(session, "x"), 5);
    std::string screen = session.Screen();
    EXPECT_EQ(CallWith(session, fn::kCopyStringToPresentationSpace, "abc", 3, 1860).rc, 5);
    EXPECT_EQ(session.Screen(), screen);
    ASSERT_EQ(SendKeys(session, "@R"), 0);
    EXPECT_EQ(CallWith(session, fn::kCopyStringToPresentationSpace, "abc", 3, 1860).rc, 0);
}

TEST_F(SetCursor, CodesAndTheCursorAfter) {
    struct Case {
        std::int32_t position;
        std::int32_t rc;
        int cursorAfter;
    } cases[] = {
        {1, 0, 1},    {1920, 0, 1920}, {1862, 0, 1862}, {2, 0, 2},  // protected positions too
        {0, 7, 1862}, {1921, 7, 1862}, {-1, 7, 1862},   {INT_MAX, 7, 1862}, {INT_MIN, 7, 1862},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        CallWith(fresh, fn::kConnect, "A", 1, 0);
        ASSERT_EQ(CallWith(fresh, fn::kSetCursor, "", 0, 1862).rc, 0);
        Result r = CallWith(fresh, fn::kSetCursor, "zz", 3, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.position;
        EXPECT_EQ(r.data, "zz") << c.position;
        EXPECT_EQ(r.length, 3) << c.position;
        EXPECT_EQ(fresh.Cursor(), c.cursorAfter) << c.position;
    }
}

}  // namespace
