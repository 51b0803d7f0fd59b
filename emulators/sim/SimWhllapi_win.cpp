// whllapi.dll of the simulated session: the WinHLLAPI entry point over one session for the
// whole process, through the shared dispatch, which lets no exception leave the DLL.
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <type_traits>

#include "emulators/sim/Session.h"
#include "hllapi/Dispatch.h"

static_assert(std::is_same_v<int, std::int32_t>, "WinHLLAPI passes 32-bit ints");

namespace {

sim::Session& TheSession() {
    static sim::Session session;
    return session;
}

}  // namespace

extern "C" int __stdcall WinHLLAPI(int* function, char* data, int* length, int* position) {
    // Callers may come from several threads; the session is one screen, so calls take turns.
    static std::mutex lock;
    return hllapi::DispatchInTurn(lock, TheSession, function, data, length, position);
}
