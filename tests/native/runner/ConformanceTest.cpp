// The conformance suite and its report: how a file is read as checks, how a check is judged,
// the share, the text and Markdown tables, and whole runs: the shipped suite passes whole on the
// simulated session, covers every function of the table, and fails a library that answers 0 to
// everything by naming its checks.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "hllapi/Functions.h"
#include "runner/Conformance.h"
#include "tests/native/runner/RunnerFakes.h"

namespace {

using runner::CheckRow;
using runner_fakes::Lines;
using script::Verdict;

std::string ShippedSuite() {
    std::ifstream file(std::string(HC_SOURCE_DIR) + "/conformance/conformance.hls",
                       std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class Conformance : public ::testing::Test {
  protected:
    int Run(const std::string& suite, std::vector<std::string> scripts = {}) {
        system.files["C:\\bin\\conformance.hls"] = suite;
        options.scripts = std::move(scripts);
        return runner::RunConformance(options, "C:\\bin\\conformance.hls", system, clock, codePage);
    }
    // The row of the text table for a check, or empty.
    std::string RowOf(const std::string& check) const {
        for (const std::string& line : Lines(system.out)) {
            if (line.rfind(check + "  ", 0) == 0) return line;
        }
        return {};
    }
    // The cells of a table row: the columns are parted by two blanks or more.
    static std::vector<std::string> Cells(const std::string& row) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        while (start < row.size()) {
            std::size_t gap = row.find("  ", start);
            if (gap == std::string::npos) gap = row.size();
            cells.push_back(row.substr(start, gap - start));
            start = row.find_first_not_of(' ', gap);
            if (start == std::string::npos) break;
        }
        return cells;
    }
    std::string LastLine() const {
        auto lines = Lines(system.out);
        return lines.empty() ? "" : lines.back();
    }
    runner::Options options;
    runner_fakes::FakeSystem system;
    runner_fakes::FakeClock clock;
    runner_fakes::Latin1 codePage;
};

constexpr const char* kTwoChecks =
    "# a suite\n"
    "# check: Query Cursor without a connection gives 1\n"
    "querycursor -> rc 1\n"
    "\n"
    "  # check:   Set Cursor then Query Cursor  \n"
    "connect A -> rc 0\n"
    "setcursor 1000\n"
    "querycursor -> rc 0 length 1000\n"
    "# an ordinary comment\n";

TEST(ConformanceSuite, EachCheckTakesTheStatementsUpToTheNextOne) {
    runner_fakes::Latin1 codePage;
    runner::SuiteParse parsed = runner::ParseSuite("s.hls", kTwoChecks, codePage);
    ASSERT_TRUE(parsed.suite) << parsed.error;
    ASSERT_EQ(parsed.suite->checks.size(), 2u);
    const runner::Check& first = parsed.suite->checks[0];
    EXPECT_EQ(first.name, "Query Cursor without a connection gives 1");
    EXPECT_EQ(first.line, 2);
    ASSERT_EQ(first.statements.size(), 1u);
    EXPECT_EQ(first.statements[0].line, 3);
    const runner::Check& second = parsed.suite->checks[1];
    EXPECT_EQ(second.name, "Set Cursor then Query Cursor");
    ASSERT_EQ(second.statements.size(), 3u);
    EXPECT_EQ(second.statements[0].text, "connect A -> rc 0");
    EXPECT_EQ(second.statements[2].line, 8);
}

TEST(ConformanceSuite, EachMistakeIsOneLineNamingWhere) {
    struct Case {
        const char* bytes;
        const char* error;
    };
    const Case cases[] = {
        {"querycursor -> rc 1\n", "s.hls:1: error: no '# check: NAME' line"},
        {"querycursor -> rc 1\n# check: late\nquerycursor -> rc 1\n",
         "s.hls:1: error: a statement before the first '# check:' line"},
        {"# check:\nquerycursor -> rc 1\n", "s.hls:1: error: a check needs a name"},
        {"# check: a\nquerycursor -> rc 1\n# check: a\nquerycursor -> rc 1\n",
         "s.hls:3: error: the check 'a' already begins at line 1"},
        {"# check: a\nquerycursor -> rc 1\n# check: b\n",
         "s.hls:3: error: the check 'b' expects nothing"},
        {"# check: a\nquerycursor\npause 10\n", "s.hls:1: error: the check 'a' expects nothing"},
        {"# check: a\nquerycursor -> rc\n", "s.hls:2:"},
    };
    runner_fakes::Latin1 codePage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        runner::SuiteParse parsed = runner::ParseSuite("s.hls", c.bytes, codePage);
        EXPECT_FALSE(parsed.suite);
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
}

// A check of three statements judged from the results each gave.
struct JudgeCase {
    const char* what;
    std::vector<script::StatementResult> results;
    Verdict verdict;
    std::string expected;
    std::string got;
};

script::StatementResult Returned(std::int32_t code, std::int32_t length,
                                 std::vector<script::Mismatch> mismatches = {}) {
    script::StatementResult result;
    result.verdict = mismatches.empty() ? Verdict::Ok : Verdict::Fail;
    result.mismatches = std::move(mismatches);
    result.last.outcome = script::CallOutcome::Done;
    result.last.position = code;
    result.last.length = length;
    return result;
}

script::StatementResult Ended(Verdict verdict, std::string details) {
    script::StatementResult result;
    result.verdict = verdict;
    result.details = std::move(details);
    return result;
}

TEST(ConformanceJudge, TheFirstStatementThatDidNotPassIsTheRow) {
    runner_fakes::Latin1 codePage;
    runner::SuiteParse parsed =
        runner::ParseSuite("s.hls",
                           "# check: c\nconnect A -> rc 0\nsetcursor 1000\n"
                           "copyps -> rc 0 at 1000 \"XY\" has \"Welcome\"\n",
                           codePage);
    ASSERT_TRUE(parsed.suite) << parsed.error;
    const runner::Check& check = parsed.suite->checks[0];
    script::StatementResult overrun = Returned(0, 0, {{"", "wrote 3 bytes past its buffer"}});
    overrun.last.outcome = script::CallOutcome::Overrun;
    const JudgeCase cases[] = {
        {"every statement passed: the last one's expectations, as they came back",
         {Returned(0, 1), Returned(0, 0), Returned(0, 0)},
         Verdict::Ok,
         "rc 0 at 1000 \"XY\" has \"Welcome\"",
         "rc 0 at 1000 \"XY\" has \"Welcome\""},
        {"a step before it failed: that step, named by its statement",
         {Returned(1, 1, {{"rc 0 (x)", "rc 1 (Not Connected)"}}), Returned(0, 0), Returned(0, 0)},
         Verdict::Fail,
         "connect A -> rc 0",
         "rc 1 (Not Connected)"},
        {"the checked call gave another code: with its meaning",
         {Returned(0, 1), Returned(0, 0),
          Returned(10, 0, {{"rc 0", "rc 10 (...)"}, {"at 1000 \"XY\"", "at 1000 \"\\0\\0\""}})},
         Verdict::Fail,
         "rc 0 at 1000 \"XY\" has \"Welcome\"",
         "rc 10 (Function Not Supported) at 1000 \"\\0\\0\" has \"Welcome\""},
        {"a text that is not there shows the buffer it looked in",
         {Returned(0, 1), Returned(0, 0),
          Returned(0, 0, {{"has \"Welcome\"", "\"  SIMHOST\"..."}})},
         Verdict::Fail,
         "rc 0 at 1000 \"XY\" has \"Welcome\"",
         "rc 0 at 1000 \"XY\" not in \"  SIMHOST\"..."},
        {"an overrun comes first",
         {Returned(0, 1), Returned(0, 0), overrun},
         Verdict::Fail,
         "rc 0 at 1000 \"XY\" has \"Welcome\"",
         "wrote 3 bytes past its buffer; rc 0 at 1000 \"XY\" has \"Welcome\""},
        {"a crash of a step without expectations: its statement and the crash",
         {Returned(0, 1), Ended(Verdict::Crash, "exception 0xC0000005: access violation"),
          Ended(Verdict::Skip, "not run")},
         Verdict::Crash,
         "setcursor 1000",
         "exception 0xC0000005: access violation"},
        {"skipped after an earlier check's crash",
         {Ended(Verdict::Skip, "not run: the library host could not be started"),
          Ended(Verdict::Skip, "x"), Ended(Verdict::Skip, "x")},
         Verdict::Skip,
         "connect A -> rc 0",
         "not run: the library host could not be started"},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CheckRow row = runner::JudgeCheck(check, c.results);
        EXPECT_EQ(row.name, "c");
        EXPECT_EQ(row.verdict, c.verdict);
        EXPECT_EQ(row.expected, c.expected);
        EXPECT_EQ(row.got, c.got);
    }
}

TEST(ConformanceReport, TheShareIsCutToATenthSoOnlyAWholePassShowsAHundred) {
    struct Case {
        int passed, total;
        const char* summary;
    };
    const Case cases[] = {
        {1, 1, "1 of 1 checks passed (100%)"},
        {41, 42, "41 of 42 checks passed (97.6%)"},
        {1999, 2000, "1999 of 2000 checks passed (99.9%)"},
        {2, 3, "2 of 3 checks passed (66.6%)"},
        {1, 2, "1 of 2 checks passed (50%)"},
        {0, 5, "0 of 5 checks passed (0%)"},
    };
    for (const Case& c : cases) {
        std::vector<CheckRow> rows(static_cast<std::size_t>(c.total));
        for (int i = 0; i < c.passed; ++i) rows[static_cast<std::size_t>(i)].verdict = Verdict::Ok;
        EXPECT_EQ(runner::ConformanceSummary(rows), c.summary);
    }
}

std::vector<CheckRow> SampleRows() {
    return {{"Query Cursor without a connection gives 1", "rc 1", "rc 1", Verdict::Ok},
            {"Set Cursor | Query", "rc 0 length 1000", "rc 0 length 656", Verdict::Fail},
            {"Copy PS", "has \"a`b\"", "exception 0xC0000005", Verdict::Crash}};
}

TEST(ConformanceReport, TheTableAlignsItsColumnsAndEndsWithTheShare) {
    EXPECT_EQ(
        runner::ConformanceTable(SampleRows(), false),
        "check                                      expected          got                   "
        "verdict\n"
        "Query Cursor without a connection gives 1  rc 1              rc 1                  "
        "ok\n"
        "Set Cursor | Query                         rc 0 length 1000  rc 0 length 656       "
        "FAIL\n"
        "Copy PS                                    has \"a`b\"         exception 0xC0000005  "
        "CRASH\n"
        "1 of 3 checks passed (33.3%)\n");
    // Quiet keeps the rows that did not pass; the share still counts every check.
    std::vector<std::string> quiet = Lines(runner::ConformanceTable(SampleRows(), true));
    ASSERT_EQ(quiet.size(), 4u);
    EXPECT_EQ(quiet[1].rfind("Set Cursor | Query", 0), 0u);
    EXPECT_EQ(quiet[2].rfind("Copy PS", 0), 0u);
    EXPECT_EQ(quiet[3], "1 of 3 checks passed (33.3%)");
}

TEST(ConformanceReport, MarkdownShowsEveryCellAsItIs) {
    EXPECT_EQ(runner::ConformanceMarkdown(SampleRows()),
              "| check | expected | got | verdict |\n"
              "|---|---|---|---|\n"
              "| Query Cursor without a connection gives 1 | `rc 1` | `rc 1` | ok |\n"
              "| Set Cursor \\| Query | `rc 0 length 1000` | `rc 0 length 656` | FAIL |\n"
              "| Copy PS | ``has \"a`b\"`` | `exception 0xC0000005` | CRASH |\n"
              "\n"
              "1 of 3 checks passed (33.3%).\n");
    std::vector<CheckRow> edge = {{"a_b*", "`x`", "a|b", Verdict::Ok}};
    EXPECT_NE(runner::ConformanceMarkdown(edge).find("| a\\_b\\* | `` `x` `` | `a\\|b` | ok |"),
              std::string::npos)
        << runner::ConformanceMarkdown(edge);
}

TEST_F(Conformance, TheShippedSuitePassesWholeOnTheSimulatedSession) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.extensions.insert("");
    EXPECT_EQ(Run(ShippedSuite()), runner::kExitPassed) << system.out << system.err;
    EXPECT_EQ(system.out.find("FAIL"), std::string::npos) << system.out;
    runner::SuiteParse parsed = runner::ParseSuite("conformance.hls", ShippedSuite(), codePage);
    ASSERT_TRUE(parsed.suite) << parsed.error;
    const std::string count = std::to_string(parsed.suite->checks.size());
    EXPECT_EQ(LastLine(), count + " of " + count + " checks passed (100%)") << system.out;
    EXPECT_EQ(system.started.size(), 1u);
}

TEST_F(Conformance, TheShippedSuiteCallsEveryFunctionOfTheTable) {
    runner::SuiteParse parsed = runner::ParseSuite("conformance.hls", ShippedSuite(), codePage);
    ASSERT_TRUE(parsed.suite) << parsed.error;
    std::set<std::int32_t> called;
    for (const runner::Check& check : parsed.suite->checks) {
        for (const script::Statement& statement : check.statements) {
            if (statement.kind == script::StatementKind::Call) {
                called.insert(statement.call.function);
            }
        }
    }
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) {
        EXPECT_TRUE(called.count(info.number)) << info.number << " " << info.name;
    }
}

TEST_F(Conformance, ALibraryThatAnswersZeroToEverythingFailsNamingTheChecks) {
    system.libraries[""] = runner_fakes::AnswersZero;
    EXPECT_EQ(Run(ShippedSuite()), runner::kExitFailed) << system.out;
    struct Row {
        std::vector<std::string> cells;
    };
    const Row rows[] = {
        {{"Copy PS without a connection gives 1", "rc 1", "rc 0", "FAIL"}},
        {{"Connect to a session that does not exist gives 1 and connects nothing",
          "connect Z -> rc 1", "rc 0", "FAIL"}},
        {{"Set Cursor then Query Cursor gives the same position", "rc 0 length 1000",
          "rc 0 length 0", "FAIL"}},
        {{"Search PS for a string that is not on the screen gives 24 and length 0",
          "rc 24 length 0", "rc 0 length 17", "FAIL"}},
        {{"Copy OIA gives the 3270 format byte with the keyboard free", "rc 0 data \"\\x01\"",
          "rc 0 data \"\\0\"", "FAIL"}},
        // The entry points beside WinHLLAPI it has not.
        {{"Startup for version 1.0 gives 0 and version 1.0", "rc 0 version 1.0",
          "the library has no WinHLLAPIStartup; rc 0 version 0.0", "FAIL"}},
        // It passes only what an answer of 0 happens to meet.
        {{"Connect to session A gives 0", "rc 0", "rc 0", "ok"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Cells(RowOf(row.cells[0])), row.cells) << system.out;
    }
    EXPECT_NE(LastLine().find("checks passed ("), std::string::npos) << LastLine();
    EXPECT_EQ(LastLine().find("(100%)"), std::string::npos) << LastLine();
}

TEST_F(Conformance, TheTeardownLeavesTheSessionAsItFoundItOrSaysItCouldNot) {
    runner::SuiteParse parsed = runner::ParseSuite("conformance.hls", ShippedSuite(), codePage);
    ASSERT_TRUE(parsed.suite) << parsed.error;
    ASSERT_FALSE(parsed.suite->teardown.empty());
    for (const runner::Check& check : parsed.suite->checks) {
        for (const script::Statement& statement : check.statements) {
            EXPECT_LT(statement.line, parsed.suite->teardown.front().line) << "a teardown line in " << check.name;
        }
    }
    system.libraries[""] = runner_fakes::SimulatedSession;
    Run(ShippedSuite());
    EXPECT_NE(system.out.find("teardown: the session is back on its first screen\n"), std::string::npos)
        << system.out;
    // A library whose screen does not change after PF3 is named as one that does not repaint.
    system.out.clear();
    system.libraries[""] = runner_fakes::AnswersZero;
    Run(ShippedSuite());
    EXPECT_NE(system.out.find("teardown: the screen did not change after PF3: this host does not repaint after "
                              "Clear"),
              std::string::npos)
        << system.out;
}

TEST_F(Conformance, ACrashFailsItsCheckAndTheNextCheckRunsInAFreshHost) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.faults.crashFunction = 7;
    EXPECT_EQ(Run(kTwoChecks), runner::kExitFailed) << system.out;
    std::string crashed = RowOf("Query Cursor without a connection gives 1");
    EXPECT_NE(crashed.find("access violation"), std::string::npos) << system.out;
    EXPECT_NE(crashed.find("CRASH"), std::string::npos) << system.out;
    // The second check's own querycursor crashes its fresh host too, after its connect passed.
    EXPECT_EQ(system.started.size(), 2u);
    EXPECT_NE(RowOf("Set Cursor then Query Cursor").find("CRASH"), std::string::npos) << system.out;
}

TEST_F(Conformance, AHostThatCannotStartSkipsTheRestAndExitsThree) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.faults.crashFunction = 7;
    system.startFails = {false, true};
    EXPECT_EQ(Run(kTwoChecks), runner::kExitLibrary) << system.out;
    EXPECT_NE(RowOf("Set Cursor then Query Cursor")
                  .find("not run: the library host could not be started"),
              std::string::npos)
        << system.out;
    EXPECT_NE(system.err.find("library not found"), std::string::npos) << system.err;
    EXPECT_EQ(system.started.size(), 2u) << "nothing is started after the start that failed";
}

TEST_F(Conformance, TheSuiteGivenRunsInsteadOfTheOneBesideTheRunner) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.files["mine.hls"] = "# check: only\nconnect A -> rc 0\n";
    EXPECT_EQ(Run("# check: x\nquerycursor -> rc 0\n", {"mine.hls"}), runner::kExitPassed)
        << system.out << system.err;
    EXPECT_EQ(system.out,
              "check  expected  got   verdict\nonly   rc 0      rc 0  ok\n"
              "1 of 1 checks passed (100%)\n");
}

TEST_F(Conformance, ASuiteThatCannotBeReadOrParsedCallsNothing) {
    system.libraries[""] = runner_fakes::SimulatedSession;
    EXPECT_EQ(Run("querycursor -> rc 1\n"), runner::kExitUsage);
    EXPECT_NE(system.err.find("conformance.hls:1: error: no '# check: NAME' line"),
              std::string::npos)
        << system.err;
    system.err.clear();
    options.scripts = {"missing.hls"};
    EXPECT_EQ(runner::RunConformance(options, "C:\\bin\\conformance.hls", system, clock, codePage),
              runner::kExitUsage);
    EXPECT_NE(system.err.find("cannot read the suite missing.hls: no such file"), std::string::npos)
        << system.err;
    EXPECT_TRUE(system.started.empty());
    EXPECT_TRUE(system.out.empty());
}

TEST_F(Conformance, ALibraryThatCannotBeUsedExitsThree) {
    options.library = "C:\\nowhere\\whllapi.dll";
    EXPECT_EQ(Run(kTwoChecks), runner::kExitLibrary);
    EXPECT_NE(system.err.find("library not found: C:\\nowhere\\whllapi.dll"), std::string::npos)
        << system.err;
    EXPECT_TRUE(system.out.empty());
}

TEST_F(Conformance, MarkdownAndJUnitReportTheSameChecks) {
    system.libraries[""] = runner_fakes::SimulatedSessionIgnoring(hllapi::fn::kSetCursor);
    options.markdown = true;
    options.junit = "c.xml";
    EXPECT_EQ(Run(kTwoChecks), runner::kExitFailed);
    EXPECT_EQ(system.out,
              "| check | expected | got | verdict |\n|---|---|---|---|\n"
              "| Query Cursor without a connection gives 1 | `rc 1` | `rc 1` | ok |\n"
              "| Set Cursor then Query Cursor | `rc 0 length 1000` | `rc 0 length 656` | FAIL |\n"
              "\n1 of 2 checks passed (50%).\n");
    // One testcase a check, as many as the table has rows, each with its calls as system-out.
    const std::string& xml = system.written["c.xml"];
    EXPECT_NE(xml.find("<testsuite name=\"conformance.hls\" tests=\"2\" failures=\"1\" errors=\"0\" "
                       "skipped=\"0\""),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<testsuite ", xml.find("<testsuite ") + 1), std::string::npos) << xml;
    EXPECT_NE(xml.find("<testcase name=\"line 2: Query Cursor without a connection gives 1\" "
                       "classname=\"conformance\" file=\"conformance.hls\" line=\"2\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testcase name=\"line 5: Set Cursor then Query Cursor\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<failure type=\"FAIL\" message=\"expected rc 0 length 1000, got rc 0 length 656\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<system-out>conformance.hls:6: ok  connect A -&gt; rc 0  rc 0, length 1\n"
                       "conformance.hls:7: ok  setcursor 1000  rc 0, length 0\n"
                       "conformance.hls:8: FAIL  querycursor -&gt; rc 0 length 1000"),
              std::string::npos)
        << xml;
}

TEST_F(Conformance, ACheckThatCrashesIsAnErrorInJUnitAndEveryOutcomeWritesTheFile) {
    options.junit = "c.xml";
    system.libraries[""] = runner_fakes::SimulatedSession;
    system.faults.crashFunction = hllapi::fn::kSetCursor;
    EXPECT_EQ(Run(kTwoChecks), runner::kExitFailed);
    EXPECT_NE(system.written["c.xml"].find("tests=\"2\" failures=\"0\" errors=\"1\""), std::string::npos)
        << system.written["c.xml"];
    EXPECT_NE(system.written["c.xml"].find("<error type=\"CRASH\""), std::string::npos);

    struct Case {
        const char* suite;
        bool libraryFound;
        int status;
        const char* error;
    } const cases[] = {
        {"querycursor -> rc 1\n", true, runner::kExitUsage, "no &apos;# check: NAME&apos; line"},
        {kTwoChecks, false, runner::kExitLibrary, "library not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        system.written.clear();
        system.libraries.clear();
        if (c.libraryFound) system.libraries[""] = runner_fakes::SimulatedSession;
        EXPECT_EQ(Run(c.suite), c.status);
        const std::string& xml = system.written["c.xml"];
        EXPECT_NE(xml.find("tests=\"1\" failures=\"0\" errors=\"1\""), std::string::npos) << xml;
        EXPECT_NE(xml.find(c.error), std::string::npos) << xml;
    }
}

}  // namespace
