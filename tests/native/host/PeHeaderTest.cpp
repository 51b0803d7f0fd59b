// What a file is, from byte images made here: Windows images for each processor, and every way a
// file can fail to be one (empty, text, a DOS program, 16-bit, cut short); and the host each
// gets, or the words for none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hllapi/PeHeader.h"
#include "host/HostChoice.h"

using hllapi::ImageHeader;
using hllapi::ImageKind;
namespace machine = hllapi::machine;

namespace {

void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A DOS header whose new-header field points at offset, with signature there.
std::string WithNewHeader(std::uint32_t offset, std::string_view signature) {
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
std::string Library(std::uint16_t machineType, std::uint32_t offset = 0x80) {
    std::string bytes = WithNewHeader(offset, std::string_view("PE\0\0", 4));
    Put16(bytes, offset + 4, machineType);
    Put16(bytes, offset + 6, 1);
    Put16(bytes, offset + 20, machineType == machine::kI386 ? 0xE0 : 0xF0);
    Put16(bytes, offset + 22, 0x2102);
    Put16(bytes, offset + 24, machineType == machine::kI386 ? 0x10B : 0x20B);
    bytes.resize(offset + 0x200, '\0');
    return bytes;
}

struct Case {
    const char* what;
    std::string bytes;
    ImageKind kind;
    std::uint16_t machine;
    int bits;
};

class EachFile : public ::testing::TestWithParam<Case> {};

TEST_P(EachFile, IsReadForWhatItIs) {
    const Case& c = GetParam();
    ImageHeader header = hllapi::ReadImageHeader(c.bytes);
    EXPECT_EQ(header.kind, c.kind);
    EXPECT_EQ(header.machine, c.machine);
    EXPECT_EQ(hllapi::ImageBits(header), c.bits);
}

std::string Cut(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Images, EachFile,
    ::testing::Values(
        Case{"x86", Library(machine::kI386), ImageKind::Windows, machine::kI386, 32},
        Case{"x64", Library(machine::kAmd64), ImageKind::Windows, machine::kAmd64, 64},
        Case{"arm64", Library(machine::kArm64), ImageKind::Windows, machine::kArm64, 0},
        Case{"armnt", Library(machine::kArmNt), ImageKind::Windows, machine::kArmNt, 0},
        Case{"itanium", Library(machine::kIa64), ImageKind::Windows, machine::kIa64, 0},
        Case{"efi_byte_code", Library(0x0EBC), ImageKind::Windows, 0x0EBC, 0},
        // Where the new header is, is the DOS header's to say: right after it, or far on.
        Case{"x64_right_after_the_dos_header", Library(machine::kAmd64, 0x40), ImageKind::Windows,
             machine::kAmd64, 64},
        Case{"x86_far_into_the_file", Library(machine::kI386, 0x30000), ImageKind::Windows,
             machine::kI386, 32},
        Case{"empty", "", ImageKind::Empty, 0, 0},
        Case{"text", "This is not a library.\r\n", ImageKind::NotAProgram, 0, 0},
        Case{"one_byte", "M", ImageKind::NotAProgram, 0, 0},
        Case{"zm", Library(machine::kI386).replace(0, 2, "ZM"), ImageKind::NotAProgram, 0, 0},
        Case{"dos_header_cut", Cut(Library(machine::kI386), 40), ImageKind::Truncated, 0, 0},
        Case{"dos_header_one_short", Cut(Library(machine::kI386), 63), ImageKind::Truncated, 0, 0},
        Case{"new_header_past_the_end", Cut(Library(machine::kI386), 0x80), ImageKind::Truncated, 0,
             0},
        Case{"signature_cut", Cut(Library(machine::kI386), 0x82), ImageKind::Truncated, 0, 0},
        Case{"machine_cut", Cut(Library(machine::kAmd64), 0x85), ImageKind::Truncated, 0, 0},
        Case{"file_header_cut", Cut(Library(machine::kAmd64), 0x90), ImageKind::Truncated, 0, 0},
        Case{"dos_program", WithNewHeader(0, "MZ"), ImageKind::Dos, 0, 0},
        Case{"dos_program_pointing_at_code", WithNewHeader(0x80, "\xB4\x09\xCD\x21"),
             ImageKind::Dos, 0, 0},
        Case{"wrong_signature", WithNewHeader(0x80, std::string_view("PE\0\1 more", 9)),
             ImageKind::Dos, 0, 0},
        Case{"win16", WithNewHeader(0x80, "NE\x05\x0A"), ImageKind::Windows16, 0, 0},
        Case{"le", WithNewHeader(0x80, "LE\0\0"), ImageKind::OtherFormat, 0, 0},
        Case{"lx", WithNewHeader(0x80, "LX\0\0"), ImageKind::OtherFormat, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

TEST(ImageHeaderReader, AsksForTheDosHeaderAndTheHeadersItPointsToOnly) {
    // A library is not read whole to find its width: two small reads, wherever the header is.
    std::string file = Library(machine::kAmd64, 0x30000);
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;
    ImageHeader header = hllapi::ReadImageHeader([&](std::uint64_t offset, std::size_t count) {
        reads.emplace_back(offset, count);
        return file.substr(static_cast<std::size_t>(offset), count);
    });
    EXPECT_EQ(hllapi::ImageBits(header), 64);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], (std::pair<std::uint64_t, std::size_t>{0, 64}));
    EXPECT_EQ(reads[1], (std::pair<std::uint64_t, std::size_t>{0x30000, 24}));
}

TEST(HostChoice, EachWidthGetsTheHostOfItsOwnFromEitherRunner) {
    struct Width {
        std::uint16_t machine;
        int own;
        const char* host;
        int bits;
    };
    const Width widths[] = {
        {machine::kI386, 32, "hllapi-host.exe", 32},
        {machine::kAmd64, 32, "hllapi-host64.exe", 64},
        {machine::kI386, 64, "hllapi-host32.exe", 32},
        {machine::kAmd64, 64, "hllapi-host.exe", 64},
    };
    for (const Width& w : widths) {
        SCOPED_TRACE(w.host);
        host::HostChoice choice =
            host::ChooseHost(hllapi::ReadImageHeader(Library(w.machine)), w.own);
        EXPECT_EQ(choice.bits, w.bits);
        EXPECT_EQ(choice.host, w.host);
        EXPECT_EQ(choice.failure, "");
    }
}

TEST(HostChoice, AFileNoHostRunsIsNamedForWhatItIs) {
    struct Refused {
        std::string bytes;
        const char* words;
    };
    const Refused refused[] = {
        {Library(machine::kArm64),
         "is an ARM64 library; hllapi-run has hosts for x86 (32-bit) "
         "and x64 (64-bit) libraries"},
        {Library(machine::kArmNt), "is an ARM (32-bit) library;"},
        {Library(machine::kIa64), "is an Itanium library;"},
        {Library(0x0EBC), "is a library for machine type 0x0EBC;"},
        {"", "is not a Windows library (the file is empty)"},
        {"This is not a library.\r\n", "is not a Windows library (it has no program header)"},
        {Cut(Library(machine::kAmd64), 0x85),
         "is not a Windows library (the file ends inside its headers)"},
        {WithNewHeader(0, "MZ"), "is a DOS program, not a Windows library"},
        {WithNewHeader(0x80, "NE\x05\x0A"), "is a 16-bit Windows library, which no host loads"},
        {WithNewHeader(0x80, "LX\0\0"), "not a Windows library"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.words);
        for (int own : {32, 64}) {
            host::HostChoice choice = host::ChooseHost(hllapi::ReadImageHeader(r.bytes), own);
            EXPECT_EQ(choice.bits, 0);
            EXPECT_EQ(choice.host, "");
            EXPECT_NE(choice.failure.find(r.words), std::string::npos) << choice.failure;
        }
    }
}

TEST(HostChoice, AMissingHostIsNamedWithTheWidthAndTheFolder) {
    EXPECT_EQ(host::MissingHostText("C:\\emu\\whllapi.dll", 64, "hllapi-host64.exe", "C:\\bin"),
              "library C:\\emu\\whllapi.dll is 64-bit, and its host hllapi-host64.exe is missing "
              "from C:\\bin");
}

}  // namespace
