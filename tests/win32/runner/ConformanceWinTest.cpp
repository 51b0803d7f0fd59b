// hllapi-run --conformance and --compare from outside, as a user runs them: the suite beside the
// runner passes whole on the simulated session (of either width) and as a plain script, fails
// the library that answers 0 to everything naming its checks, --compare of the simulated session
// with the one that shows nulls as blanks finds that difference and no other, and the simulated
// sessions of both widths agree. The suite's Markdown on the simulated session is the table the
// conformance page shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32/runner/RunnerProcess_win.h"
#include "tests/win32/support/Fixtures_win.h"
#include "tests/win32/support/OtherWidth_win.h"

using runner_test::FileExists;
using runner_test::FreshFolder;
using runner_test::LastLine;
using runner_test::Lines;
using runner_test::ReadTextFile;
using runner_test::RunProgram;
using runner_test::RunnerExe;
using runner_test::WriteTextFile;
using testing_support::BinFolder;
using testing_support::ExeFolder;
using testing_support::FixtureLibrary;
using testing_support::kOtherBits;
using testing_support::OtherBinFolder;
using testing_support::Runs64BitPrograms;

namespace {

// The names of the suite's checks, from its `# check:` lines.
std::vector<std::string> CheckNames() {
    std::vector<std::string> names;
    for (const std::string& line : Lines(ReadTextFile(BinFolder() + L"\\conformance.hls"))) {
        if (line.rfind("# check: ", 0) == 0) names.push_back(line.substr(9));
    }
    return names;
}

// The table row of a check: its name, two blanks, the rest.
std::string RowOf(const std::string& out, const std::string& check) {
    for (const std::string& line : Lines(out)) {
        if (line.rfind(check + "  ", 0) == 0) return line;
    }
    return {};
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Conformance, TheSuitePassesWholeOnTheSimulatedSession) {
    const std::vector<std::string> checks = CheckNames();
    ASSERT_GT(checks.size(), 50u);
    auto run = RunProgram(RunnerExe(), {L"--conformance"}, BinFolder());
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    const std::string count = std::to_string(checks.size());
    EXPECT_EQ(LastLine(run.out), count + " of " + count + " checks passed (100%)") << run.out;
    for (const std::string& check : checks) {
        EXPECT_TRUE(EndsWith(RowOf(run.out, check), "  ok")) << check << "\n" << run.out;
    }
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(Conformance, TheSuiteRunsAsAPlainScriptToo) {
    auto run = RunProgram(RunnerExe(), {L"--quiet", L"conformance.hls"}, BinFolder());
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_TRUE(EndsWith(lines[0], " passed, 0 failed")) << run.out;
}

TEST(Conformance, ALibraryThatAnswersZeroToEverythingFailsNamingTheFailingChecks) {
    auto run = RunProgram(RunnerExe(), {L"--library", FixtureLibrary(L"answerszero"), L"--conformance"},
                          BinFolder());
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    for (const char* check :
         {"Disconnect without a connection gives 1", "Query Cursor without a connection gives 1",
          "Set Cursor then Query Cursor gives the same position",
          "Copy String then Copy PS on a cleared screen",
          "Search PS for a string that is not on the screen gives 24 and "
          "length 0",
          "Query Sessions lists session A as a host session"}) {
        EXPECT_TRUE(EndsWith(RowOf(run.out, check), "  FAIL")) << check << "\n" << run.out;
    }
    EXPECT_NE(RowOf(run.out, "Set Cursor then Query Cursor gives the same position")
                  .find("rc 0 length 0"),
              std::string::npos)
        << run.out;
    EXPECT_NE(LastLine(run.out).find(" checks passed ("), std::string::npos) << run.out;
    EXPECT_EQ(LastLine(run.out).find("(100%)"), std::string::npos) << run.out;
}

// The suite on the simulated session as Markdown, run once for the tests that read it.
const runner_test::Run& MarkdownRun() {
    static const runner_test::Run run =
        RunProgram(RunnerExe(), {L"--conformance", L"--markdown"}, BinFolder());
    return run;
}

// The lines between the simulated session's marker lines of the conformance page, which the
// build copies beside this test; empty when the page or a marker line is missing.
std::vector<std::string> PageTable() {
    std::vector<std::string> table;
    bool inside = false;
    for (const std::string& line : Lines(ReadTextFile(ExeFolder() + L"\\conformance.md"))) {
        if (line == "<!-- conformance table: simulated-session -->") {
            inside = true;
        } else if (line == "<!-- end of conformance table: simulated-session -->") {
            return table;
        } else if (inside) {
            table.push_back(line);
        }
    }
    return {};
}

TEST(Conformance, MarkdownGivesOneTableRowPerCheck) {
    const runner_test::Run& run = MarkdownRun();
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    std::vector<std::string> lines = Lines(run.out);
    const std::vector<std::string> checks = CheckNames();
    ASSERT_EQ(lines.size(), checks.size() + 4) << run.out;
    EXPECT_EQ(lines[0], "| check | expected | got | verdict |");
    EXPECT_EQ(lines[1], "|---|---|---|---|");
    EXPECT_EQ(lines[2], "| Disconnect without a connection gives 1 | `rc 1` | `rc 1` | ok |");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_TRUE(EndsWith(lines.back(), " checks passed (100%).")) << run.out;
}

TEST(Conformance, MarkdownIsThePageTable) {
    const std::vector<std::string> page = PageTable();
    ASSERT_FALSE(page.empty()) << "docs/conformance.md lacks the simulated session's table";
    const runner_test::Run& run = MarkdownRun();
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(Lines(run.out), page)
        << "docs/conformance.md's table of the simulated session is stale: run "
           "scripts/conformance-tables";
}

constexpr const char* kSession =
    "connect A                -> rc 0\n"
    "querycursor              -> rc 0 length 656\n"
    "copystring \"abc\" at 656 -> rc 0\n"
    "copyps                   -> rc 0 at 656 \"abc\"\n"
    "search \"abc\"             -> rc 0 length 656\n"
    "disconnect               -> rc 0\n";

TEST(Compare, TheSimulatedSessionAgreesWithItself) {
    std::wstring folder = FreshFolder(L"compare-same");
    WriteTextFile(folder + L"\\s.hls", kSession);
    auto run =
        RunProgram(RunnerExe(), {L"--compare", BinFolder() + L"\\whllapi.dll", L"s.hls"}, folder);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(LastLine(run.out), "6 agree, 0 differ") << run.out;
}

TEST(Compare, ALibraryThatDiffersInOneFunctionDiffersAtThatLineAlone) {
    std::wstring folder = FreshFolder(L"compare-blanks");
    WriteTextFile(folder + L"\\s.hls", kSession);
    auto run = RunProgram(RunnerExe(), {L"--compare", FixtureLibrary(L"blanknulls"), L"s.hls"}, folder);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0].rfind("compare: whllapi.dll (as the console finds it) against ", 0), 0u)
        << run.out;
    // Only the data differs: the first null of the screen against the blank in its place.
    EXPECT_EQ(lines[1].rfind("s.hls:4: DIFFER  copyps -> rc 0 at 656 \"abc\"  data from byte ", 0),
              0u)
        << run.out;
    EXPECT_NE(lines[1].find(": \"\\0"), std::string::npos) << run.out;
    EXPECT_NE(lines[1].find(" against \" "), std::string::npos) << run.out;
    EXPECT_EQ(lines[1].find("rc 0 against"), std::string::npos) << run.out;
    EXPECT_EQ(lines[2], "5 agree, 1 differs");
}

TEST(Compare, AnOtherLibraryThatCannotBeUsedExitsThree) {
    std::wstring folder = FreshFolder(L"compare-missing");
    WriteTextFile(folder + L"\\s.hls", kSession);
    auto run = RunProgram(RunnerExe(), {L"--compare", folder + L"\\missing\\whllapi.dll", L"s.hls"},
                          folder);
    EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
    EXPECT_NE(run.err.find("missing"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

// The other width's simulated session, which each run reaches through the host of its width;
// empty when the build names no other width's build.
class OtherWidth : public ::testing::Test {
  protected:
    void SetUp() override {
        if (OtherBinFolder().empty()) GTEST_SKIP() << "the build names no other width's build";
        library = OtherBinFolder() + L"\\whllapi.dll";
        ASSERT_TRUE(FileExists(library)) << "the other width's build is not built";
    }
    // A 64-bit library on a Windows that runs no 64-bit programs: refused, as any run refuses it.
    bool Refused(const runner_test::Run& run) {
        if (kOtherBits != 64 || Runs64BitPrograms()) return false;
        EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
        EXPECT_NE(run.err.find("this Windows runs no 64-bit programs"), std::string::npos)
            << run.err;
        return true;
    }
    std::wstring library;
};

TEST_F(OtherWidth, TheSuitePassesWholeOnTheOtherWidthsSimulatedSession) {
    auto run =
        RunProgram(RunnerExe(), {L"--conformance", L"--quiet", L"--library", library}, BinFolder());
    if (Refused(run)) return;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(EndsWith(LastLine(run.out), " checks passed (100%)")) << run.out;
}

TEST_F(OtherWidth, TheSimulatedSessionsOfBothWidthsAgree) {
    std::wstring folder = FreshFolder(L"compare-widths");
    WriteTextFile(folder + L"\\s.hls", kSession);
    auto run = RunProgram(RunnerExe(), {L"--compare", library, L"s.hls"}, folder);
    if (Refused(run)) return;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(LastLine(run.out), "6 agree, 0 differ") << run.out;
}

}  // namespace
