// What a library file is, read from its first headers without loading it: a Windows image and the
// processor it is for, or the kind of file it is instead. The runner picks its host by it and the
// console names a library of the other width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hllapi {

// The machine field of a Windows image.
namespace machine {
inline constexpr std::uint16_t kI386 = 0x014C;
inline constexpr std::uint16_t kArm = 0x01C0;
inline constexpr std::uint16_t kThumb = 0x01C2;
inline constexpr std::uint16_t kArmNt = 0x01C4;
inline constexpr std::uint16_t kIa64 = 0x0200;
inline constexpr std::uint16_t kAmd64 = 0x8664;
inline constexpr std::uint16_t kArm64 = 0xAA64;
}  // namespace machine

enum class ImageKind {
    Windows,      // a Windows image (PE): machine tells for which processor
    Empty,        // a file of no bytes
    NotAProgram,  // no program header at all: text, data, anything else
    Truncated,    // a program header, but the file ends inside the headers
    Dos,          // a DOS program, with no Windows header after its own
    Windows16,    // a 16-bit Windows program or library (NE)
    OtherFormat,  // a linear executable (LE, LX): an OS/2 program or a virtual device driver
};

struct ImageHeader {
    ImageKind kind = ImageKind::NotAProgram;
    std::uint16_t machine = 0;  // Windows only
};

// Up to count bytes of the file from offset; fewer, or none, where the file ends.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t count)>;

// Reads the DOS header, the signature it points to and the machine field.
ImageHeader ReadImageHeader(const ReadAt& read);
// The same over a whole file held in memory.
ImageHeader ReadImageHeader(std::string_view file);

// 32 for an x86 image, 64 for an x64 one, 0 for anything else (no x86 process can load it).
int ImageBits(const ImageHeader& header);

}  // namespace hllapi
