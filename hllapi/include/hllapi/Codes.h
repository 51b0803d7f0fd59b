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
inline constexpr std::int32_t kNotStarted = 8;        // no Start Host Notification before this call
inline constexpr std::int32_t kSystemError = 9;       // the library itself failed
inline constexpr std::int32_t kNotSupported = 10;     // a function number the library does not answer
inline constexpr std::int32_t kUnavailable = 11;      // a resource (the emulator, its host) is not there
inline constexpr std::int32_t kOiaUpdated = 21;       // Query Host Update: the OIA changed
inline constexpr std::int32_t kPsUpdated = 22;        // Query Host Update: the screen changed
inline constexpr std::int32_t kBothUpdated = 23;      // Query Host Update: both changed
inline constexpr std::int32_t kNotFound = 24;         // string or field not found, or no fields
inline constexpr std::int32_t kHostUpdated = 26;      // a Pause ended by a host update
inline constexpr std::int32_t kZeroLengthField = 28;  // the field found has no positions
// Convert Position or RowCol returns its answer in the code; these two are its errors.
inline constexpr std::int32_t kInvalidSessionId = 9998;
inline constexpr std::int32_t kInvalidConversion = 9999;  // neither P nor R

}  // namespace hllapi::rc
