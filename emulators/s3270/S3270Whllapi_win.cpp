// whllapi.dll for s3270: the WinHLLAPI entry point over the bridge, with Winsock and the ANSI
// code page. Where s3270 is comes from HLLAPI_S3270 (host:port, default 127.0.0.1:3271).
#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <string>

#include "emulators/s3270/Bridge.h"
#include "emulators/s3270/WinsockTransport_win.h"
#include "platform/CodePage_win.h"

namespace {

// The environment as the process has it now, not as this library's C runtime copied it.
bool ReadVariable(const char* name, std::string* value) {
    char buffer[512];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return false;
    value->assign(buffer, n);
    return true;
}

s3270::Settings SettingsFromEnvironment() {
    std::string address, timeout;
    bool hasAddress = ReadVariable(s3270::kAddressVariable, &address);
    bool hasTimeout = ReadVariable(s3270::kTimeoutVariable, &timeout);
    return s3270::SettingsFrom(hasAddress ? address.c_str() : nullptr,
                               hasTimeout ? timeout.c_str() : nullptr);
}

struct Instance {
    s3270::WinsockTransport transport;
    platform::Win32CodePage codePage;
    s3270::Bridge bridge{transport, codePage, SettingsFromEnvironment};
};

std::mutex g_lock;

}  // namespace

extern "C" int __stdcall WinHLLAPI(int* function, char* data, int* length, int* position) {
    static_assert(sizeof(int) == sizeof(std::int32_t));
    // Calls from several threads take turns: s3270 has one screen.
    try {
        std::lock_guard<std::mutex> guard(g_lock);
        // Never destroyed: its sockets must not be torn down while the loader unloads us.
        static Instance* instance = new Instance;
        instance->bridge.Call(reinterpret_cast<std::int32_t*>(function), data,
                             reinterpret_cast<std::int32_t*>(length),
                             reinterpret_cast<std::int32_t*>(position));
    } catch (...) {
        // Nothing may cross into the caller; a failure of ours is a system error.
        if (position) *position = s3270::rc::kSystemError;
    }
    return position ? *position : s3270::rc::kSystemError;
}
