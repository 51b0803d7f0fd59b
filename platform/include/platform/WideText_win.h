// Text between the UTF-16 of Windows' W functions and the bytes the rest of the program holds:
// UTF-8 (paths, options, reports, the host's messages) or the ANSI code page (what an emulator
// library reads and writes). Each converts exactly the characters given, zero ones included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Each sequence that is not UTF-8 becomes U+FFFD; never fails.
std::wstring WideFromUtf8(std::string_view utf8);
// A lone surrogate becomes U+FFFD; never fails.
std::string Utf8FromWide(std::wstring_view wide);

// Characters the code page cannot hold become its default character; never fails.
std::string AnsiFromWide(std::wstring_view wide);
std::wstring WideFromAnsi(std::string_view ansi);
// The code page's bytes for wide, or nothing when a character has no byte of its own there (a
// best-fit substitute, an accent dropped, counts as none).
std::optional<std::string> AnsiExactly(std::wstring_view wide);

}  // namespace platform
