// hllapi-run --compare without Wine: which results of a statement count as a difference and how
// each is shown, and whole runs of two libraries, one the simulated session and one that is it
// but for one function.
#include <gtest/gtest.h>

#include "hllapi/Functions.h"
#include "runner/Compare.h"
#include "script/Parser.h"
#include "tests/native/runner/RunnerFakes.h"

namespace {

using runner_fakes::Lines;
using script::CallOutcome;
using script::StatementResult;
using script::Verdict;

StatementResult Returned(std::int32_t code, std::int32_t length, std::string buffer) {
    StatementResult result;
    result.verdict = Verdict::Ok;
    result.last.outcome = CallOutcome::Done;
    result.last.position = code;
    result.last.length = length;
    result.last.buffer = std::move(buffer);
    return result;
}

StatementResult Ended(Verdict verdict, std::string details) {
    StatementResult result;
    result.verdict = verdict;
    result.details = std::move(details);
    return result;
}

script::Statement Parsed(const std::string& line) {
    runner_fakes::Latin1 codePage;
    script::ParseResult parsed = script::ParseScript("s.hls", line + "\n", codePage);
    EXPECT_FALSE(parsed.error) << parsed.error->Text();
    return parsed.script.statements.at(0);
}

TEST(CompareDifferences, EachResultThatDiffersIsOnePieceWithBothValues) {
    const StatementResult base = Returned(0, 5, std::string("ABCDE\0\0", 7));
    StatementResult overrun = base;
    overrun.last.outcome = CallOutcome::Overrun;
    overrun.last.overrunBytes = 3;
    StatementResult failed = base;
    failed.verdict = Verdict::Fail;  // an expectation that did not hold is no difference
    failed.mismatches = {{"rc 1", "rc 0"}};
    struct Case {
        const char* what;
        StatementResult other;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"the same results", base, {}},
        {"the same results, one side's expectations failing", failed, {}},
        {"another code, with its meaning",
         Returned(24, 5, std::string("ABCDE\0\0", 7)),
         {"rc 0 against rc 24 (Field or String not found)"}},
        {"another length",
         Returned(0, 656, std::string("ABCDE\0\0", 7)),
         {"length 5 against length 656"}},
        {"other data, from the first byte that differs",
         Returned(0, 5, std::string("ABCxE  ", 7)),
         {"data from byte 4: \"DE\\0\\0\" against \"xE  \""}},
        {"everything at once",
         Returned(7, 0, "ZBCDE\0\0"),
         {"rc 0 against rc 7 (Invalid Presentation Space)", "length 5 against length 0",
          "data from byte 1: \"ABCDE\\0\\0\" against \"ZBCDE\""}},
        {"an overrun on one side",
         overrun,
         {"wrote nothing past its buffer against wrote 3 bytes past its buffer"}},
        {"a crash on one side",
         Ended(Verdict::Crash, "exception 0xC0000005: access violation"),
         {"rc 0, length 5 against CRASH exception 0xC0000005: access violation"}},
        {"a timeout on one side",
         Ended(Verdict::Timeout, "no answer within 1000 ms"),
         {"rc 0, length 5 against TIMEOUT no answer within 1000 ms"}},
        {"not run on one side",
         Ended(Verdict::Skip, "not run: the host ended at line 2"),
         {"rc 0, length 5 against not run"}},
    };
    runner_fakes::Latin1 codePage;
    const script::Statement copy = Parsed("copyps -> rc 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runner::Differences(copy, base, c.other, codePage), c.pieces);
    }
}

TEST(CompareDifferences, TwoSidesThatEndedAlikeAndAPauseAgree) {
    runner_fakes::Latin1 codePage;
    const script::Statement copy = Parsed("copyps");
    const StatementResult crash = Ended(Verdict::Crash, "exception 0xC0000005: x");
    EXPECT_TRUE(runner::Differences(copy, crash, crash, codePage).empty());
    const StatementResult skip = Ended(Verdict::Skip, "not run");
    EXPECT_TRUE(runner::Differences(copy, skip, skip, codePage).empty());
    EXPECT_EQ(runner::Differences(copy, crash, Ended(Verdict::Crash, "exception 0xC00000FD: y"),
                                  codePage),
              std::vector<std::string>{
                  "CRASH exception 0xC0000005: x against CRASH exception 0xC00000FD: y"});
    EXPECT_TRUE(
        runner::Differences(Parsed("pause 10"), Returned(0, 1, "a"), Returned(5, 2, "b"), codePage)
            .empty());
}

TEST(CompareDifferences, TheLineNamesTheStatementAndEveryPiece) {
    EXPECT_EQ(
        runner::DifferenceLine(Parsed("querycursor -> rc 0"), {"rc 0 against rc 1 (Not Connected)",
                                                               "length 656 against length 0"}),
        "s.hls:1: DIFFER  querycursor -> rc 0  rc 0 against rc 1 (Not Connected); "
        "length 656 against length 0");
}

class Compare : public ::testing::Test {
  protected:
    int Run(std::vector<std::string> scripts) {
        options.scripts = std::move(scripts);
        return runner::RunCompare(options, system, clock, codePage);
    }
    runner::Options options;
    runner_fakes::FakeSystem system;
    runner_fakes::FakeClock clock;
    runner_fakes::Latin1 codePage;
};

constexpr const char* kSession =
    "connect A                -> rc 0\n"
    "setcursor 1000           -> rc 0\n"
    "querycursor              -> length 1000\n"
    "copystring \"abc\" at 656 -> rc 0\n"
    "pause 100\n"
    "copyps                   -> rc 0\n"
    "disconnect               -> rc 0\n";

TEST_F(Compare, TwoLibrariesThatAgreeExitZero) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.libraries["C:\\new\\whllapi.dll"] = runner_fakes::SimulatedSession;
    system.files["a.hls"] = kSession;
    options.compare = "C:\\new\\whllapi.dll";
    EXPECT_EQ(Run({"a.hls", "a.hls"}), runner::kExitPassed) << system.out << system.err;
    EXPECT_EQ(system.out,
              "compare: whllapi.dll (as the console finds it) against C:\\new\\whllapi.dll\n"
              "14 agree, 0 differ\n");
    // A fresh pair of hosts for each script, the first library first.
    EXPECT_EQ(system.started,
              (std::vector<std::string>{"", "C:\\new\\whllapi.dll", "", "C:\\new\\whllapi.dll"}));
}

TEST_F(Compare, EveryLineWhereTheyDifferIsPrintedWithBothResults) {
    system.libraries["C:\\old\\whllapi.dll"] = runner_fakes::SimulatedSession;
    system.libraries["C:\\new\\whllapi.dll"] =
        runner_fakes::SimulatedSessionIgnoring(hllapi::fn::kSetCursor);
    system.files["a.hls"] = kSession;
    options.library = "C:\\old\\whllapi.dll";
    options.compare = "C:\\new\\whllapi.dll";
    EXPECT_EQ(Run({"a.hls"}), runner::kExitFailed) << system.out << system.err;
    // Set Cursor itself answers alike; the cursor it did not move shows at the next line.
    EXPECT_EQ(system.out,
              "compare: C:\\old\\whllapi.dll against C:\\new\\whllapi.dll\n"
              "a.hls:3: DIFFER  querycursor -> length 1000  length 1000 against length 656\n"
              "6 agree, 1 differs\n");
}

TEST_F(Compare, ADataDifferenceShowsWhereTheScreensPartAndAHostThatEndedShowsAsSuch) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.libraries["other.dll"] =
        runner_fakes::SimulatedSessionIgnoring(hllapi::fn::kCopyStringToPresentationSpace);
    system.files["a.hls"] = kSession;
    options.compare = "other.dll";
    EXPECT_EQ(Run({"a.hls"}), runner::kExitFailed);
    std::vector<std::string> lines = Lines(system.out);
    ASSERT_EQ(lines.size(), 3u) << system.out;
    EXPECT_EQ(lines[1].rfind("a.hls:6: DIFFER  copyps -> rc 0  data from byte 656: \"abc", 0), 0u)
        << system.out;
    EXPECT_NE(lines[1].find(" against \"\\0\\0\\0"), std::string::npos) << system.out;
    EXPECT_EQ(lines[2], "6 agree, 1 differs");

    system.out.clear();
    system.faults.crashFunction = hllapi::fn::kCopyPresentationSpace;
    system.libraries["other.dll"] = runner_fakes::SimulatedSession;
    EXPECT_EQ(Run({"a.hls"}), runner::kExitPassed) << system.out;
    EXPECT_NE(system.out.find("7 agree, 0 differ"), std::string::npos) << system.out;
}

TEST_F(Compare, EitherLibraryThatCannotBeUsedExitsThreeBeforeAnyCall) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.files["a.hls"] = kSession;
    options.compare = "C:\\missing\\whllapi.dll";
    EXPECT_EQ(Run({"a.hls"}), runner::kExitLibrary);
    EXPECT_NE(system.err.find("library not found: C:\\missing\\whllapi.dll"), std::string::npos)
        << system.err;
    EXPECT_TRUE(system.out.empty()) << system.out;
}

TEST_F(Compare, AScriptErrorMeansNoHostAndExitTwo) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.libraries["b.dll"] = runner_fakes::SimulatedSession;
    system.files["a.hls"] = kSession;
    system.files["bad.hls"] = "copyps -> rc\n";
    options.compare = "b.dll";
    EXPECT_EQ(Run({"a.hls", "bad.hls", "missing.hls"}), runner::kExitUsage);
    EXPECT_NE(system.err.find("bad.hls:1:"), std::string::npos) << system.err;
    EXPECT_NE(system.err.find("cannot read missing.hls"), std::string::npos) << system.err;
    EXPECT_TRUE(system.started.empty());
}

TEST_F(Compare, AHostPairThatCannotStartForALaterScriptExitsThree) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.libraries["b.dll"] = runner_fakes::SimulatedSession;
    system.files["a.hls"] = kSession;
    system.startFails = {false, false, false, true};
    options.compare = "b.dll";
    EXPECT_EQ(Run({"a.hls", "a.hls"}), runner::kExitLibrary);
    EXPECT_NE(system.err.find("a.hls: library not found: b.dll; the script was not compared"),
              std::string::npos)
        << system.err;
    EXPECT_NE(system.out.find("7 agree, 0 differ"), std::string::npos) << system.out;
    EXPECT_EQ(system.started.size(), 4u) << "nothing is started after the start that failed";
}

}  // namespace
