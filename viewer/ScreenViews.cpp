// Builds the text view and the hex dump of a copied screen.
#include "viewer/ScreenViews.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace viewer {

namespace {

constexpr wchar_t LineEnd[] = L"\r\n";

// The presentation spaces of the standard 3270 models: a copy is shown as the smallest that
// holds it, so blank rows at the foot of the screen still show.
constexpr std::size_t StandardScreens[] = {24 * 80, 32 * 80, 43 * 80, 27 * 132};

// "Line n:  " below 10, "Line n: " from 10, so every line's characters start in one column.
void AppendLineNumber(std::wstring& out, int n) {
    out += L"Line ";
    out += std::to_wstring(n);
    out += n < 10 ? L":  " : L": ";
}

}  // namespace

std::wstring ScreenAsText(const std::wstring& s) {
    std::wstring out;
    out.reserve(ScreenRows * (10 + ScreenColumns + 2));
    for (int n = 1; n <= ScreenRows; ++n) {
        AppendLineNumber(out, n);
        for (int column = 0; column < ScreenColumns; ++column) {
            std::size_t i = static_cast<std::size_t>((n - 1) * ScreenColumns + column);
            wchar_t c = i < s.size() ? s[i] : L' ';
            // The rich-text box ends its text at a zero character and breaks its lines at a CR
            // or an LF; a 3270 screen shows a null or a control byte as a blank, so each row
            // stays one line of 80 columns.
            out.push_back(static_cast<std::uint32_t>(c) < 0x20 ? L' ' : c);
        }
        out += LineEnd;
    }
    return out;
}

std::vector<std::wstring> ScreenAsRows(const std::wstring& s, int rows, int columns) {
    // The copy's buffer is longer than any screen and zero-filled after it: that padding is no
    // part of the screen, but the nulls of an empty input field inside it are.
    std::size_t used = s.find_last_not_of(L'\0');
    used = used == std::wstring::npos ? 0 : used + 1;
    std::size_t shown = used;
    std::size_t width = static_cast<std::size_t>(ScreenColumns);
    if (rows > 0 && columns > 0) {
        // A 132-column screen cut at 80 would show every row but the first out of place.
        width = static_cast<std::size_t>(columns);
        shown = static_cast<std::size_t>(rows) * width;
    } else {
        for (std::size_t screen : StandardScreens) {
            if (used <= screen) {
                shown = screen;
                break;
            }
        }
    }
    std::vector<std::wstring> lines;
    for (std::size_t start = 0; start < shown; start += width) {
        std::wstring row;
        AppendLineNumber(row, static_cast<int>(lines.size()) + 1);
        for (std::size_t i = start; i < start + width; ++i) {
            wchar_t c = i < s.size() ? s[i] : L' ';
            row.push_back(static_cast<std::uint32_t>(c) < 0x20 ? L' ' : c);
        }
        lines.push_back(std::move(row));
    }
    return lines;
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
