// A program linked at load time to the nine WinHLLAPI entry points, started from outside beside
// each library of ours and beside the trace, as a user's program starts beside an emulator's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ModulePath_win.h"
#include "tests/win32/runner/RunnerProcess_win.h"
#include "tests/win32/support/Fixtures_win.h"

using runner_test::FreshFolder;
using runner_test::Lines;
using runner_test::ReadTextFile;
using runner_test::RunProgram;
using testing_support::FixtureLibrary;

namespace {

std::wstring BuildFolder() {
    return platform::FolderOf(testing_support::BinFolder());
}

// What the program says about the entry points of a library of ours.
const std::vector<std::string> kOurs = {
    "startup 0x0",
    "version 1.1",
    "startup0.9 0xF004",
    "async task",
    "cancel-done 0xF000",
    "cancel-unknown 0xF001",
    "async-copyps none 10",
    "isblocking 0",
    "hook-before null",
    "hook-again ours",
    "unhook 1",
    "cancelblocking 0xF001",
    "cleanup 1",
    "cleanup-again 0",
};

struct Case {
    const char* name;
    std::wstring library;               // the whllapi.dll put beside the program
    std::wstring target;                // for the trace: HLLAPI_TRACE_TARGET; empty for none
    std::vector<std::string> expected;  // lines the program must print, in any order
};

void ExpectLines(const std::string& out, const std::vector<std::string>& expected,
                 const char* name) {
    const std::vector<std::string> lines = Lines(out);
    for (const std::string& want : expected) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
            << name << ": no line \"" << want << "\" in:\n"
            << out;
    }
}

std::vector<std::string> With(std::vector<std::string> lines, std::vector<std::string> more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST(LinkedProgram, StartsAndRunsBesideEveryLibraryOfOurs) {
    const std::wstring sim = testing_support::BinFolder() + L"\\whllapi.dll";
    const std::wstring trace = BuildFolder() + L"\\bin-trace\\whllapi.dll";
    const Case cases[] = {
        {"simulated session", sim, L"",
         With(kOurs, {"description Simulated 3270 session", "connect 0",
                      "message function 4 code 0", "waitcode 0"})},
        // No s3270 answers at this address: the asynchronous Wait ends with not connected.
        {"bridge", BuildFolder() + L"\\bin-s3270\\whllapi.dll", L"",
         With(kOurs, {"description 3270 session through s3270", "message function 4 code 1",
                      "waitcode 1"})},
        {"trace over the simulated session", trace, sim,
         With(kOurs, {"description Simulated 3270 session", "connect 0",
                      "message function 4 code 0", "waitcode 0"})},
        // A target with WinHLLAPI alone: the trace answers as a library without the others.
        {"trace over a library without them",
         trace,
         FixtureLibrary(L"recording"),
         {"startup 0xF003", "version 0.0", "startup0.9 0xF003", "async none", "cancel-done 0xF001",
          "cancel-unknown 0xF001", "async-copyps none 10", "isblocking 0", "hook-before null",
          "hook-again other", "unhook 0", "cancelblocking 0xF001", "cleanup 0", "cleanup-again 0"}},
    };
    SetEnvironmentVariableW(L"HLLAPI_S3270", L"127.0.0.1:1");
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring folder = FreshFolder(L"linked" + std::to_wstring(++n));
        ASSERT_TRUE(CopyFileW((testing_support::ExeFolder() + L"\\hc_linked_program.exe").c_str(),
                              (folder + L"\\program.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(c.library.c_str(), (folder + L"\\whllapi.dll").c_str(), FALSE))
            << c.name;
        const std::wstring log = folder + L"\\trace.hls";
        SetEnvironmentVariableW(L"HLLAPI_TRACE_TARGET",
                                c.target.empty() ? nullptr : c.target.c_str());
        SetEnvironmentVariableW(L"HLLAPI_TRACE_LOG", c.target.empty() ? nullptr : log.c_str());
        const runner_test::Run run = RunProgram(folder + L"\\program.exe", {}, folder);
        EXPECT_EQ(run.exitCode, 0u) << c.name << "\n" << run.out << run.err;
        ExpectLines(run.out, c.expected, c.name);
        if (!c.target.empty()) {
            // Every entry point leaves its line in the trace: a script line where one replays
            // it, a comment for the rest and for what the target lacks.
            const std::string traced = ReadTextFile(log);
            const bool lacking = n == 4;
            const std::vector<const char*> entries =
                lacking ? std::vector<const char*>{"# trace: WinHLLAPIStartup 1.1 -> 0xF003 (the target has no such",
                                                   "# trace: WinHLLAPICleanup -> FALSE (the target",
                                                   "# trace: WinHLLAPIAsync function 4 -> task 0x0, code 10 (the target"}
                        : std::vector<const char*>{"\nstartup 1.1 -> rc 0 version 1.1  # ",
                                                   "\nstartup 0.9 -> rc 0xF004  # ",
                                                   "\nasync call 4 position -1  # ",
                                                   "\nasync call 5 length 1 position -1 buffer 4000 -> rc 10  # ",
                                                   "\ncleanup -> result 1  # ", "\ncleanup -> result 0  # "};
            for (const char* entry : entries) {
                EXPECT_NE(traced.find(entry), std::string::npos) << c.name << ": " << entry << "\n" << traced;
            }
            for (const char* entry :
                 {"# trace: WinHLLAPICancelAsyncRequest task ", "# trace: WinHLLAPIIsBlocking -> ",
                  "# trace: WinHLLAPISetBlockingHook -> ", "# trace: WinHLLAPIUnhookBlockingHook -> ",
                  "# trace: WinHLLAPICancelBlockingCall -> "}) {
                EXPECT_NE(traced.find(entry), std::string::npos) << c.name << ": " << entry << "\n" << traced;
            }
            EXPECT_EQ(traced.find("answered by the trace") != std::string::npos, lacking) << c.name << "\n" << traced;
            if (!lacking) {
                // The program registered itself, so the replay leaves the runner's own
                // registration out, and gives the same answers.
                auto replay = RunProgram(testing_support::BinFolder() + L"\\hllapi-run.exe",
                                         {L"--no-startup", L"--library", sim, L"trace.hls"}, folder);
                EXPECT_EQ(replay.exitCode, 0u) << c.name << "\n" << replay.out << replay.err;
            }
        }
    }
    SetEnvironmentVariableW(L"HLLAPI_TRACE_TARGET", nullptr);
    SetEnvironmentVariableW(L"HLLAPI_TRACE_LOG", nullptr);
    SetEnvironmentVariableW(L"HLLAPI_S3270", nullptr);
}

}  // namespace

namespace {

using runner_test::RunnerExe;
using runner_test::WriteTextFile;

TEST(RunnerEntry, AnEhllapiLibraryRunsWithEntryHllapiAndIsNamedWithout) {
    const std::wstring folder = FreshFolder(L"entry");
    WriteTextFile(folder + L"\\s.hls", "connect A -> rc 0\nquerycursor -> rc 0\n");
    const std::wstring library = FixtureLibrary(L"hllapionly");
    auto without = RunProgram(RunnerExe(), {L"--library", library, L"s.hls"}, folder);
    EXPECT_EQ(without.exitCode, 3u) << without.out << without.err;
    EXPECT_NE(without.err.find("has no WinHLLAPI entry point"), std::string::npos) << without.err;
    EXPECT_NE(without.err.find("it exports hllapi; run with --entry hllapi"), std::string::npos)
        << without.err;
    auto with = RunProgram(RunnerExe(), {L"--entry", L"hllapi", L"--library", library, L"s.hls"}, folder);
    EXPECT_EQ(with.exitCode, 0u) << with.out << with.err;
    EXPECT_NE(with.out.find("2 passed, 0 failed"), std::string::npos) << with.out;
    // And the other way round: a library with WinHLLAPI alone, asked for hllapi.
    auto other = RunProgram(RunnerExe(), {L"--entry=hllapi", L"--library", FixtureLibrary(L"recording"), L"s.hls"}, folder);
    EXPECT_EQ(other.exitCode, 3u) << other.out << other.err;
    EXPECT_NE(other.err.find("has no hllapi entry point"), std::string::npos) << other.err;
    EXPECT_NE(other.err.find("run with --entry WinHLLAPI"), std::string::npos) << other.err;
}

TEST(RunnerEntry, TheHostRegistersBeforeTheFirstCallAndEndsWithCleanup) {
    const std::wstring folder = FreshFolder(L"startup");
    WriteTextFile(folder + L"\\s.hls", "connect A -> rc 0\n");
    const std::wstring log = folder + L"\\calls.log";
    SetEnvironmentVariableW(L"HC_FIXTURE_LOG", log.c_str());
    const std::wstring library = FixtureLibrary(L"needsstartup");
    auto registered = RunProgram(RunnerExe(), {L"--library", library, L"s.hls"}, folder);
    EXPECT_EQ(registered.exitCode, 0u) << registered.out << registered.err;
    EXPECT_EQ(Lines(ReadTextFile(log)), (std::vector<std::string>{"startup=1.1", "cleanup"}));

    DeleteFileW(log.c_str());
    auto unregistered = RunProgram(RunnerExe(), {L"--no-startup", L"--library", library, L"s.hls"}, folder);
    EXPECT_EQ(unregistered.exitCode, 1u) << unregistered.out;
    EXPECT_NE(unregistered.out.find("s.hls:1: FAIL  connect A -> rc 0  expected rc 0, got rc 9"),
              std::string::npos)
        << unregistered.out;
    EXPECT_FALSE(runner_test::FileExists(log)) << "neither Startup nor Cleanup: " << ReadTextFile(log);

    SetEnvironmentVariableW(L"HC_REFUSE_STARTUP", L"1");
    auto refused = RunProgram(RunnerExe(), {L"--library", library, L"s.hls"}, folder);
    SetEnvironmentVariableW(L"HC_REFUSE_STARTUP", nullptr);
    SetEnvironmentVariableW(L"HC_FIXTURE_LOG", nullptr);
    EXPECT_EQ(refused.exitCode, 1u) << refused.out;
    const std::vector<std::string> lines = Lines(refused.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "s.hls:0: FAIL  WinHLLAPIStartup 1.1  refused with 0xF003; the script runs "
                        "unregistered (--no-startup leaves it out)");
    EXPECT_EQ(lines.back(), "0 passed, 2 failed");
}

TEST(RunnerEntry, TheEntryPointLinesOnTheSimulatedSession) {
    const std::wstring folder = FreshFolder(L"forms");
    WriteTextFile(folder + L"\\s.hls",
                  "startup 1.0 -> rc 0 version 1.0 has \"Simulated\"\n"
                  "startup 0.9 -> rc 0xF004\n"
                  "connect A -> rc 0\n"
                  "async wait -> rc 0 within 5000\n"
                  "async copyps -> rc 10\n"
                  "async cancel wait -> within 5000\n"
                  "async cancel startnotify P -> within 5000\n"
                  "cleanup -> result 1\n"
                  "cleanup -> result 0\n");
    // --no-startup: the script's own registrations are all there are.
    auto run = RunProgram(RunnerExe(), {L"--no-startup", L"s.hls"}, folder);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("9 passed, 0 failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("s.hls:1: ok  startup 1.0 -> rc 0 version 1.0 has \"Simulated\"  rc 0, "
                           "version 1.0, \"Simulated 3270 session\""),
              std::string::npos)
        << run.out;
    // With the host's own registration, one Cleanup more succeeds.
    auto registered = RunProgram(RunnerExe(), {L"s.hls"}, folder);
    EXPECT_EQ(registered.exitCode, 1u) << registered.out;
    EXPECT_NE(registered.out.find("s.hls:9: FAIL  cleanup -> result 0  expected result 0, got result 1"),
              std::string::npos)
        << registered.out;
}

}  // namespace
