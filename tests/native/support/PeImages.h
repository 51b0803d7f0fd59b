// Byte images of Windows files made in the test, for the tests of what a file is and of the
// host each file gets: the headers of a DLL for a machine, and the ways a file fails to be one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hllapi/PeHeader.h"

namespace testing_support {

inline void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A DOS header whose new-header field points at offset, with signature there.
inline std::string WithNewHeader(std::uint32_t offset, std::string_view signature) {
    std::string bytes(64, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(bytes, 0x3C, offset);
    if (bytes.size() < offset) bytes.resize(offset, '\x90');
    bytes.replace(offset, signature.size(), signature);
    return bytes;
}

// The headers of a DLL for machine, with its new header at offset: signature, file header
// (machine, one section, a DLL's characteristics) and the start of its optional header.
inline std::string Library(std::uint16_t machineType, std::uint32_t offset = 0x80) {
    std::string bytes = WithNewHeader(offset, std::string_view("PE\0\0", 4));
    Put16(bytes, offset + 4, machineType);
    Put16(bytes, offset + 6, 1);
    Put16(bytes, offset + 20, machineType == hllapi::machine::kI386 ? 0xE0 : 0xF0);
    Put16(bytes, offset + 22, 0x2102);
    Put16(bytes, offset + 24, machineType == hllapi::machine::kI386 ? 0x10B : 0x20B);
    bytes.resize(offset + 0x200, '\0');
    return bytes;
}

// The first size bytes of an image.
inline std::string Cut(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace testing_support
