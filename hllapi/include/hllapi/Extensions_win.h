// The WinHLLAPI entry points beside WinHLLAPI for a DLL of ours: the published C types, and one
// object per library that answers them through the portable semantics, with the window
// messages of the asynchronous calls.
#pragma once

#include <windows.h>

#include <string>

#include "hllapi/Extensions.h"

namespace hllapi {

struct WHLLAPIDATA {
    WORD wVersion;
    char szDescription[ext::kDescriptionBytes];
};
using LPWHLLAPIDATA = WHLLAPIDATA*;
static_assert(sizeof(WHLLAPIDATA) == ext::kDataBytes, "WHLLAPIDATA has no padding");

using WinHllapiEntry = int(__stdcall*)(int* function, char* data, int* length, int* position);

// The message that ends an asynchronous call, as every application registers it.
inline constexpr const char* kAsyncMessageName = "WinHLLAPIAsync";

// One library's extension entry points. None lets an exception out.
class WinExtensions {
  public:
    // description goes to WHLLAPIDATA; entry is the library's own WinHLLAPI, which the
    // asynchronous calls run on their workers.
    WinExtensions(std::string description, WinHllapiEntry entry);

    int Startup(WORD versionRequired, LPWHLLAPIDATA data) noexcept;
    BOOL Cleanup() noexcept;
    HANDLE Async(HWND window, int* function, char* data, int* length, int* returnCode) noexcept;
    int CancelAsyncRequest(HANDLE task, WORD function) noexcept;
    BOOL IsBlocking() noexcept;
    FARPROC SetBlockingHook(FARPROC hook) noexcept;
    BOOL UnhookBlockingHook() noexcept;
    int CancelBlockingCall() noexcept;

  private:
    class MessagePoster final : public ext::Poster {
      public:
        void Post(void* window, std::uintptr_t task, std::int32_t function,
                  std::int32_t code) override;
    };

    std::string description_;
    ext::Registration registration_;
    MessagePoster poster_;
    ext::AsyncTasks tasks_;
};

}  // namespace hllapi

// The eight exports beside WinHLLAPI, each handing its call to the WinExtensions that
// extensions() gives; a library's .def file names them.
#define HLLAPI_EXTENSION_EXPORTS(extensions)                                              \
    extern "C" int __stdcall WinHLLAPIStartup(WORD version, hllapi::LPWHLLAPIDATA data) { \
        return extensions().Startup(version, data);                                       \
    }                                                                                     \
    extern "C" BOOL __stdcall WinHLLAPICleanup() {                                        \
        return extensions().Cleanup();                                                    \
    }                                                                                     \
    extern "C" HANDLE __stdcall WinHLLAPIAsync(HWND window, int* function, char* data,    \
                                               int* length, int* code) {                  \
        return extensions().Async(window, function, data, length, code);                  \
    }                                                                                     \
    extern "C" int __stdcall WinHLLAPICancelAsyncRequest(HANDLE task, WORD function) {    \
        return extensions().CancelAsyncRequest(task, function);                           \
    }                                                                                     \
    extern "C" BOOL __stdcall WinHLLAPIIsBlocking() {                                     \
        return extensions().IsBlocking();                                                 \
    }                                                                                     \
    extern "C" FARPROC __stdcall WinHLLAPISetBlockingHook(FARPROC hook) {                 \
        return extensions().SetBlockingHook(hook);                                        \
    }                                                                                     \
    extern "C" BOOL __stdcall WinHLLAPIUnhookBlockingHook() {                             \
        return extensions().UnhookBlockingHook();                                         \
    }                                                                                     \
    extern "C" int __stdcall WinHLLAPICancelBlockingCall() {                              \
        return extensions().CancelBlockingCall();                                         \
    }
