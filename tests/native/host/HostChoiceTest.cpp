// The host each library file gets from either runner, from byte images made here, or the words
// for none: a width no host runs, a file that is no Windows library, a host that is missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hllapi/PeHeader.h"
#include "host/HostChoice.h"
#include "tests/native/support/PeImages.h"

namespace machine = hllapi::machine;

namespace {

using testing_support::Cut;
using testing_support::Library;
using testing_support::WithNewHeader;

// Follows a library's bytes through ReadImageHeader into ChooseHost, which also takes the runner's
// own width. The HostChoice that comes back holds either a host's file name and its bits, or a
// failure text with the other two left at their empty values. MissingHostText is checked apart, as
// it needs no image, only the names to put in its sentence.
TEST(HostChoice, EachWidthGetsTheHostOfItsOwnFromEitherRunner) {
    struct Width {
        std::uint16_t machine;
        // The width of the runner that asks, not of the library.
        int own;
        const char* host;
        int bits;
    };
    // The plain name hllapi-host.exe means the runner's own width, so it is the 32-bit host in the
    // first row and the 64-bit one in the last. Only a host of the other width carries its number
    // in the name.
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
        // An empty failure text is what tells a choice from a refusal.
        EXPECT_EQ(choice.failure, "");
    }
}

TEST(HostChoice, AFileNoHostRunsIsNamedForWhatItIs) {
    struct Refused {
        std::string bytes;
        // A part of the failure text, looked up with find. The ARM64 row spells out the list of
        // hosts; the next three stop at the semicolon before it.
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
        // The runner's width must not matter here: a file that no host runs is refused with the
        // same words from both.
        for (int own : {32, 64}) {
            host::HostChoice choice = host::ChooseHost(hllapi::ReadImageHeader(r.bytes), own);
            EXPECT_EQ(choice.bits, 0);
            EXPECT_EQ(choice.host, "");
            EXPECT_NE(choice.failure.find(r.words), std::string::npos) << choice.failure;
        }
    }
}

TEST(HostChoice, AMissingHostIsNamedWithTheWidthAndTheFolder) {
    // Compared whole, so the order of path, width, host and folder in the sentence is fixed.
    EXPECT_EQ(host::MissingHostText("C:\\emu\\whllapi.dll", 64, "hllapi-host64.exe", "C:\\bin"),
              "library C:\\emu\\whllapi.dll is 64-bit, and its host hllapi-host64.exe is missing "
              "from C:\\bin");
}

}  // namespace
