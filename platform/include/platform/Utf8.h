// UTF-8, decoded strictly in one place for everything that reads it: script files and reports,
// what the s3270 bridge reads and sends, trace.ini. Wide strings are UTF-16 where wchar_t has
// 16 bits and one character a unit where it has 32.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

// The length of the well-formed sequence that begins at bytes[at] (at < bytes.size()), with its
// character in c; 0 when none begins there (a byte that cannot lead, a cut sequence, an overlong
// form, a surrogate, a value above U+10FFFF), and c is unchanged then.
std::size_t DecodeAt(std::string_view bytes, std::size_t at, char32_t& c);

// Decodes bytes strictly. On failure returns false and sets badAt to the offset where the first
// sequence that is not a character begins; out then holds the characters before it.
bool Decode(std::string_view bytes, std::u32string& out, std::size_t& badAt);

// Well-formed and without a zero byte: what a line of a settings file may hold.
bool IsText(std::string_view bytes);

void Append(std::string& out, char32_t c);
std::string Encode(std::u32string_view text);

std::wstring ToWide(std::u32string_view text);

// Each wide character to UTF-8, a surrogate pair as one where wchar_t has 16 bits; a lone
// surrogate, or a value above U+10FFFF, becomes replacement.
std::string FromWide(std::wstring_view text, char32_t replacement = U'\uFFFD');

// Decodes any bytes into one wide unit per character: each byte that does not begin a
// well-formed sequence becomes one replacement, and so does a character that does not fit one
// wchar_t of this platform.
std::wstring ToWideUnits(std::string_view bytes, wchar_t replacement);

}  // namespace platform::utf8
