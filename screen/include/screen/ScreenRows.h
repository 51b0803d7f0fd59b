// The numbered rows of a copied screen, in the line format of the viewer's text view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screen {

// Appends "Line n:  " (n below 10) or "Line n: " (from 10), so every line's characters start in
// one column.
void AppendLineNumber(std::wstring& out, int n);

// A screen position as a row shows it: a zero or control character (below 0x20) as a space, as
// a 3270 screen shows a null, so a row stays one line of its columns.
constexpr wchar_t Shown(wchar_t c) {
    return static_cast<std::uint32_t>(c) < 0x20 ? L' ' : c;
}

// The rows of a copied screen in the text view's line format, without line ends: one line per
// row of 80 columns, as many as a standard screen (24, 32 or 43 x 80, 27 x 132) holding every
// character up to the last that is not zero; zero and control characters show as spaces. A
// session that has said its size (rows and columns above 0) is shown at exactly that size.
std::vector<std::wstring> ScreenAsRows(const std::wstring& s, int rows = 0, int columns = 0);

}  // namespace screen
