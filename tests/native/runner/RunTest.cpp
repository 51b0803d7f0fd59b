// The run over a fake system and fake hosts: nothing is called before every script parsed and
// the library loaded; each script gets a fresh host, so a crash skips only the rest of its own
// script; the exit status; quiet; JUnit written once or named as failed; standard input.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/Run.h"
#include "tests/native/runner/RunnerFakes.h"

namespace {

using script::CallOutcome;
using script::CallRequest;
using script::CallResult;
using runner_fakes::FakeClock;
using runner_fakes::FakeSystem;
using runner_fakes::HasLineStarting;
using runner_fakes::Latin1;
using runner_fakes::Lines;
using runner_fakes::Logged;

// Every host shows the keys it was sent; 900 crashes it and 901 is never answered.
class Run : public ::testing::Test {
  protected:
    // Both faults end the host they happen in. Tests use them to see what a run does when its host
    // is lost in the middle of a script.
    Run() {
        system.libraries[""] = runner_fakes::WelcomeHost();
        system.faults.crashFunction = 900;
        system.faults.hangFunction = 901;
    }
    // Only the scripts are replaced. Other options, and whatever the fake system recorded, carry
    // over from an earlier run of the same test.
    int RunScripts(std::vector<std::string> scripts) {
        options.scripts = std::move(scripts);
        return runner::RunScripts(options, system, clock, codePage);
    }
    // The option stays set for the rest of the test. Which kind of run takes place is decided by
    // the function called here. The lines are numbered from 1 in the output, under the name "-".
    int RunInput(std::deque<std::string> lines) {
        options.standardInput = true;
        system.input = std::move(lines);
        return runner::RunStandardInput(options, system, clock, codePage);
    }
    std::string Summary() const {
        auto lines = Lines(system.out);
        return lines.empty() ? "" : lines.back();
    }
    runner::Options options;
    FakeSystem system;
    FakeClock clock;
    Latin1 codePage;
};

// Three lines that pass, each making one call to the library. The counts in the tests build on
// this: two full runs of it are 6 passed and 6 calls.
constexpr const char* kGood =
    "connect A -> rc 0\ncopyps -> rc 0 has \"Welcome\"\nquerycursor -> length 656\n";

TEST_F(Run, EveryLinePassingExitsZeroWithTheSummaryLast) {
    system.files["a.hls"] = kGood;
    EXPECT_EQ(RunScripts({"a.hls"}), runner::kExitPassed) << system.out << system.err;
    EXPECT_EQ(Summary(), "3 passed, 0 failed");
    EXPECT_TRUE(HasLineStarting(system.out, "a.hls:1: ok")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "a.hls:3: ok")) << system.out;
    // One call per line and none besides: a passing run does not ask the host for a screen or a
    // session size of its own accord.
    EXPECT_EQ(system.calls.size(), 3u);
    EXPECT_TRUE(system.err.empty()) << system.err;
}

TEST_F(Run, AMissingOrBrokenScriptAnywhereMeansNoHostAndNoCall) {
    system.files["a.hls"] = kGood;
    system.files["broken.hls"] = "connect A -> rc 0\ncopyps -> rc\n";
    struct Case {
        std::vector<std::string> scripts;
        std::string error;
    };
    // The bad script stands last in two cases and first in the third, so a good one before it must
    // not have run. The third case looks for the missing file although a broken script comes
    // earlier, which shows that reading goes on past the first error.
    const Case cases[] = {
        {{"a.hls", "missing.hls"}, "hllapi-run: cannot read missing.hls: no such file"},
        {{"a.hls", "broken.hls"}, "broken.hls:2:"},
        {{"broken.hls", "missing.hls", "a.hls"}, "cannot read missing.hls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        system.err.clear();
        system.out.clear();
        EXPECT_EQ(RunScripts(c.scripts), runner::kExitUsage);
        EXPECT_NE(system.err.find(c.error), std::string::npos) << system.err;
        EXPECT_EQ(system.started.size(), 0u);
        EXPECT_TRUE(system.calls.empty());
        // Not even a summary is printed, since no line ran.
        EXPECT_TRUE(system.out.empty()) << system.out;
    }
}

TEST_F(Run, ALibraryThatCannotBeUsedExitsThreeBeforeAnyLine) {
    system.files["a.hls"] = kGood;
    // The first start of the run fails. The message then names no script, unlike the one for a
    // host that fails to start for a later script.
    system.startFails = {true};
    EXPECT_EQ(RunScripts({"a.hls"}), runner::kExitLibrary);
    EXPECT_EQ(system.err, "hllapi-run: library not found: C:\\nowhere\\whllapi.dll\n");
    EXPECT_TRUE(system.out.empty());
    EXPECT_TRUE(system.calls.empty());
}

TEST_F(Run, EachScriptRunsInAFreshHostAndACrashSkipsOnlyTheRestOfItsOwn) {
    system.files["a.hls"] = kGood;
    system.files["crash.hls"] = "connect A -> rc 0\ncall 900\ncopyps -> rc 0\nquerycursor\n";
    system.files["hang.hls"] = "call 901\ncopyps\n";
    EXPECT_EQ(RunScripts({"a.hls", "crash.hls", "hang.hls", "a.hls"}), runner::kExitFailed);
    EXPECT_EQ(system.started.size(), 4u);
    std::vector<int> hosts;
    // The calls that crash or hang are logged too. Host 2 has the connect and 900, host 3 only
    // 901, and the full scripts on hosts 1 and 4 three calls each. Nothing is called on a host
    // after it is lost.
    for (const Logged& call : system.calls) hosts.push_back(call.host);
    EXPECT_EQ(hosts, (std::vector<int>{1, 1, 1, 2, 2, 3, 4, 4, 4}));
    EXPECT_TRUE(HasLineStarting(system.out, "crash.hls:2: CRASH")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "crash.hls:3: skip")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "crash.hls:4: skip")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "hang.hls:1: TIMEOUT")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "hang.hls:2: skip")) << system.out;
    // Passed are 3 + 1 + 0 + 3, failed the crash and the timeout, and skipped the two lines after
    // the crash and the one after the timeout.
    EXPECT_EQ(Summary(), "7 passed, 2 failed, 3 skipped");
}

TEST_F(Run, EveryHostIsStartedForTheLibraryOfTheOptions) {
    // The host's width follows the library, so each start names the library it is for.
    system.files["crash.hls"] = "connect A -> rc 0\ncall 900\n";
    system.files["a.hls"] = kGood;
    for (std::string library : {std::string(), std::string("emulator\\whllapi.dll")}) {
        SCOPED_TRACE(library);
        // The model is registered under the library's name, so that a start asking for this name
        // finds a host.
        system.libraries[library] = runner_fakes::WelcomeHost();
        system.started.clear();
        options.library = library;
        RunScripts({"crash.hls", "a.hls"});
        // One start for each of the two scripts. The crash is on the last line of its script, so
        // it needs no further host.
        EXPECT_EQ(system.started, (std::vector<std::string>{library, library}));
        system.started.clear();
        // Standard input is one script in one host, so the second start comes from the crash:
        // copyps needs a new host. That restart has to name the same library as the first.
        RunInput({"connect A", "call 900", "copyps"});
        EXPECT_EQ(system.started, (std::vector<std::string>{library, library}));
    }
}

TEST_F(Run, AHostThatCannotBeStartedForALaterScriptSkipsItAndExitsThree) {
    system.files["a.hls"] = kGood;
    // The hosts for the first and third scripts start and the second's does not, so the run goes
    // on past the failure.
    system.startFails = {false, true, false};
    EXPECT_EQ(RunScripts({"a.hls", "a.hls", "a.hls"}), runner::kExitLibrary);
    EXPECT_NE(system.err.find("hllapi-run: a.hls: library not found"), std::string::npos)
        << system.err;
    EXPECT_EQ(system.calls.size(), 6u);
    // All three lines of the middle script are skipped and none counts as failed. The exit status
    // of 3 therefore comes from the library alone and cannot be read off the summary.
    EXPECT_EQ(Summary(), "6 passed, 0 failed, 3 skipped");
}

TEST_F(Run, QuietPrintsOnlyWhatDidNotPassAndTheSummary) {
    // The failing line stands between two passing ones, so quiet must drop lines both before and
    // after it. The summary still counts the two that were not printed.
    system.files["a.hls"] = "connect A -> rc 0\nquerycursor -> length 1\ncopyps -> rc 0\n";
    options.quiet = true;
    EXPECT_EQ(RunScripts({"a.hls"}), runner::kExitFailed);
    std::vector<std::string> lines = Lines(system.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("a.hls:2: FAIL", 0), 0u) << system.out;
    EXPECT_FALSE(HasLineStarting(system.out, "a.hls:1:"));
    EXPECT_FALSE(HasLineStarting(system.out, "a.hls:3:"));
    EXPECT_EQ(lines.back(), "2 passed, 1 failed");
}

TEST_F(Run, ShowScreenPutsTheCopiedScreenUnderAPassingCopy) {
    system.files["a.hls"] = kGood;
    options.showScreen = true;
    EXPECT_EQ(RunScripts({"a.hls"}), runner::kExitPassed);
    std::vector<std::string> lines = Lines(system.out);
    // Finds the report line of the copy, since the screen begins on the line right after it. If
    // there is no such line, the index ends at the size of the list and the ASSERT stops the test
    // before it is used.
    std::size_t copy = 0;
    while (copy < lines.size() && lines[copy].rfind("a.hls:2:", 0) != 0) ++copy;
    ASSERT_LT(copy + 1, lines.size()) << system.out;
    EXPECT_NE(lines[copy + 1].find("Welcome to the fake host"), std::string::npos) << system.out;
}

// A screen of 132 columns cut into rows of 80 would show every row but the first out of place,
// in the text report and in JUnit alike, whether or not a page is asked for.
TEST_F(Run, AScreenUnderALineHasTheRowsAndColumnsOfItsSession) {
    system.files["wide.hls"] = "connect D -> rc 0\ncopyps -> rc 0\ncopyps -> has \"nowhere\"\n";
    // A size travels as one char. Where char is signed the cast turns 132 into -124, so the rows
    // are 132 wide only if the byte is read back as unsigned.
    system.libraries[""] = runner_fakes::WelcomeHost({27, static_cast<char>(132)});
    options.showScreen = true;
    options.junit = "wide.xml";
    EXPECT_EQ(RunScripts({"wide.hls"}), runner::kExitFailed);
    const std::string wide = "Welcome to the fake host" + std::string(132 - 24, ' ');
    for (const std::string& under : {std::string("wide.hls:2:"), std::string("wide.hls:3:")}) {
        std::vector<std::string> lines = Lines(system.out);
        std::size_t at = 0;
        while (at < lines.size() && lines[at].rfind(under, 0) != 0) ++at;
        // Makes sure of the 27 rows indexed below, and also fails when the line itself was not
        // found.
        ASSERT_LT(at + 27, lines.size()) << system.out;
        EXPECT_EQ(lines[at + 1], "Line 1:  " + wide) << under;
        EXPECT_EQ(lines[at + 27], "Line 27: " + std::string(132, ' ')) << under;
        // What follows row 27 must not be another row: a screen cut at the wrong width would give
        // a different number of them.
        EXPECT_TRUE(at + 28 == lines.size() || lines[at + 28].rfind("Line ", 0) != 0) << system.out;
    }
    // The closing tag comes straight after row 27, so the report has no row 28, and the spaces at
    // the end of a row are kept.
    EXPECT_NE(system.written["wide.xml"].find("Line 27: " + std::string(132, ' ') + "\n</failure>"),
              std::string::npos)
        << system.written["wide.xml"];
}

TEST_F(Run, TheJUnitFileIsWrittenOnceOrTheFailureIsNamed) {
    system.files["a.hls"] = kGood;
    options.junit = "out.xml";
    EXPECT_EQ(RunScripts({"a.hls"}), runner::kExitPassed);
    ASSERT_EQ(system.written.size(), 1u);
    EXPECT_NE(system.written["out.xml"].find("a.hls"), std::string::npos);

    // Every line passes here, so the report that could not be written is the only reason for the
    // exit status.
    system.junitFails = true;
    system.err.clear();
    EXPECT_EQ(RunScripts({"a.hls"}), runner::kExitUsage);
    EXPECT_EQ(system.err, "hllapi-run: cannot write out.xml: access denied\n");

    // The report still cannot be written in this run. The failed line decides the exit status, not
    // the report.
    system.files["f.hls"] = "querycursor -> length 1\n";
    EXPECT_EQ(RunScripts({"f.hls"}), runner::kExitFailed) << "a failed line stays the reason";
}

TEST_F(Run, ARefusedStartupIsAFailedLineOfItsOwnBeforeEachScript) {
    system.files["a.hls"] = kGood;
    system.files["b.hls"] = "querycursor -> length 656\n";
    system.faults.refusal = "refused with 0xF004";
    options.junit = "out.xml";
    EXPECT_EQ(RunScripts({"a.hls", "b.hls"}), runner::kExitFailed);
    const std::vector<std::string> lines = Lines(system.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a.hls:0: FAIL  WinHLLAPIStartup 1.1  refused with 0xF004; the script runs "
                        "unregistered (--no-startup leaves it out)");
    EXPECT_TRUE(HasLineStarting(system.out, "a.hls:3: ok")) << "the script still runs";
    EXPECT_TRUE(HasLineStarting(system.out, "b.hls:0: FAIL  WinHLLAPIStartup 1.1"));
    EXPECT_EQ(Summary(), "4 passed, 2 failed");
    EXPECT_NE(system.written["out.xml"].find("WinHLLAPIStartup 1.1"), std::string::npos);
}

TEST_F(Run, StandardInputTellsARefusedStartupOnce) {
    system.faults.refusal = "refused with 0xF003";
    EXPECT_EQ(RunInput({"querycursor -> length 656"}), runner::kExitFailed);
    EXPECT_TRUE(HasLineStarting(system.out, "-:0: FAIL  WinHLLAPIStartup 1.1  refused with 0xF003"))
        << system.out;
    // The refusal counts as a failed line of its own, next to the one that passed, and makes the
    // exit status failed.
    EXPECT_EQ(Summary(), "1 passed, 1 failed");
}

TEST_F(Run, StandardInputAnswersEachLineAndGoesOnAfterAnError) {
    EXPECT_EQ(RunInput({"connect A -> rc 0", "# a comment", "", "frobnicate",
                        "querycursor -> length 656"}),
              runner::kExitFailed);
    EXPECT_TRUE(HasLineStarting(system.out, "-:1: ok")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "-:5: ok")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.err, "-:4:")) << system.err;
    EXPECT_EQ(Summary(), "2 passed, 1 failed") << "the line with an error counts as failed";
    // A line that does not parse never reaches the host, so the same host goes on with the next
    // line.
    EXPECT_EQ(system.started.size(), 1u);
}

TEST_F(Run, StandardInputCountsAScriptErrorInJUnitInTheOrderOfTheLines) {
    options.junit = "in.xml";
    EXPECT_EQ(RunInput({"connect A -> rc 0", "frobnicate", "querycursor -> length 656"}), runner::kExitFailed);
    const std::string& xml = system.written["in.xml"];
    // The line that did not parse is among the three tests and counts as an error. A failure would
    // mean that the library gave a wrong answer.
    EXPECT_NE(xml.find("<testsuite name=\"-\" tests=\"3\" failures=\"0\" errors=\"1\" skipped=\"0\""),
              std::string::npos)
        << xml;
    const std::size_t first = xml.find("name=\"line 1: connect A");
    const std::size_t error = xml.find("name=\"line 2: frobnicate\"");
    const std::size_t last = xml.find("name=\"line 3: querycursor");
    ASSERT_NE(error, std::string::npos) << xml;
    EXPECT_LT(first, error);
    EXPECT_LT(error, last);
    EXPECT_NE(xml.find("<error type=\"script error\" message=\"-:2:1: error:", error), std::string::npos) << xml;
}

TEST_F(Run, TheJUnitFileIsWrittenWhenAScriptErrorOrTheLibraryStopsTheRun) {
    system.files["a.hls"] = kGood;
    system.files["nightly/broken.hls"] = "connect A -> rc 0\ncopyps -> rc\n";
    options.junit = "out.xml";
    options.html = "out.html";
    // In the first case a.hls is good but did not run, so the report has only the two errors.
    // Folders in a script's name become dots in its classname: nightly/broken.hls gives
    // nightly.broken.
    struct Case {
        std::vector<std::string> scripts;
        bool libraryFails;
        int status;
        std::vector<std::string> pieces;
    } const cases[] = {
        {{"a.hls", "nightly/broken.hls", "missing.hls"},
         false,
         runner::kExitUsage,
         {"<testsuites tests=\"2\" failures=\"0\" errors=\"2\" skipped=\"0\"",
          "<testsuite name=\"nightly/broken.hls\" tests=\"1\"",
          "<testcase name=\"line 2: script error\" classname=\"nightly.broken\" file=\"nightly/broken.hls\" "
          "line=\"2\"",
          "<error type=\"script error\" message=\"nightly/broken.hls:2:",
          "<testcase name=\"the script could not be read\" classname=\"missing\" file=\"missing.hls\"",
          "message=\"hllapi-run: cannot read missing.hls: no such file\""}},
        {{"a.hls"},
         true,
         runner::kExitLibrary,
         {"<testsuites tests=\"1\" failures=\"0\" errors=\"1\" skipped=\"0\"",
          "<testcase name=\"the library could not be used\" classname=\"hllapi-run\"",
          "<error type=\"library\" message=\"library not found: C:\\nowhere\\whllapi.dll\">"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Reports from the case before are removed, so the texts checked below were written in
        // this one. The list of starts is replaced whole, since the first case stops before any
        // start and leaves its entry unused.
        system.written.clear();
        system.startFails = {c.libraryFails};
        EXPECT_EQ(RunScripts(c.scripts), c.status);
        const std::string& xml = system.written["out.xml"];
        for (const std::string& piece : c.pieces) EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
        EXPECT_TRUE(system.calls.empty());
        EXPECT_TRUE(system.out.empty()) << "no summary: nothing ran";
        // The page says the same.
        const std::string& html = system.written["out.html"];
        // The cause must be on the page too, so that someone who opens only the page learns why
        // nothing ran.
        EXPECT_NE(html.find("data-verdict=\"error\""), std::string::npos) << html;
        EXPECT_NE(html.find(c.libraryFails ? "library not found" : "cannot read missing.hls"), std::string::npos);
    }
}

TEST_F(Run, TheHtmlPageHasEveryLineAndTheSummaryAndThePageItWasAskedFor) {
    system.files["a.hls"] = "connect A -> rc 0\ncopyps -> at 1 \"Welcome\"\ncall 900\ncopyps\n";
    options.html = "r.html";
    options.showScreen = true;
    EXPECT_EQ(RunScripts({"a.hls"}), runner::kExitFailed);
    const std::string& html = system.written["r.html"];
    EXPECT_NE(html.find("<p class=\"summary\">2 passed, 1 failed, 1 skipped</p>"), std::string::npos) << html;
    for (const char* verdict : {"ok", "CRASH", "skip"}) {
        EXPECT_NE(html.find(std::string("data-verdict=\"") + verdict + "\""), std::string::npos) << verdict;
    }
    EXPECT_NE(html.find("data-at=\"1\""), std::string::npos) << "the copy's screen, with its at marked";
    // Uses count because indexing would add an empty entry. No report name was set, so asking for
    // the page must not bring a JUnit file with it.
    EXPECT_EQ(system.written.count("out.xml"), 0u);
}

TEST_F(Run, StandardInputStartsAFreshHostAfterACrash) {
    // Unlike in a script file, the line after the crash is run and not skipped, because a new host
    // takes over. It connects again, since the old connection went with the old host.
    EXPECT_EQ(RunInput({"connect A -> rc 0", "call 900", "connect A -> rc 0"}),
              runner::kExitFailed);
    EXPECT_EQ(system.started.size(), 2u);
    EXPECT_TRUE(HasLineStarting(system.out, "-:2: CRASH")) << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "-:3: ok")) << system.out;
    // Whoever types the lines is told of the change of host, on the error stream and apart from
    // the results.
    EXPECT_NE(system.err.find("starts a fresh one"), std::string::npos);
    EXPECT_EQ(Summary(), "2 passed, 1 failed");
}

TEST_F(Run, StandardInputPassingThroughoutExitsZero) {
    // The second line finds "Welcome" on the screen the first line connected to, so both use one
    // host.
    EXPECT_EQ(RunInput({"connect A -> rc 0", "copyps -> has \"Welcome\""}), runner::kExitPassed);
    EXPECT_EQ(Summary(), "2 passed, 0 failed");
}

TEST_F(Run, StandardInputWithAnUnusableLibraryExitsThree) {
    // The only start fails, so the line is never run and there is no summary.
    system.startFails = {true};
    EXPECT_EQ(RunInput({"connect A -> rc 0"}), runner::kExitLibrary);
    EXPECT_TRUE(system.out.empty());
}

}  // namespace
