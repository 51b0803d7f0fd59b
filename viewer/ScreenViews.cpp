// Builds the text view and the hex dump of a copied screen.
#include "viewer/ScreenViews.h"

#include <cstddef>

#include "screen/ScreenRows.h"

namespace viewer {

namespace {

constexpr wchar_t LineEnd[] = L"\r\n";

}  // namespace

std::wstring ScreenAsText(const std::wstring& s) {
    std::wstring out;
    out.reserve(ScreenRows * (10 + ScreenColumns + 2));
    for (int n = 1; n <= ScreenRows; ++n) {
        screen::AppendLineNumber(out, n);
        for (int column = 0; column < ScreenColumns; ++column) {
            std::size_t i = static_cast<std::size_t>((n - 1) * ScreenColumns + column);
            // The rich-text box ends its text at a zero character and breaks its lines at a CR
            // or an LF; a 3270 screen shows a null or a control byte as a blank, so each row
            // stays one line of 80 columns.
            out.push_back(screen::Shown(i < s.size() ? s[i] : L' '));
        }
        out += LineEnd;
    }
    return out;
}

std::wstring ScreenAsHex(const std::wstring& s, const platform::CodePage& codePage) {
    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    // The whole screen goes through the code page at once, as the binding converted it: the
    // dump then shows the bytes the emulator wrote. In a double-byte code page a character
    // gives two bytes and each takes a cell, so the cells keep to the screen's positions.
    const std::size_t shown = s.size() < static_cast<std::size_t>(ScreenCells)
                                  ? s.size()
                                  : static_cast<std::size_t>(ScreenCells);
    const std::string bytes = codePage.ToAnsi(std::wstring_view(s).substr(0, shown));

    std::wstring out;
    out.reserve(ScreenRows * (ScreenColumns * 2 + ScreenColumns / 4 - 1 + 2));
    for (int i = 1; i <= ScreenCells; ++i) {
        std::size_t at = static_cast<std::size_t>(i - 1);
        if (at < bytes.size()) {
            unsigned code = static_cast<unsigned char>(bytes[at]);
            out.push_back(code < 16 ? L' ' : Digits[code >> 4]);
            out.push_back(Digits[code & 0xF]);
        } else {
            // A short screen: no byte for this position, so the cell stays blank rather than
            // pretending to show a space (20) or a null ( 0).
            out += L"  ";
        }
        if (i % ScreenColumns == 0) {
            out += LineEnd;
        } else if (i % 4 == 0) {
            out.push_back(L' ');
        }
    }
    return out;
}

}  // namespace viewer
