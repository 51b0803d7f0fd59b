// Where the bridge finds s3270 and how long it waits for it: a setting of the bridge, read from
// the environment at each Connect, never a setting of the program that calls it.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "emulators/s3270/Transport.h"

namespace s3270 {

// HLLAPI_S3270=host:port names s3270's script port; HLLAPI_S3270_TIMEOUT=milliseconds bounds
// each WinHLLAPI call.
inline constexpr char kAddressVariable[] = "HLLAPI_S3270";
inline constexpr char kTimeoutVariable[] = "HLLAPI_S3270_TIMEOUT";
// One above the usual TN3270 port of a local host, so the two never clash.
inline constexpr std::string_view kDefaultAddress = "127.0.0.1:3271";
inline constexpr std::chrono::milliseconds kDefaultTimeout{3000};
inline constexpr std::chrono::milliseconds kMinTimeout{10};
inline constexpr std::chrono::milliseconds kMaxTimeout{60000};

struct Settings {
    bool valid = false;  // false: a variable holds something that is not a setting
    Address address;
    std::chrono::milliseconds timeout = kDefaultTimeout;
};

// "host:port" with a port from 1 to 65535 and a host without spaces; nothing otherwise.
std::optional<Address> ParseAddress(std::string_view text);
// Whole milliseconds from kMinTimeout to kMaxTimeout; nothing otherwise.
std::optional<std::chrono::milliseconds> ParseTimeout(std::string_view text);
// Settings from the two variables' values (null when unset). A value that does not parse
// makes the settings invalid rather than silently falling back to the default.
Settings SettingsFrom(const char* address, const char* timeout);

}  // namespace s3270
