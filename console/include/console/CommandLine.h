// The console's command line: where the emulator library runs, and how long a call may take
// before the console asks whether to wait on.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace console {

inline constexpr std::int32_t kDefaultCallTimeoutMs = 30000;

struct ConsoleOptions {
    // /inprocess: the library is loaded into the console itself, as a debugger attached to the
    // console expects; otherwise it runs in the library host, a process of its own.
    bool inProcess = false;
    // /timeout:SECONDS: after this long without an answer the console offers to end the library.
    std::int32_t callTimeoutMs = kDefaultCallTimeoutMs;
};

struct ParsedCommandLine {
    ConsoleOptions options;
    // Empty when every argument was understood; otherwise the message for the user. The
    // arguments that were understood still apply.
    std::wstring error;
};

// The switches, with / or -, in any case: /inprocess and /timeout:SECONDS (a number of seconds
// above 0, fractions allowed, at most a day). arguments exclude the program's own name.
ParsedCommandLine ParseCommandLine(std::span<const std::wstring> arguments);

}  // namespace console
