// The lines for the entry points beside WinHLLAPI: startup, cleanup and async as the parser reads
// them, the request each makes through the port, and how the engine judges what comes back.
#include <gtest/gtest.h>

#include <string>

#include "hllapi/Extensions.h"
#include "script/Engine.h"
#include "tests/native/script/ScriptTestSupport.h"

namespace {

using script::CallOutcome;
using script::CallRequest;
using script::CallResult;
using script::Entry;
using script::EntryEnd;
using script::ExpectationKind;
using script::StatementKind;
using script::Verdict;
using script_testing::FakeClock;
using script_testing::FakePort;
using script_testing::Line;
using testing_support::FakeCodePage;

namespace ext = hllapi::ext;

// A bare version defaults, and three spellings (a name, a name with data, `call` with a number)
// end up in the same call fields, so the engine needs no special case for how a line was written.
TEST(EntryForms, ParseIntoTheirKinds) {
    script::Statement startup = Line("startup 1.0 -> rc 0 version 1.1 has \"sim\"");
    EXPECT_EQ(startup.kind, StatementKind::Startup);
    EXPECT_EQ(startup.version, ext::MakeVersion(1, 0));
    // The three expectations keep the order of the line: rc at 0, version at 1, has at 2. The
    // assert stops the test before an index past the end is read.
    ASSERT_EQ(startup.expectations.size(), 3u);
    EXPECT_EQ(startup.expectations[1].kind, ExpectationKind::Version);
    EXPECT_EQ(startup.expectations[1].number, ext::MakeVersion(1, 1));
    EXPECT_EQ(Line("startup").version, ext::MakeVersion(1, 1)) << "1.1 without a version";
    // The literal pins the byte order, which 1.1 cannot show because both its bytes are equal: the
    // major 2 is the low byte and the minor 10, read as decimal, is the high byte 0x0A.
    EXPECT_EQ(Line("startup 2.10").version, 0x0A02);

    script::Statement cleanup = Line("cleanup -> result 1");
    EXPECT_EQ(cleanup.kind, StatementKind::Cleanup);
    EXPECT_EQ(cleanup.expectations[0].kind, ExpectationKind::Result);

    script::Statement async = Line("async wait -> rc 0 within 2000");
    EXPECT_EQ(async.kind, StatementKind::Async);
    EXPECT_FALSE(async.cancel);
    EXPECT_EQ(async.call.function, 4);
    EXPECT_EQ(async.withinMs, 2000);

    script::Statement cancelled = Line("async cancel startnotify P -> result 0");
    EXPECT_TRUE(cancelled.cancel);
    EXPECT_EQ(cancelled.call.function, 23);
    // The P of the line arrives as the second character, behind an A that the line does not spell
    // out.
    EXPECT_EQ(cancelled.call.data, "AP");
    EXPECT_EQ(cancelled.text, "async cancel startnotify P -> result 0");
    // The numeric form gives the same function number as `wait` above.
    EXPECT_EQ(Line("async call 4").call.function, 4);
}

TEST(EntryForms, WrongLinesNameWhatIsWrongWhereItIs) {
    struct Case {
        const char* line;
        const char* error;
    } const cases[] = {
        {"startup 1", "t.hls:1:9: error: expected a version M.N after startup (each 0-255), got '1'"},
        {"startup 1.256", "t.hls:1:9: error: expected a version M.N after startup (each 0-255), got '1.256'"},
        {"startup 1.1 x", "t.hls:1:13: error: unexpected 'x' after startup: expected -> or the end of the line"},
        {"startup -> length 5", "t.hls:1:12: error: length is not for a startup line"},
        {"startup -> within 5", "t.hls:1:12: error: within is for calls and async lines"},
        {"cleanup -> rc 0", "t.hls:1:12: error: rc is not for a cleanup line"},
        {"cleanup now", "t.hls:1:9: error: unexpected 'now' after cleanup: expected -> or the end of the line"},
        {"async wait -> result 0", "t.hls:1:15: error: result is not for an async line without cancel"},
        {"async cancel wait -> version 1.1", "t.hls:1:22: error: version is not for an async line"},
        {"copyps -> version 1.1", "t.hls:1:11: error: version is not for a call"},
        {"copyps -> result 0", "t.hls:1:11: error: result is not for a call"},
        {"async", "t.hls:1:6: error: unknown statement the end of the line"},
    };
    FakeCodePage codePage;
    for (const Case& c : cases) {
        script::ParseResult parsed = script::ParseScript("t.hls", c.line, codePage);
        // An assert, because the next line dereferences the optional error.
        ASSERT_TRUE(parsed.error) << c.line;
        EXPECT_EQ(parsed.error->Text().substr(0, std::string(c.error).size()), c.error) << c.line;
    }
}

// Gives each test a fresh engine over a fake port and clock, so that a run ended by one test
// cannot leak into the next.
class EntryEngine : public testing::Test {
  protected:
    FakeClock clock;
    FakePort port{&clock};
    FakeCodePage codePage;
    // Declared last because members are initialised in declaration order and this one is built
    // from the three above. The 7000 is the call timeout that later shows up in requests and in
    // the "within 7000 ms" message.
    script::Engine engine{port, clock, codePage, 7000};

    // Replaces the port's answer with one that ignores the second argument. The callable is
    // captured by value, so it outlives this call, and a later Answer takes over from the earlier
    // one.
    void Answer(std::function<CallResult(const CallRequest&)> answer) {
        port.answer = [answer](const CallRequest& request, int) { return answer(request); };
    }
};

// Builds a finished call as the port would report it. The fields are reused across entries:
// position carries the return code, length carries the version word for startup (0x0101 reads as
// 1.1), and result carries what cleanup or a cancel returned.
CallResult Entered(std::int32_t position, std::int32_t length = 0, std::int32_t result = 0,
                   EntryEnd end = EntryEnd::Answered, std::string buffer = {}) {
    CallResult got;
    got.outcome = CallOutcome::Done;
    got.position = position;
    got.length = length;
    got.result = result;
    got.entryEnd = end;
    got.buffer = std::move(buffer);
    return got;
}

// No answer is set and the verdicts are ignored; only what the port recorded matters here. The
// requests are in the order of the lines, so index 3 is the cancel.
TEST_F(EntryEngine, EachLineMakesItsRequest) {
    engine.Run(Line("startup 1.0"));
    engine.Run(Line("cleanup"));
    engine.Run(Line("async wait -> within 300"));
    engine.Run(Line("async cancel startnotify B"));
    ASSERT_EQ(port.requests.size(), 4u);
    EXPECT_EQ(port.requests[0].entry, Entry::Startup);
    EXPECT_EQ(port.requests[0].version, ext::MakeVersion(1, 0));
    EXPECT_EQ(port.requests[1].entry, Entry::Cleanup);
    EXPECT_EQ(port.requests[2].entry, Entry::Async);
    EXPECT_EQ(port.requests[2].function, 4);
    EXPECT_EQ(port.requests[2].messageWaitMs, 300);
    EXPECT_EQ(port.requests[3].entry, Entry::AsyncCancel);
    // Only the first two characters are compared, so the buffer may be longer than the data.
    EXPECT_EQ(port.requests[3].buffer.substr(0, 2), "AB");
    EXPECT_EQ(port.requests[3].messageWaitMs, 7000) << "without within, the call timeout";
    EXPECT_EQ(port.timeouts[3], 7000);
}

// For a cancel without expectations, the two codes must fit together: a cancel that returned 0
// needs a message with 0xF002, and a cancel that returned 0xF000 (already completed) needs a
// normal message. Both being 0 contradict each other and fail. A written expectation still counts
// on its own: `result 0` fails on 0xF000 although that pair would agree.
TEST_F(EntryEngine, JudgesWhatEachEntryGave) {
    struct Case {
        const char* line;
        CallResult got;
        Verdict verdict;
        // Only the beginning of the details, so a row need not spell out what follows.
        const char* details;
    } const cases[] = {
        {"startup -> rc 0 version 1.1 has \"Sim\"", Entered(0, 0x0101, 0, EntryEnd::Answered, "Sim\0\0"),
         Verdict::Ok, "rc 0, version 1.1, \"Sim\""},
        {"startup 0.9 -> rc 0", Entered(ext::kVersionNotSupported, 0x0101), Verdict::Fail,
         "expected rc 0, got rc 0xF004 (version not supported)"},
        {"startup -> version 1.0", Entered(0, 0x0101), Verdict::Fail,
         "expected version 1.0, got version 1.1"},
        {"startup", Entered(0, 0, 0, EntryEnd::NoEntryPoint), Verdict::Fail,
         "the library has no WinHLLAPIStartup"},
        {"cleanup -> result 1", Entered(0, 0, 1), Verdict::Ok, "result 1"},
        {"cleanup -> result 1", Entered(0, 0, 0), Verdict::Fail, "expected result 1, got result 0"},
        {"async wait -> rc 0", Entered(0), Verdict::Ok, "rc 0, length 0"},
        {"async copyps -> rc 10", Entered(10, 0, 0, EntryEnd::NotStarted), Verdict::Ok, "not started: rc 10"},
        {"async wait -> rc 0", Entered(0, 0, 0, EntryEnd::NoMessage), Verdict::Fail,
         "no WinHLLAPIAsync message within 7000 ms"},
        // A cancel passes when it and the message agree, whichever came first.
        {"async cancel wait", Entered(ext::kCancelled, 0, 0), Verdict::Ok, "rc 0xF002"},
        {"async cancel wait", Entered(0, 0, ext::kAlready), Verdict::Ok, "rc 0, length 0, cancel 0xF000"},
        {"async cancel wait", Entered(0, 0, 0), Verdict::Fail, "the cancel gave 0, but the message rc 0"},
        {"async cancel wait", Entered(0, 0, ext::kInvalid), Verdict::Fail,
         "the cancel of a running task gave 0xF001 (no such task or call)"},
        {"async cancel wait -> result 0", Entered(0, 0, ext::kAlready), Verdict::Fail,
         "expected result 0, got result 0xF000 (already completed)"},
    };
    for (const Case& c : cases) {
        // The copy lets the lambda own its result instead of depending on the table row.
        const CallResult got = c.got;
        Answer([got](const CallRequest&) { return got; });
        // One engine runs all the rows, so a failed line, even one with a missing entry point,
        // must not stop the lines after it.
        const script::StatementResult result = engine.Run(Line(c.line));
        EXPECT_EQ(result.verdict, c.verdict) << c.line << ": " << result.details;
        const std::string details = c.details;
        EXPECT_EQ(result.details.substr(0, details.size()), details) << c.line;
    }
}

TEST_F(EntryEngine, ACrashEndsTheHostAsAnyCallDoes) {
    Answer([](const CallRequest&) {
        CallResult got;
        got.outcome = CallOutcome::Crash;
        got.detail = "exception 0xC0000005";
        return got;
    });
    // The 3 is the line number given to the statement, which EndedAtLine must report back.
    EXPECT_EQ(engine.Run(Line("startup", 3)).verdict, Verdict::Crash);
    EXPECT_EQ(engine.EndedAtLine(), 3);
    // The port would still answer with a crash, so Skip shows that the verdict no longer comes
    // from the port once the run has ended.
    EXPECT_EQ(engine.Run(Line("cleanup")).verdict, Verdict::Skip);
}

}  // namespace
