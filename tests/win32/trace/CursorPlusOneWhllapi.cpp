// A whllapi.dll that answers as the simulated session in every call but one kind: Query Cursor
// reports the cursor one position further on. A replayed trace fails at that line alone.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "emulators/sim/Session.h"
#include "hllapi/Dispatch.h"

namespace {

sim::Session& TheSession() {
    static sim::Session session;
    return session;
}

}  // namespace

extern "C" int __stdcall WinHLLAPI(int* function, char* data, int* length, int* position) {
    static std::mutex lock;
    const int code = hllapi::DispatchInTurn(lock, TheSession, function, data, length, position);
    if (function && *function == hllapi::fn::kQueryCursorLocation && code == hllapi::rc::kOk) {
        ++*length;
    }
    return code;
}
