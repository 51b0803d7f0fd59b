// UTF-8 on the emulator's side of the bridge: s3270 runs with -utf8, so screen text arrives as
// UTF-8 and is turned into UI characters before the ANSI code page gets it.
#pragma once

#include <string>
#include <string_view>

namespace s3270 {

// Decodes UTF-8. Each byte that does not start a well-formed sequence (overlong forms,
// surrogates, values above U+10FFFF, cut sequences) becomes one '?', and so does a character
// that does not fit one wchar_t of this platform: the screen keeps one character per position.
std::wstring DecodeUtf8(std::string_view bytes);

// Encodes UI characters as UTF-8; a lone surrogate becomes '?'.
std::string EncodeUtf8(std::wstring_view text);

}  // namespace s3270
