// Cuts a copied screen into numbered rows.
#include "screen/ScreenRows.h"

#include <cstddef>
#include <utility>

namespace screen {

namespace {

// The presentation spaces of the standard 3270 models: a copy is shown as the smallest that
// holds it, so blank rows at the foot of the screen still show.
constexpr std::size_t StandardScreens[] = {24 * 80, 32 * 80, 43 * 80, 27 * 132};

constexpr std::size_t StandardColumns = 80;

}  // namespace

void AppendLineNumber(std::wstring& out, int n) {
    out += L"Line ";
    out += std::to_wstring(n);
    out += n < 10 ? L":  " : L": ";
}

std::vector<std::wstring> ScreenAsRows(const std::wstring& s, int rows, int columns) {
    // The copy's buffer is longer than any screen and zero-filled after it: that padding is no
    // part of the screen, but the nulls of an empty input field inside it are.
    std::size_t used = s.find_last_not_of(L'\0');
    used = used == std::wstring::npos ? 0 : used + 1;
    std::size_t shown = used;
    std::size_t width = StandardColumns;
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
            row.push_back(Shown(i < s.size() ? s[i] : L' '));
        }
        lines.push_back(std::move(row));
    }
    return lines;
}

}  // namespace screen
