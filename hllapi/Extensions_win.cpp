// The extension entry points over the portable semantics: the registered message posted to the
// caller's window, and the exception boundary of each entry point.
#include "hllapi/Extensions_win.h"

#include <utility>

#include "hllapi/Codes.h"

namespace hllapi {

void WinExtensions::MessagePoster::Post(void* window, std::uintptr_t task, std::int32_t function,
                                        std::int32_t code) {
    static const UINT message = RegisterWindowMessageA(kAsyncMessageName);
    PostMessageA(static_cast<HWND>(window), message, static_cast<WPARAM>(task),
                 MAKELPARAM(static_cast<WORD>(function), static_cast<WORD>(code)));
}

WinExtensions::WinExtensions(std::string description, WinHllapiEntry entry)
    : description_(std::move(description)),
      tasks_(poster_,
             [entry](std::int32_t* function, char* data, std::int32_t* length,
                     std::int32_t* position) { entry(function, data, length, position); }) {}

int WinExtensions::Startup(WORD versionRequired, LPWHLLAPIDATA data) noexcept {
    try {
        return registration_.Startup(versionRequired, reinterpret_cast<char*>(data), description_);
    } catch (...) {
        return ext::kSystemNotReady;
    }
}

BOOL WinExtensions::Cleanup() noexcept {
    try {
        if (!registration_.Cleanup()) return FALSE;
        // The last application gone: what it started asynchronously ends with it.
        if (registration_.Registered() == 0) tasks_.CancelAll();
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

HANDLE WinExtensions::Async(HWND window, int* function, char* data, int* length,
                            int* returnCode) noexcept {
    try {
        return reinterpret_cast<HANDLE>(tasks_.Start(window, function, data, length, returnCode));
    } catch (...) {
        if (returnCode) *returnCode = rc::kSystemError;
        return nullptr;
    }
}

int WinExtensions::CancelAsyncRequest(HANDLE task, WORD function) noexcept {
    try {
        return tasks_.Cancel(reinterpret_cast<std::uintptr_t>(task), function);
    } catch (...) {
        return ext::kInvalid;
    }
}

BOOL WinExtensions::IsBlocking() noexcept {
    return ext::BlockingHooks::IsBlocking();
}

FARPROC WinExtensions::SetBlockingHook(FARPROC hook) noexcept {
    return reinterpret_cast<FARPROC>(ext::BlockingHooks::Set(reinterpret_cast<void*>(hook)));
}

BOOL WinExtensions::UnhookBlockingHook() noexcept {
    return ext::BlockingHooks::Unhook();
}

int WinExtensions::CancelBlockingCall() noexcept {
    return ext::BlockingHooks::CancelBlockingCall();
}

}  // namespace hllapi
