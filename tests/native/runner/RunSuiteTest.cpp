// A suite's run over the fake system: variables from --var and --vars, secrets masked in every
// output, --data rows, tags and shares, exit 4 for a required line, retries, fail-fast, -j with
// each script's lines together in the order given, --sessions, and output files that would
// overwrite an input refused.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "runner/Run.h"
#include "tests/native/runner/RunnerFakes.h"

namespace {

using runner_fakes::FakeClock;
using runner_fakes::FakeSystem;
using runner_fakes::HasLineStarting;
using runner_fakes::Latin1;
using runner_fakes::Lines;
using runner_fakes::Logged;

// Every host shows the keys it was sent; 900 crashes it.
class RunSuite : public ::testing::Test {
  protected:
    // No test of this fixture names a library, so the host model is filed under the empty name.
    // Each test gets its own system and options, built anew by the fixture.
    RunSuite() {
        system.libraries[""] = runner_fakes::WelcomeHost();
        system.faults.crashFunction = 900;
    }
    // Replaces the scripts and leaves every other option as the test last set it. The fake system
    // also lives on between runs of one test, so a test that compares a whole record after a
    // second run clears that record first.
    int Run(std::vector<std::string> scripts) {
        options.scripts = std::move(scripts);
        return runner::RunScripts(options, system, clock, codePage);
    }
    // Relies on the summary being the last line printed. With no output it gives an empty string
    // instead of reading the back of an empty vector.
    std::string Summary() const {
        auto lines = Lines(system.out);
        return lines.empty() ? "" : lines.back();
    }
    // The lines that begin with a script's name or ==, in order.
    std::vector<std::string> ReportLines() const {
        // A line is kept when it begins with == or has .hls: anywhere in it. That leaves out
        // screen rows, the summary, and the retry list, which has "flaky.hls (attempt 2)" with no
        // colon after the name.
        std::vector<std::string> kept;
        for (const std::string& line : Lines(system.out)) {
            if (line.rfind("==", 0) == 0 || line.find(".hls:") != std::string::npos) kept.push_back(line);
        }
        return kept;
    }
    // Drops the host numbers, for tests where one host makes all the calls and only their order
    // matters.
    std::vector<std::int32_t> Functions() const {
        std::vector<std::int32_t> functions;
        for (const Logged& call : system.calls) functions.push_back(call.function);
        return functions;
    }
    runner::Options options;
    FakeSystem system;
    FakeClock clock;
    Latin1 codePage;
};

TEST_F(RunSuite, VariablesComeFromVarsFilesThenVarThenTheScriptsOwnSet) {
    // The file mixes in a comment line and an entry with spaces around its equals sign. POS is set
    // here to 7 and again by --var to 1860, so the second run below can tell which one won.
    system.files["v.env"] = "# the test user\nUSER=from-file\nPOS = 7\n";
    system.files["a.hls"] = "sendkey \"${USER}\"\ncall 3 data \"${POS}\"\nset USER \"own\"\nsendkey \"${USER}\"\n";
    options.varsFiles = {"v.env"};
    options.vars = {{"POS", "1860"}};
    EXPECT_EQ(Run({"a.hls"}), runner::kExitPassed) << system.err;
    // Copy PS shows the last keys the fake host was sent.
    system.files["b.hls"] = "sendkey \"${USER}|${POS}\"\ncopyps -> has \"from-file|1860\"\n";
    // USER still has the file's value although a.hls set it to "own" in the run before: a script's
    // set ends with that script. POS is 1860, not 7, because --var goes over the file.
    EXPECT_EQ(Run({"b.hls"}), runner::kExitPassed) << system.out << system.err;

    // The second line has no equals sign, so the whole run is refused with the file and line
    // named. The earlier --var stays in the options and does not matter here.
    system.files["bad.env"] = "USER=x\njust words\n";
    options.varsFiles = {"bad.env"};
    system.err.clear();
    EXPECT_EQ(Run({"a.hls"}), runner::kExitUsage);
    EXPECT_EQ(system.err, "hllapi-run: bad.env: line 2: expected NAME=VALUE, NAME of letters, digits and _\n");
}

// The script is made to fail in several ways, because a failure prints more than a pass: the
// screen under the line, the text that was expected and the data that came back. Each of these
// holds the password here, and showScreen adds the screen of passing copies.
TEST_F(RunSuite, ASecretNeverShowsInAnyOutput) {
    const std::string secret = "Hunter2#";
    system.environment["PASSWORD"] = secret;
    options.secrets = {"PASSWORD"};
    options.junit = "out.xml";
    options.showScreen = true;
    // The fake host shows the keys it was sent on its screen, as a careless application would.
    system.files["logon.hls"] =
        "sendkey \"user1@T${PASSWORD}@E\" -> rc 0\n"
        "copyps -> has \"READY\"\n"
        "copyps -> data \"${PASSWORD}\"\n"
        "call 902 data \"${PASSWORD}\" -> rc 0 data \"x\"\n"
        "copyps\n";
    EXPECT_EQ(Run({"logon.hls"}), runner::kExitFailed);
    // Indexing the map creates an empty entry if no report was written, and an empty text would
    // pass the search for the secret. The later search for *** in the report is what shows that it
    // was written and masked.
    const std::string& junit = system.written["out.xml"];
    for (const std::string* output : {&system.out, &system.err, &system.written["out.xml"]}) {
        // The search leaves out the final # of the secret, so a value that was cut short or had
        // that character escaped is still found.
        EXPECT_EQ(output->find("Hunter2"), std::string::npos) << *output;
    }
    EXPECT_NE(system.out.find("Welcome to the fake host user1@T***"), std::string::npos) << system.out;
    EXPECT_NE(junit.find("***"), std::string::npos) << junit;
    // The library was sent the value itself.
    EXPECT_TRUE(HasLineStarting(system.out, "logon.hls:1: ok  sendkey \"user1@T${PASSWORD}@E\"")) << system.out;

    // Unset, it is a usage error that names the variable and calls nothing.
    system.environment.clear();
    system.out.clear();
    system.err.clear();
    // The calls of the first run must go, or the check that nothing was called would see them.
    system.calls.clear();
    EXPECT_EQ(Run({"logon.hls"}), runner::kExitUsage);
    EXPECT_EQ(system.err, "hllapi-run: --secret PASSWORD: the environment variable PASSWORD is not set\n");
    EXPECT_TRUE(system.calls.empty());
}

TEST_F(RunSuite, EachDataRowRunsEveryScriptUnderItsOwnHeading) {
    // The quoted field holds a comma and the first row ends in \r\n while the others end in \n. If
    // the comma split the field, alice's row would have three fields against two names and be
    // refused.
    system.files["users.csv"] = "USER,WHO\nalice,\"Alice, A.\"\r\nbob,Bob\n";
    system.files["a.hls"] = "sendkey \"${USER}\"\ncopyps -> has \"bob\"\n";
    options.data = "users.csv";
    options.junit = "out.xml";
    EXPECT_EQ(Run({"a.hls"}), runner::kExitFailed);
    const std::vector<std::string> lines = ReportLines();
    // Two rows of one heading and two lines each make six. The check is an ASSERT because the
    // indexes below would run past a shorter list. Row 1 sends alice and so fails on "bob"; row 2
    // passes, which gives 3 passed and 1 failed.
    ASSERT_EQ(lines.size(), 6u) << system.out;
    EXPECT_EQ(lines[0], "== a.hls, row 1 of users.csv");
    EXPECT_EQ(lines[2].rfind("a.hls:2: FAIL", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "== a.hls, row 2 of users.csv");
    EXPECT_EQ(lines[5].rfind("a.hls:2: ok", 0), 0u) << lines[5];
    EXPECT_EQ(Summary(), "3 passed, 1 failed");
    const std::string& junit = system.written["out.xml"];
    EXPECT_NE(junit.find("<testsuite name=\"a.hls [row 1]\""), std::string::npos) << junit;
    EXPECT_NE(junit.find("<testsuite name=\"a.hls [row 2]\""), std::string::npos) << junit;

    struct Case {
        const char* csv;
        const char* error;
    } const cases[] = {
        {"USER\n", "hllapi-run: users.csv: line 1: no row of values after the names\n"},
        {"USER,1X\na,b\n", "hllapi-run: users.csv: line 1: '1X' is not a variable name (letters, digits and _)\n"},
        {"A,B\n1,2\n3\n", "hllapi-run: users.csv: line 3: this row has 1 fields, the first 2\n"},
        {"A\n\"open\n", "hllapi-run: users.csv: line 2: a quoted field is not closed\n"},
    };
    for (const Case& c : cases) {
        system.files["users.csv"] = c.csv;
        system.err.clear();
        system.calls.clear();
        EXPECT_EQ(Run({"a.hls"}), runner::kExitUsage) << c.csv;
        EXPECT_EQ(system.err, c.error);
        EXPECT_TRUE(system.calls.empty());
    }
}

TEST_F(RunSuite, TagsChooseScriptsAndSharesSplitThemWithoutOverlap) {
    system.files["a.hls"] = "# tags: nightly logon\nconnect A\n";
    system.files["b.hls"] = "# tags: slow\nconnect A\n";
    system.files["c.hls"] = "connect A\n";
    // One matching tag is enough to choose a script, and a skipped tag wins over a chosen one:
    // with nightly and slow chosen and slow skipped, b.hls drops out and a.hls stays. c.hls has no
    // tags, so it runs only when none are asked for.
    struct Case {
        std::vector<std::string> tags, skipTags;
        std::string ran;
    } const cases[] = {
        {{}, {}, "a.hls b.hls c.hls "},
        {{"nightly"}, {}, "a.hls "},
        {{"logon", "slow"}, {}, "a.hls b.hls "},
        {{}, {"slow"}, "a.hls c.hls "},
        {{"nightly", "slow"}, {"slow"}, "a.hls "},
    };
    for (const Case& c : cases) {
        options.tags = c.tags;
        options.skipTags = c.skipTags;
        system.out.clear();
        EXPECT_EQ(Run({"a.hls", "b.hls", "c.hls"}), runner::kExitPassed);
        std::string ran;
        // Each script has one statement and so one report line, and its name is five characters
        // long. The joined names thus show both which scripts ran and in what order.
        for (const std::string& line : ReportLines()) ran += line.substr(0, 5) + " ";
        EXPECT_EQ(ran, c.ran);
    }

    // Every script in exactly one share, whatever order the names come in.
    options.tags.clear();
    options.skipTags.clear();
    std::vector<std::string> names;
    // Eleven scripts, which neither 3 nor 4 divides evenly. a.hls, b.hls and c.hls are written
    // over, so their tags from the cases above are gone.
    for (char c = 'a'; c <= 'k'; ++c) {
        names.push_back(std::string(1, c) + ".hls");
        system.files[names.back()] = "connect A\n";
    }
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    for (std::int32_t shards : {1, 3, 4}) {
        // A multiset keeps duplicates, so a script that ran in two shares shows up twice and one
        // that ran in none is absent. Either makes the comparison after the last share fail.
        std::multiset<std::string> seen;
        for (std::int32_t k = 1; k <= shards; ++k) {
            options.shard = k;
            options.shards = shards;
            system.out.clear();
            // Even shares get the names in reverse. If the split followed the order given, shares
            // 1 and 2 of 3 could both take a script or both leave it out.
            Run(k % 2 == 0 ? reversed : names);
            for (const std::string& line : ReportLines()) seen.insert(line.substr(0, line.find(':')));
            for (const std::string& name : names) {
                const bool here = HasLineStarting(system.out, name + ":");
                // ShareOf is given the reversed list each time, even for runs that got the names
                // in order, so it must agree with the run whatever the order.
                EXPECT_EQ(here, runner::ShareOf(name, reversed, shards) == k) << name << " " << k << "/" << shards;
            }
        }
        EXPECT_EQ(seen, std::multiset<std::string>(names.begin(), names.end())) << shards;
    }
}

TEST_F(RunSuite, ARequiredLineThatDoesNotPassExitsFourUnlessSomethingWorseHappened) {
    system.files["logon.hls"] = "connect A -> rc 0\ncall 902 -> rc 0 required\ncopyps\nteardown\ndisconnect\n";
    system.files["fails.hls"] = "querycursor -> length 1\n";
    options.junit = "out.xml";
    EXPECT_EQ(Run({"logon.hls", "fails.hls"}), runner::kExitNotReady);
    EXPECT_TRUE(HasLineStarting(system.out, "logon.hls:3: skip  copyps  not run: required line 2 did not pass"))
        << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "logon.hls:5: ok  disconnect")) << system.out;
    EXPECT_EQ(Summary(), "2 passed, 2 failed, 1 skipped");
    const std::string& junit = system.written["out.xml"];
    EXPECT_NE(junit.find("<error type=\"FAIL\""), std::string::npos) << junit;
    // The required line counts as an error and the ordinary failure of fails.hls as a failure, so
    // a reader of the report can tell "not ready" from "wrong".
    EXPECT_NE(junit.find("failures=\"1\" errors=\"1\""), std::string::npos) << junit;

    // A library host that cannot be started for a later script is worse: 3.
    system.startFails = {false, true};
    EXPECT_EQ(Run({"logon.hls", "fails.hls"}), runner::kExitLibrary);
}

TEST_F(RunSuite, AScriptThatFailedRunsAgainInAFreshHostAndIsListedWhenARetryPassed) {
    // Function 903 fails on its first call and passes from then on, counted across hosts. The
    // count has to outlive a host, since each attempt gets a new one.
    system.files["flaky.hls"] = "connect A\ncall 903 -> rc 0\n";
    system.files["broken.hls"] = "call 902 -> rc 0\n";
    // Two retries allow three attempts in all, which is the 3 in "attempt 2 of 3". A first attempt
    // has no heading.
    options.retries = 2;
    EXPECT_EQ(Run({"flaky.hls", "broken.hls"}), runner::kExitFailed);
    // Every attempt is reported: flaky fails once and passes, broken fails all three times.
    std::vector<std::string> headings;
    std::string verdicts;
    for (const std::string& line : ReportLines()) {
        if (line.rfind("==", 0) == 0) headings.push_back(line);
        if (line.find(": FAIL") != std::string::npos) verdicts += "F";
        if (line.find(": ok") != std::string::npos) verdicts += ".";
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"== flaky.hls, attempt 2 of 3", "== broken.hls, attempt 2 of 3",
                                                  "== broken.hls, attempt 3 of 3"}));
    // Read in order: flaky's first attempt is ".F" and its second "..", after which it is not run
    // again; broken's three attempts are "FFF".
    EXPECT_EQ(verdicts, ".F..FFF") << system.out;
    EXPECT_TRUE(HasLineStarting(system.out, "passed only on a retry: flaky.hls (attempt 2)")) << system.out;
    // The last attempt of each counts: flaky's second, broken's third.
    EXPECT_EQ(Summary(), "2 passed, 1 failed");
    // Two attempts of flaky and three of broken.
    EXPECT_EQ(system.started.size(), 5u) << "each attempt in a fresh host";
}

TEST_F(RunSuite, FailFastStopsAScriptAtItsFirstFailureAndItsTeardownStillRuns) {
    system.files["a.hls"] = "connect A\ncall 902 -> rc 0\ncopyps\nteardown\ndisconnect\n";
    options.failFast = true;
    EXPECT_EQ(Run({"a.hls"}), runner::kExitFailed);
    // The failure's screen copy and the session's size for it, then the teardown.
    EXPECT_EQ(Functions(), (std::vector<std::int32_t>{1, 902, 5, 22, 2}));
    EXPECT_TRUE(HasLineStarting(system.out, "a.hls:3: skip  copyps  not run: line 2 did not pass (--fail-fast)"));
}

TEST_F(RunSuite, ATeardownAfterACrashRunsInAFreshHostOrIsSkippedNamingWhy) {
    struct Case {
        const char* name;
        std::deque<bool> startFails;
        int status;
        const char* teardownLine;
        std::vector<std::pair<int, std::int32_t>> calls;  // host, function
        const char* err;
    };
    // In the first case the disconnect is call 2 on host 2, since host 1 ended with the crash. In
    // the second the start of that host fails, so no call follows 900 and the exit status changes
    // from failed to library.
    const Case cases[] = {
        {"a fresh host", {}, runner::kExitFailed, "a.hls:5: ok  disconnect", {{1, 1}, {1, 900}, {2, 2}}, ""},
        {"no fresh host",
         {false, true},
         runner::kExitLibrary,
         "a.hls:5: skip  disconnect  not run: no fresh library host for the teardown",
         {{1, 1}, {1, 900}},
         "hllapi-run: a.hls: library not found: C:\\nowhere\\whllapi.dll\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases expect hosts numbered from 1 and compare whole records, so everything the
        // case before left behind is cleared.
        system.out.clear();
        system.err.clear();
        system.calls.clear();
        system.started.clear();
        system.startFails = c.startFails;
        system.files["a.hls"] = "connect A\ncall 900\ncopyps\nteardown\ndisconnect\n";
        EXPECT_EQ(Run({"a.hls"}), c.status) << system.out << system.err;
        EXPECT_TRUE(HasLineStarting(system.out, "a.hls:3: skip  copyps  not run: the library's host ended at line 2"))
            << system.out;
        EXPECT_TRUE(HasLineStarting(system.out, c.teardownLine)) << system.out;
        std::vector<std::pair<int, std::int32_t>> calls;
        for (const Logged& call : system.calls) calls.emplace_back(call.host, call.function);
        EXPECT_EQ(calls, c.calls);
        // Two in both cases, because a start that fails is recorded as well.
        EXPECT_EQ(system.started.size(), 2u);
        EXPECT_EQ(system.err, c.err);
    }
}

TEST_F(RunSuite, ParallelScriptsPrintTheirLinesTogetherInTheOrderGivenAndACrashCostsOnlyItsOwn) {
    // The first script is the slowest: 904 takes a while, so later scripts can end before it. Its
    // lines must still come first, which means that finished output waits for its turn.
    system.files["slow.hls"] = "connect A\ncall 904\ncopyps\n";
    system.files["crash.hls"] = "connect A\ncall 900\ncopyps\n";
    system.files["quick.hls"] = "connect A\nquerycursor -> length 656\n";
    options.jobs = 3;
    options.junit = "out.xml";
    EXPECT_EQ(Run({"slow.hls", "crash.hls", "quick.hls", "quick.hls"}), runner::kExitFailed);
    std::vector<std::string> names;
    // Keeps the name, the colon and one digit, as in "slow.hls:1". This holds for line numbers
    // below 10.
    for (const std::string& line : ReportLines()) names.push_back(line.substr(0, line.find(':') + 2));
    EXPECT_EQ(names, (std::vector<std::string>{"slow.hls:1", "slow.hls:2", "slow.hls:3", "crash.hls:1",
                                               "crash.hls:2", "crash.hls:3", "quick.hls:1", "quick.hls:2",
                                               "quick.hls:1", "quick.hls:2"}))
        << system.out;
    // slow passes 3 lines, the two runs of quick pass 2 each and crash passes its connect: 8. The
    // crash is the one failure and the copy after it the one skip. The report below counts the
    // same ten, with the crash as an error and not a failure.
    EXPECT_EQ(Summary(), "8 passed, 1 failed, 1 skipped");
    EXPECT_EQ(system.started.size(), 4u);
    EXPECT_NE(system.written["out.xml"].find("tests=\"10\" failures=\"0\" errors=\"1\""), std::string::npos);
}

TEST_F(RunSuite, EachWorkerHasItsOwnSession) {
    // ${SESSION} is filled in both bare and in quotes. With three scripts and two workers, a
    // session is used again by the next script its worker takes.
    system.files["a.hls"] = "connect ${SESSION}\ncall 904\n";
    system.files["b.hls"] = "connect \"${SESSION}\"\n";
    options.jobs = 2;
    options.sessions = {"A", "B"};
    EXPECT_EQ(Run({"a.hls", "b.hls", "b.hls"}), runner::kExitPassed) << system.err;
    // Two lines of a.hls and one for each run of b.hls.
    EXPECT_EQ(Summary(), "4 passed, 0 failed");
    // Without a session for it, ${SESSION} is an error before anything runs.
    options.sessions.clear();
    options.jobs = 1;
    system.err.clear();
    EXPECT_EQ(Run({"b.hls"}), runner::kExitUsage);
    EXPECT_NE(system.err.find("undefined variable ${SESSION}"), std::string::npos) << system.err;
}

TEST_F(RunSuite, EveryScriptErrorIsNamedOnceAndNothingRuns) {
    system.files["a.hls"] = "bogus\nconnect A\ncopyps -> rc\n";
    system.files["rows.csv"] = "X\n1\n2\n";
    options.data = "rows.csv";
    EXPECT_EQ(Run({"a.hls"}), runner::kExitUsage);
    const std::vector<std::string> lines = Lines(system.err);
    ASSERT_EQ(lines.size(), 2u) << system.err;
    EXPECT_EQ(lines[0].rfind("a.hls:1:1: error: unknown statement 'bogus'", 0), 0u);
    // "copyps -> rc" is 12 characters long, so column 13 is the place just after the end, where
    // the code was expected.
    EXPECT_EQ(lines[1], "a.hls:3:13: error: expected a return code after rc, got the end of the line");
    EXPECT_EQ(system.started.size(), 0u);
}

TEST_F(RunSuite, AnOutputFileThatIsOneOfTheInputsIsRefused) {
    system.files["a.hls"] = "connect A\n";
    system.files["b.hls"] = "connect A\n";
    system.files["rows.csv"] = "X\n1\n";
    system.files["b.xml"] = "X\n1\n";
    // c.HLS is not among the scripts, so the ending alone, in either case of letters, makes a name
    // a script. ./b.xml and b.xml are written differently and still count as one file, so names
    // are compared as full paths and not as typed.
    struct Case {
        std::string junit;
        std::string data;
        std::string error;
    } const cases[] = {
        // --junit a.hls b.hls: the report's name was left out.
        {"a.hls", "", "hllapi-run: --junit a.hls names a script, not a report: was the report's file name left out?\n"},
        {"c.HLS", "", "hllapi-run: --junit c.HLS names a script, not a report: was the report's file name left out?\n"},
        {"./b.xml", "b.xml", "hllapi-run: --junit ./b.xml is one of the files the run reads (b.xml): it would be "
                             "written over\n"},
        {"", "", "hllapi-run: --html a.hls names a script, not a report: was the report's file name left out?\n"},
        {"rows.csv", "rows.csv", "hllapi-run: --junit rows.csv is one of the files the run reads (rows.csv): it would "
                                 "be written over\n"},
    };
    for (const Case& c : cases) {
        options.junit = c.junit;
        options.data = c.data;
        // The last case is the page's: --html a.hls b.hls.
        options.html = c.junit.empty() ? "a.hls" : "";
        system.err.clear();
        EXPECT_EQ(Run({"a.hls", "b.hls"}), runner::kExitUsage);
        EXPECT_EQ(system.err, c.error);
        // The map is not cleared between the cases, so a write by one of them would also fail
        // those after it.
        EXPECT_TRUE(system.written.empty());
        EXPECT_EQ(system.started.size(), 0u);
    }
}

}  // namespace
