// The host client in-process against the real hllapi-host.exe: loads and their failures, a start-up
// crash named at once, a host of another build, every way the hostile library takes its host
// down, hangs with and without a side copy of the screen, guard bytes, what a library writes to
// its standard output and error, and no growth of handles or memory over many calls and hosts;
// and the host's command line read back by the system's own parser.
// The host itself started by hand: a client of another build and a breach of the protocol each
// end it with the code that says so.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HostProcess_win.h"
#include "tests/win32/support/Fixtures_win.h"
#include "tests/win32/support/OtherWidth_win.h"

using host::HostOptions;
using host::HostProcess;
using host::StartReport;
using host::StartStatus;
using script::CallOutcome;
using script::CallRequest;
using script::CallResult;
using testing_support::BinFolder;
using testing_support::ExeFolder;
using testing_support::FixtureLibrary;
using testing_support::WaitEnded;

namespace {

// The settings shared by the tests. Some tests replace hostExe, library or startTimeoutMs
// afterwards, so a new default here must suit all the others.
HostOptions On(const std::wstring& library) {
    HostOptions options;
    options.hostExe = BinFolder() + L"\\hllapi-host.exe";
    options.library = library;
    // Ten seconds is only the limit for the load; tests of slow or crashing start-ups set their
    // own.
    options.startTimeoutMs = 10000;
    options.screenDeadlineMs = 1000;
    return options;
}

// A request as the engine makes it: the data, zero-filled to max(data, length, buffer) + 1 bytes.
CallRequest Request(std::int32_t function, std::string data, std::int32_t length = -1,
                    std::int32_t position = 0, std::size_t buffer = 0) {
    CallRequest request;
    request.function = function;
    // A negative length stands for the size of the data, so no request made here can carry a
    // negative length of its own. "Welcome" with -1 goes out with length 7.
    request.length = length < 0 ? static_cast<std::int32_t>(data.size()) : length;
    request.position = position;
    std::size_t size = data.size();
    // Request.length cannot be negative by now, so the cast to an unsigned size cannot wrap to a
    // huge value.
    if (static_cast<std::size_t>(request.length) > size)
        size = static_cast<std::size_t>(request.length);
    if (buffer > size) size = buffer;
    request.buffer = data;
    // The resize keeps the data and fills the rest with zeros. Request(5, "", 0, 0, 4000) gives
    // 4001 zero bytes, and "Welcome" gives 8 bytes, the last of them zero.
    request.buffer.resize(size + 1, '\0');
    return request;
}

// The hostile library takes its orders as the data of function 900, a word and sometimes a number.
// The text also fixes the buffer size: "hang" travels with length 4 in 5 bytes, which the overrun
// and length tests rely on.
CallRequest Misbehave(const std::string& what) {
    return Request(900, what);
}

// A C++ exception thrown out of a mingw library: where unwinding goes by tables (i686, a table
// per module) no handler is found and it ends in abort(); where it goes by SEH (x86_64) it is
// GCC's own exception code.
constexpr std::uint32_t kThrownCode = sizeof(void*) == 8 ? 0x20474343 : 0x40000015;
// Must change together with kThrownCode: the same throw is looked for by code and by words in the
// crash test, and by words alone in the start-up test.
constexpr const char* kThrownWords = sizeof(void*) == 8 ? "C++ exception (GCC)" : "abort() called";

// An id that cannot be opened counts as ended. Opening it is not proof of life, because an ended
// process can still be opened while someone holds a handle to it; hence the wait of 0 ms, which
// times out only while the process runs.
bool ProcessRunning(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return false;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// Gives each test a fresh host with the hostile library loaded and session A connected. Tests that
// kill the host several times start the next one themselves, and those later hosts are not
// connected.
class HostOnHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        host = HostProcess::Start(On(FixtureLibrary(L"hostile")), report);
        ASSERT_TRUE(host) << report.detail;
        ASSERT_EQ(report.status, StartStatus::Loaded);
        // The connection matters to the hang test, which expects the text of a screen from the
        // side copy.
        CallResult connect = host->Call(Request(1, "A"), 5000);
        ASSERT_EQ(connect.outcome, CallOutcome::Done) << connect.detail;
        ASSERT_EQ(connect.position, 0);
    }
    StartReport report;
    std::unique_ptr<HostProcess> host;
};

// The host's command line names the library by its path, which may hold spaces, quotes and a
// trailing backslash: the system's own parser must read back each argument as it was.
TEST(HostCommandLine, EveryArgumentReadsBackAsItWasQuoted) {
    const std::vector<std::wstring> arguments = {
        L"", L"C:\\Program Files\\emu\\whllapi.dll", L"C:\\folder\\", L"C:\\folder\\\\",
        L"say \"hi\"", L"a\\\"b", L"\"", L"\\\\server\\share\\x", L"tab\there", L"caf\u00E9"};
    // The program's name has to come first, since the parser treats the first word as the program
    // and reads it by simpler rules. It is left out of the comparison by starting at parsed + 1.
    std::wstring commandLine = host::QuoteArgument(L"C:\\bin\\hllapi-host.exe");
    for (const std::wstring& argument : arguments) commandLine += L" " + host::QuoteArgument(argument);
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(commandLine.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::wstring> readBack(parsed + 1, parsed + count);
    // The array and its strings are a single block from the system, to be freed once, and only
    // after the strings have been copied into readBack.
    LocalFree(parsed);
    // Comparing the whole lists also catches an argument that was split or joined to its
    // neighbour, since the counts would then differ.
    EXPECT_EQ(readBack, arguments);
}

TEST(HostProcess, CallsTheSimulatedSessionAndReturnsWhatItLeft) {
    StartReport report;
    auto host = HostProcess::Start(On(BinFolder() + L"\\whllapi.dll"), report);
    ASSERT_TRUE(host);
    EXPECT_EQ(report.status, StartStatus::Loaded);
    EXPECT_EQ(report.path, BinFolder() + L"\\whllapi.dll");

    // Has to come before the connect. The position goes in as an argument and comes back as the
    // session's return code: 1 here, 0 once session A is connected.
    CallResult notConnected = host->Call(Request(7, ""), 5000);
    EXPECT_EQ(notConnected.outcome, CallOutcome::Done) << notConnected.detail;
    EXPECT_EQ(notConnected.position, 1);

    CallResult connect = host->Call(Request(1, "A"), 5000);
    EXPECT_EQ(connect.outcome, CallOutcome::Done);
    EXPECT_EQ(connect.position, 0);
    EXPECT_EQ(connect.result, 0);

    // The request has no data and length 0, so only the buffer size of 4000 makes room for the
    // screen. All 4001 bytes come back, the closing zero included.
    CallResult copy = host->Call(Request(5, "", 0, 0, 4000), 5000);
    ASSERT_EQ(copy.outcome, CallOutcome::Done);
    EXPECT_EQ(copy.buffer.size(), 4001u);
    EXPECT_NE(copy.buffer.find("Welcome"), std::string::npos);
    EXPECT_EQ(copy.overrunBytes, 0);

    CallResult search = host->Call(Request(6, "Welcome", -1, 1), 5000);
    EXPECT_EQ(search.position, 0);
    EXPECT_GT(search.length, 0);

    // Position 5000 lies beyond the 4000 characters of the screen copied above, and the session
    // refuses it with code 7.
    CallResult badPosition = host->Call(Request(40, "", 0, 5000), 5000);
    EXPECT_EQ(badPosition.position, 7);
    EXPECT_EQ(badPosition.result, 7);  // the session also returns the code as the entry's result
}

TEST(HostProcess, ReportsEachKindOfLoadFailureWithTheFileTried) {
    struct Case {
        const wchar_t* fixture;
        StartStatus status;
        DWORD error;
    };
    // An error of 0 means that the case makes no check of the system's error, not that 0 is
    // expected.
    const Case cases[] = {
        {L"missing", StartStatus::NotFound, 0},
        {L"notadll", StartStatus::LoadFailed, ERROR_BAD_EXE_FORMAT},
        {L"failingmain", StartStatus::LoadFailed, ERROR_DLL_INIT_FAILED},
        {L"noentry", StartStatus::NoEntryPoint, 0},
    };
    for (const Case& c : cases) {
        // Narrows the name one character at a time, which is right only while fixture names are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.fixture, c.fixture + wcslen(c.fixture)));
        StartReport report;
        auto host = HostProcess::Start(On(FixtureLibrary(c.fixture)), report);
        EXPECT_FALSE(host);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.path, FixtureLibrary(c.fixture));
        if (c.error) {
            EXPECT_EQ(report.systemError, c.error);
        }
        // The sentence shown to the user must name the file that was tried, whatever the kind of
        // failure.
        EXPECT_NE(host::DescribeStart(report).find(FixtureLibrary(c.fixture)), std::wstring::npos);
    }
}

TEST(HostProcess, ALibraryOfTheOtherWidthFailsToLoadAndItsWidthIsReported) {
    if (testing_support::OtherBinFolder().empty()) GTEST_SKIP() << "no other width's build";
    // The host of this width, as a program of this width starts it for itself.
    std::wstring other = testing_support::OtherBinFolder() + L"\\whllapi.dll";
    StartReport report;
    auto host = HostProcess::Start(On(other), report);
    EXPECT_FALSE(host);
    EXPECT_EQ(report.status, StartStatus::LoadFailed);
    EXPECT_EQ(report.systemError, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    // The system gives the same error for a library of the other width and for a file that is no
    // library. Only libraryBits tells them apart: the other width here, 0 for the second file
    // below.
    EXPECT_EQ(report.libraryBits, testing_support::kOtherBits);
    // The same report is used again on purpose: it still holds the other width from the first
    // start, so the 0 expected below also shows that a new start does not keep old values.
    host = HostProcess::Start(On(FixtureLibrary(L"notadll")), report);
    EXPECT_EQ(report.status, StartStatus::LoadFailed);
    EXPECT_EQ(report.libraryBits, 0);
}

TEST(HostProcess, WithoutALibraryNamedSearchesFromTheHostsOwnFolder) {
    // A copy of the host in a folder of its own with no whllapi.dll beside it, and one planted
    // in the current folder, which must not be loaded.
    std::wstring folder = ExeFolder() + L"\\lonely-host";
    // The result is not looked at because the folder may exist from an earlier run; a real failure
    // shows in the copy that follows.
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((BinFolder() + L"\\hllapi-host.exe").c_str(),
                          (folder + L"\\hllapi-host.exe").c_str(), FALSE));
    // This test puts a library in that folder further down, so one may remain from an earlier run.
    // Left there, it would load and the first start would not be NotFound.
    DeleteFileW((folder + L"\\whllapi.dll").c_str());
    ASSERT_TRUE(testing_support::InstallFixture(L"recording"));
    HostOptions options = On(L"");
    options.hostExe = folder + L"\\hllapi-host.exe";
    StartReport report;
    auto host = HostProcess::Start(options, report);
    EXPECT_FALSE(host);
    EXPECT_EQ(report.status, StartStatus::NotFound);
    // With nothing found there is no full path to report, only the bare name that was searched
    // for.
    EXPECT_EQ(report.path, L"whllapi.dll");

    // The options stay the same and only the folder's content changes, so the second result can
    // come only from the file beside the host.
    ASSERT_TRUE(testing_support::InstallFixture(L"recording", folder));
    host = HostProcess::Start(options, report);
    ASSERT_TRUE(host);
    EXPECT_EQ(report.path, folder + L"\\whllapi.dll");
    testing_support::RemoveLibrary();
}

TEST(HostProcess, AMissingHostProgramIsAFailedStart) {
    HostOptions options = On(FixtureLibrary(L"recording"));
    // The library named is a good one, so the failure can only be the host's: HostFailed, as
    // opposed to NotFound, which speaks of the library.
    options.hostExe = ExeFolder() + L"\\no-such-host.exe";
    StartReport report;
    EXPECT_FALSE(HostProcess::Start(options, report));
    EXPECT_EQ(report.status, StartStatus::HostFailed);
    EXPECT_NE(report.detail.find("not there"), std::string::npos);
}

TEST_F(HostOnHostile, EachKindOfCrashIsReportedWithItsCodeAndTheHostIsGone) {
    struct Case {
        const char* what;
        std::uint32_t code;
        const char* words;
    };
    // The code is an exception code for most cases, but for "exit 7" it is the exit code itself,
    // and for "endthread" it is the 4 listed here. The words are what tell an exit from an
    // exception.
    const Case cases[] = {
        {"av", 0xC0000005, "access violation writing 0x00000000"},
        {"stack", 0xC00000FD, "stack overflow"},
        {"raise", 0xE06D7363, "C++ exception"},
        {"throw", kThrownCode, kThrownWords},
        {"abort", 0x40000015, "abort() called"},
        {"divide", 0xC0000094, "integer division by zero"},
        {"exit 7", 7, "ended during the call (exit code 7)"},
        {"endthread", 4, "ended the thread that called it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case uses the host from SetUp. Each case ends with a reset, so every later one
        // comes through here for a new host.
        if (!host) {
            host = HostProcess::Start(On(FixtureLibrary(L"hostile")), report);
            ASSERT_TRUE(host);
        }
        // Taken before the call, while the host is sure to be there to ask about.
        DWORD id = host->ProcessId();
        CallResult crash = host->Call(Misbehave(c.what), 10000);
        EXPECT_EQ(crash.outcome, CallOutcome::Crash) << crash.detail;
        EXPECT_EQ(crash.exceptionCode, c.code) << std::hex << crash.exceptionCode;
        EXPECT_NE(crash.detail.find(c.words), std::string::npos) << crash.detail;
        EXPECT_TRUE(host->Dead());
        // Holds as soon as Call returns, with no waiting here: a crash is not reported while the
        // process is still running.
        EXPECT_FALSE(ProcessRunning(id));
        // A call to a dead host answers LostHost, not Crash, so that a crash is reported once, by
        // the call that caused it.
        CallResult after = host->Call(Request(1, "A"), 1000);
        EXPECT_EQ(after.outcome, CallOutcome::LostHost);
        host.reset();
    }
}

TEST_F(HostOnHostile, AHungCallTimesOutWithTheScreenCopiedOnTheSide) {
    DWORD id = host->ProcessId();
    // The 300 ms limit the call alone. Copying the screen afterwards has its own limit,
    // screenDeadlineMs, which On sets to 1000.
    CallResult hung = host->Call(Misbehave("hang"), 300);
    EXPECT_EQ(hung.outcome, CallOutcome::Timeout);
    EXPECT_NE(hung.detail.find("no answer within 300 ms"), std::string::npos) << hung.detail;
    // The side copy is the bare screen of 4000 characters, without the extra zero byte that an
    // ordinary copy's buffer carries.
    EXPECT_EQ(hung.screen.size(), 4000u);
    EXPECT_NE(hung.screen.find("Welcome"), std::string::npos);
    EXPECT_FALSE(ProcessRunning(id));
    EXPECT_EQ(host->Call(Request(1, "A"), 1000).outcome, CallOutcome::LostHost);
}

TEST_F(HostOnHostile, AHungLibraryThatAnswersNothingMoreStillEndsTheCall) {
    DWORD id = host->ProcessId();
    // Here the side copy gets no answer either. The outcome stays Timeout; the lost screen shows
    // only as an empty one and in the detail.
    CallResult hung = host->Call(Misbehave("hang-all"), 300);
    EXPECT_EQ(hung.outcome, CallOutcome::Timeout);
    EXPECT_TRUE(hung.screen.empty());
    EXPECT_NE(hung.detail.find("could not be copied"), std::string::npos) << hung.detail;
    EXPECT_FALSE(ProcessRunning(id));
}

TEST_F(HostOnHostile, GuardBytesCountAnOverrunAndAWritePastThemCrashes) {
    // "overrun 1" is 9 characters, so its buffer has 10 bytes and the library writes one byte
    // beyond them. That byte lands in the guard bytes, where it is counted and does no harm to the
    // host.
    CallResult small = host->Call(Misbehave("overrun 1"), 5000);
    EXPECT_EQ(small.outcome, CallOutcome::Overrun);
    EXPECT_EQ(small.overrunBytes, 1);

    CallResult large = host->Call(Misbehave("overrun 4096"), 5000);
    EXPECT_EQ(large.outcome, CallOutcome::Overrun);
    EXPECT_EQ(large.overrunBytes, 4096);
    // The 4096 extra bytes are counted but not handed back: the buffer returns with the 13 bytes
    // it was sent with, 12 characters and the zero.
    EXPECT_EQ(large.buffer.size(), std::string("overrun 4096").size() + 1);

    // Same host, after two overruns: Done shows that an overrun neither ends the host nor is
    // counted again in the next call.
    CallResult clean = host->Call(Request(5, "", 0, 0, 4000), 5000);
    EXPECT_EQ(clean.outcome, CallOutcome::Done);

    // 20000 bytes reach past the guard bytes, so the write itself faults. It comes last because it
    // ends the host.
    CallResult wild = host->Call(Misbehave("overrun 20000"), 5000);
    EXPECT_EQ(wild.outcome, CallOutcome::Crash);
    EXPECT_EQ(wild.exceptionCode, 0xC0000005u);
}

TEST_F(HostOnHostile, OddCodesAndLengthsComeBackAsTheyWere) {
    struct Case {
        const char* what;
        std::int32_t position;
        std::int32_t length;
    };
    // The "rc" cases leave the length as it was sent, the size of their own text: "rc -1" gives 5.
    // The "length" cases leave the code 0. 65535 and -1 are both listed because cutting the code
    // to 16 bits would make them the same.
    const Case cases[] = {
        {"rc 65535", 65535, 8},       {"rc -1", -1, 5},     {"rc -2147483648", INT32_MIN, 14},
        {"length 100000", 0, 100000}, {"length -5", 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallResult result = host->Call(Misbehave(c.what), 5000);
        EXPECT_EQ(result.outcome, CallOutcome::Done);
        EXPECT_EQ(result.position, c.position);
        EXPECT_EQ(result.length, c.length);
        // The length the library leaves is passed on as a number but never used as a size: "length
        // 100000" still returns 14 bytes, and -5 still returns its whole buffer.
        EXPECT_EQ(result.buffer.size(), std::string(c.what).size() + 1);
    }
}

TEST_F(HostOnHostile, GarbageOnThePipeIsRefusedAndEndsTheHost) {
    DWORD id = host->ProcessId();
    CallResult result = host->Call(Misbehave("garbage"), 5000);
    // Bytes that cannot be read as a message give LostHost, not Crash: the process had not died by
    // itself, and it is ended because its answers can no longer be followed.
    EXPECT_EQ(result.outcome, CallOutcome::LostHost);
    EXPECT_NE(result.detail.find("not a message"), std::string::npos) << result.detail;
    EXPECT_FALSE(ProcessRunning(id));
}

TEST_F(HostOnHostile, AHostThatDiesBetweenCallsIsReportedAtTheNextCallAsTheLibrarysDoing) {
    struct Case {
        const char* what;
        const char* words;
    };
    // One library ends the process and the other crashes on its own thread, both after the answer
    // has gone out, so the call that ordered it succeeds.
    const Case cases[] = {
        {"exit-later 9", "ended before the call (exit code 9)"},
        {"crash-later",
         "the library crashed between calls, on a thread of its own: exception "
         "0xC0000005: access violation writing 0x00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!host) host = HostProcess::Start(On(FixtureLibrary(L"hostile")), report);
        ASSERT_TRUE(host);
        CallResult first = host->Call(Misbehave(c.what), 5000);
        EXPECT_EQ(first.outcome, CallOutcome::Done);
        // Without this wait the next call could reach a host that is still alive, and the death
        // would be reported as one during the call.
        ASSERT_TRUE(WaitEnded(host->ProcessId()));
        CallResult next = host->Call(Request(7, ""), 5000);
        EXPECT_EQ(next.outcome, CallOutcome::LostHost);
        EXPECT_NE(next.detail.find(c.words), std::string::npos) << next.detail;
        // LostHost alone does not say whose fault it was; LostBecause sets a death caused by the
        // library apart from other losses.
        EXPECT_EQ(host->LostBecause(), host::Loss::LibraryBetweenCalls);
        host.reset();
    }
}

TEST_F(HostOnHostile, ASideCopyThatCrashesTheLibraryIsNoScreen) {
    CallResult hung = host->Call(Misbehave("hang-crashcopy"), 300);
    // The crash happens in the side copy, not in the call that was asked for, so the call remains
    // a Timeout.
    EXPECT_EQ(hung.outcome, CallOutcome::Timeout);
    EXPECT_TRUE(hung.screen.empty());
    EXPECT_NE(hung.detail.find("could not be copied"), std::string::npos) << hung.detail;
}

// What the talkative library writes during a call, as each of its ways of writing gives it.
TEST(HostOutput, WhatTheLibraryWritesDuringACallComesBackWithTheAnswer) {
    StartReport report;
    auto host = HostProcess::Start(On(FixtureLibrary(L"talkative")), report);
    ASSERT_TRUE(host) << report.detail;
    // Holds each byte value once, zero and line ends among them. It comes back whole only if the
    // output is carried by its length and no line end is converted.
    std::string binary(256, '\0');
    for (int i = 0; i < 256; ++i) binary[i] = static_cast<char>(i);
    struct Case {
        const char* what;
        std::string output;
    };
    // The first word chooses the way of writing and the rest is the text expected back. The line
    // end after printf must return as a single newline. "quiet" follows cases that wrote, so it
    // also shows that their output is not given again.
    const Case cases[] = {
        {"printf through the C runtime\n", "through the C runtime\n"},
        {"stderr to the C runtime's standard error", "to the C runtime's standard error"},
        {"out through WriteFile", "through WriteFile"},
        {"err to Win32's standard error", "to Win32's standard error"},
        {"quiet", ""},
        {"binary", binary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallResult result = host->Call(Request(1, c.what), 5000);
        ASSERT_EQ(result.outcome, CallOutcome::Done) << result.detail;
        EXPECT_EQ(result.libraryOutput, c.output);
        EXPECT_EQ(result.libraryOutputDropped, 0);
    }
}

TEST(HostOutput, ALibraryThatWritesMegabytesOrBetweenCallsOrClosesItsOutputBreaksNothing) {
    StartReport report;
    auto host = HostProcess::Start(On(FixtureLibrary(L"talkative")), report);
    ASSERT_TRUE(host) << report.detail;

    CallResult flood = host->Call(Request(1, "flood 3000000"), 20000);
    ASSERT_EQ(flood.outcome, CallOutcome::Done) << flood.detail;
    EXPECT_EQ(flood.libraryOutput, std::string(host::protocol::kMaxOutput, 'x'));
    // What is kept and what is dropped must add up to the 3000000 bytes written, so nothing is
    // lost without being counted.
    EXPECT_EQ(flood.libraryOutputDropped, 3000000 - host::protocol::kMaxOutput);

    // A thread of the library writes for half a second: the calls meanwhile are answered, each
    // with its own words among what was written, and once it is quiet, with its own alone. The
    // library says when its thread has ended, however long the thread was kept off the
    // processor; the limit only bounds a thread that never ends.
    ASSERT_EQ(host->Call(Request(1, "chatter"), 5000).outcome, CallOutcome::Done);
    // Twenty rounds with pauses of 5 ms take at least 100 ms, so the calls are spread over the
    // time the thread is writing.
    for (int i = 0; i < 20; ++i) {
        CallResult during = host->Call(Request(1, "out mine"), 5000);
        ASSERT_EQ(during.outcome, CallOutcome::Done) << during.detail;
        // Looks for the word instead of comparing the whole, since the thread's own output may
        // stand before or after it.
        EXPECT_NE(during.libraryOutput.find("mine"), std::string::npos);
        Sleep(5);
    }
    CallResult quiet = host->Call(Request(1, "chatter-end"), 60000);
    ASSERT_EQ(quiet.outcome, CallOutcome::Done) << quiet.detail;
    // Only after "chatter-end" has answered can the output be compared exactly; before that, the
    // thread could still add to it.
    CallResult after = host->Call(Request(1, "out alone"), 5000);
    ASSERT_EQ(after.outcome, CallOutcome::Done) << after.detail;
    EXPECT_EQ(after.libraryOutput, "alone");

    CallResult close = host->Call(Request(1, "close"), 5000);
    ASSERT_EQ(close.outcome, CallOutcome::Done) << close.detail;
    EXPECT_EQ(close.libraryOutput, "closed");
    // Once the library has closed its output, only the calls themselves are held to succeed; what
    // becomes of the text is not checked.
    for (const char* what : {"printf into a closed output", "err still heard"}) {
        CallResult later = host->Call(Request(1, what), 5000);
        EXPECT_EQ(later.outcome, CallOutcome::Done) << what << ": " << later.detail;
    }
}

TEST(HostProcess, ALibraryWhoseStartUpHangsOrCrashesIsNotUsedAndACrashIsNamedAtOnce) {
    struct Case {
        const char* start;
        std::int32_t timeoutMs;
        StartStatus status;
        const char* words;
    };
    // A crash is reported when it happens, whatever the time allowed for the load: with a
    // timeout this long, one that waited for it would be a LoadTimeout. Wine's loader turns an
    // access violation in DllMain into a failed load, and hands an exception it catches on as
    // the load's error, which the host names.
    const Case cases[] = {
        {"hang", 500, StartStatus::LoadTimeout, "did not finish loading within 500 ms"},
        {"crash", 60000, StartStatus::LoadFailed, ""},
        {"abort", 60000, StartStatus::LoadCrashed, "exception 0x40000015: abort() called"},
        {"throw", 60000, StartStatus::LoadCrashed, kThrownWords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The host inherits the environment of this process, and this is how the order reaches the
        // library while it loads, before any call could carry one. It must therefore be set before
        // Start.
        SetEnvironmentVariableA("HC_HOSTILE_START", c.start);
        HostOptions options = On(FixtureLibrary(L"hostile"));
        options.startTimeoutMs = c.timeoutMs;
        StartReport report;
        auto host = HostProcess::Start(options, report);
        // Taken away at once, before any check, so that no host started later inherits the order
        // and fails in the same way.
        SetEnvironmentVariableA("HC_HOSTILE_START", nullptr);
        EXPECT_FALSE(host);
        // The "crash" case may end in two ways, depending on whether the system's loader turns the
        // access violation into a failed load. If it does not, the start is LoadCrashed and must
        // name the violation.
        if (c.status == StartStatus::LoadFailed && report.status == StartStatus::LoadCrashed) {
            EXPECT_NE(report.detail.find("access violation"), std::string::npos) << report.detail;
        } else {
            EXPECT_EQ(report.status, c.status) << report.detail;
            EXPECT_NE(report.detail.find(c.words), std::string::npos) << report.detail;
        }
        std::wstring line = host::DescribeStart(report);
        EXPECT_NE(line.find(FixtureLibrary(L"hostile")), std::wstring::npos);
        EXPECT_EQ(line.find(L"Windows error 5"), std::wstring::npos);  // no code as an error
    }
}

TEST(HostProcess, AHostOfAnotherBuildIsRefusedSayingSo) {
    HostOptions options = On(BinFolder() + L"\\whllapi.dll");
    // The library is a good one, so the refusal can come only from the host program, which speaks
    // version 99.
    options.hostExe = ExeFolder() + L"\\hllapi-host-other-version.exe";
    StartReport report;
    EXPECT_FALSE(HostProcess::Start(options, report));
    EXPECT_EQ(report.status, StartStatus::HostFailed);
    EXPECT_NE(report.detail.find("hllapi-host-other-version.exe is from another build: it speaks "
                                 "version 99 of the host's protocol, this program version " +
                                 std::to_string(host::protocol::kVersion)),
              std::string::npos)
        << report.detail;
}

// hllapi-host.exe started by hand, on pipes and a shared block the test makes, so that it can
// be given what no client of this build gives it.
class RawHost {
  public:
    RawHost(std::uint32_t magic, std::uint32_t version) {
        // The host receives its handles as numbers on its command line, and those numbers mean
        // something there only if the handles are inheritable.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(host::protocol::kSharedBytes), nullptr);
        auto* block = static_cast<host::protocol::SharedBlock*>(
            MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, host::protocol::kSharedBytes));
        // Both values are in place before the process is created, so the host cannot look at the
        // block too early. The rest of a new mapping is zero.
        block->magic = magic;
        block->version = version;
        UnmapViewOfFile(block);
        callEvent_ = CreateEventW(&inherit, FALSE, FALSE, nullptr);
        answerEvent_ = CreateEventW(&inherit, FALSE, FALSE, nullptr);
        HANDLE hostControl = nullptr, hostOut = nullptr;
        CreatePipe(&hostControl, &control_, &inherit, 0);
        CreatePipe(&out_, &hostOut, &inherit, 0);
        // Our own ends must not be inherited. If the host held a copy of the control pipe's
        // writing end, it would never see that pipe close when the client goes away.
        SetHandleInformation(control_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        // An inherited handle has the same value in the child, so the number alone is enough.
        auto number = [](HANDLE h) { return std::to_wstring(reinterpret_cast<std::uintptr_t>(h)); };
        std::wstring exe = BinFolder() + L"\\hllapi-host.exe";
        std::wstring commandLine = L"\"" + exe + L"\" --shared " + number(mapping_) +
                                   L" --call-event " + number(callEvent_) + L" --answer-event " +
                                   number(answerEvent_) + L" --control " + number(hostControl) +
                                   L" --out " + number(hostOut) + L" --library \"" + BinFolder() +
                                   L"\\whllapi.dll\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info_) != 0;
        // The host has its own copies by now. If ours of the writing end stayed open, First would
        // wait for ever on a host that ended without a word, since the pipe would never count as
        // broken.
        CloseHandle(hostControl);
        CloseHandle(hostOut);
    }
    ~RawHost() {
        // Most hosts have ended by themselves here; ending one again does nothing. Only a host
        // that failed its test is still running and would otherwise be left behind.
        if (started_) {
            TerminateProcess(info_.hProcess, 1);
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        }
        for (HANDLE h : {mapping_, callEvent_, answerEvent_, control_, out_}) CloseHandle(h);
    }
    bool Started() const { return started_; }
    // The host's first message.
    std::optional<host::protocol::Message> First() {
        host::protocol::FrameReader reader;
        char chunk[4096];
        for (;;) {
            // A message may arrive in several pieces, so the reader is asked before each read
            // whether it has a whole one. The reader is local, and whatever came after the first
            // message is lost with it: call this once for each host.
            if (auto payload = reader.Next()) return host::protocol::Decode(*payload);
            DWORD got = 0;
            if (!ReadFile(out_, chunk, sizeof chunk, &got, nullptr) || got == 0) return {};
            reader.Append(std::string_view(chunk, got));
        }
    }
    void SendControl(const std::string& bytes) {
        DWORD wrote = 0;
        WriteFile(control_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    }
    // The host's exit code once it has ended, or STILL_ACTIVE after 10 s.
    DWORD ExitCode() {
        WaitForSingleObject(info_.hProcess, 10000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

  private:
    HANDLE mapping_ = nullptr, callEvent_ = nullptr, answerEvent_ = nullptr;
    HANDLE control_ = nullptr, out_ = nullptr;
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

TEST(HostProgram, AClientOfAnotherBuildGetsTheGreetingAndTheBreachCode) {
    RawHost raw(host::protocol::kMagic, host::protocol::kVersion + 1);
    ASSERT_TRUE(raw.Started());
    std::optional<host::protocol::Message> first = raw.First();
    ASSERT_TRUE(first);
    // The host tells its own version even to a client it refuses, which is what lets the client
    // name both versions.
    EXPECT_EQ(std::get<host::protocol::Hello>(*first).version, host::protocol::kVersion);
    EXPECT_EQ(raw.ExitCode(), host::protocol::kProtocolBreachExitCode);
}

TEST(HostProgram, BytesOnTheControlPipeThatAreNoMessageForItEndItWithTheBreachCode) {
    // A well-formed message, but one that a host sends and never receives, so being readable is
    // not enough to be accepted.
    const std::string notForAHost = *host::protocol::Encode(host::protocol::Crash{1, "x"});
    const char unknownType[] =
        "\x05\x00\x00\x00\xEE"
        "junk";
    // The first string is made with its size because it contains zero bytes, which would cut it
    // short otherwise; the - 1 leaves out the literal's closing zero.
    for (const std::string& bytes : {std::string(unknownType, sizeof unknownType - 1), notForAHost,
                                     std::string("\xff\xff\xff\x7f")}) {
        SCOPED_TRACE(bytes.size());
        RawHost raw(host::protocol::kMagic, host::protocol::kVersion);
        ASSERT_TRUE(raw.Started());
        std::optional<host::protocol::Message> first = raw.First();
        ASSERT_TRUE(first);
        // Makes sure that the library loaded and the host is serving, so that the exit code below
        // comes from the bytes sent and not from a failed start.
        EXPECT_EQ(std::get<host::protocol::Hello>(*first).kind, host::protocol::LoadKind::Loaded);
        raw.SendControl(bytes);
        EXPECT_EQ(raw.ExitCode(), host::protocol::kProtocolBreachExitCode);
    }
    // A client that goes away is no breach.
    RawHost raw(host::protocol::kMagic, host::protocol::kVersion);
    ASSERT_TRUE(raw.First());
    raw.SendControl(*host::protocol::Encode(host::protocol::Quit{}));
    EXPECT_EQ(raw.ExitCode(), 0u);
}

// Counts the handles of this process, the client, not those of the hosts it starts.
std::size_t HandleCount() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

std::size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The call takes the older, smaller structure by type; the size passed tells it that the
    // longer one, with PrivateUsage, is to be filled.
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PrivateUsage;
}

TEST(HostProcessResources, HandlesAndMemoryStayFlatOverManyCallsAndHosts) {
    StartReport report;
    auto host = HostProcess::Start(On(BinFolder() + L"\\whllapi.dll"), report);
    ASSERT_TRUE(host);
    ASSERT_EQ(host->Call(Request(1, "A"), 5000).position, 0);
    // The first calls may allocate things that are then kept. Taking the figures after them leaves
    // only what grows with each call.
    for (int i = 0; i < 200; ++i) host->Call(Request(5, "", 0, 0, 4000), 5000);  // warm up
    std::size_t handles = HandleCount();
    std::size_t memory = PrivateBytes();
    for (int i = 0; i < 10000; ++i) {
        CallResult result = i % 2 ? host->Call(Request(5, "", 0, 0, 4000), 5000)
                                  : host->Call(Request(6, "Welcome", -1, 1), 5000);
        ASSERT_EQ(result.outcome, CallOutcome::Done) << i;
    }
    // Small changes are allowed, but a handle lost in every call would add 10000. For memory, 4
    // MiB over 10000 calls means that a loss of some 420 bytes a call is noticed.
    EXPECT_LE(HandleCount(), handles + 8);
    EXPECT_LE(PrivateBytes(), memory + 4 * 1024 * 1024);
    // Releases the first host before the new figures are taken, so that its handles and memory do
    // not hide a loss in the second part.
    host.reset();

    handles = HandleCount();
    memory = PrivateBytes();
    for (int i = 0; i < 30; ++i) {
        auto another = HostProcess::Start(On(FixtureLibrary(L"hostile")), report);
        ASSERT_TRUE(another);
        // Even rounds hang until the 100 ms are over and odd rounds crash, 15 of each, so both
        // ways of losing a host are covered. A single handle lost in just one of them would add
        // 15, more than the 8 allowed.
        another->Call(i % 2 ? Misbehave("av") : Misbehave("hang"), 100);
    }
    EXPECT_LE(HandleCount(), handles + 8);
    EXPECT_LE(PrivateBytes(), memory + 4 * 1024 * 1024);
}

}  // namespace
