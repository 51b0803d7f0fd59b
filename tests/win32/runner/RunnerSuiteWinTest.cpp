// hllapi-run.exe running a suite from outside, as a nightly CI job runs it: the sample nightly
// suite in two shards with its password from the environment and masked everywhere, in
// parallel, and the arguments a job gets wrong refused before anything is called: a script
// named like a device, and a report named like a script.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/win32/runner/RunnerProcess_win.h"
#include "tests/win32/support/Fixtures_win.h"

using runner_test::FreshFolder;
using runner_test::LastLine;
using runner_test::Lines;
using runner_test::ReadTextFile;
using runner_test::RunProgram;
using runner_test::RunnerExe;
using runner_test::WriteTextFile;
using testing_support::BinFolder;

namespace {

const std::vector<std::wstring> kNightly = {L"nightly\\account.hls", L"nightly\\command.hls",
                                            L"nightly\\cursor.hls"};
// As long as the simulated host's account field: a host that shows only the start of a secret
// shows what no mask can know to be one.
constexpr const char* kPassword = "N1ght-Pw";

// The scripts whose own lines a run reported.
std::set<std::string> ScriptsRun(const std::string& out) {
    std::set<std::string> scripts;
    for (const std::string& line : Lines(out)) {
        for (const char* name : {"nightly\\account.hls:", "nightly\\command.hls:", "nightly\\cursor.hls:"}) {
            if (line.rfind(name, 0) == 0) scripts.insert(name);
        }
    }
    return scripts;
}

TEST(RunnerSuite, TheNightlySuiteRunsInTwoSharesWithItsPasswordNeverShown) {
    SetEnvironmentVariableA("HLLAPI_PASSWORD", kPassword);
    const std::wstring folder = FreshFolder(L"nightly");
    std::set<std::string> all;
    for (const wchar_t* share : {L"1/2", L"2/2"}) {
        SCOPED_TRACE(std::string(share, share + 3));
        const std::wstring junit = folder + L"\\share" + std::wstring(1, share[0]) + L".xml";
        std::vector<std::wstring> arguments = {L"--secret", L"HLLAPI_PASSWORD", L"--var",      L"USER=user1",
                                               L"--tag",    L"nightly",         L"--shard",    share,
                                               L"--junit",  junit,              L"--show-screen"};
        arguments.insert(arguments.end(), kNightly.begin(), kNightly.end());
        auto run = RunProgram(RunnerExe(), arguments, BinFolder());
        EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
        EXPECT_NE(LastLine(run.out).find(" passed, 0 failed"), std::string::npos) << run.out;
        std::string xml = ReadTextFile(junit);
        EXPECT_NE(xml.find("<testsuite"), std::string::npos);
        for (const std::string* output : {&run.out, &run.err, &xml}) {
            EXPECT_EQ(output->find(kPassword), std::string::npos) << *output;
        }
        // The answer screen shows the account field, masked.
        EXPECT_NE(run.out.find("Account   : ***"), std::string::npos) << run.out;
        for (const std::string& script : ScriptsRun(run.out)) {
            EXPECT_TRUE(all.insert(script).second) << script << " ran in two shares";
        }
    }
    EXPECT_EQ(all.size(), kNightly.size());
}

TEST(RunnerSuite, ParallelScriptsKeepTheirLinesTogetherInTheOrderGiven) {
    SetEnvironmentVariableA("HLLAPI_PASSWORD", kPassword);
    std::vector<std::wstring> arguments = {L"--secret", L"HLLAPI_PASSWORD", L"--var", L"USER=user1", L"-j", L"3"};
    arguments.insert(arguments.end(), kNightly.begin(), kNightly.end());
    auto parallel = RunProgram(RunnerExe(), arguments, BinFolder());
    EXPECT_EQ(parallel.exitCode, 0u) << parallel.out << parallel.err;
    arguments.erase(arguments.begin() + 4, arguments.begin() + 6);
    auto serial = RunProgram(RunnerExe(), arguments, BinFolder());
    // Each script's lines in one block, the blocks in the order given: the report lines are
    // those of the run one script at a time, but for the details that hold times.
    auto shape = [](const std::string& out) {
        std::string lines;
        for (const std::string& line : Lines(out)) lines += line.substr(0, line.find("  ")) + "\n";
        return lines;
    };
    EXPECT_EQ(shape(parallel.out), shape(serial.out)) << parallel.out;
    EXPECT_EQ(LastLine(parallel.out), LastLine(serial.out));
}

TEST(RunnerSuite, ACrashInOneWorkersHostCostsOnlyItsScriptAndItsTeardownRunsInAFreshHost) {
    const std::wstring folder = FreshFolder(L"parallel-crash");
    WriteTextFile(folder + L"\\bad.hls",
                  "connect A -> rc 0\n"
                  "call 900 data \"av\"\n"
                  "copyps -> rc 0\n"
                  "teardown\n"
                  "connect A -> rc 0\n"
                  "copyps -> rc 0 has \"Welcome\"\n");
    WriteTextFile(folder + L"\\good.hls", "connect A -> rc 0\ncopyps -> rc 0 has \"Welcome\"\n");
    auto run = RunProgram(RunnerExe(),
                          {L"--library", testing_support::FixtureLibrary(L"hostile"), L"-j", L"3",
                           L"good.hls", L"bad.hls", L"good.hls"},
                          folder);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    std::vector<std::string> names;
    for (const std::string& line : Lines(run.out)) {
        if (line.find(".hls:") != std::string::npos) names.push_back(line.substr(0, line.find("  ")));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"good.hls:1: ok", "good.hls:2: ok", "bad.hls:1: ok",
                                               "bad.hls:2: CRASH", "bad.hls:3: skip", "bad.hls:5: ok",
                                               "bad.hls:6: ok", "good.hls:1: ok", "good.hls:2: ok"}))
        << run.out;
    EXPECT_EQ(LastLine(run.out), "7 passed, 1 failed, 1 skipped") << run.out;
}

TEST(RunnerSuite, AnUnsetSecretIsAUsageErrorNamingTheVariable) {
    SetEnvironmentVariableA("HLLAPI_PASSWORD", nullptr);
    auto run = RunProgram(RunnerExe(), {L"--secret", L"HLLAPI_PASSWORD", L"--var", L"USER=u", L"nightly\\account.hls"},
                          BinFolder());
    EXPECT_EQ(run.exitCode, 2u) << run.out << run.err;
    EXPECT_EQ(run.err, "hllapi-run: --secret HLLAPI_PASSWORD: the environment variable HLLAPI_PASSWORD is not set\n");
    EXPECT_TRUE(run.out.empty()) << run.out;
}

TEST(RunnerSuite, AScriptNamedLikeADeviceIsRefusedAndNothingRuns) {
    const std::wstring folder = FreshFolder(L"devices");
    for (const wchar_t* name : {L"nul.hls", L"aux.hls", L"NUL"}) {
        const std::string narrow(name, name + wcslen(name));
        SCOPED_TRACE(narrow);
        auto run = RunProgram(RunnerExe(), {name}, folder);
        EXPECT_EQ(run.exitCode, 2u) << run.out << run.err;
        EXPECT_EQ(run.err, "hllapi-run: cannot read " + narrow +
                               ": not a script file: it names a device, not a file on disk\n");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(RunnerSuite, AReportThatWouldOverwriteAScriptIsRefused) {
    const std::wstring folder = FreshFolder(L"overwrite");
    const std::string script = "connect A -> rc 0\n";
    WriteTextFile(folder + L"\\a.hls", script);
    WriteTextFile(folder + L"\\b.hls", script);
    WriteTextFile(folder + L"\\rows.csv", "X\n1\n");
    struct Case {
        std::vector<std::wstring> arguments;
        const char* error;
    } const cases[] = {
        // The report's name was left out: a.hls would have become XML.
        {{L"--junit", L"a.hls", L"b.hls"}, "hllapi-run: --junit a.hls names a script, not a report: was the "
                                           "report's file name left out?\n"},
        {{L"--junit", L".\\ROWS.csv", L"--data", L"rows.csv", L"b.hls"},
         "hllapi-run: --junit .\\ROWS.csv is one of the files the run reads (rows.csv): it would be written over\n"},
    };
    for (const Case& c : cases) {
        auto run = RunProgram(RunnerExe(), c.arguments, folder);
        EXPECT_EQ(run.exitCode, 2u) << run.out << run.err;
        EXPECT_EQ(run.err, c.error);
    }
    EXPECT_EQ(ReadTextFile(folder + L"\\a.hls"), script);
    EXPECT_EQ(ReadTextFile(folder + L"\\rows.csv"), "X\n1\n");
}

}  // namespace
