// The guard pattern: bytes 0x81-0xFD in a sequence whose period (125) no common fill shares.
// Laid out once, so that setting and checking a guard on every call is a copy and a compare.
#include "host/Guard.h"

#include <array>
#include <cstring>

namespace host {

namespace {

const std::array<unsigned char, kGuardBytes>& Pattern() {
    static const std::array<unsigned char, kGuardBytes> pattern = [] {
        std::array<unsigned char, kGuardBytes> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = GuardByte(i);
        return bytes;
    }();
    return pattern;
}

}  // namespace

void FillGuard(unsigned char* guard, std::size_t bytes) {
    if (bytes <= kGuardBytes) {
        std::memcpy(guard, Pattern().data(), bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i) guard[i] = GuardByte(i);
}

std::size_t OverrunBytes(const unsigned char* guard, std::size_t bytes) {
    if (bytes <= kGuardBytes && std::memcmp(guard, Pattern().data(), bytes) == 0) return 0;
    return judging::OverrunBytes(guard, bytes);
}

}  // namespace host
