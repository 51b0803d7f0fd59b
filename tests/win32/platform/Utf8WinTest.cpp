// The portable UTF-8 codec where wchar_t has 16 bits: surrogate pairs each way, one '?' for a
// character the bridge's screen cannot hold in one unit, and the strict decoder judging every
// byte sequence as the system's own strict conversion does.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/Utf8.h"
#include "platform/WideText_win.h"

namespace {

namespace utf8 = platform::utf8;

static_assert(sizeof(wchar_t) == 2, "these are the UTF-16 forms");

TEST(Utf8Win, WideTextIsUtf16WithSurrogatePairs) {
    EXPECT_EQ(utf8::ToWide(U"a\U0001F600\U0010FFFF"), L"a\xD83D\xDE00\xDBFF\xDFFF");
    struct Case {
        std::wstring wide;
        std::string utf8;  // FromWide with '?'
    } cases[] = {
        {L"a\xD83D\xDE00", "a\xF0\x9F\x98\x80"},
        {L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {L"\xDE00\xD83D", "??"},  // the two halves in the wrong order
        {L"\xD83D!", "?!"},
        {L"a\xD83D", "a?"},
        {L"\xD83D\xD83D\xDE00", "?\xF0\x9F\x98\x80"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(utf8::FromWide(cases[i].wide, U'?'), cases[i].utf8) << "case " << i;
    }
}

TEST(Utf8Win, ACharacterOutsideTheFirstPlaneIsOneUnitOfTheScreen) {
    EXPECT_EQ(utf8::ToWideUnits("a\xF0\x9F\x98\x80!", L'?'), L"a?!");
    EXPECT_EQ(utf8::ToWideUnits("\xEF\xBF\xBF", L'?'), L"\xFFFF");
}

TEST(Utf8Win, TheStrictDecoderAgreesWithTheSystemsStrictConversion) {
    const std::string cases[] = {
        "",
        "plain",
        std::string("a\0b", 3),
        "caf\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\xEF\xBB\xBF",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        // Not UTF-8: overlong, surrogates, above U+10FFFF, cut, bytes that cannot lead.
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xE2\x82",
        "x\xF0\x9F\x98",
        "\xC3(",
        "\x80",
        "\xFE",
        "\xFF",
    };
    for (const std::string& bytes : cases) {
        std::u32string decoded;
        std::size_t badAt = 0;
        const bool ours = utf8::Decode(bytes, decoded, badAt);
        const int size = static_cast<int>(bytes.size());
        const int n =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
        EXPECT_EQ(ours, bytes.empty() || n > 0) << "bytes " << testing::PrintToString(bytes);
        if (ours) {
            EXPECT_EQ(utf8::ToWide(decoded), platform::WideFromUtf8(bytes))
                << "bytes " << testing::PrintToString(bytes);
        }
    }
}

}  // namespace
