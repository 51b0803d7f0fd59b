// One move-only owner for Win32 handles: copy is deleted, the handle is released exactly once.
#pragma once

#include <windows.h>

#include <utility>

namespace platform {

template <typename Handle, auto Close, Handle Invalid = Handle{}>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid; }
    // Releases the current handle and returns the address to receive a new one.
    Handle* put() {
        reset();
        return &handle_;
    }
    void reset(Handle handle = Invalid) {
        if (handle_ != Invalid) Close(handle_);
        handle_ = handle;
    }
    Handle release() { return std::exchange(handle_, Invalid); }

private:
    Handle handle_ = Invalid;
};

namespace detail {
inline void CloseKey(HKEY key) { RegCloseKey(key); }
inline void FreeModuleHandle(HMODULE module) { FreeLibrary(module); }
inline void DestroyMenuHandle(HMENU menu) { DestroyMenu(menu); }
inline void DeleteFontHandle(HFONT font) { DeleteObject(font); }
inline void DeleteBrushHandle(HBRUSH brush) { DeleteObject(brush); }
inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }
}  // namespace detail

using UniqueHkey = UniqueHandle<HKEY, detail::CloseKey>;
using UniqueHmodule = UniqueHandle<HMODULE, detail::FreeModuleHandle>;
using UniqueHmenu = UniqueHandle<HMENU, detail::DestroyMenuHandle>;
using UniqueHfont = UniqueHandle<HFONT, detail::DeleteFontHandle>;
using UniqueHbrush = UniqueHandle<HBRUSH, detail::DeleteBrushHandle>;
// Processes, threads, events: the kernel handles whose "none" is null.
using UniqueHandleK = UniqueHandle<HANDLE, detail::CloseKernelHandle>;

// The process and thread handles CreateProcess returns, closed together.
struct ProcessHandles {
    explicit ProcessHandles(const PROCESS_INFORMATION& started)
        : process(started.hProcess), thread(started.hThread) {}
    UniqueHandleK process;
    UniqueHandleK thread;
};

}  // namespace platform
