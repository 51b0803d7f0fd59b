// whllapi.dll of the simulated session: the WinHLLAPI entry points over one session for the
// whole process, through the shared dispatch and extensions, which let no exception leave the DLL.
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <type_traits>

#include "emulators/sim/Session.h"
#include "hllapi/Dispatch.h"
#include "hllapi/Extensions_win.h"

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

namespace {

hllapi::WinExtensions& Extensions() {
    // Never destroyed: an asynchronous call may still be running while the loader unloads us.
    static auto* extensions = new hllapi::WinExtensions("Simulated 3270 session", WinHLLAPI);
    return *extensions;
}

}  // namespace

HLLAPI_EXTENSION_EXPORTS(Extensions)
