// whllapi.dll for s3270: the WinHLLAPI entry points over the bridge, with Winsock and the ANSI
// code page. Where s3270 is comes from HLLAPI_S3270 (host:port, default 127.0.0.1:3271).
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

#include "emulators/s3270/Bridge.h"
#include "emulators/s3270/WinsockTransport_win.h"
#include "hllapi/Dispatch.h"
#include "hllapi/Extensions_win.h"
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

s3270::Bridge& TheBridge() {
    // Never destroyed: its sockets must not be torn down while the loader unloads us.
    static Instance* instance = new Instance;
    return instance->bridge;
}

}  // namespace

extern "C" int __stdcall WinHLLAPI(int* function, char* data, int* length, int* position) {
    static_assert(std::is_same_v<int, std::int32_t>, "WinHLLAPI passes 32-bit ints");
    // Calls from several threads take turns: s3270 has one screen.
    static std::mutex lock;
    return hllapi::DispatchInTurn(lock, TheBridge, function, data, length, position);
}

namespace {

hllapi::WinExtensions& Extensions() {
    // Never destroyed, as the bridge: an asynchronous call may outlive the loader's unloading.
    static auto* extensions = new hllapi::WinExtensions("3270 session through s3270", WinHLLAPI);
    return *extensions;
}

}  // namespace

HLLAPI_EXTENSION_EXPORTS(Extensions)
