// What a file is, from byte images made here: Windows images for each processor, and every way a
// file can fail to be one (empty, text, a DOS program, 16-bit, cut short).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hllapi/PeHeader.h"
#include "tests/native/support/PeImages.h"

using hllapi::ImageHeader;
using hllapi::ImageKind;
namespace machine = hllapi::machine;

namespace {

using testing_support::Cut;
using testing_support::Library;
using testing_support::WithNewHeader;

// Runs ReadImageHeader over byte images built in memory and checks the kind, the processor and the
// width that ImageBits derives from the result. The parameterized test takes one Case for each
// image, from whole Windows libraries to files cut at chosen bytes. The last test uses the form
// that takes a read function in place of the bytes, and records which parts of the file are asked
// for.
struct Case {
    // Doubles as the test's name through the lambda at the end of the suite, so it must be unique
    // and hold only letters, digits and underscores.
    const char* what;
    std::string bytes;
    ImageKind kind;
    // Zero in each row whose kind is not Windows: a machine is expected only from a complete
    // Windows header.
    std::uint16_t machine;
    // Zero does not mean that reading failed: the ARM, Itanium and 0x0EBC rows are Windows images
    // too, and only x86 and x64 give 32 or 64.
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

// The cuts at 40 and 63 end inside the 64-byte DOS header, 63 being the longest file that still
// lacks part of it. The wrong_signature row passes its length, 9, because the bytes hold a zero at
// which a plain literal would end.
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
    // The count may reach past the end of the file: substr then returns fewer bytes. An offset
    // past the end would throw, which this file is long enough to avoid.
    ImageHeader header = hllapi::ReadImageHeader([&](std::uint64_t offset, std::size_t count) {
        reads.emplace_back(offset, count);
        return file.substr(static_cast<std::size_t>(offset), count);
    });
    EXPECT_EQ(hllapi::ImageBits(header), 64);
    // Stops the test here on another count, since the next lines index both entries.
    ASSERT_EQ(reads.size(), 2u);
    // The 64 bytes are the whole DOS header, whose last field, at 0x3C, holds the offset of the
    // new header.
    EXPECT_EQ(reads[0], (std::pair<std::uint64_t, std::size_t>{0, 64}));
    // 24 bytes are the 4 of the PE signature and the 20 of the file header, which begins with the
    // machine.
    EXPECT_EQ(reads[1], (std::pair<std::uint64_t, std::size_t>{0x30000, 24}));
}

}  // namespace
