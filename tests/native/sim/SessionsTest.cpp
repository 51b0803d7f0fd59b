// The four sessions of the standard models: each its own screen of its own size, the same
// welcome panel laid out on it, and every other letter no session.
#include <gtest/gtest.h>

#include <string>

#include "tests/native/sim/SessionTestSupport.h"

namespace {

namespace fn = hllapi::fn;
namespace rc = hllapi::rc;
using sim_testing::CallWith;
using sim_testing::Result;
using sim_testing::SendKeys;

struct Model {
    char name;
    int rows;
    int columns;
};
constexpr Model kModels[] = {{'A', 24, 80}, {'B', 32, 80}, {'C', 43, 80}, {'D', 27, 132}};

std::string Word(int value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

TEST(Sessions, EachModelShowsTheWelcomePanelOnAScreenOfItsSize) {
    for (const Model& m : kModels) {
        sim::Session session;
        ASSERT_EQ(CallWith(session, fn::kConnect, std::string(1, m.name), 1, 0).rc, rc::kOk);
        const int size = m.rows * m.columns;
        // Copy PS writes the whole screen and not a byte beyond it.
        Result copy = CallWith(session, fn::kCopyPresentationSpace, std::string(size + 2, '#'), 0, 0);
        EXPECT_EQ(copy.rc, rc::kOk) << m.name;
        EXPECT_EQ(copy.data.substr(static_cast<std::size_t>(size)), "##") << m.name;
        const std::string screen = copy.data.substr(0, static_cast<std::size_t>(size));
        EXPECT_EQ(screen.substr(static_cast<std::size_t>(m.columns - 10), 9),
                  std::string("SESSION ") + m.name)
            << "the title row ends with the session's name";
        EXPECT_NE(screen.find("Welcome to the simulated 3270 session"), std::string::npos) << m.name;
        EXPECT_EQ(screen.substr(static_cast<std::size_t>((m.rows - 1) * m.columns + 5), 12),
                  "Command ===>")
            << m.name << ": the command line is the last row";
        // The cursor starts in the userid field, row 9, column 16.
        EXPECT_EQ(CallWith(session, fn::kQueryCursorLocation, "", 0, 0).length,
                  8 * m.columns + 16)
            << m.name;
        Result oia = CallWith(session, fn::kCopyOia, std::string(103, '#'), 103, 0);
        EXPECT_EQ(oia.data.substr(7, 1), std::string(1, m.name));
        EXPECT_EQ(oia.data.substr(74, 7), "009/016") << m.name;
        Result status =
            CallWith(session, fn::kQuerySessionStatus, " " + std::string(17, '#'), 18, 0);
        EXPECT_EQ(status.data.substr(0, 1), std::string(1, m.name));
        EXPECT_EQ(status.data.substr(11, 4), Word(m.rows) + Word(m.columns)) << m.name;
        // The last position is in range, one more is not; Convert knows the shape.
        EXPECT_EQ(CallWith(session, fn::kSetCursor, "", 0, size).rc, rc::kOk) << m.name;
        EXPECT_EQ(CallWith(session, fn::kSetCursor, "", 0, size + 1).rc, rc::kInvalidPosition);
        Result convert = CallWith(session, fn::kConvertPositionOrRowCol, " P", 0, m.columns + 1);
        EXPECT_EQ(convert.rc, 1) << m.name;
        EXPECT_EQ(convert.length, 2) << m.name;
    }
}

TEST(Sessions, TheHostAnswersOnEveryModel) {
    for (const Model& m : kModels) {
        sim::Session session;
        ASSERT_EQ(CallWith(session, fn::kConnect, std::string(1, m.name), 1, 0).rc, rc::kOk);
        ASSERT_EQ(SendKeys(session, "alice@Tacct7@TLIST@E"), rc::kOk) << m.name;
        EXPECT_EQ(session.CurrentPanel(), sim::Panel::Answer) << m.name;
        const std::string screen = session.Screen();
        EXPECT_NE(screen.find("Userid    : alice"), std::string::npos) << m.name;
        EXPECT_NE(screen.find("Command   : LIST"), std::string::npos) << m.name;
        EXPECT_NE(session.Row(m.rows - 1).find("read 3 input fields."), std::string::npos)
            << m.name << ": the message row is above the command row";
        EXPECT_EQ(session.Cursor(), (m.rows - 1) * m.columns + 20) << m.name;
    }
}

TEST(Sessions, EachSessionKeepsItsOwnScreen) {
    sim::Session session;
    ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, rc::kOk);
    ASSERT_EQ(SendKeys(session, "alice"), rc::kOk);
    ASSERT_EQ(CallWith(session, fn::kConnect, "B", 1, 0).rc, rc::kOk);
    EXPECT_EQ(session.Screen().find("alice"), std::string::npos) << "B's userid field is empty";
    ASSERT_EQ(SendKeys(session, "@C"), rc::kOk);
    ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, rc::kOk);
    EXPECT_EQ(session.CurrentPanel(), sim::Panel::Welcome) << "Clear on B left A alone";
    EXPECT_NE(session.Screen().find("alice"), std::string::npos);
    EXPECT_EQ(session.SessionNamed('B')->CurrentPanel(), sim::Panel::Cleared);
}

TEST(Sessions, EveryOtherLetterIsNoSession) {
    for (const char* name : {"E", "Z", "a", "d", " ", "@"}) {
        sim::Session session;
        EXPECT_EQ(CallWith(session, fn::kConnect, name, 1, 0).rc, rc::kNotConnected) << name;
        EXPECT_FALSE(session.Connected()) << name;
        EXPECT_EQ(CallWith(session, fn::kQuerySessionStatus, std::string(name) + std::string(17, '#'),
                           18, 0)
                      .rc,
                  rc::kNotConnected)
            << name;
    }
}

}  // namespace
