// The guard bytes the host puts after a call's buffer, and how far a library wrote into them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Enough to see a 4 KB overrun whole; past the guard the host leaves no memory to write to.
inline constexpr std::size_t kGuardBytes = 8192;

// The pattern byte at offset i past the buffer's end: never a zero, a blank, an ASCII character
// or 0xFF, and not repeating over a short stretch, so no common fill matches it.
std::uint8_t GuardByte(std::size_t i);

void FillGuard(unsigned char* guard, std::size_t bytes);

// How far past the buffer's end the guard was changed: the offset of the last changed byte plus
// one, or 0 when it is intact.
std::size_t OverrunBytes(const unsigned char* guard, std::size_t bytes);

}  // namespace host
