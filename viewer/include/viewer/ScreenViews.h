// The two views of a copied screen: 48 numbered lines of 80 characters, and a hexadecimal dump
// of the same 3840 positions in the ANSI code page the emulator wrote them in.
#pragma once

#include <string>

#include "platform/CodePage.h"

namespace viewer {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 48;
constexpr int ScreenCells = ScreenColumns * ScreenRows;  // 3840; the rest of the copy is not shown

// 48 lines "Line n:  " (n below 10) or "Line n: " then 80 characters, each line ending CR LF.
// A zero or control character (below 0x20) shows as a space; positions missing from a short
// screen show as spaces.
std::wstring ScreenAsText(const std::wstring& s);

// 48 lines of 80 two-character cells, each an ANSI byte in upper-case hex with a leading space
// instead of a zero, grouped by four with single spaces, each line ending CR LF. A character that
// the code page writes as two bytes fills two cells; cells past the screen's bytes stay blank.
std::wstring ScreenAsHex(const std::wstring& s, const platform::CodePage& codePage);

}  // namespace viewer
