// The session engine over a fake terminal that says what a test tells it and records what it is
// asked to do: the rules that hold whatever the terminal, where a terminal cannot answer, and
// where the library's traits decide.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hllapi/Codes.h"
#include "hllapi/Dispatch.h"
#include "hllapi/Functions.h"
#include "session/Engine.h"
#include "session/Terminal.h"

namespace fn = hllapi::fn;
namespace rc = hllapi::rc;

namespace {

using session::Done;
using session::Keyboard;

// Stands in for a real terminal. A test sets the public fields to choose the replies and reads
// done for the requests, in order. Presses, LongestText, Last and Now reply whatever answers says;
// the other methods report failure once it is false. Shape, Describe and HostUpdates leave no
// entry in done, so an expected list never shows them.
class FakeTerminal final : public session::Terminal {
  public:
    // The default of 4 rows by 10 columns gives 40 positions, every one an 'x', so a search for
    // "x" matches at the first position and one for "y" nowhere.
    FakeTerminal(int rows = 4, int columns = 10) {
        state.online = true;
        state.rows = rows;
        state.columns = columns;
        text = std::string(static_cast<std::size_t>(rows * columns), 'x');
    }

    bool Presses(const hllapi::KeyToken&) const override { return true; }
    int LongestText() const override { return state.Size(); }
    std::optional<session::State> Look() override {
        // Recorded before answers is checked, so a request that fails still shows in done.
        done.push_back("Look");
        if (!answers) return std::nullopt;
        return state;
    }
    session::State Last() const override { return state; }
    std::optional<session::View> Read(bool withAttributes) override {
        done.push_back(withAttributes ? "Read+" : "Read");
        if (!answers) return std::nullopt;
        session::View view{state, text, {}};
        if (withAttributes) {
            // -1 marks a position that holds no field attribute. Position 0 is then overwritten,
            // which needs a screen of at least one position.
            view.attributes.assign(text.size(), -1);
            view.attributes[0] = 0xC0;  // one unprotected field, the whole screen but its attribute
        }
        return view;
    }
    std::optional<std::pair<int, int>> Shape() override {
        if (!answers) return std::nullopt;
        return std::make_pair(state.rows, state.columns);
    }
    std::optional<session::Description> Describe() override {
        if (!answers) return std::nullopt;
        return session::Description{state.rows, state.columns, true, 500};
    }
    std::optional<session::Updates> HostUpdates() override {
        if (!answers) return std::nullopt;
        return updates;
    }
    Done Type(std::string_view bytes) override {
        done.push_back("Type " + std::string(bytes));
        return answers ? Done::Ok : Done::Failed;
    }
    Done Press(const hllapi::KeyToken& key) override {
        done.push_back("Press " + hllapi::Notation(key));
        return answers ? Done::Ok : Done::Failed;
    }
    Done Reset() override {
        done.push_back("Reset");
        return answers ? Done::Ok : Done::Failed;
    }
    Done Write(int offset, std::string_view bytes) override {
        done.push_back("Write " + std::to_string(offset) + " " + std::string(bytes));
        return answers ? Done::Ok : Done::Failed;
    }
    Done MoveCursor(int offset) override {
        done.push_back("Move " + std::to_string(offset));
        // A failed move leaves the cursor where it was. The offset counts from 0, while callers of
        // the library count positions from 1.
        if (!answers) return Done::Failed;
        state.cursor = offset;
        return Done::Ok;
    }
    std::int64_t Now() const override { return now; }
    // Returns at once and never touches the keyboard state, so a keyboard that was busy before the
    // wait is still busy after it.
    bool Await(session::Until until, std::int64_t milliseconds) override {
        done.push_back(std::string(until == session::Until::Time     ? "Await time "
                                   : until == session::Until::Unlock ? "Await unlock "
                                                                     : "Await output ") +
                       std::to_string(milliseconds));
        // The clock moves by the time asked for, so no test really sleeps. A negative time, which
        // stands for a wait without limit, leaves the clock alone.
        if (milliseconds > 0) now += milliseconds;
        return answers;
    }

    bool answers = true;
    session::State state;
    std::string text;
    session::Updates updates;
    std::int64_t now = 0;
    std::vector<std::string> done;
};

// A library of two sessions, A and B, over fake terminals.
class FakeLibrary final : public hllapi::Library, public session::Terminals {
  public:
    bool Connected() const override { return engine.Connected(); }
    bool Answers(std::int32_t function) const override {
        return session::Engine::Answers(function);
    }
    // The library passes itself as the set of terminals, so the engine reaches a and b through
    // Names and Find below.
    std::int32_t Answer(const hllapi::Call& call) override { return engine.Answer(call, *this); }
    // Returned by reference to a public field, so a test can change the traits after building the
    // library and the engine sees the change.
    const session::Traits& Library() const override { return traits; }
    std::string_view Names() const override { return "AB"; }
    // Any name but A and B gives null, which is how a test gets a session that does not exist.
    session::Terminal* Find(char name) override {
        return name == 'A' ? &a : name == 'B' ? &b : nullptr;
    }

    // What a call leaves behind: its return code, the length as the library changed it, and the
    // buffer, zero bytes included.
    struct Result {
        std::int32_t rc;
        std::int32_t length;
        std::string data;
    };
    // The data in a block of exactly its size, so that a read past it is a sanitizer's report.
    Result Call(std::int32_t function, const std::string& data, std::int32_t length,
                std::int32_t position = 0) {
        // At least one byte is allocated even for empty data, though such a call is handed a null
        // pointer instead of this block.
        std::unique_ptr<char[]> buffer(new char[std::max<std::size_t>(data.size(), 1)]);
        std::memcpy(buffer.get(), data.data(), data.size());
        std::int32_t f = function, l = length, p = position;
        // The last argument goes in as the position and comes out as the return code, which is why
        // p becomes rc in the result.
        hllapi::Dispatch(*this, &f, data.empty() ? nullptr : buffer.get(), &l, &p);
        return {p, l, std::string(buffer.get(), data.size())};
    }
    std::int32_t Connect(char name) { return Call(fn::kConnect, std::string(1, name), 1).rc; }

    session::Traits traits{"FAKE    ", true, true, true};
    // A keeps the default 40 positions and B has 3 times 20, so 60. The different sizes let a test
    // tell which session an answer came from.
    FakeTerminal a;
    FakeTerminal b{3, 20};
    session::Engine engine;
};

// Each case is a call that needs the terminal, made on a connected session whose terminal then
// falls silent. The '#' filler shows whether any byte of the buffer was written.
TEST(Engine, ATerminalThatDoesNotAnswerGivesSystemErrorAndWritesNothing) {
    struct Case {
        std::int32_t function;
        std::string data;
        std::int32_t length;
        std::int32_t position;
    } cases[] = {
        {fn::kSendKey, "ab", 2, 0},
        {fn::kWait, "", 0, 0},
        {fn::kCopyPresentationSpace, std::string(50, '#'), 0, 0},
        {fn::kSearchPresentationSpace, "x", 1, 0},
        {fn::kQueryCursorLocation, "", 0, 0},
        {fn::kCopyPresentationSpaceToString, std::string(5, '#'), 5, 1},
        {fn::kCopyOia, std::string(103, '#'), 103, 0},
        {fn::kQueryFieldAttribute, "", 0, 1},
        {fn::kCopyStringToPresentationSpace, "ab", 2, 2},
        {fn::kQuerySessionStatus, "A" + std::string(17, '#'), 18, 0},
        {fn::kStartHostNotification, "AB", 2, 0},
        {fn::kSearchField, "x", 1, 2},
        {fn::kFindFieldPosition, "T ", 2, 2},
        {fn::kCopyStringToField, "ab", 2, 2},
        {fn::kCopyFieldToString, std::string(5, '#'), 5, 2},
        {fn::kSetCursor, "", 0, 3},
        {fn::kQuerySessions, std::string(24, '#'), 24, 0},
    };
    for (const Case& c : cases) {
        // A new library for each case, so that no failure carries over into the next one.
        FakeLibrary library;
        ASSERT_EQ(library.Connect('A'), rc::kOk);
        // Set only after connecting, because Connect needs an answer itself and would otherwise
        // fail the assertion above.
        library.a.answers = false;
        FakeLibrary::Result r = library.Call(c.function, c.data, c.length, c.position);
        EXPECT_EQ(r.rc, rc::kSystemError) << c.function;
        // For Query Sessions only the return code is checked, not what its buffer holds.
        if (c.function != fn::kQuerySessions) {
            EXPECT_EQ(r.data, c.data) << c.function << ": nothing of the call reaches the buffer";
        }
    }
    // Convert answers in the code, which has no room for a system error.
    FakeLibrary library;
    // This library was never connected. The call names its session in the data, so the result does
    // not depend on a connection.
    library.a.answers = false;
    EXPECT_EQ(library.Call(fn::kConvertPositionOrRowCol, "AP", 0, 1).rc, rc::kInvalidSessionId);
}

// A busy or inhibited keyboard gives its own return code yet leaves the session connected; only
// the missing host prevents the connection, even with the keyboard free.
TEST(Engine, ConnectSaysWhetherTheSessionTakesInputAndWhetherItHasAHost) {
    struct Case {
        const char* what;
        bool online;
        Keyboard keyboard;
        std::int32_t rc;
        bool connected;
    } cases[] = {
        {"free", true, Keyboard::Free, rc::kOk, true},
        {"busy", true, Keyboard::Busy, rc::kBusy, true},
        {"operator error", true, Keyboard::OperatorError, rc::kInhibited, true},
        {"no host", false, Keyboard::Free, rc::kUnavailable, false},
    };
    for (const Case& c : cases) {
        FakeLibrary library;
        library.a.state.online = c.online;
        library.a.state.keyboard = c.keyboard;
        EXPECT_EQ(library.Connect('A'), c.rc) << c.what;
        EXPECT_EQ(library.Connected(), c.connected) << c.what;
    }
}

TEST(Engine, ConnectingToAnotherSessionMovesTheConnectionAndNamesFollowIt) {
    FakeLibrary library;
    ASSERT_EQ(library.Connect('A'), rc::kOk);
    ASSERT_EQ(library.Connect('B'), rc::kOk);
    EXPECT_EQ(library.engine.ConnectedSession(), 'B');
    // Copy PS gives B's screen; a blank names B; A can still be asked about.
    EXPECT_EQ(library.Call(fn::kCopyPresentationSpace, std::string(60, '#'), 0).rc, rc::kOk);
    FakeLibrary::Result status = library.Call(fn::kQuerySessionStatus, " " + std::string(17, '#'), 18);
    EXPECT_EQ(status.data.substr(0, 1), "B");
    // The sizes are stored low byte first, 3 as 03 00 and 20 as 14 00. The explicit length of 4
    // keeps the zero bytes in the expected string.
    EXPECT_EQ(status.data.substr(11, 4), std::string("\x03\0\x14\0", 4)) << "3 rows, 20 columns";
    // The return code is the column. Position 11 on A's 10 columns is the first column of the
    // second row, so 1; on B's 20 columns it is still in the first row, so 11.
    EXPECT_EQ(library.Call(fn::kConvertPositionOrRowCol, "AP", 0, 11).rc, 1) << "A has 10 columns";
    EXPECT_EQ(library.Call(fn::kConvertPositionOrRowCol, " P", 0, 11).rc, 11);
    // A session that is none leaves the connection as it was; one whose terminal fails ends it.
    EXPECT_EQ(library.Connect('C'), rc::kNotConnected);
    EXPECT_EQ(library.engine.ConnectedSession(), 'B');
    library.a.answers = false;
    // The failed attempt also gives up the connection to B, so afterwards no session is connected
    // at all.
    EXPECT_EQ(library.Connect('A'), rc::kSystemError);
    EXPECT_FALSE(library.Connected());
}

// The connection is to A while notification is started for B, so the two must be tracked
// separately.
TEST(Engine, HostNotificationIsForTheSessionItWasStartedFor) {
    FakeLibrary library;
    ASSERT_EQ(library.Connect('A'), rc::kOk);
    ASSERT_EQ(library.Call(fn::kStartHostNotification, "BB", 2).rc, rc::kOk);
    EXPECT_EQ(library.Call(fn::kQueryHostUpdate, "A", 1).rc, rc::kNotStarted);
    EXPECT_EQ(library.Call(fn::kQueryHostUpdate, " ", 1).rc, rc::kNotStarted) << "blank is A";
    library.b.updates.screen = 7;
    EXPECT_EQ(library.Call(fn::kQueryHostUpdate, "B", 1).rc, rc::kPsUpdated);
    // The screen value is still 7, which the query before has already reported, so only the change
    // to oia is new.
    library.b.updates.oia = 1;
    library.a.updates.screen = 9;
    EXPECT_EQ(library.Call(fn::kQueryHostUpdate, "B", 1).rc, rc::kOiaUpdated) << "A's is not B's";
    // Stopping it for A is refused and leaves B's running, as the successful stop after it shows.
    EXPECT_EQ(library.Call(fn::kStopHostNotification, "A", 1).rc, rc::kNotStarted);
    EXPECT_EQ(library.Call(fn::kStopHostNotification, "B", 1).rc, rc::kOk);
}

TEST(Engine, StreotReadsNoFurtherThanTheTerminalsLongestText) {
    // Session A has 40 positions: an EOT must come among the first 41 bytes.
    FakeLibrary library;
    ASSERT_EQ(library.Connect('A'), rc::kOk);
    // Makes '!' the end of text, so the searches below can pass a length of 0 and still have their
    // text found.
    ASSERT_EQ(library.Call(fn::kSetSessionParameters, "STREOT,EOT=!", 12).rc, rc::kOk);
    // 40 letters and the '!' make 41 bytes. The text is accepted and searched for, and not found
    // only because the screen is all 'x'.
    EXPECT_EQ(library.Call(fn::kSearchPresentationSpace, std::string(40, 'y') + "!", 0).rc,
              rc::kNotFound)
        << "an EOT at the last byte it may read";
    EXPECT_EQ(library.Call(fn::kSearchPresentationSpace, std::string(41, 'y'), 0).rc,
              rc::kParameterError)
        << "no EOT within them, and not a byte read past them";
    // The text is "xxx" without its '!', and the returned length is the position of the match,
    // counted from 1.
    EXPECT_EQ(library.Call(fn::kSearchPresentationSpace, "xxx!", 0).length, 1);
}

TEST(Engine, AScreenLargerThanTheLargestModelIsNotCopied) {
    FakeLibrary library;
    // Replaces the whole terminal, so it must come before connecting. 28 times 132 is 3696
    // positions, which the 4000 bytes below could hold, so the refusal is not for lack of room in
    // the buffer.
    library.a = FakeTerminal(28, 132);
    ASSERT_EQ(library.Connect('A'), rc::kOk);
    const std::string buffer(4000, '#');
    FakeLibrary::Result r = library.Call(fn::kCopyPresentationSpace, buffer, 0);
    EXPECT_EQ(r.rc, rc::kSystemError);
    EXPECT_EQ(r.data, buffer);
}

TEST(Engine, SendKeyTypesRunsOfCharactersAndPressesEachOtherKey) {
    FakeLibrary library;
    ASSERT_EQ(library.Connect('A'), rc::kOk);
    // Drops what connecting recorded, so the list below holds only the work of this call.
    library.a.done.clear();
    // "ab" is one run, @T ends it, and @@ is a plain '@' inside the next run, giving "c@d". @R
    // goes to Reset rather than Press, and @E is pressed last.
    EXPECT_EQ(library.Call(fn::kSendKey, "ab@Tc@@d@R@E", 12).rc, rc::kOk);
    EXPECT_EQ(library.a.done, (std::vector<std::string>{"Look", "Type ab", "Press @T", "Type c@d",
                                                        "Reset", "Press @E"}));
    // While busy nothing is sent; after an operator error only Reset is.
    library.a.state.keyboard = Keyboard::Busy;
    library.a.done.clear();
    EXPECT_EQ(library.Call(fn::kSendKey, "ab", 2).rc, rc::kBusy);
    // The terminal is looked at once and then nothing is typed, so a refused call has no partial
    // effect.
    EXPECT_EQ(library.a.done, std::vector<std::string>{"Look"});
    library.a.state.keyboard = Keyboard::OperatorError;
    EXPECT_EQ(library.Call(fn::kSendKey, "@E", 2).rc, rc::kInhibited);
}

// TWAIT stops after a minute, LWAIT has no limit, written as -1, and NWAIT only looks. All three
// end busy, because the fake's keyboard never unlocks.
TEST(Engine, WaitWaitsAsLongAsItsModeSays) {
    struct Case {
        const char* mode;
        std::vector<std::string> done;
    } cases[] = {
        {"TWAIT", {"Look", "Await unlock 60000"}},
        {"LWAIT", {"Look", "Await unlock -1"}},
        {"NWAIT", {"Look"}},
    };
    for (const Case& c : cases) {
        FakeLibrary library;
        ASSERT_EQ(library.Connect('A'), rc::kOk);
        ASSERT_EQ(library.Call(fn::kSetSessionParameters, c.mode, 5).rc, rc::kOk);
        // Set after connecting, since connecting to a busy session returns kBusy and would fail
        // the assertion.
        library.a.state.keyboard = Keyboard::Busy;
        library.a.done.clear();
        EXPECT_EQ(library.Call(fn::kWait, "", 0).rc, rc::kBusy) << c.mode;
        EXPECT_EQ(library.a.done, c.done) << c.mode;
    }
}

TEST(Engine, APauseThatCannotBeWaitedOutIsASystemError) {
    FakeLibrary library;
    // Each unit is half a second, so 3 becomes 1500 milliseconds. No session is connected, and the
    // wait is made through A's terminal.
    EXPECT_EQ(library.Call(fn::kPause, "", 3).rc, rc::kOk);
    EXPECT_EQ(library.a.done, std::vector<std::string>{"Await time 1500"});
    library.a.answers = false;
    EXPECT_EQ(library.Call(fn::kPause, "", 3).rc, rc::kSystemError);
}

// In the braces, the second value decides whether a zero byte belongs to the text and the third
// whether control bytes may be written. The first two cases make the same call: as text, 'x' plus
// a zero byte is nowhere on the screen; as an end mark, it leaves "x", found at position 1.
TEST(Engine, TheLibrarysTraitsDecideWhatItsTerminalsCannotDo) {
    struct Case {
        const char* what;
        session::Traits traits;
        std::int32_t function;
        std::string data;
        std::int32_t position;
        std::int32_t rc;
        std::int32_t length;  // after the call
    } cases[] = {
        {"a zero byte is text", {"", true, true, true}, fn::kSearchPresentationSpace,
         std::string("x\0", 2), 0, rc::kNotFound, 0},
        {"a zero byte ends the text", {"", false, true, true}, fn::kSearchPresentationSpace,
         std::string("x\0", 2), 0, rc::kOk, 1},
        {"control bytes are written", {"", true, true, true}, fn::kCopyStringToPresentationSpace,
         "a\tb", 2, rc::kOk, 3},
        {"control bytes are refused", {"", true, false, true}, fn::kCopyStringToPresentationSpace,
         "a\tb", 2, rc::kParameterError, 3},
    };
    for (const Case& c : cases) {
        FakeLibrary library;
        library.traits = c.traits;
        ASSERT_EQ(library.Connect('A'), rc::kOk);
        FakeLibrary::Result r = library.Call(c.function, c.data,
                                             static_cast<std::int32_t>(c.data.size()), c.position);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.length, c.length) << c.what;
    }
    // Set Cursor after an operator error: moved, or busy where the terminal would drop the move.
    for (bool moves : {true, false}) {
        FakeLibrary library;
        library.traits.movesCursorWhileLocked = moves;
        ASSERT_EQ(library.Connect('A'), rc::kOk);
        // Set after connecting, which would otherwise return kInhibited. Position 5 then becomes
        // offset 4 if the move is made, and a refused move leaves the cursor at 0.
        library.a.state.keyboard = Keyboard::OperatorError;
        EXPECT_EQ(library.Call(fn::kSetCursor, "", 0, 5).rc, moves ? rc::kOk : rc::kBusy);
        EXPECT_EQ(library.a.state.cursor, moves ? 4 : 0);
    }
}

TEST(Engine, QuerySessionsListsEverySessionOrOnlyCountsThem) {
    FakeLibrary library;
    // Each entry takes 12 bytes: the name, 8 for the library's name, 'H', and the screen size low
    // byte first, 28 hex for A's 40 and 3C for B's 60. Two entries fill 24 bytes, and the 2 spare
    // '#' must survive.
    FakeLibrary::Result r = library.Call(fn::kQuerySessions, std::string(26, '#'), 24);
    EXPECT_EQ(r.rc, rc::kOk);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.data, std::string("AFAKE    H\x28\0BFAKE    H\x3C\0##", 26));
    // One byte too few for both entries. The call fails and writes nothing, yet the length still
    // returns the count of 2, from which a caller can work out the room needed.
    r = library.Call(fn::kQuerySessions, std::string(23, '#'), 23);
    EXPECT_EQ(r.rc, rc::kParameterError);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.data, std::string(23, '#'));
}

}  // namespace
