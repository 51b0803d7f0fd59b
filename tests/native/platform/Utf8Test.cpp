// The one UTF-8 decoder and its three policies for a bad sequence, side by side on the same
// bytes: the script's error at an offset, the trace's refusal of a line, the bridge's '?' per
// byte. wchar_t has 32 bits here; the UTF-16 forms are checked in the Win32 tests.
#include <gtest/gtest.h>

#include <string>

#include "platform/Utf8.h"

namespace {

using namespace std::string_literals;
namespace utf8 = platform::utf8;

constexpr std::size_t kWellFormed = std::string::npos;

// Printable in a failure message: every byte as \xNN.
std::string Shown(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        const char* digits = "0123456789ABCDEF";
        out += "\\x";
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

TEST(Utf8Decode, EachPolicyOverTheSameBytes) {
    struct Case {
        std::string bytes;
        std::u32string decoded;  // all of it when well formed, else what comes before badAt
        std::size_t badAt;       // kWellFormed, or where the first bad sequence begins
        bool text;               // IsText: well formed and without a zero byte
        std::wstring units;      // ToWideUnits with '?'
    };
    const Case cases[] = {
        {"", U"", kWellFormed, true, L""},
        {"abc", U"abc", kWellFormed, true, L"abc"},
        {"caf\xC3\xA9", U"caf\u00E9", kWellFormed, true, L"caf\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC", kWellFormed, true, L"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600", kWellFormed, true, L"\U0001F600"},
        // The first and last character of each length, and either side of the surrogates.
        {"\x7F\xC2\x80\xDF\xBF", U"\u007F\u0080\u07FF", kWellFormed, true, L"\u007F\u0080\u07FF"},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", U"\u0800\uD7FF\uE000\uFFFF",
         kWellFormed, true, L"\u0800\uD7FF\uE000\uFFFF"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF", kWellFormed, true,
         L"\U00010000\U0010FFFF"},
        // A byte order mark is a character like any other here; the readers of files drop it.
        {"\xEF\xBB\xBFx", U"\uFEFFx", kWellFormed, true, L"\uFEFFx"},
        // A zero byte is a character, but no text of a settings line.
        {"a\0b"s, U"a\0b"s, kWellFormed, false, L"a\0b"s},
        // Overlong forms.
        {"\xC0\x80", U"", 0, false, L"??"},
        {"\xC1\xBF", U"", 0, false, L"??"},
        {"\xE0\x80\x80", U"", 0, false, L"???"},
        {"\xE0\x9F\xBF", U"", 0, false, L"???"},
        {"\xF0\x8F\xBF\xBF", U"", 0, false, L"????"},
        {"C:\\\xC0\xAF.hls", U"C:\\", 3, false, L"C:\\??.hls"},
        // Surrogates.
        {"\xED\xA0\x80", U"", 0, false, L"???"},
        {"# \xED\xBF\xBF", U"# ", 2, false, L"# ???"},
        // Above U+10FFFF.
        {"\xF4\x90\x80\x80", U"", 0, false, L"????"},
        {"\xF5\x80\x80\x80", U"", 0, false, L"????"},
        // Bytes that cannot begin a character.
        {"\x80x", U"", 0, false, L"?x"},
        {"a\xFF!", U"a", 1, false, L"a?!"},
        {"\xF8\x88\x80\x80\x80", U"", 0, false, L"?????"},
        {"\xE9", U"", 0, false, L"?"},
        // Cut sequences: at the end, and before a byte that does not continue them.
        {"copyps \xE2\x82", U"copyps ", 7, false, L"copyps ??"},
        {"\xF0\x9F\x98", U"", 0, false, L"???"},
        {"\xC3(", U"", 0, false, L"?("},
        {"\xC3\xA9\xC3\xA9 \xFE", U"\u00E9\u00E9 ", 5, false, L"\u00E9\u00E9 ?"},
        // The next character after a bad byte is read whole.
        {"\xE2\xC3\xA9", U"", 0, false, L"?\u00E9"},
    };
    for (const Case& c : cases) {
        std::u32string decoded;
        std::size_t badAt = kWellFormed;
        const bool good = utf8::Decode(c.bytes, decoded, badAt);
        EXPECT_EQ(good, c.badAt == kWellFormed) << Shown(c.bytes);
        EXPECT_EQ(badAt, c.badAt) << Shown(c.bytes);
        EXPECT_EQ(decoded, c.decoded) << Shown(c.bytes);
        EXPECT_EQ(utf8::IsText(c.bytes), c.text) << Shown(c.bytes);
        EXPECT_EQ(utf8::ToWideUnits(c.bytes, L'?'), c.units) << Shown(c.bytes);
        // Whatever is well formed encodes back to the same bytes.
        if (good) {
            EXPECT_EQ(utf8::Encode(decoded), c.bytes) << Shown(c.bytes);
        }
    }
}

TEST(Utf8Decode, DecodeAtReadsOneSequenceAndLeavesTheCharacterAloneOnFailure) {
    struct Case {
        std::string bytes;
        std::size_t at;
        std::size_t length;
        char32_t c;  // what the character holds after the call; it starts as U'#'
    } cases[] = {
        {"a\xC3\xA9", 1, 2, U'\u00E9'},
        {"a\xC3\xA9", 0, 1, U'a'},
        {"\xF0\x9F\x98\x80!", 0, 4, U'\U0001F600'},
        {"\xC3\xA9", 1, 0, U'#'},   // a continuation byte on its own
        {"x\xE2\x82", 1, 0, U'#'},  // cut by the end of the bytes, not read past it
        {"\xED\xA0\x80", 0, 0, U'#'},
    };
    for (const Case& c : cases) {
        char32_t got = U'#';
        EXPECT_EQ(utf8::DecodeAt(c.bytes, c.at, got), c.length) << Shown(c.bytes) << " at " << c.at;
        EXPECT_EQ(got, c.c) << Shown(c.bytes) << " at " << c.at;
    }
}

TEST(Utf8Encode, EachLengthAndItsBoundaries) {
    struct Case {
        char32_t c;
        std::string bytes;
    } cases[] = {
        {U'\0', "\0"s},
        {U'A', "A"},
        {U'\u007F', "\x7F"},
        {U'\u0080', "\xC2\x80"},
        {U'\u07FF', "\xDF\xBF"},
        {U'\u0800', "\xE0\xA0\x80"},
        {U'\uFFFF', "\xEF\xBF\xBF"},
        {U'\U00010000', "\xF0\x90\x80\x80"},
        {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
    };
    std::u32string all;
    std::string allBytes = "x";
    for (const Case& c : cases) {
        std::string out = "x";
        utf8::Append(out, c.c);
        EXPECT_EQ(out, "x" + c.bytes) << Shown(c.bytes);
        all.push_back(c.c);
        allBytes += c.bytes;
    }
    EXPECT_EQ("x" + utf8::Encode(all), allBytes);
}

TEST(Utf8Wide, FromWideReplacesWhatIsNoCharacterWithTheCallersReplacement) {
    struct Case {
        std::wstring text;
        char32_t replacement;
        std::string bytes;
    } cases[] = {
        {L"", U'?', ""},
        {L"A\u00E9\u20AC~", U'?', "A\xC3\xA9\xE2\x82\xAC~"},
        {L"A\u00E9\u20AC~", U'\uFFFD', "A\xC3\xA9\xE2\x82\xAC~"},
        {L"\U0001F600", U'?', "\xF0\x9F\x98\x80"},
        {L"a\0b"s, U'?', "a\0b"s},
        // With 32 bits a unit, a surrogate is always one on its own.
        {std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}, U'?', "a?b"},
        {std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}, U'?', "??"},
        {std::wstring{static_cast<wchar_t>(0xDC00)}, U'\uFFFD', "\xEF\xBF\xBD"},
        {std::wstring{static_cast<wchar_t>(0x110000)}, U'\uFFFD', "\xEF\xBF\xBD"},
        {std::wstring{static_cast<wchar_t>(-1)}, U'?', "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::FromWide(c.text, c.replacement), c.bytes) << Shown(c.bytes);
    }
    // The script's reports take U+FFFD when no replacement is named.
    EXPECT_EQ(utf8::FromWide(std::wstring{static_cast<wchar_t>(0xD800)}), "\xEF\xBF\xBD");
}

TEST(Utf8Wide, ToWideAndBackKeepEveryCharacter) {
    const std::u32string text = U"A\u00E9\u20AC\uFFFF\U00010000\U0010FFFF";
    const std::wstring wide = utf8::ToWide(text);
    EXPECT_EQ(wide, L"A\u00E9\u20AC\uFFFF\U00010000\U0010FFFF");
    EXPECT_EQ(utf8::FromWide(wide), utf8::Encode(text));
    EXPECT_EQ(utf8::ToWideUnits(utf8::FromWide(wide, U'?'), L'?'), wide);
}

}  // namespace
