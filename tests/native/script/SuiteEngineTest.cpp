// How a script goes on after a line that does not pass: the teardown after fail-fast, a required
// line, a crash and a timeout (then in a fresh host), a required line's record, a line's own
// timeout, and secrets masked in every buffer, detail and screen a result shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/Engine.h"
#include "script/Mask.h"
#include "tests/native/script/ScriptTestSupport.h"

namespace {

using script::CallOutcome;
using script::CallRequest;
using script::CallResult;
using script::Engine;
using script::Verdict;
using script_testing::FakeClock;
using script_testing::FakePort;
using script_testing::Wrote;
using testing_support::FakeCodePage;

// Answers like the default port, but function 900 crashes, 901 hangs and 902 returns rc 9.
CallResult Misbehaving(const CallRequest& request, int) {
    CallResult result = FakePort::Done(request, 0);
    if (request.function == 900) {
        result.outcome = CallOutcome::Crash;
        result.detail = "access violation";
    } else if (request.function == 901) {
        result.outcome = CallOutcome::Timeout;
    } else if (request.function == 902) {
        result.position = 9;
    }
    return result;
}

class SuiteEngine : public testing::Test {
  protected:
    SuiteEngine() {
        port.answer = Misbehaving;
        fresh.answer = Misbehaving;
    }

    // Runs the script; the verdict word of each line, in order.
    std::vector<std::string> Run(const std::string& text, script::RunRules rules = {}) {
        script::ParseResult parsed = script::ParseScript("t.hls", text, codePage);
        EXPECT_FALSE(parsed.error) << parsed.error->Text();
        Engine engine(port, clock, codePage, 7000);
        if (!rules.freshPort) {
            rules.freshPort = [this]() -> script::CallPort* {
                ++freshStarts;
                return &fresh;
            };
        }
        record = script::RunScript(parsed.script, engine, {}, rules);
        std::vector<std::string> words;
        for (const script::StatementResult& result : record.results) words.emplace_back(VerdictWord(result.verdict));
        return words;
    }
    std::string Details(std::size_t i) const { return i < record.results.size() ? record.results[i].details : ""; }

    FakeClock clock;
    FakePort port{&clock};
    FakePort fresh{&clock};
    FakeCodePage codePage;
    script::ScriptRecord record;
    int freshStarts = 0;
};

constexpr const char* kLogonAndLogoff =
    "connect A -> rc 0\n"      // 1
    "call 902 -> rc 0\n"       // 2: a line that fails
    "copyps\n"                 // 3
    "teardown\n"               // 4
    "sendkey \"@R\" -> rc 0\n" // 5
    "disconnect -> rc 0\n";    // 6

TEST_F(SuiteEngine, WithoutARuleThatStopsItAFailureGoesOnAndTheTeardownRunsInTheSameHost) {
    EXPECT_EQ(Run(kLogonAndLogoff), (std::vector<std::string>{"ok", "FAIL", "ok", "ok", "ok"}));
    EXPECT_EQ(freshStarts, 0);
    EXPECT_EQ(fresh.requests.size(), 0u);
    EXPECT_EQ(record.requiredFailedAt, 0);
}

TEST_F(SuiteEngine, FailFastSkipsTheRestBeforeTheTeardownAndTheTeardownStillRuns) {
    script::RunRules rules;
    rules.failFast = true;
    EXPECT_EQ(Run(kLogonAndLogoff, rules), (std::vector<std::string>{"ok", "FAIL", "skip", "ok", "ok"}));
    EXPECT_EQ(Details(2), "not run: line 2 did not pass (--fail-fast)");
    EXPECT_EQ(record.requiredFailedAt, 0);
    // A failing teardown line does not stop the teardown under --fail-fast: cleaning up goes on.
    EXPECT_EQ(Run("connect A\nteardown\ncall 902 -> rc 0\ndisconnect\n", rules),
              (std::vector<std::string>{"ok", "FAIL", "ok"}));
}

TEST_F(SuiteEngine, ARequiredLineThatDoesNotPassSkipsTheRestAndIsRecorded) {
    EXPECT_EQ(Run("connect A -> rc 0\ncall 902 -> rc 0 required\ncopyps\nquerycursor\nteardown\ndisconnect\n"),
              (std::vector<std::string>{"ok", "FAIL", "skip", "skip", "ok"}));
    EXPECT_EQ(record.requiredFailedAt, 2);
    const std::string suffix = " (required: the rest before the teardown is skipped)";
    ASSERT_GE(Details(1).size(), suffix.size());
    EXPECT_EQ(Details(1).substr(Details(1).size() - suffix.size()), suffix) << Details(1);
    EXPECT_EQ(Details(2), "not run: required line 2 did not pass");
    // Functions 5 (the failure's screen) and 7 were never called after the stop, 2 was.
    std::vector<std::int32_t> functions;
    for (const CallRequest& request : port.requests) functions.push_back(request.function);
    EXPECT_EQ(functions, (std::vector<std::int32_t>{1, 902, 5, 2}));

    // A required line that passes changes nothing; the first one that fails is recorded.
    EXPECT_EQ(Run("connect A -> required\ncopyps\n"), (std::vector<std::string>{"ok", "ok"}));
    EXPECT_EQ(record.requiredFailedAt, 0);
    EXPECT_EQ(Run("call 900 -> required\ncopyps\n"), (std::vector<std::string>{"CRASH", "skip"}));
    EXPECT_EQ(record.requiredFailedAt, 1);
}

TEST_F(SuiteEngine, AfterACrashOrATimeoutTheTeardownRunsInAFreshHost) {
    for (const char* ending : {"call 900", "call 901"}) {
        SCOPED_TRACE(ending);
        port.requests.clear();
        fresh.requests.clear();
        freshStarts = 0;
        EXPECT_EQ(Run(std::string("connect A\n") + ending + "\ncopyps\nteardown\nsendkey \"@R\"\ndisconnect\n"),
                  (std::vector<std::string>{"ok", ending[7] == '0' ? "CRASH" : "TIMEOUT", "skip", "ok", "ok"}));
        EXPECT_EQ(freshStarts, 1);
        ASSERT_EQ(fresh.requests.size(), 2u);
        EXPECT_EQ(fresh.requests[0].function, 3);
        EXPECT_EQ(fresh.requests[1].function, 2);
    }
    // A crash in the teardown skips the rest of it; no second fresh host is asked for.
    freshStarts = 0;
    EXPECT_EQ(Run("connect A\nteardown\ncall 900\ndisconnect\n"), (std::vector<std::string>{"ok", "CRASH", "skip"}));
    EXPECT_EQ(freshStarts, 0);
}

TEST_F(SuiteEngine, WithoutAFreshHostTheTeardownIsSkippedWithTheReason) {
    script::RunRules rules;
    rules.freshPort = []() -> script::CallPort* { return nullptr; };
    EXPECT_EQ(Run("call 900\nteardown\ndisconnect\n", rules), (std::vector<std::string>{"CRASH", "skip"}));
    EXPECT_EQ(Details(1), "not run: no fresh library host for the teardown");
}

TEST_F(SuiteEngine, ALinesOwnTimeoutIsGivenToItsCallsWhateverTheRunsTimeout) {
    Run("copyps -> timeout 250\ncopyps -> has \"never\" within 100 timeout 60000\ncopyps\n");
    ASSERT_GE(port.timeouts.size(), 4u);
    EXPECT_EQ(port.timeouts.front(), 250);
    EXPECT_EQ(port.timeouts[1], 60000);
    EXPECT_EQ(port.timeouts.back(), 7000);
    // A timeout names the line's own limit.
    Run("call 901 -> timeout 250\n");
    EXPECT_EQ(Details(0), "no answer within 250 ms");
}

TEST(SuiteMask, ASecretIsMaskedInBuffersDetailsAndScreensButJudgedAsItIs) {
    FakeCodePage codePage;
    const script::Masker masker({"hunter2", "\xE9t\xE9"}, codePage);
    EXPECT_EQ(masker.Bytes("pw=hunter2;"), "pw=***    ;") << "a screen keeps its columns";
    EXPECT_EQ(masker.Text("got \"hunter2\" and \xC3\xA9t\xC3\xA9"), "got \"***\" and ***");
    EXPECT_EQ(masker.Text("data \"\\xE9t\\xE9\""), "data \"\\xE9t\\xE9\"") << "an escape that is not the form";

    const script::Masker quoted({"a\"b\\c"}, codePage);
    EXPECT_EQ(quoted.Text("got \"a\\\"b\\\\c\""), "got \"***\"") << "as a report quotes it";

    FakeClock clock;
    FakePort port{&clock};
    port.answer = [](const CallRequest& request, int) {
        std::string screen = "Password: hunter2 accepted";
        screen.resize(1920, ' ');
        return Wrote(request, screen);
    };
    Engine engine(port, clock, codePage, 7000);
    engine.SetMasker(&masker);
    // It holds, on the library's own bytes.
    script::StatementResult held = engine.Run(script_testing::Line("copyps -> has \"hunter2\""));
    EXPECT_EQ(held.verdict, Verdict::Ok);
    EXPECT_EQ(held.last.buffer.find("hunter2"), std::string::npos) << "what the runner shows under --show-screen";

    script::StatementResult failed = engine.Run(script_testing::Line("copyps -> has \"READY\" data \"nope\""));
    ASSERT_EQ(failed.verdict, Verdict::Fail);
    EXPECT_EQ(failed.details.find("hunter2"), std::string::npos) << failed.details;
    EXPECT_NE(failed.details.find("***"), std::string::npos) << failed.details;
    ASSERT_FALSE(failed.screen.empty());
    EXPECT_EQ(failed.screen[0].find("hunter2"), std::string::npos) << failed.screen[0];
    EXPECT_NE(failed.screen[0].find("Password: ***     accepted"), std::string::npos) << failed.screen[0];
}

}  // namespace
