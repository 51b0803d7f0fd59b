// UTF-8 as the script files and the reports hold it, and the wide strings of platform::CodePage
// (UTF-16 where wchar_t has 16 bits, one character a unit where it has 32).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace script::utf8 {

// Decodes bytes strictly (no overlong forms, no surrogates, nothing above U+10FFFF). On failure
// returns false and sets badAt to the offset where the first sequence that is not a character
// begins; out then holds the characters before it.
bool Decode(std::string_view bytes, std::u32string& out, std::size_t& badAt);

void Append(std::string& out, char32_t c);
std::string Encode(std::u32string_view text);

std::wstring ToWide(std::u32string_view text);
// Each wide character (a surrogate pair as one) to UTF-8; a lone surrogate becomes U+FFFD.
std::string FromWide(std::wstring_view text);

}  // namespace script::utf8
