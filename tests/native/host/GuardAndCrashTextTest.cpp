// Guard bytes: how far a write past the buffer went, whatever it wrote; and the words for
// the codes a crashed host reports.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/CrashText.h"
#include "host/Guard.h"

namespace {

// Checks two aids for reporting a library that misbehaves. FillGuard lays a known pattern, a write
// past the buffer changes some of it, and OverrunBytes then tells how far the damage reaches, so
// the fill has to come first. The last test covers the words made from exception and exit codes.
TEST(Guard, ThePatternHoldsNoByteThatACommonFillWrites) {
    std::set<int> seen;
    for (std::size_t i = 0; i < host::kGuardBytes; ++i) {
        std::uint8_t b = host::GuardByte(i);
        // The range leaves out zero, all of ASCII and 0xFF, so a fill with one of these changes
        // each byte it touches.
        EXPECT_TRUE(b >= 0x81 && b <= 0xFD) << i;
        if (i > 0) {
            // Unequal neighbours make a copy of the pattern shifted by one byte differ at each
            // position.
            EXPECT_NE(b, host::GuardByte(i - 1)) << i;
        }
        seen.insert(b);
    }
    EXPECT_GT(seen.size(), 100u);
    // At least one byte more than 4096, so an overrun of 4 KB still ends inside the guard and can
    // be measured.
    EXPECT_GE(host::kGuardBytes, 4096u + 1);
}

TEST(Guard, CountsHowFarPastTheEndTheLastChangedByteLies) {
    struct Case {
        const char* name;
        std::size_t from;
        std::size_t count;
        int fill;  // -1: the pattern's own bytes, shifted by one
        std::size_t expected;
    };
    // Expected is the distance to the last changed byte, not the number of changed ones: one byte
    // at offset 100 gives 101.
    const Case cases[] = {
        {"untouched", 0, 0, 0, 0},
        {"one zero byte", 0, 1, 0, 1},
        {"4 KB of blanks", 0, 4096, ' ', 4096},
        {"a gap, then one byte", 100, 1, 'X', 101},
        {"the very last byte", host::kGuardBytes - 1, 1, 0, host::kGuardBytes},
        {"all of it with 0xFF", 0, host::kGuardBytes, 0xFF, host::kGuardBytes},
        {"a copy of the pattern one byte late", 0, 50, -1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> guard(host::kGuardBytes);
        host::FillGuard(guard.data(), guard.size());
        for (std::size_t i = c.from; i < c.from + c.count; ++i) {
            guard[i] = c.fill < 0 ? host::GuardByte(i + 1) : static_cast<unsigned char>(c.fill);
        }
        EXPECT_EQ(host::OverrunBytes(guard.data(), guard.size()), c.expected);
    }
}

TEST(CrashText, NamesTheSystemsExceptionCodesAndAccessViolationsSayWhere) {
    EXPECT_EQ(host::HexCode(0xC0000005), "0xC0000005");
    EXPECT_EQ(host::HexCode(7), "0x00000007");
    EXPECT_EQ(host::ExceptionName(0xC00000FD), "stack overflow");
    EXPECT_EQ(host::ExceptionName(0xE06D7363), "C++ exception");
    EXPECT_EQ(host::ExceptionName(0x20474343), "C++ exception (GCC)");
    EXPECT_EQ(host::ExceptionName(host::kAbortCode), "abort() called");
    // An unknown code has an empty name; DescribeException then says just "exception".
    EXPECT_EQ(host::ExceptionName(0x12345678), "");
    // The flag tells whether the two values after it count: the access kind (0 reading, 1 writing,
    // 8 executing) and the address.
    EXPECT_EQ(host::DescribeException(0xC0000005, true, 1, 0x10),
              "access violation writing 0x00000010");
    EXPECT_EQ(host::DescribeException(0xC0000005, true, 0, 0xDEADBEEF),
              "access violation reading 0xDEADBEEF");
    EXPECT_EQ(host::DescribeException(0xC0000005, true, 8, 0),
              "access violation executing 0x00000000");
    EXPECT_EQ(host::DescribeException(0xC0000005, false, 0, 0), "access violation");
    // Only an access violation gets an address; for a division by zero the kind and address are
    // ignored even with the flag set.
    EXPECT_EQ(host::DescribeException(0xC0000094, true, 1, 5), "integer division by zero");
    EXPECT_EQ(host::DescribeException(0x12345678, false, 0, 0), "exception");
    // A small exit code stays decimal, while one that is a known exception is shown in hex with
    // its name.
    EXPECT_EQ(host::DescribeExitCode(3), "exit code 3");
    EXPECT_EQ(host::DescribeExitCode(0xC0000005), "exit code 0xC0000005, access violation");
}

}  // namespace
