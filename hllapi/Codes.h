// Return codes of the WinHLLAPI interface by meaning: one name per code, the same code for the
// same meaning in every library and tool of the project. Their texts are in ReturnCodes.h.
#pragma once

#include <cstdint>

namespace hllapi::rc {

inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kNotConnected = 1;      // no such session, or not connected to it
inline constexpr std::int32_t kParameterError = 2;    // a bad length, a null argument, bad data
inline constexpr std::int32_t kBusy = 4;              // the session is busy (X CLOCK, X SYSTEM)
inline constexpr std::int32_t kInhibited = 5;         // keyboard locked, protected target, bad key
inline constexpr std::int32_t kTruncated = 6;         // the data did not fit and was cut
inline constexpr std::int32_t kInvalidPosition = 7;   // a position outside the presentation space
inline constexpr std::int32_t kSystemError = 9;       // the library itself failed
inline constexpr std::int32_t kNotSupported = 10;     // a function number the library does not answer
inline constexpr std::int32_t kUnavailable = 11;      // a resource (the emulator, its host) is not there
inline constexpr std::int32_t kNotFound = 24;         // string or field not found

}  // namespace hllapi::rc
