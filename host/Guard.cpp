// The guard pattern: bytes 0x81-0xFD in a sequence whose period (125) no common fill shares.
#include "host/Guard.h"

namespace host {

std::uint8_t GuardByte(std::size_t i) {
    return static_cast<std::uint8_t>(0x81 + (i * 37 + i / 125) % 125);
}

void FillGuard(unsigned char* guard, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) guard[i] = GuardByte(i);
}

std::size_t OverrunBytes(const unsigned char* guard, std::size_t bytes) {
    for (std::size_t i = bytes; i > 0; --i) {
        if (guard[i - 1] != GuardByte(i - 1)) return i;
    }
    return 0;
}

}  // namespace host
