// hllapi-run.exe from outside, as a CI job runs it: the sample scripts, a failing expectation,
// every way the hostile library breaks its host (the next script still runs green), load
// failures, script and usage errors that make no call, standard input, and the JUnit file.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/win32/runner/RunnerProcess_win.h"
#include "tests/win32/support/Fixtures_win.h"

using runner_test::FileExists;
using runner_test::FreshFolder;
using runner_test::LastLine;
using runner_test::Lines;
using runner_test::ReadTextFile;
using runner_test::RunProgram;
using runner_test::RunnerExe;
using runner_test::WriteTextFile;
using testing_support::BinFolder;
using testing_support::FixtureLibrary;

namespace {

// The line of the report for file:line, or empty when there is none.
std::string LineFor(const std::string& out, const std::string& where) {
    // Yields the first line that starts with where. The ": " added to it keeps "odd.hls:1" from
    // matching a line for "odd.hls:10". A missing line gives an empty string, in which a search
    // for "ok" or "FAIL" finds nothing, so a test that expects a verdict fails instead of passing
    // by accident.
    for (const std::string& line : Lines(out)) {
        if (line.rfind(where + ": ", 0) == 0) return line;
    }
    return {};
}

// Cuts each wide character to one byte, which is right for ASCII text. A path with other
// characters would come out different from what the runner prints.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Two statements that pass on the simulated session. A test that uses this script counts 2 towards
// "passed" for each run of it, so adding a line here changes the expected summaries below.
constexpr const char* kGreen =
    "connect A                -> rc 0\n"
    "copyps                   -> rc 0 has \"Welcome\"\n";

TEST(RunnerExamples, EverySampleScriptRunsGreenOnTheSimulatedSession) {
    auto run = RunProgram(RunnerExe(), {L"logon.hls", L"search.hls", L"errors.hls", L"within.hls"},
                          BinFolder());
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    // The count is the sum over the four sample scripts. A statement added to one of them or taken
    // out changes this number, and the same number in the tests of both widths.
    EXPECT_EQ(LastLine(run.out), "41 passed, 0 failed") << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "logon.hls:4").find("ok"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "within.hls:4").find("ok"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(RunnerReport, AFailingExpectationShowsExpectedAgainstGotAndTheScreen) {
    std::wstring folder = FreshFolder(L"fail");
    WriteTextFile(folder + L"\\fail.hls",
                  "connect A -> rc 0\n"
                  "copyps    -> rc 0 has \"NOT ON THE SCREEN\"\n"
                  "querycursor -> length 1\n");
    auto run = RunProgram(RunnerExe(), {L"fail.hls"}, folder);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    std::string copy = LineFor(run.out, "fail.hls:2");
    EXPECT_NE(copy.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(copy.find("has \"NOT ON THE SCREEN\""), std::string::npos) << run.out;
    std::string cursor = LineFor(run.out, "fail.hls:3");
    EXPECT_NE(cursor.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(cursor.find("length 1"), std::string::npos) << run.out;
    // 656 is the length the simulated session really answers to querycursor, so it has to stand in
    // the line beside the expected 1. The standard input test below expects the same number.
    EXPECT_NE(cursor.find("656"), std::string::npos) << run.out;
    // The screen rows follow the failure.
    EXPECT_NE(run.out.find("Welcome to the simulated 3270 session"), std::string::npos) << run.out;
    EXPECT_EQ(LastLine(run.out), "1 passed, 2 failed");
}

TEST(RunnerReport, QuietShowsFailuresAndTheSummaryOnly) {
    std::wstring folder = FreshFolder(L"quiet");
    WriteTextFile(folder + L"\\q.hls",
                  "connect A -> rc 0\nsetcursor 5000 -> rc 0\ndisconnect -> rc 0\n");
    auto run = RunProgram(RunnerExe(), {L"--quiet", L"q.hls"}, folder);
    EXPECT_EQ(run.exitCode, 1u);
    std::vector<std::string> lines = Lines(run.out);
    // Stops here on a shorter report, because front() and back() on an empty vector are undefined.
    // Two is the least that is right: the failure and the summary.
    ASSERT_GE(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines.front().rfind("q.hls:2: FAIL", 0), 0u) << run.out;
    // LineFor answers with an empty string for a line that is not in the report, so these two
    // checks say that the passed statements were left out. They still count in the summary.
    EXPECT_EQ(LineFor(run.out, "q.hls:1"), "");
    EXPECT_EQ(LineFor(run.out, "q.hls:3"), "");
    EXPECT_EQ(lines.back(), "2 passed, 1 failed");
}

TEST(RunnerReport, ShowScreenPrintsTheScreenUnderEveryCopy) {
    std::wstring folder = FreshFolder(L"show");
    WriteTextFile(folder + L"\\s.hls", kGreen);
    auto plain = RunProgram(RunnerExe(), {L"s.hls"}, folder);
    auto shown = RunProgram(RunnerExe(), {L"--show-screen", L"s.hls"}, folder);
    EXPECT_EQ(plain.exitCode, 0u);
    EXPECT_EQ(shown.exitCode, 0u);
    // The text is part of the screen that copyps reads. A copy that passes prints no screen by
    // default, so the same script must show it in one run and not in the other.
    EXPECT_EQ(plain.out.find("Userid  ===>"), std::string::npos) << plain.out;
    EXPECT_NE(shown.out.find("Userid  ===>"), std::string::npos) << shown.out;
}

// A C++ exception thrown out of a mingw library ends in abort() where unwinding goes by tables
// (i686) and is GCC's own exception code where it goes by SEH (x86_64).
const std::string kThrown = sizeof(void*) == 8 ? "exception 0x20474343: C++ exception (GCC)"
                                               : "exception 0x40000015: abort() called";

// One way to break the host. The text in what is put between quotes in a script, so it must hold
// no double quote, and it also gives the test its name. The pieces in details are looked for in
// the whole output, since some of them stand under the report line. restSkipped says whether the
// rest of the script is lost with the host.
struct Breakage {
    const char* what;
    const char* verdict;
    std::vector<std::string> details;
    bool restSkipped;
};

class RunnerIsolation : public ::testing::TestWithParam<Breakage> {};

TEST_P(RunnerIsolation, TheLineIsReportedAndTheNextScriptRunsGreenInAFreshHost) {
    const Breakage& b = GetParam();
    std::wstring folder = FreshFolder(L"isolation");
    WriteTextFile(folder + L"\\bad.hls", std::string("connect A -> rc 0\ncall 900 data \"") +
                                             b.what + "\"\ncopyps -> rc 0 has \"Welcome\"\n");
    WriteTextFile(folder + L"\\good.hls", kGreen);
    // The timeout is given so that "hang" ends after one second, and its expected "1000 ms"
    // depends on this argument. The order of the scripts matters too: good.hls has to come after
    // the one that breaks the host.
    auto run = RunProgram(
        RunnerExe(),
        {L"--library", FixtureLibrary(L"hostile"), L"--timeout", L"1000", L"bad.hls", L"good.hls"},
        folder);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    std::string line = LineFor(run.out, "bad.hls:2");
    EXPECT_NE(line.find(b.verdict), std::string::npos) << run.out;
    for (const std::string& piece : b.details)
        EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
    std::string after = LineFor(run.out, "bad.hls:3");
    EXPECT_NE(after.find(b.restSkipped ? "skip" : "ok"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "good.hls:1").find("ok"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "good.hls:2").find("ok"), std::string::npos) << run.out;
    EXPECT_EQ(LastLine(run.out),
              b.restSkipped ? "3 passed, 1 failed, 1 skipped" : "4 passed, 1 failed")
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    EachWayToBreakAHost, RunnerIsolation,
    ::testing::Values(Breakage{"av", "CRASH", {"0xC0000005", "access violation"}, true},
                      Breakage{"stack", "CRASH", {"0xC00000FD", "stack overflow"}, true},
                      Breakage{"throw", "CRASH", {kThrown}, true},
                      Breakage{"raise", "CRASH", {"0xE06D7363", "C++ exception"}, true},
                      Breakage{"abort", "CRASH", {"0x40000015", "abort() called"}, true},
                      Breakage{"exit 3", "CRASH", {"exit code 3"}, true},
                      Breakage{"hang", "TIMEOUT", {"1000 ms", "Welcome to the simulated"}, true},
                      Breakage{"garbage", "CRASH", {"not a message"}, true},
                      Breakage{"overrun 100", "FAIL", {"wrote 100 bytes past its buffer"}, false}),
    [](const ::testing::TestParamInfo<Breakage>& param) {
        std::string name;
        // GoogleTest takes letters, digits and underscores in the name of a parameterized test,
        // and the names must differ. "exit 3" becomes "exit_3" and "overrun 100" becomes
        // "overrun_100". The cast is needed because isalnum is undefined for a negative char.
        for (const char* c = param.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(RunnerIsolation, OddCodesAreReportedWithTheirNumbers) {
    std::wstring folder = FreshFolder(L"odd");
    // The values lie around the limits of 16 bits: 65535 and -1 have the same low 16 bits, and
    // 100000 cut to 16 bits would be 34464.
    WriteTextFile(folder + L"\\odd.hls",
                  "connect A -> rc 0\n"
                  "call 900 data \"rc 65535\" -> rc 0\n"
                  "call 900 data \"rc -1\" -> rc 0\n"
                  "call 900 data \"length 100000\" -> length 12\n");
    auto run = RunProgram(RunnerExe(), {L"--library", FixtureLibrary(L"hostile"), L"odd.hls"}, folder);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(LineFor(run.out, "odd.hls:2").find("65535"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "odd.hls:3").find("-1"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "odd.hls:4").find("100000"), std::string::npos) << run.out;
    // Nothing is skipped: an unexpected code is a plain mismatch, the host stays up, and the
    // statements after it are still called.
    EXPECT_EQ(LastLine(run.out), "1 passed, 3 failed");
}

TEST(RunnerLibrary, EachKindOfLoadFailureExitsThreeNamingTheFile) {
    struct Case {
        const wchar_t* fixture;
        const char* words;
    };
    const Case cases[] = {
        {L"missing", "not found"},
        {L"notadll", "failed to load"},
        {L"failingmain", "failed to load"},
        {L"noentry", "no WinHLLAPI entry point"},
    };
    std::wstring folder = FreshFolder(L"load");
    WriteTextFile(folder + L"\\s.hls", kGreen);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.fixture));
        auto run = RunProgram(RunnerExe(), {L"--library", FixtureLibrary(c.fixture), L"s.hls"}, folder);
        // Status 3 stands for a library that cannot be used. It differs from 1, where an
        // expectation failed, and from 2, where the script or the arguments are wrong, so a job
        // can tell the cases apart.
        EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(Narrow(FixtureLibrary(c.fixture))), std::string::npos) << run.err;
        // The failure is found before the first statement is reported, so standard output holds
        // not even a summary.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Windows tells a file that is not a library from one of the other width by the same error;
    // the runner reads the header before any host loads it, and says which it is.
    auto notALibrary =
        RunProgram(RunnerExe(), {L"--library", FixtureLibrary(L"notadll"), L"s.hls"}, folder);
    EXPECT_NE(notALibrary.err.find(Narrow(FixtureLibrary(L"notadll")) +
                                   " is not a Windows library (it has no program header)"),
              std::string::npos)
        << notALibrary.err;
}

TEST(RunnerLibrary, TheDefaultIsTheLibraryBesideTheRunnerNeverTheCurrentFolder) {
    // FreshFolder empties the folder, so a library installed by an earlier run of this test cannot
    // be found in the first half.
    std::wstring home = FreshFolder(L"lonely");
    // The runner needs its host beside it. Without the copy of the host the first run could end
    // with status 3 for a reason other than the missing library.
    for (const wchar_t* exe : {L"hllapi-run.exe", L"hllapi-host.exe"}) {
        ASSERT_TRUE(
            CopyFileW((BinFolder() + L"\\" + exe).c_str(), (home + L"\\" + exe).c_str(), FALSE));
    }
    std::wstring work = FreshFolder(L"lonely-work");
    WriteTextFile(work + L"\\s.hls", "connect A -> rc 0\n");
    ASSERT_TRUE(testing_support::InstallFixture(L"recording", work));  // planted: never loaded
    auto none = RunProgram(home + L"\\hllapi-run.exe", {L"s.hls"}, work);
    EXPECT_EQ(none.exitCode, 3u) << none.out << none.err;
    EXPECT_NE(none.err.find("not found: whllapi.dll"), std::string::npos) << none.err;

    // The library beside the runner is the one thing that changes between the two runs. The
    // command, the script and the current folder stay as they were, so the different result comes
    // from it.
    ASSERT_TRUE(testing_support::InstallFixture(L"recording", home));
    auto beside = RunProgram(home + L"\\hllapi-run.exe", {L"s.hls"}, work);
    EXPECT_EQ(beside.exitCode, 0u) << beside.out << beside.err;
    EXPECT_EQ(LastLine(beside.out), "1 passed, 0 failed");
}

// Shows whether a call was made by the presence of a log: the recording library writes to the file
// that HC_FIXTURE_LOG names, so no file means no call. SetUp starts from an emptied folder, and
// the variable reaches the library because RunProgram hands this process's environment down.
class RunnerErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = FreshFolder(L"errors");
        log = folder + L"\\calls.log";
        SetEnvironmentVariableW(L"HC_FIXTURE_LOG", log.c_str());
        WriteTextFile(folder + L"\\good.hls", "connect A -> rc 0\n");
    }
    // Passing null removes the variable, so programs started by later tests in this process do not
    // log into this folder.
    void TearDown() override { SetEnvironmentVariableW(L"HC_FIXTURE_LOG", nullptr); }
    // Puts the library option in front of the arguments, and takes them by value because it
    // changes them. Tests that need the argument list exactly as written call RunProgram instead.
    runner_test::Run RunWith(std::vector<std::wstring> arguments) {
        arguments.insert(arguments.begin(), {L"--library", FixtureLibrary(L"recording")});
        return RunProgram(RunnerExe(), arguments, folder);
    }
    std::wstring folder, log;
};

TEST_F(RunnerErrors, AScriptErrorNamesFileLineAndColumnAndNothingIsCalled) {
    const char* scripts[] = {
        "connect A -> rc 0\n\nfrobnicate 3\n",
        "connect A -> rc 0\n# a comment\ncopyps -> has \"unclosed\n",
        "connect A -> rc 0\n\nsetcursor twelve\n",
        "connect A -> rc 0\n\ncopyps -> rc\n",
    };
    for (const char* text : scripts) {
        SCOPED_TRACE(text);
        WriteTextFile(folder + L"\\bad.hls", text);
        // A log left by the case before would look like a call made in this one.
        DeleteFileW(log.c_str());
        // good.hls comes first and is valid. Were scripts run as they are read, its connect would
        // be in the log before the error in bad.hls was found; the missing log shows that both are
        // read before anything is called.
        auto run = RunWith({L"good.hls", L"bad.hls"});
        EXPECT_EQ(run.exitCode, 2u) << run.out << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex("^bad\\.hls:3:[0-9]+: error: ")))
            << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(FileExists(log)) << ReadTextFile(log);
    }
}

TEST_F(RunnerErrors, AMissingScriptIsNamedAndNothingIsCalled) {
    auto run = RunWith({L"good.hls", L"not-there.hls"});
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_NE(run.err.find("not-there.hls"), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(log));
}

TEST_F(RunnerErrors, UsageErrorsExitTwoAndHelpExitsZero) {
    // The first element names its type because the list takes its element type from it; the braced
    // ones after it are then converted. RunWith would not do here, since its library option would
    // make the empty argument list no longer empty.
    for (std::vector<std::wstring> arguments : {std::vector<std::wstring>{},
                                                {L"--timeout", L"soon", L"good.hls"},
                                                {L"--frobnicate", L"good.hls"}}) {
        auto run = RunProgram(RunnerExe(), arguments, folder);
        EXPECT_EQ(run.exitCode, 2u) << run.err;
        EXPECT_NE(run.err.find("usage: hllapi-run"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(FileExists(log));
    auto help = RunProgram(RunnerExe(), {L"--help"}, folder);
    EXPECT_EQ(help.exitCode, 0u);
    // Help that was asked for goes to standard output, while the usage text after an error is
    // expected on the error stream.
    EXPECT_NE(help.out.find("--junit FILE"), std::string::npos) << help.out;
}

TEST(RunnerStandardInput, EachLineIsAnsweredAndAnErrorDoesNotEndTheSession) {
    std::wstring folder = FreshFolder(L"stdin");
    // The script name "-" stands for standard input and is also the file name in the report lines.
    // The line in error keeps its number, so the statement after it is 3.
    auto run = RunProgram(RunnerExe(), {L"-"}, folder,
                          "connect A -> rc 0\n"
                          "not a statement\n"
                          "copyps -> has \"Welcome\"\n");
    // The same mistake in a script file gives status 2 before any call. Here earlier lines have
    // been answered by the time it is read, so it counts as a failure and the status is 1.
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_NE(LineFor(run.out, "-:1").find("ok"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "-:3").find("ok"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("-:2:[0-9]+: error: "))) << run.err;
    EXPECT_EQ(LastLine(run.out), "2 passed, 1 failed") << "the line with an error counts as failed";
}

TEST(RunnerStandardInput, AfterACrashTheNextStatementGetsAFreshHost) {
    std::wstring folder = FreshFolder(L"stdin-crash");
    auto run = RunProgram(RunnerExe(), {L"--library", FixtureLibrary(L"hostile"), L"-"}, folder,
                          "connect A -> rc 0\n"
                          "call 900 data \"av\"\n"
                          "connect A -> rc 0\n"
                          "copyps -> has \"Welcome\"\n");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(LineFor(run.out, "-:2").find("CRASH"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "-:3").find("ok"), std::string::npos) << run.out;
    EXPECT_NE(LineFor(run.out, "-:4").find("ok"), std::string::npos) << run.out;
    // Unlike in a script file, a crash skips nothing here: each later line is a statement of its
    // own. The input connects again before copying, since the crash took the earlier host and its
    // connection with it.
    EXPECT_EQ(LastLine(run.out), "3 passed, 1 failed");
}

// Reads from the pipe until a line end arrives or limitMs pass.
std::string ReadLineFrom(HANDLE pipe, DWORD limitMs) {
    std::string line;
    ULONGLONG end = GetTickCount64() + limitMs;
    while (GetTickCount64() < end) {
        DWORD available = 0;
        // Looks before reading, because ReadFile on an empty pipe would wait without regard to the
        // limit. The call fails once the other end is closed and the pipe is drained, and what was
        // read so far is returned.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;
        if (available == 0) {
            Sleep(10);
            continue;
        }
        char c = 0;
        DWORD got = 0;
        // Reads one byte at a time so that nothing after the line end is taken: those bytes stay
        // in the pipe for the next call.
        if (!ReadFile(pipe, &c, 1, &got, nullptr) || got == 0) break;
        if (c == '\n') return line;
        line.push_back(c);
    }
    return line;
}

// Starts the runner itself instead of through RunProgram, which gives the whole input at once in a
// file and so cannot show that an answer comes before the next line is sent.
TEST(RunnerStandardInput, ALineIsAnsweredBeforeTheNextOneIsTyped) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &inherit, 0));
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
    // Both pipes were made with inheritable ends. If the runner inherited the writing end of its
    // own input, closing it here would not end that input, and the runner would wait for more.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = L"\"" + RunnerExe() + L"\" -";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    // Errors go into the same pipe, so an unexpected message would turn up in place of the
    // expected answer and fail the comparison.
    startup.hStdError = outWrite;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(RunnerExe().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, BinFolder().c_str(), &startup, &info));
    // The runner has its own copies of these two ends. While this process kept outWrite open, the
    // end of the runner would not close the pipe, and a read would last until its limit.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    // Sends the text as it is. The caller supplies the line end, without which the runner has no
    // complete line to answer.
    auto type = [&](const std::string& line) {
        DWORD wrote = 0;
        WriteFile(inWrite, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    };
    type("connect A -> rc 0\n");
    std::string first = ReadLineFrom(outRead, 20000);
    // At this point one line has been sent and the input is still open, so an answer held back in
    // a buffer until more input or the end would not arrive within the limit.
    EXPECT_EQ(first.rfind("-:1: ok", 0), 0u) << first;
    type("querycursor -> length 656\n");
    std::string second = ReadLineFrom(outRead, 20000);
    EXPECT_EQ(second.rfind("-:2: ok", 0), 0u) << second;
    // Closing the last writing end is the end of input for the runner, which then prints its
    // summary and exits. The read and the wait below both depend on it.
    CloseHandle(inWrite);
    EXPECT_EQ(ReadLineFrom(outRead, 20000), "2 passed, 0 failed");
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    if (code == 99) TerminateProcess(info.hProcess, 1);
    CloseHandle(outRead);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

// The lines of out from the one for file:line up to the next report line.
std::vector<std::string> LinesUnder(const std::string& out, const std::string& where) {
    std::vector<std::string> under;
    bool in = false;
    // The order of the three checks matters. The flag is set last, so the report line itself is
    // left out, and the first line without the four spaces ends the block before it can be added.
    // The lines keep their indent, and an empty result means either no such report line or nothing
    // under it.
    for (const std::string& line : Lines(out)) {
        if (in && line.rfind("    ", 0) != 0) break;
        if (in) under.push_back(line);
        if (line.rfind(where + ": ", 0) == 0) in = true;
    }
    return under;
}

TEST(RunnerLibraryOutput, WhatTheLibraryWritesIsHeardUnderItsLineInJUnitAndOnThePage) {
    std::wstring folder = FreshFolder(L"talk");
    // The first word of the data picks what the library does and the rest is what it writes, so
    // "printf" and "err" are missing from the expected text.
    WriteTextFile(folder + L"\\talk.hls",
                  "call 900 data \"printf on the C runtime's stdout\\n\" -> rc 0\n"
                  "call 900 data \"err on the standard error\\r\\nand a second line\"\n"
                  "call 900 data \"flood 70000\"\n"
                  "call 900 data \"quiet\" -> rc 0\n");
    auto run = RunProgram(RunnerExe(),
                          {L"--library", FixtureLibrary(L"talkative"), L"--junit", L"talk.xml", L"--html",
                           L"talk.html", L"talk.hls"},
                          folder);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(LinesUnder(run.out, "talk.hls:1"), (std::vector<std::string>{"    on the C runtime's stdout"}))
        << run.out;
    EXPECT_EQ(LinesUnder(run.out, "talk.hls:2"),
              (std::vector<std::string>{"    on the standard error", "    and a second line"}))
        << run.out;
    std::vector<std::string> flood = LinesUnder(run.out, "talk.hls:3");
    // Stops here when the count is wrong, as the two elements are read next. The message is cut to
    // 400 characters because the output holds a line of 65536.
    ASSERT_EQ(flood.size(), 2u) << run.out.substr(0, 400);
    EXPECT_EQ(flood[0], "    " + std::string(65536, 'x'));
    // Of the 70000 bytes written the first 65536 are kept, and 70000 - 65536 = 4464 are counted as
    // dropped.
    EXPECT_EQ(flood[1], "    ... 4464 more bytes not kept");
    EXPECT_TRUE(LinesUnder(run.out, "talk.hls:4").empty()) << "a call that says nothing";
    EXPECT_EQ(LastLine(run.out), "4 passed, 0 failed");
    EXPECT_TRUE(run.err.empty()) << "nothing of the library's reaches the runner's own streams: " << run.err;

    const std::string xml = ReadTextFile(folder + L"\\talk.xml");
    EXPECT_NE(xml.find("<system-out>on the C runtime&apos;s stdout\n</system-out>"), std::string::npos) << xml;
    // The script sends a carriage return and a line feed, and the text is compared with a line
    // feed alone, both here and on the page.
    EXPECT_NE(xml.find("<system-out>on the standard error\nand a second line\n</system-out>"), std::string::npos);
    const std::string html = ReadTextFile(folder + L"\\talk.html");
    EXPECT_NE(html.find("the library wrote:</span>\non the standard error\nand a second line\n</div>"),
              std::string::npos);
}

TEST(RunnerLibraryOutput, TheBridgeSaysWhyS3270CannotBeReachedUnderTheConnect) {
    std::wstring folder = FreshFolder(L"unreachable");
    WriteTextFile(folder + L"\\down.hls", "connect A -> rc 0\n");
    // Nothing listens on port 1 of the loopback address.
    SetEnvironmentVariableW(L"HLLAPI_S3270", L"127.0.0.1:1");
    auto run = RunProgram(RunnerExe(),
                          {L"--library", BinFolder() + L"\\..\\bin-s3270\\whllapi.dll", L"down.hls"}, folder);
    SetEnvironmentVariableW(L"HLLAPI_S3270", nullptr);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    // An unreachable session is an ordinary return code, 9, and not a crash: the host answers, the
    // expectation fails, and the reason the library wrote stands under the line.
    EXPECT_NE(LineFor(run.out, "down.hls:1").find("FAIL  connect A -> rc 0  expected rc 0, got rc 9"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(LinesUnder(run.out, "down.hls:1"),
              (std::vector<std::string>{
                  "    s3270 bridge: s3270 at 127.0.0.1:1: cannot be reached: connection refused"}))
        << run.out;
}

TEST(RunnerJUnit, TheFileAndTheHtmlPageAreWrittenWholeBesideNoLeftovers) {
    std::wstring folder = FreshFolder(L"junit");
    WriteTextFile(folder + L"\\bad.hls", "connect A -> rc 0\ncall 900 data \"av\"\ncopyps\n");
    WriteTextFile(folder + L"\\good.hls", kGreen);
    auto run = RunProgram(
        RunnerExe(),
        {L"--library", FixtureLibrary(L"hostile"), L"--junit", L"report.xml", L"--html", L"report.html",
         L"bad.hls", L"good.hls"},
        folder);
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    std::string html = ReadTextFile(folder + L"\\report.html");
    // Each report is checked for its first and its last piece, since a file cut short would lack
    // the closing one. Both must be complete although a host crashed during the run.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html.substr(0, 200);
    EXPECT_NE(html.find("</html>"), std::string::npos);
    EXPECT_NE(html.find("bad.hls:2</td><td class=\"verdict\">CRASH"), std::string::npos);
    std::string xml = ReadTextFile(folder + L"\\report.xml");
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
    EXPECT_NE(xml.find("bad.hls"), std::string::npos);
    EXPECT_NE(xml.find("good.hls"), std::string::npos);
    EXPECT_NE(xml.find("</testsuites>"), std::string::npos);
    // Nothing but the scripts, the report and the run's own stream files is left in the folder.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.tmp*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    // FindFirstFileW gives INVALID_HANDLE_VALUE when nothing matches, which is the expected result
    // and no handle to close.
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST(RunnerJUnit, AFileThatCannotBeWrittenIsNamedAndNoneIsLeft) {
    std::wstring folder = FreshFolder(L"junit-missing");
    WriteTextFile(folder + L"\\good.hls", kGreen);
    auto run =
        RunProgram(RunnerExe(), {L"--junit", L"no-such-folder\\report.xml", L"good.hls"}, folder);
    // The statements passed, so the run alone would end with 0. The report that could not be
    // written makes it 2, and the summary is still printed, so the results are not lost with the
    // file.
    EXPECT_EQ(run.exitCode, 2u) << run.out << run.err;
    EXPECT_NE(run.err.find("cannot write no-such-folder\\report.xml"), std::string::npos)
        << run.err;
    EXPECT_EQ(LastLine(run.out), "2 passed, 0 failed");
}

}  // namespace
