// The host client in-process against the real hllapi-host.exe: loads and their failures, every
// way the hostile library takes its host down, hangs with and without a side copy of the
// screen, guard bytes, and no growth of handles or memory over many calls and many hosts.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>

#include <string>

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
using testing_support::FixtureFolder;

namespace {

std::wstring Fixture(const std::wstring& name) {
    return FixtureFolder() + L"\\" + name + L"\\whllapi.dll";
}

HostOptions On(const std::wstring& library) {
    HostOptions options;
    options.hostExe = BinFolder() + L"\\hllapi-host.exe";
    options.library = library;
    options.startTimeoutMs = 10000;
    options.screenDeadlineMs = 1000;
    return options;
}

// A request as the engine makes it: the data, zero-filled to max(data, length, buffer) + 1 bytes.
CallRequest Request(std::int32_t function, std::string data, std::int32_t length = -1,
                    std::int32_t position = 0, std::size_t buffer = 0) {
    CallRequest request;
    request.function = function;
    request.length = length < 0 ? static_cast<std::int32_t>(data.size()) : length;
    request.position = position;
    std::size_t size = data.size();
    if (static_cast<std::size_t>(request.length) > size)
        size = static_cast<std::size_t>(request.length);
    if (buffer > size) size = buffer;
    request.buffer = data;
    request.buffer.resize(size + 1, '\0');
    return request;
}

CallRequest Misbehave(const std::string& what) {
    return Request(900, what);
}

// A C++ exception thrown out of a mingw library: where unwinding goes by tables (i686, a table
// per module) no handler is found and it ends in abort(); where it goes by SEH (x86_64) it is
// GCC's own exception code.
constexpr std::uint32_t kThrownCode = sizeof(void*) == 8 ? 0x20474343 : 0x40000015;
constexpr const char* kThrownWords = sizeof(void*) == 8 ? "C++ exception (GCC)" : "abort() called";

bool ProcessRunning(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return false;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

class HostOnHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        host = HostProcess::Start(On(Fixture(L"hostile")), report);
        ASSERT_TRUE(host) << report.detail;
        ASSERT_EQ(report.status, StartStatus::Loaded);
        CallResult connect = host->Call(Request(1, "A"), 5000);
        ASSERT_EQ(connect.outcome, CallOutcome::Done) << connect.detail;
        ASSERT_EQ(connect.position, 0);
    }
    StartReport report;
    std::unique_ptr<HostProcess> host;
};

TEST(HostProcess, CallsTheSimulatedSessionAndReturnsWhatItLeft) {
    StartReport report;
    auto host = HostProcess::Start(On(BinFolder() + L"\\whllapi.dll"), report);
    ASSERT_TRUE(host);
    EXPECT_EQ(report.status, StartStatus::Loaded);
    EXPECT_EQ(report.path, BinFolder() + L"\\whllapi.dll");

    CallResult notConnected = host->Call(Request(7, ""), 5000);
    EXPECT_EQ(notConnected.outcome, CallOutcome::Done);
    EXPECT_EQ(notConnected.position, 1);

    CallResult connect = host->Call(Request(1, "A"), 5000);
    EXPECT_EQ(connect.outcome, CallOutcome::Done);
    EXPECT_EQ(connect.position, 0);
    EXPECT_EQ(connect.result, 0);

    CallResult copy = host->Call(Request(5, "", 0, 0, 4000), 5000);
    ASSERT_EQ(copy.outcome, CallOutcome::Done);
    EXPECT_EQ(copy.buffer.size(), 4001u);
    EXPECT_NE(copy.buffer.find("Welcome"), std::string::npos);
    EXPECT_EQ(copy.overrunBytes, 0);

    CallResult search = host->Call(Request(6, "Welcome", -1, 1), 5000);
    EXPECT_EQ(search.position, 0);
    EXPECT_GT(search.length, 0);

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
    const Case cases[] = {
        {L"missing", StartStatus::NotFound, 0},
        {L"notadll", StartStatus::LoadFailed, ERROR_BAD_EXE_FORMAT},
        {L"failingmain", StartStatus::LoadFailed, ERROR_DLL_INIT_FAILED},
        {L"noentry", StartStatus::NoEntryPoint, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture, c.fixture + wcslen(c.fixture)));
        StartReport report;
        auto host = HostProcess::Start(On(Fixture(c.fixture)), report);
        EXPECT_FALSE(host);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.path, Fixture(c.fixture));
        if (c.error) {
            EXPECT_EQ(report.systemError, c.error);
        }
        EXPECT_NE(host::DescribeStart(report).find(Fixture(c.fixture)), std::wstring::npos);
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
    EXPECT_EQ(report.libraryBits, testing_support::kOtherBits);
    host = HostProcess::Start(On(Fixture(L"notadll")), report);
    EXPECT_EQ(report.status, StartStatus::LoadFailed);
    EXPECT_EQ(report.libraryBits, 0);
}

TEST(HostProcess, WithoutALibraryNamedSearchesFromTheHostsOwnFolder) {
    // A copy of the host in a folder of its own with no whllapi.dll beside it, and one planted
    // in the current folder, which must not be loaded.
    std::wstring folder = ExeFolder() + L"\\lonely-host";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((BinFolder() + L"\\hllapi-host.exe").c_str(),
                          (folder + L"\\hllapi-host.exe").c_str(), FALSE));
    DeleteFileW((folder + L"\\whllapi.dll").c_str());
    ASSERT_TRUE(testing_support::InstallFixture(L"recording"));
    HostOptions options = On(L"");
    options.hostExe = folder + L"\\hllapi-host.exe";
    StartReport report;
    auto host = HostProcess::Start(options, report);
    EXPECT_FALSE(host);
    EXPECT_EQ(report.status, StartStatus::NotFound);
    EXPECT_EQ(report.path, L"whllapi.dll");

    ASSERT_TRUE(testing_support::InstallFixture(L"recording", folder));
    host = HostProcess::Start(options, report);
    ASSERT_TRUE(host);
    EXPECT_EQ(report.path, folder + L"\\whllapi.dll");
    testing_support::RemoveLibrary();
}

TEST(HostProcess, AMissingHostProgramIsAFailedStart) {
    HostOptions options = On(Fixture(L"recording"));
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
        if (!host) {
            host = HostProcess::Start(On(Fixture(L"hostile")), report);
            ASSERT_TRUE(host);
        }
        DWORD id = host->ProcessId();
        CallResult crash = host->Call(Misbehave(c.what), 10000);
        EXPECT_EQ(crash.outcome, CallOutcome::Crash) << crash.detail;
        EXPECT_EQ(crash.exceptionCode, c.code) << std::hex << crash.exceptionCode;
        EXPECT_NE(crash.detail.find(c.words), std::string::npos) << crash.detail;
        EXPECT_TRUE(host->Dead());
        EXPECT_FALSE(ProcessRunning(id));
        CallResult after = host->Call(Request(1, "A"), 1000);
        EXPECT_EQ(after.outcome, CallOutcome::LostHost);
        host.reset();
    }
}

TEST_F(HostOnHostile, AHungCallTimesOutWithTheScreenCopiedOnTheSide) {
    DWORD id = host->ProcessId();
    CallResult hung = host->Call(Misbehave("hang"), 300);
    EXPECT_EQ(hung.outcome, CallOutcome::Timeout);
    EXPECT_NE(hung.detail.find("no answer within 300 ms"), std::string::npos) << hung.detail;
    EXPECT_EQ(hung.screen.size(), 4000u);
    EXPECT_NE(hung.screen.find("Welcome"), std::string::npos);
    EXPECT_FALSE(ProcessRunning(id));
    EXPECT_EQ(host->Call(Request(1, "A"), 1000).outcome, CallOutcome::LostHost);
}

TEST_F(HostOnHostile, AHungLibraryThatAnswersNothingMoreStillEndsTheCall) {
    DWORD id = host->ProcessId();
    CallResult hung = host->Call(Misbehave("hang-all"), 300);
    EXPECT_EQ(hung.outcome, CallOutcome::Timeout);
    EXPECT_TRUE(hung.screen.empty());
    EXPECT_NE(hung.detail.find("could not be copied"), std::string::npos) << hung.detail;
    EXPECT_FALSE(ProcessRunning(id));
}

TEST_F(HostOnHostile, GuardBytesCountAnOverrunAndAWritePastThemCrashes) {
    CallResult small = host->Call(Misbehave("overrun 1"), 5000);
    EXPECT_EQ(small.outcome, CallOutcome::Overrun);
    EXPECT_EQ(small.overrunBytes, 1);

    CallResult large = host->Call(Misbehave("overrun 4096"), 5000);
    EXPECT_EQ(large.outcome, CallOutcome::Overrun);
    EXPECT_EQ(large.overrunBytes, 4096);
    EXPECT_EQ(large.buffer.size(), std::string("overrun 4096").size() + 1);

    CallResult clean = host->Call(Request(5, "", 0, 0, 4000), 5000);
    EXPECT_EQ(clean.outcome, CallOutcome::Done);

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
        EXPECT_EQ(result.buffer.size(), std::string(c.what).size() + 1);
    }
}

TEST_F(HostOnHostile, GarbageOnThePipeIsRefusedAndEndsTheHost) {
    DWORD id = host->ProcessId();
    CallResult result = host->Call(Misbehave("garbage"), 5000);
    EXPECT_EQ(result.outcome, CallOutcome::LostHost);
    EXPECT_NE(result.detail.find("not a message"), std::string::npos) << result.detail;
    EXPECT_FALSE(ProcessRunning(id));
}

TEST_F(HostOnHostile, AHostThatDiesBetweenCallsIsReportedAtTheNextCall) {
    CallResult first = host->Call(Misbehave("exit-later 9"), 5000);
    EXPECT_EQ(first.outcome, CallOutcome::Done);
    Sleep(600);
    CallResult next = host->Call(Request(7, ""), 5000);
    EXPECT_EQ(next.outcome, CallOutcome::LostHost);
    EXPECT_NE(next.detail.find("ended before the call (exit code 9)"), std::string::npos)
        << next.detail;
}

TEST(HostProcess, ALibraryWhoseStartUpHangsOrCrashesIsNotUsed) {
    struct Case {
        const char* start;
        StartStatus status;
    };
    // Wine's loader turns an exception in DllMain into a failed load; a host that dies of it
    // is reported as a crash of the start-up code. Either way the library is not used.
    const Case cases[] = {{"hang", StartStatus::LoadTimeout}, {"crash", StartStatus::LoadFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SetEnvironmentVariableA("HC_HOSTILE_START", c.start);
        HostOptions options = On(Fixture(L"hostile"));
        options.startTimeoutMs = 500;
        StartReport report;
        auto host = HostProcess::Start(options, report);
        SetEnvironmentVariableA("HC_HOSTILE_START", nullptr);
        EXPECT_FALSE(host);
        if (c.status == StartStatus::LoadFailed && report.status == StartStatus::LoadCrashed) {
            EXPECT_NE(report.detail.find("access violation"), std::string::npos) << report.detail;
        } else {
            EXPECT_EQ(report.status, c.status) << report.detail;
        }
        EXPECT_NE(host::DescribeStart(report).find(Fixture(L"hostile")), std::wstring::npos);
    }
}

std::size_t HandleCount() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

std::size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PrivateUsage;
}

TEST(HostProcessResources, HandlesAndMemoryStayFlatOverManyCallsAndHosts) {
    StartReport report;
    auto host = HostProcess::Start(On(BinFolder() + L"\\whllapi.dll"), report);
    ASSERT_TRUE(host);
    ASSERT_EQ(host->Call(Request(1, "A"), 5000).position, 0);
    for (int i = 0; i < 200; ++i) host->Call(Request(5, "", 0, 0, 4000), 5000);  // warm up
    std::size_t handles = HandleCount();
    std::size_t memory = PrivateBytes();
    for (int i = 0; i < 10000; ++i) {
        CallResult result = i % 2 ? host->Call(Request(5, "", 0, 0, 4000), 5000)
                                  : host->Call(Request(6, "Welcome", -1, 1), 5000);
        ASSERT_EQ(result.outcome, CallOutcome::Done) << i;
    }
    EXPECT_LE(HandleCount(), handles + 8);
    EXPECT_LE(PrivateBytes(), memory + 4 * 1024 * 1024);
    host.reset();

    handles = HandleCount();
    memory = PrivateBytes();
    for (int i = 0; i < 30; ++i) {
        auto another = HostProcess::Start(On(Fixture(L"hostile")), report);
        ASSERT_TRUE(another);
        another->Call(i % 2 ? Misbehave("av") : Misbehave("hang"), 100);
    }
    EXPECT_LE(HandleCount(), handles + 8);
    EXPECT_LE(PrivateBytes(), memory + 4 * 1024 * 1024);
}

}  // namespace
