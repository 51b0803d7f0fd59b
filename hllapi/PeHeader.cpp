// Reading the DOS header's pointer to the new header, its signature, and a PE file's machine.
#include "hllapi/PeHeader.h"

namespace hllapi {

namespace {

constexpr std::size_t kDosHeaderBytes = 64;
constexpr std::size_t kNewHeaderOffset = 0x3C;  // the DOS header's field: where the new one is
// The PE signature (4 bytes) and the file header after it (20 bytes), the machine first.
constexpr std::size_t kPeHeadersBytes = 24;

std::uint32_t Little32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::uint16_t Little16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

ImageHeader ReadImageHeader(const ReadAt& read) {
    ImageHeader header;
    std::string dos = read(0, kDosHeaderBytes);
    if (dos.empty()) {
        header.kind = ImageKind::Empty;
        return header;
    }
    if (dos.size() < 2 || dos[0] != 'M' || dos[1] != 'Z') {
        header.kind = ImageKind::NotAProgram;
        return header;
    }
    if (dos.size() < kDosHeaderBytes) {
        header.kind = ImageKind::Truncated;
        return header;
    }
    // A plain DOS program has no new header: the field holds zero or whatever its own header
    // keeps there, and no signature is found where it points.
    std::uint32_t offset = Little32(dos, kNewHeaderOffset);
    std::string next = read(offset, kPeHeadersBytes);
    if (next.size() >= 2 && next[0] == 'N' && next[1] == 'E') {
        header.kind = ImageKind::Windows16;
    } else if (next.size() >= 2 && next[0] == 'L' && (next[1] == 'E' || next[1] == 'X')) {
        header.kind = ImageKind::OtherFormat;
    } else if (std::string_view("PE\0\0", 4).starts_with(next.substr(0, 4))) {
        // The signature as far as the file goes: a file that ends before the machine and the
        // rest of the file header was cut short.
        if (next.size() < kPeHeadersBytes) {
            header.kind = ImageKind::Truncated;
            return header;
        }
        header.kind = ImageKind::Windows;
        header.machine = Little16(next, 4);
    } else {
        header.kind = ImageKind::Dos;
    }
    return header;
}

ImageHeader ReadImageHeader(std::string_view file) {
    return ReadImageHeader([file](std::uint64_t offset, std::size_t count) {
        if (offset >= file.size()) return std::string();
        return std::string(file.substr(static_cast<std::size_t>(offset), count));
    });
}

int ImageBits(const ImageHeader& header) {
    if (header.kind != ImageKind::Windows) return 0;
    switch (header.machine) {
        case machine::kI386:
            return 32;
        case machine::kAmd64:
            return 64;
        default:
            return 0;
    }
}

}  // namespace hllapi
