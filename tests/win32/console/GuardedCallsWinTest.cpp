// The in-process guard (/inprocess) under Wine, on the hostile library in this process: each way
// the library can crash is caught and named, the same way again and again in one process (so the
// guard leaves the thread as it found it), the library's session goes on after it, and a crash in
// a call made by a message sent from another thread is reported instead of swallowed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "console/GuardedCalls_win.h"
#include "hllapi/Binding.h"
#include "platform/CodePage_win.h"
#include "tests/win32/support/Fixtures_win.h"

namespace {

constexpr bool k64 = sizeof(void*) == 8;

struct CrashCase {
    const wchar_t* how;  // the hostile library's function 900 data
    std::uint32_t code;
    const wchar_t* words;
};

const CrashCase kCrashes[] = {
    {L"av", 0xC0000005, L"exception 0xC0000005: access violation writing 0x00000000"},
    {L"raise", 0xE06D7363, L"exception 0xE06D7363: C++ exception"},
    {L"divide", 0xC0000094, L"exception 0xC0000094: integer division by zero"},
    {L"abort", 0x40000015, L"exception 0x40000015: abort() called"},
    {L"throw", k64 ? 0x20474343u : 0x40000015u,
     k64 ? L"exception 0x20474343: C++ exception (GCC)" : L"exception 0x40000015: abort() called"},
    {L"stack", 0xC00000FD, L"exception 0xC00000FD: stack overflow"},
};

struct Job {
    hllapi::Binding* binding;
    hllapi::HllapiArgs* args;
    hllapi::CallFault fault;
};

DWORD WINAPI RunJob(void* job) {
    auto* j = static_cast<Job*>(job);
    j->binding->Call(*j->args, j->fault);
    return 0;
}

class GuardedCalls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::InstallFixture(L"hostile")); }

    // One call on a thread of its own, so a stack overflow finds a whole stack.
    hllapi::CallFault CallOnAThread(hllapi::HllapiArgs& args) {
        Job job{&binding, &args, {}};
        HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
        EXPECT_NE(thread, nullptr);
        if (thread) {
            EXPECT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
            CloseHandle(thread);
        }
        return job.fault;
    }

    console::GuardedLibraryLoader loader;
    platform::Win32CodePage codePage;
    hllapi::Binding binding{loader, codePage};
};

TEST_F(GuardedCalls, EachCrashIsCaughtAndNamedAgainAndAgainAndTheSessionGoesOn) {
    hllapi::HllapiArgs connect{1, L"A", 1, 0};
    ASSERT_EQ(binding.Call(connect), hllapi::CallFailure::None);
    ASSERT_EQ(connect.position, 0);
    for (int round = 0; round < 2; ++round) {
        for (const CrashCase& k : kCrashes) {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << " " << std::string(k.how, k.how + wcslen(k.how)));
            hllapi::HllapiArgs args{900, k.how, static_cast<std::int32_t>(wcslen(k.how)), 7};
            hllapi::CallFault fault = CallOnAThread(args);
            EXPECT_EQ(fault.kind, hllapi::FaultKind::Crashed);
            EXPECT_TRUE(fault.inProcess);
            EXPECT_FALSE(fault.libraryEnded);
            EXPECT_EQ(fault.exceptionCode, k.code);
            EXPECT_EQ(fault.detail, k.words);
            EXPECT_EQ(fault.library, testing_support::ExeFolder() + L"\\whllapi.dll");
            EXPECT_EQ(args.position, 7) << "the arguments stay as they were given";
            // The same library, still connected, answers the next call on this thread.
            hllapi::HllapiArgs query{7, L"", 0, 0};
            hllapi::CallFault none;
            EXPECT_EQ(binding.Call(query, none), hllapi::CallFailure::None);
            EXPECT_EQ(none.kind, hllapi::FaultKind::None);
            EXPECT_EQ(query.position, 0);
        }
    }
}

// A click sent from another program arrives as a message sent to the window; the system would
// swallow an exception raised under it. The guard sees it first.
hllapi::Binding* g_binding = nullptr;

LRESULT CALLBACK CrashingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
    hllapi::HllapiArgs args{900, L"av", 2, 0};
    hllapi::CallFault fault;
    g_binding->Call(args, fault);
    return fault.kind == hllapi::FaultKind::Crashed ? static_cast<LRESULT>(fault.exceptionCode) : 0;
}

DWORD WINAPI SendTheMessage(void* window) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(static_cast<HWND>(window), WM_APP, 0, 0, SMTO_NORMAL, 10000, &result);
    return static_cast<DWORD>(result);
}

TEST_F(GuardedCalls, ACrashUnderAMessageSentFromAnotherThreadIsReported) {
    g_binding = &binding;
    WNDCLASSW wc{};
    wc.lpfnWndProc = CrashingProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GuardedCallsTarget";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    for (int round = 0; round < 2; ++round) {
        HANDLE sender = CreateThread(nullptr, 0, SendTheMessage, window, 0, nullptr);
        ASSERT_NE(sender, nullptr);
        // This thread's own message loop takes the sent message, as the console's does.
        while (MsgWaitForMultipleObjects(1, &sender, FALSE, 10000, QS_ALLINPUT) ==
               WAIT_OBJECT_0 + 1) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        DWORD result = 0;
        GetExitCodeThread(sender, &result);
        CloseHandle(sender);
        EXPECT_EQ(result, 0xC0000005u) << "round " << round;
    }
    DestroyWindow(window);
    g_binding = nullptr;
}

}  // namespace
