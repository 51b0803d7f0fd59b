// A program written to the published interface: linked at load time to all nine WinHLLAPI
// entry points, it registers, connects to session A, runs an asynchronous Wait to its message,
// cancels what it can, asks about blocking and ends. Each result goes to standard output as
// `name value`, for the test that starts it beside a library of ours.
#include <windows.h>

#include <cstdio>
#include <cstring>

struct WHLLAPIDATA {
    WORD wVersion;
    char szDescription[128];
};

extern "C" {
__declspec(dllimport) int __stdcall WinHLLAPI(int*, char*, int*, int*);
__declspec(dllimport) int __stdcall WinHLLAPIStartup(WORD, WHLLAPIDATA*);
__declspec(dllimport) BOOL __stdcall WinHLLAPICleanup();
__declspec(dllimport) HANDLE __stdcall WinHLLAPIAsync(HWND, int*, char*, int*, int*);
__declspec(dllimport) int __stdcall WinHLLAPICancelAsyncRequest(HANDLE, WORD);
__declspec(dllimport) BOOL __stdcall WinHLLAPIIsBlocking();
__declspec(dllimport) FARPROC __stdcall WinHLLAPISetBlockingHook(FARPROC);
__declspec(dllimport) BOOL __stdcall WinHLLAPIUnhookBlockingHook();
__declspec(dllimport) int __stdcall WinHLLAPICancelBlockingCall();
}

namespace {

INT_PTR __stdcall Hook() {
    return TRUE;
}

// Waits at most 10 s for the registered message of task; its long parameter, or -1.
long WaitForTask(UINT message, HANDLE task) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 10000) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == message && msg.wParam == reinterpret_cast<WPARAM>(task)) {
                return static_cast<long>(msg.lParam);
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return -1;
}

}  // namespace

int main() {
    WHLLAPIDATA data;
    std::memset(&data, 0, sizeof data);
    std::printf("startup 0x%X\n", WinHLLAPIStartup(0x0101, &data));
    std::printf("version %u.%u\n", data.wVersion & 0xFF, data.wVersion >> 8);
    std::printf("description %s\n", data.szDescription);
    std::printf("startup0.9 0x%X\n", WinHLLAPIStartup(0x0900, &data));

    int function = 1, length = 1, code = 0;
    char session[2] = "A";
    WinHLLAPI(&function, session, &length, &code);
    std::printf("connect %d\n", code);

    const UINT message = RegisterWindowMessageA("WinHLLAPIAsync");
    HWND window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    int wait = 4, waitLength = 0, waitCode = -1;
    HANDLE task = WinHLLAPIAsync(window, &wait, nullptr, &waitLength, &waitCode);
    std::printf("async %s\n", task ? "task" : "none");
    if (task) {
        const long posted = WaitForTask(message, task);
        std::printf("message function %ld code %ld\n", posted & 0xFFFF, (posted >> 16) & 0xFFFF);
    }
    std::printf("waitcode %d\n", waitCode);
    std::printf("cancel-done 0x%X\n", WinHLLAPICancelAsyncRequest(task, 4));
    std::printf("cancel-unknown 0x%X\n",
                WinHLLAPICancelAsyncRequest(reinterpret_cast<HANDLE>(0x7777), 4));
    int copy = 5, copyCode = -1;
    const HANDLE copyTask = WinHLLAPIAsync(window, &copy, nullptr, &length, &copyCode);
    std::printf("async-copyps %s %d\n", copyTask ? "task" : "none", copyCode);

    std::printf("isblocking %d\n", WinHLLAPIIsBlocking());
    std::printf("hook-before %s\n", WinHLLAPISetBlockingHook(Hook) ? "set" : "null");
    std::printf("hook-again %s\n", WinHLLAPISetBlockingHook(Hook) == Hook ? "ours" : "other");
    std::printf("unhook %d\n", WinHLLAPIUnhookBlockingHook());
    std::printf("cancelblocking 0x%X\n", WinHLLAPICancelBlockingCall());
    std::printf("cleanup %d\n", WinHLLAPICleanup());
    std::printf("cleanup-again %d\n", WinHLLAPICleanup());
    std::fflush(stdout);
    return 0;
}
