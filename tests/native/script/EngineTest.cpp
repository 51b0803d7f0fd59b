// The engine against a fake port and clock: the request each call makes, the verdict and the
// words of each outcome, within's beat and deadline, the screen a failure brings with it, and
// skip once the host is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/Engine.h"
#include "tests/native/script/ScriptTestSupport.h"

namespace {

using script::CallOutcome;
using script::CallRequest;
using script::CallResult;
using script::Engine;
using script::StatementResult;
using script::Verdict;
using script_testing::FakeClock;
using script_testing::FakePort;
using script_testing::Line;
using script_testing::Wrote;
using testing_support::FakeCodePage;

// A port, a clock and an engine with a 7000 ms call timeout, and the run of one statement.
class EngineTest : public testing::Test {
protected:
    FakeClock clock;
    FakePort port{&clock};
    FakeCodePage codePage;
    Engine engine{port, clock, codePage, 7000};

    StatementResult Run(const std::string& line, std::int32_t number = 1) {
        return engine.Run(Line(line, number));
    }
    // The calls made for the statement itself, without the failure screen's copy.
    std::vector<CallRequest> CallsBefore(std::size_t screenCopies) const {
        return {port.requests.begin(), port.requests.end() - static_cast<std::ptrdiff_t>(screenCopies)};
    }
};

TEST_F(EngineTest, EachCallSendsItsBufferLengthAndPositionWithTheTimeout) {
    struct Case {
        const char* line;
        std::int32_t function;
        std::string buffer;
        std::int32_t length;
        std::int32_t position;
    } const cases[] = {
        {"connect A", 1, std::string("A\0", 2), 1, 0},
        {"call 3 data \"ab\" length 10 position 7", 3, std::string("ab") + std::string(9, '\0'), 10, 7},
        {"copyps", 5, std::string(4001, '\0'), 0, 0},
        {"search \"x\\0y\"", 6, std::string("x\0y\0", 4), 3, 1},
        {"setcursor -5", 40, std::string(1, '\0'), 0, -5},
    };
    for (const auto& c : cases) {
        port.requests.clear();
        port.timeouts.clear();
        StatementResult result = Run(c.line);
        EXPECT_EQ(result.verdict, Verdict::Ok) << c.line;
        ASSERT_EQ(port.requests.size(), 1u) << c.line;
        EXPECT_EQ(port.requests[0].function, c.function) << c.line;
        EXPECT_EQ(port.requests[0].buffer, c.buffer) << c.line;
        EXPECT_EQ(port.requests[0].length, c.length) << c.line;
        EXPECT_EQ(port.requests[0].position, c.position) << c.line;
        EXPECT_EQ(port.timeouts, std::vector<std::int32_t>{7000}) << c.line;
    }
}

TEST_F(EngineTest, ExpectationsHoldOrShowExpectedAgainstGot) {
    struct Case {
        const char* line;
        std::string wrote;  // into the buffer from byte 1
        std::int32_t rc;
        std::int32_t length;
        Verdict verdict;
        const char* details;
    } const cases[] = {
        {"copyps -> rc 0", "", 0, 0, Verdict::Ok, "rc 0, length 0"},
        {"copyps", "", 24, 0, Verdict::Ok, "rc 24 (Field or String not found), length 0"},
        {"search \"READY\" -> rc 0 length 1841", "READY", 24, 0, Verdict::Fail,
         "expected rc 0, got rc 24 (Field or String not found); expected length 1841, got length 0"},
        {"search \"READY\" -> rc 24", "READY", 0, 7, Verdict::Fail,
         "expected rc 24 (Field or String not found), got rc 0"},
        {"copyps -> data \"abcde\"", std::string("abc\0\0", 5), 0, 0, Verdict::Fail,
         "expected data \"abcde\", got data \"abc\\0\\0\""},
        {"copyps -> data \"abc\"", "abcdef", 0, 0, Verdict::Ok, "rc 0, length 0"},
        {"copyps -> has \"READY\"", "xx READY", 0, 0, Verdict::Ok, "rc 0, length 0"},
        {"copyps -> has \"READY\"", "Welcome\t\x01\x7F\xE9\"\\", 0, 0, Verdict::Fail,
         // 60 characters shown: 22 of text, then 19 zero bytes of two each.
         "expected has \"READY\", got \"Welcome\\t\\x01\\x7F\xC3\xA9\\\"\\\\\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"
         "\\0\\0\\0\\0\\0\"..."},
        {"copyps -> at 4 \"DY\"", "READY", 0, 0, Verdict::Ok, "rc 0, length 0"},
        {"copyps -> at 3 \"DY\"", "READY", 0, 0, Verdict::Fail, "expected at 3 \"DY\", got at 3 \"AD\""},
        {"querycursor -> at 1 \"ab\"", "", 0, 656, Verdict::Fail, "expected at 1 \"ab\", got at 1 \"\\0\""},
        {"querycursor -> at 2 \"a\"", "", 0, 656, Verdict::Fail,
         "expected at 2 \"a\", got nothing at 2: the buffer holds 1 bytes"},
        {"querycursor -> length 656", "", 0, 656, Verdict::Ok, "rc 0, length 656"},
        // Odd codes a library may give are reported, never trusted.
        {"copyps -> rc 0", "", 65535, 0, Verdict::Fail, "expected rc 0, got rc 65535 (Unknow Error)"},
        {"copyps -> rc 0", "", -1, 0, Verdict::Fail, "expected rc 0, got rc -1 (Unknow Error)"},
        {"copyps", "", -2147483647 - 1, 0, Verdict::Ok, "rc -2147483648 (Unknow Error), length 0"},
        // A length larger than the buffer is only a number.
        {"querycursor -> rc 0", "", 0, 2147483647, Verdict::Ok, "rc 0, length 2147483647"},
        {"call 5 -> has \"a\" length -1", "", 0, 99999, Verdict::Fail,
         "expected has \"a\", got \"\\0\"; expected length -1, got length 99999"},
    };
    for (const auto& c : cases) {
        port.requests.clear();
        port.answer = [&](const CallRequest& request, int call) {
            // The copy of the screen after a failure finds an empty one.
            if (call > 1) return FakePort::Done(request, 0);
            return Wrote(request, c.wrote, c.rc, c.length);
        };
        StatementResult result = Run(c.line);
        EXPECT_EQ(result.verdict, c.verdict) << c.line;
        EXPECT_EQ(result.details, c.details) << c.line;
        EXPECT_EQ(result.calls, 1) << c.line;
        EXPECT_EQ(result.mismatches.empty(), c.verdict == Verdict::Ok) << c.line;
    }
}

TEST_F(EngineTest, AnOverrunFailsTheLineWhateverItReturned) {
    port.answer = [](const CallRequest& request, int call) {
        CallResult result = FakePort::Done(request, 0);
        if (call == 1) {
            result.outcome = CallOutcome::Overrun;
            result.overrunBytes = 3;
        }
        return result;
    };
    StatementResult result = Run("call 5 -> rc 0");
    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(result.details, "wrote 3 bytes past its buffer");
    ASSERT_EQ(result.mismatches.size(), 1u);
    EXPECT_EQ(result.mismatches[0].expected, "");

    port.requests.clear();
    StatementResult more = Run("call 5 -> rc 1 within 1000");
    EXPECT_EQ(more.details,
              "wrote 3 bytes past its buffer; expected rc 1 (Not Connected), got rc 0 (within 1000 ms, 1 call)");
    EXPECT_EQ(more.calls, 1) << "an overrun is not tried again";
}

// A screen of 24 rows: "Welcome" at row 1, "READY" on row 24 from column 1, nulls between.
std::string Screen1920() {
    std::string screen(1920, '\0');
    screen.replace(0, 7, "Welcome");
    screen.replace(1840, 5, "READY");
    return screen;
}

TEST_F(EngineTest, AFailureShowsTheScreenOfOneMoreCopyPs) {
    port.answer = [](const CallRequest& request, int call) {
        if (call == 1) return FakePort::Done(request, 24);
        return Wrote(request, Screen1920());
    };
    StatementResult result = Run("search \"DONE\" -> rc 0");
    EXPECT_EQ(result.verdict, Verdict::Fail);
    ASSERT_EQ(port.requests.size(), 2u);
    const CallRequest& copy = port.requests[1];
    EXPECT_EQ(copy.function, 5);
    EXPECT_EQ(copy.buffer, std::string(4001, '\0'));
    EXPECT_EQ(copy.length, 0);
    EXPECT_EQ(copy.position, 0);
    EXPECT_EQ(result.calls, 1) << "the screen copy is not one of the statement's calls";
    ASSERT_EQ(result.screen.size(), 24u);
    EXPECT_EQ(result.screen[0], "Line 1:  Welcome" + std::string(73, ' '));
    EXPECT_EQ(result.screen[23], "Line 24: READY" + std::string(75, ' '));
    EXPECT_EQ(result.last.position, 24) << "the result is the statement's call, not the copy";
}

TEST_F(EngineTest, NoScreenForAPassingLineOrAnEmptyCopyThatFailed) {
    StatementResult ok = Run("copyps -> rc 0");
    EXPECT_TRUE(ok.screen.empty());
    EXPECT_EQ(port.requests.size(), 1u) << "no copy after a line that held";

    port.requests.clear();
    port.answer = [](const CallRequest& request, int) { return FakePort::Done(request, 1); };
    StatementResult failed = Run("copyps -> rc 0");
    EXPECT_EQ(port.requests.size(), 2u);
    EXPECT_TRUE(failed.screen.empty());
    EXPECT_EQ(failed.details, "expected rc 0, got rc 1 (Not Connected); no screen: Copy PS gave rc 1 (Not Connected)");

    // An empty screen that copied without error is a blank screen.
    port.answer = [](const CallRequest& request, int call) { return FakePort::Done(request, call == 3 ? 24 : 0); };
    port.requests.clear();
    StatementResult blank = Run("copyps -> rc 24");
    EXPECT_EQ(blank.screen.size(), 24u);
    EXPECT_EQ(blank.screen[0], "Line 1:  " + std::string(80, ' '));
}

TEST_F(EngineTest, CrashTimeoutAndLostHostEndTheScriptAndTheRestIsSkipped) {
    struct Case {
        CallOutcome outcome;
        std::string detail;
        std::string screen;
        Verdict verdict;
        const char* details;
        std::size_t screenRows;
    } const cases[] = {
        {CallOutcome::Crash, "the library host ended during the call (access violation)", "", Verdict::Crash,
         "the library host ended during the call (access violation)", 0},
        {CallOutcome::Crash, "", "", Verdict::Crash, "the library crashed with exception 0xC0000005", 0},
        {CallOutcome::Timeout, "no answer within 7000 ms", Screen1920(), Verdict::Timeout,
         "no answer within 7000 ms", 24},
        {CallOutcome::Timeout, "", "", Verdict::Timeout, "no answer within 7000 ms", 0},
        {CallOutcome::LostHost, "the host stopped answering", "", Verdict::Crash, "the host stopped answering", 0},
        {CallOutcome::LostHost, "", "", Verdict::Crash, "the library's host was lost", 0},
    };
    for (const auto& c : cases) {
        FakeClock fresh;
        FakePort dying(&fresh);
        Engine once(dying, fresh, codePage, 7000);
        dying.answer = [&](const CallRequest&, int) {
            CallResult result;
            result.outcome = c.outcome;
            result.detail = c.detail;
            result.screen = c.screen;
            result.exceptionCode = 0xC0000005;
            return result;
        };
        StatementResult result = once.Run(Line("copyps -> rc 0", 4));
        EXPECT_EQ(result.verdict, c.verdict) << c.details;
        EXPECT_EQ(result.details, c.details);
        EXPECT_EQ(result.screen.size(), c.screenRows) << c.details;
        if (c.screenRows > 0) {
            EXPECT_EQ(result.screen[23], "Line 24: READY" + std::string(75, ' '));
        }
        EXPECT_EQ(dying.requests.size(), 1u) << "no screen copy from a port that is gone";
        EXPECT_EQ(once.EndedAtLine(), 4);

        dying.answer = nullptr;
        dying.requests.clear();
        StatementResult next = once.Run(Line("copyps -> rc 0", 5));
        StatementResult pause = once.Run(Line("pause 100", 6));
        EXPECT_EQ(next.verdict, Verdict::Skip);
        EXPECT_EQ(next.details, "not run: the library's host ended at line 4");
        EXPECT_EQ(pause.verdict, Verdict::Skip);
        EXPECT_TRUE(dying.requests.empty()) << "nothing is called after the host ended";
        EXPECT_TRUE(fresh.sleeps.empty()) << "a skipped pause does not wait";
    }
}

TEST_F(EngineTest, AScreenCopyThatEndsTheHostKeepsTheFailureAndSkipsTheRest) {
    port.answer = [](const CallRequest& request, int call) {
        if (call == 1) return FakePort::Done(request, 24);
        CallResult crash;
        crash.outcome = CallOutcome::Crash;
        return crash;
    };
    StatementResult result = Run("search \"x\" -> rc 0", 6);
    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(result.details,
              "expected rc 0, got rc 24 (Field or String not found); the copy of the screen ended the library's host");
    EXPECT_TRUE(result.screen.empty());
    EXPECT_EQ(engine.EndedAtLine(), 6);
    EXPECT_EQ(Run("copyps", 7).verdict, Verdict::Skip);
}

TEST_F(EngineTest, WithinRepeatsEvery50MsUntilTheOthersHold) {
    // READY turns up on the third call.
    port.answer = [](const CallRequest& request, int call) {
        return Wrote(request, call >= 3 ? "READY" : "wait");
    };
    StatementResult result = Run("copyps -> has \"READY\" within 5000");
    EXPECT_EQ(result.verdict, Verdict::Ok);
    EXPECT_EQ(result.calls, 3);
    EXPECT_EQ(result.details, "rc 0, length 0, 3 calls");
    EXPECT_EQ(clock.sleeps, (std::vector<std::int32_t>{50, 50}));
    EXPECT_EQ(port.requests.size(), 3u);
    EXPECT_EQ(result.elapsedMs, 100);
}

TEST_F(EngineTest, WithinFailsAfterItsTimeWithTheLastCallAtTheDeadline) {
    struct Case {
        const char* line;
        std::int64_t callMs;
        std::vector<std::int32_t> sleeps;
        int calls;
    } const cases[] = {
        // Calls at 0, 50, 100 and the deadline 120.
        {"copyps -> has \"READY\" within 120", 0, {50, 50, 20}, 4},
        {"copyps -> has \"READY\" within 100", 0, {50, 50}, 3},
        {"copyps -> has \"READY\" within 0", 0, {}, 1},
        // Calls slower than the beat follow each other at once: at 0 and 70, done at 140.
        {"copyps -> has \"READY\" within 100", 70, {}, 2},
        // A 30 ms call waits out the rest of its beat.
        {"copyps -> has \"READY\" within 100", 30, {20, 20}, 3},
    };
    for (const auto& c : cases) {
        clock.sleeps.clear();
        port.requests.clear();
        port.callMs = c.callMs;
        StatementResult result = Run(c.line);
        EXPECT_EQ(result.verdict, Verdict::Fail) << c.line;
        EXPECT_EQ(result.calls, c.calls) << c.line;
        EXPECT_EQ(clock.sleeps, c.sleeps) << c.line << " calls of " << c.callMs << " ms";
        EXPECT_EQ(port.requests.size(), static_cast<std::size_t>(c.calls) + 1) << "and one copy of the screen";
        EXPECT_EQ(port.requests.back().function, 5);
    }
    clock.sleeps.clear();
    port.callMs = 0;
    StatementResult result = Run("copyps -> rc 0 has \"READY\" within 120");
    EXPECT_EQ(result.details, "expected has \"READY\", got \"\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"
                              "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\"... (within 120 ms, 4 calls)");
    EXPECT_EQ(result.screen.size(), 24u);
}

TEST_F(EngineTest, WithinStopsAtACrash) {
    port.answer = [](const CallRequest& request, int call) {
        if (call < 3) return Wrote(request, "wait");
        CallResult crash;
        crash.outcome = CallOutcome::Crash;
        crash.detail = "the library host ended during the call (exit code 3)";
        return crash;
    };
    StatementResult result = Run("copyps -> has \"READY\" within 5000", 9);
    EXPECT_EQ(result.verdict, Verdict::Crash);
    EXPECT_EQ(result.calls, 3);
    EXPECT_EQ(result.details, "the library host ended during the call (exit code 3) (call 3 of within)");
    EXPECT_EQ(port.requests.size(), 3u);
    EXPECT_EQ(engine.EndedAtLine(), 9);
}

TEST_F(EngineTest, PauseWaitsOnTheClockAndMakesNoCall) {
    StatementResult result = Run("pause 200");
    EXPECT_EQ(result.verdict, Verdict::Ok);
    EXPECT_EQ(result.details, "");
    EXPECT_EQ(result.calls, 0);
    EXPECT_EQ(result.elapsedMs, 200);
    EXPECT_EQ(clock.sleeps, std::vector<std::int32_t>{200});
    EXPECT_TRUE(port.requests.empty());
}

TEST_F(EngineTest, RunScriptHandsOnEachResultInOrder) {
    FakeCodePage cp;
    script::ParseResult parsed = script::ParseScript("r.hls", "connect A -> rc 0\npause 5\ncopyps -> rc 9\n", cp);
    ASSERT_FALSE(parsed.error);
    std::vector<std::string> seen;
    script::ScriptRecord record = script::RunScript(parsed.script, engine,
                                                    [&](const script::Statement& s, const StatementResult& r) {
                                                        seen.push_back(std::to_string(s.line) + " " +
                                                                       std::string(script::VerdictWord(r.verdict)));
                                                    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1 ok", "2 ok", "3 FAIL"}));
    EXPECT_EQ(record.fileName, "r.hls");
    ASSERT_EQ(record.statements.size(), 3u);
    ASSERT_EQ(record.results.size(), 3u);
    EXPECT_EQ(record.statements[2].text, "copyps -> rc 9");
    EXPECT_EQ(record.results[2].verdict, Verdict::Fail);
}

// A result that says something on the library's output streams.
CallResult Saying(CallResult result, std::string said, std::int64_t dropped = 0) {
    result.libraryOutput = std::move(said);
    result.libraryOutputDropped = dropped;
    return result;
}

TEST_F(EngineTest, WhatTheLibraryWroteIsKeptFromEveryCallOfTheLine) {
    // Each try of a within says something; the line keeps all of it, then the failure's copy.
    port.answer = [&](const CallRequest& request, int call) {
        return Saying(FakePort::Done(request, 4), "busy " + std::to_string(call) + "\r\n");
    };
    StatementResult result = Run("wait -> rc 0 within 100");
    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(result.calls, 3);
    EXPECT_EQ(result.libraryOutput, "busy 1\nbusy 2\nbusy 3\nbusy 4\n") << "the screen copy's too";
    EXPECT_EQ(result.libraryOutputDropped, 0);

    // Control bytes cannot pass for a line of the report or move a terminal's cursor; the
    // code page's characters arrive as UTF-8.
    port.answer = [&](const CallRequest& request, int) {
        return Saying(FakePort::Done(request, 0), std::string("\x1B[2Jgone\rback\x80\0end\ttab", 22));
    };
    EXPECT_EQ(Run("querycursor").libraryOutput, "\\x1B[2Jgone\\x0Dback\xE2\x82\xAC\\x00end\ttab");
}

TEST_F(EngineTest, WhatTheLibraryWroteIsBoundedAndTheRestCounted) {
    const std::size_t kept = script::kLibraryOutputKept;
    port.answer = [&](const CallRequest& request, int call) {
        // The port kept its bound and counted the rest; the line's two calls share one bound.
        return Saying(FakePort::Done(request, call == 1 ? 4 : 0), std::string(kept - 10, 'x'), 500);
    };
    StatementResult result = Run("wait -> rc 0 within 50");
    EXPECT_EQ(result.verdict, Verdict::Ok);
    EXPECT_EQ(result.libraryOutput.size(), kept);
    EXPECT_EQ(result.libraryOutputDropped, 500 + 500 + static_cast<std::int64_t>(kept - 20));

    // Escapes take more room than the bytes they stand for, and still stay within the bound.
    port.answer = [&](const CallRequest& request, int) {
        return Saying(FakePort::Done(request, 0), std::string(kept, '\x01'));
    };
    result = Run("querycursor");
    EXPECT_LE(result.libraryOutput.size(), kept);
    EXPECT_EQ(result.libraryOutput.substr(0, 8), "\\x01\\x01");
    EXPECT_EQ(static_cast<std::int64_t>(result.libraryOutput.size()) + result.libraryOutputDropped,
              static_cast<std::int64_t>(kept * 4));
}

// A session of rows x columns: Query Session Status says so, Copy PS gives screen.
FakePort::Answer SessionOf(std::int32_t rows, std::int32_t columns, std::string screen,
                           std::vector<std::string>* asked) {
    return [=](const CallRequest& request, int) {
        if (request.function == 22) {
            if (asked != nullptr) asked->push_back(request.buffer.substr(0, 1));
            CallResult status = FakePort::Done(request, 0);
            status.buffer[11] = static_cast<char>(rows);
            status.buffer[13] = static_cast<char>(columns);
            return status;
        }
        if (request.function == 5) return Wrote(request, screen);
        return FakePort::Done(request, 0);
    };
}

TEST_F(EngineTest, ScreensForAReportComeWithTheSessionsSizeAskedOncePerConnection) {
    Engine drawing{port, clock, codePage, 7000, script::EngineOptions{true, true}};
    std::vector<std::string> asked;
    port.answer = SessionOf(27, 132, "Hello", &asked);
    drawing.Run(Line("connect B -> rc 0"));
    StatementResult copy = drawing.Run(Line("copyps -> rc 0"));
    EXPECT_EQ(copy.image.bytes.substr(0, 5), "Hello");
    EXPECT_EQ(copy.image.rows, 27);
    EXPECT_EQ(copy.image.columns, 132);
    EXPECT_FALSE(copy.image.attributes);
    StatementResult failed = drawing.Run(Line("copyps -> has \"nowhere\""));
    EXPECT_EQ(failed.image.rows, 27);
    EXPECT_EQ(failed.image.bytes.substr(0, 5), "Hello");
    EXPECT_EQ(asked, (std::vector<std::string>{"B"})) << "one question for the connection";

    // A new connection asks again; attribute bytes are there once ATTRB is set.
    drawing.Run(Line("connect A -> rc 0"));
    drawing.Run(Line("setparams \"STRLEN,ATTRB\""));
    EXPECT_TRUE(drawing.Run(Line("copyps")).image.attributes);
    drawing.Run(Line("setparams \"NOATTRB\""));
    EXPECT_FALSE(drawing.Run(Line("copyps")).image.attributes);
    EXPECT_EQ(asked, (std::vector<std::string>{"B", "A"}));

    // Without a report that draws them, nothing is kept and nothing more is asked.
    port.requests.clear();
    StatementResult plain = Run("copyps -> has \"nowhere\"");
    EXPECT_TRUE(plain.image.bytes.empty());
    EXPECT_EQ(port.requests.size(), 2u) << "the call and the failure's copy";
}

TEST_F(EngineTest, ALibraryThatCannotSayItsSizeLeavesItToTheReport) {
    Engine drawing{port, clock, codePage, 7000, script::EngineOptions{true, false}};
    port.answer = [](const CallRequest& request, int) {
        return FakePort::Done(request, request.function == 22 ? 9 : request.function == 5 ? 0 : 24);
    };
    StatementResult passed = drawing.Run(Line("copyps -> rc 0"));
    EXPECT_TRUE(passed.image.bytes.empty()) << "a passing copy is kept only with copies";
    StatementResult failed = drawing.Run(Line("search \"x\" -> rc 0"));
    EXPECT_FALSE(failed.image.bytes.empty());
    EXPECT_EQ(failed.image.rows, 0);
    EXPECT_EQ(failed.image.columns, 0);

    // One that crashes on the question ends its host there: the line says so, the next is skipped.
    Engine crashing{port, clock, codePage, 7000, script::EngineOptions{true, true}};
    port.answer = [](const CallRequest& request, int) {
        if (request.function != 22) return FakePort::Done(request, 0);
        CallResult crash;
        crash.outcome = CallOutcome::Crash;
        return crash;
    };
    StatementResult copied = crashing.Run(Line("copyps -> rc 0", 4));
    EXPECT_EQ(copied.verdict, Verdict::Ok);
    EXPECT_EQ(copied.details, "rc 0, length 0; asking the screen's size ended the library's host");
    EXPECT_EQ(crashing.Run(Line("querycursor")).verdict, Verdict::Skip);
    EXPECT_EQ(crashing.EndedAtLine(), 4);
}

TEST(QuoteBytes, ControlAndZeroBytesAreVisibleAndLongTextIsCut) {
    FakeCodePage codePage;
    struct Case {
        std::string bytes;
        std::size_t maxChars;
        const char* quoted;
    } const cases[] = {
        {std::string("abc\0\0", 5), 60, "\"abc\\0\\0\""},
        {"\t\r\n\x1B\x7F\"\\", 60, "\"\\t\\r\\n\\x1B\\x7F\\\"\\\\\""},
        {"\xE9\x80", 60, "\"\xC3\xA9\xE2\x82\xAC\""},
        // C1 controls of a Latin code page are no characters to show.
        {"\x85\x9F", 60, "\"\\x85\\x9F\""},
        // The first character past them is shown as itself.
        {"\xA0", 60, "\"\xC2\xA0\""},
        {"abcdef", 3, "\"abc\"..."},
        {"ab\\cd", 3, "\"ab\"..."},
        {"abc", 3, "\"abc\""},
        {"", 60, "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script::QuoteBytes(c.bytes, codePage, c.maxChars), c.quoted) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
