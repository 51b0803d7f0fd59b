// The one pair of Win32 conversions: UTF-8 and the ANSI code page to and from UTF-16, with zero
// characters, characters outside the first plane and what is not text at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/WideText_win.h"

namespace {

using namespace std::string_literals;

TEST(WideTextWin, Utf8ToAndFromWideKeepsEveryCharacter) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"hllapi-run.exe", L"hllapi-run.exe"},
        {"a\0b"s, L"a\0b"s},
        {"\0"s, L"\0"s},
        {"C:\\caf\xC3\xA9\\\xE2\x82\xAC.hls", L"C:\\caf\u00E9\\\u20AC.hls"},
        {"\xE6\xBC\xA2\xE5\xAD\x97", L"\u6F22\u5B57"},
        // Outside the first plane: four bytes, a surrogate pair.
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        {"x\xF4\x8F\xBF\xBFy", L"x\xDBFF\xDFFFy"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(platform::WideFromUtf8(cases[i].utf8), cases[i].wide) << "case " << i;
        EXPECT_EQ(platform::Utf8FromWide(cases[i].wide), cases[i].utf8) << "case " << i;
    }
}

TEST(WideTextWin, WhatIsNotUtf8OrUtf16BecomesTheReplacementCharacter) {
    struct ToWide {
        std::string utf8;
        std::wstring wide;
    } toWide[] = {
        {"a\xFF!", L"a\uFFFD!"},
        {"\x80", L"\uFFFD"},
        {"ok\xC3", L"ok\uFFFD"},
    };
    for (std::size_t i = 0; i < std::size(toWide); ++i) {
        EXPECT_EQ(platform::WideFromUtf8(toWide[i].utf8), toWide[i].wide) << "case " << i;
    }
    struct ToUtf8 {
        std::wstring wide;
        std::string utf8;
    } toUtf8[] = {
        {L"a\xD800!", "a\xEF\xBF\xBD!"},  // a high surrogate without its low one
        {L"\xDC00", "\xEF\xBF\xBD"},      // a low one alone
        {L"x\xD83D", "x\xEF\xBF\xBD"},    // cut at the end
    };
    for (std::size_t i = 0; i < std::size(toUtf8); ++i) {
        EXPECT_EQ(platform::Utf8FromWide(toUtf8[i].wide), toUtf8[i].utf8) << "case " << i;
    }
}

TEST(WideTextWin, TheAnsiCodePageHoldsZeroBytesAndSaysWhatItCannotHold) {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are Windows-1252's; code page " << GetACP();
    struct Case {
        std::wstring wide;
        std::string ansi;                    // AnsiFromWide
        std::optional<std::string> exactly;  // AnsiExactly
    } cases[] = {
        {L"", "", ""},
        {L"A\0B\x7F"s, "A\0B\x7F"s, "A\0B\x7F"s},
        {L"\u00E9\u20AC", "\xE9\x80", "\xE9\x80"},
        {L"x\u6F22", "x?", std::nullopt},     // not in the code page at all
        {L"\u0101", "a", std::nullopt},       // only a best fit, the accent dropped
        {L"\U0001F600", "??", std::nullopt},  // each half of the pair
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(platform::AnsiFromWide(cases[i].wide), cases[i].ansi) << "case " << i;
        EXPECT_EQ(platform::AnsiExactly(cases[i].wide), cases[i].exactly) << "case " << i;
        if (cases[i].exactly) {
            EXPECT_EQ(platform::WideFromAnsi(cases[i].ansi), cases[i].wide) << "case " << i;
        }
    }
}

}  // namespace
