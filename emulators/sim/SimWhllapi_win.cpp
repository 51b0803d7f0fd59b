// whllapi.dll of the simulated session: the WinHLLAPI entry point over one session for the
// whole process. No exception leaves the DLL: a failure inside becomes return code 9.
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <type_traits>

#include "emulators/sim/Session.h"

static_assert(std::is_same_v<int, std::int32_t>, "WinHLLAPI passes 32-bit ints");

namespace {

// Callers may come from several threads; the session is one screen, so calls take turns.
std::mutex& SessionLock() {
    static std::mutex lock;
    return lock;
}

sim::Session& TheSession() {
    static sim::Session session;
    return session;
}

}  // namespace

extern "C" int __stdcall WinHLLAPI(int* function, char* data, int* length, int* position) {
    try {
        std::lock_guard<std::mutex> guard(SessionLock());
        return TheSession().Call(function, data, length, position);
    } catch (...) {
        if (position) *position = sim::code::kSystemError;
        return sim::code::kSystemError;
    }
}
