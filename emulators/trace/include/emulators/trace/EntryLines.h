// The script lines the trace writes for the entry points beside WinHLLAPI: a startup, a cleanup
// and an asynchronous call replay as the lines of those names; what no line can replay (a cancel,
// the blocking hook) is a comment. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emulators/trace/TraceLine.h"

namespace trace {

// "startup M.N -> rc C version M.N  # +MS ms thread T, \"DESCRIPTION\"" and CR LF; a refusal
// keeps only its code.
std::string StartupLine(std::uint16_t asked, std::int32_t code, std::uint16_t offered,
                        std::string_view description, const Stamp& stamp);

// "cleanup -> result N  # +MS ms thread T" and CR LF.
std::string CleanupLine(std::int32_t result, const Stamp& stamp);

// "async CALL  # +MS ms thread T, task 0xH" and CR LF: the call as it was started (sent holds
// the data it reads); its result comes later, to the program's window, so the line expects
// nothing of it. A call not started keeps its code: "async CALL -> rc C  # ..., not started".
// Data that holds a secret is written as the secret's variable, or the line is a comment that
// says why it is not replayed.
std::string AsyncLine(std::int32_t function, std::string_view sent, std::int32_t length,
                      std::int32_t position, std::uintptr_t task, std::int32_t code,
                      const Stamp& stamp, const Secrets& secrets = {});

}  // namespace trace
