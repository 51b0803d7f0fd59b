// The numbered rows a failure shows: the text view's line format, one row per 80 columns of a
// standard screen or the session's own size where it said it, zero padding after the screen not
// counted, blanks for nulls and controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/ScreenRows.h"
#include "viewer/ScreenViews.h"

namespace {

using screen::ScreenAsRows;

std::wstring Row(int n, const std::wstring& text) {
    std::wstring row = L"Line " + std::to_wstring(n) + (n < 10 ? L":  " : L": ") + text;
    row.resize(row.size() + 80 - text.size(), L' ');
    return row;
}

TEST(ScreenAsRows, AsManyRowsAsTheStandardScreenThatHoldsTheCopy) {
    struct Case {
        std::size_t size;      // of the copy
        std::size_t lastChar;  // 1-based position of its last character that is not zero; 0 none
        std::size_t rows;
    } const cases[] = {
        {1920, 1920, 24},
        {4001, 1920, 24},  // a Copy PS buffer: zero padding after the screen is no row
        {4001, 1841, 24},  // the last row's nulls are still the screen
        {4001, 1, 24},
        {4001, 0, 24},     // a cleared screen
        {0, 0, 24},
        {4001, 1921, 32},  // 32 x 80
        {4001, 2560, 32},
        {4001, 2561, 43},  // 43 x 80
        {4001, 3441, 45},  // 27 x 132 is 3564 positions, 45 rows of 80
        {4001, 3565, 45},  // more than any screen: as many rows as it takes
        {4001, 3601, 46},
        {4001, 4001, 51},
    };
    for (const auto& c : cases) {
        std::wstring copy(c.size, L'\0');
        if (c.lastChar > 0) copy[c.lastChar - 1] = L'x';
        std::vector<std::wstring> rows = ScreenAsRows(copy);
        EXPECT_EQ(rows.size(), c.rows) << "copy " << c.size << " last " << c.lastChar;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].size(), 9u + 80u) << i;
        }
    }
    // Past 3564 the rows run on to 3565: the x sits on row 45 at column 45.
    std::wstring copy(4001, L'\0');
    copy[3564] = L'x';
    EXPECT_EQ(ScreenAsRows(copy)[44], Row(45, std::wstring(44, L' ') + L"x"));
}

TEST(ScreenAsRows, ASessionThatSaidItsSizeIsShownAtThatSize) {
    struct Case {
        int rows, columns;
    } const cases[] = {{27, 132}, {32, 80}, {24, 80}, {43, 80}};
    for (const auto& c : cases) {
        // The last position of the session holds a character; the copy runs on past it.
        const std::size_t cells = static_cast<std::size_t>(c.rows * c.columns);
        std::wstring copy(4001, L'\0');
        copy[0] = L'a';
        copy[static_cast<std::size_t>(c.columns)] = L'b';
        copy[cells - 1] = L'z';
        std::vector<std::wstring> rows = ScreenAsRows(copy, c.rows, c.columns);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows)) << c.rows << "x" << c.columns;
        for (const std::wstring& row : rows) EXPECT_EQ(row.size(), 9u + c.columns) << c.columns;
        EXPECT_EQ(rows[0].substr(9), L"a" + std::wstring(c.columns - 1, L' '));
        EXPECT_EQ(rows[1].substr(9), L"b" + std::wstring(c.columns - 1, L' '));
        EXPECT_EQ(rows.back().substr(9), std::wstring(c.columns - 1, L' ') + L"z");
    }
}

TEST(ScreenAsRows, NullsAndControlsShowAsSpacesInTheTextViewsLineFormat) {
    std::wstring screen(1920, L' ');
    screen.replace(0, 7, L"Welcome");
    screen[7] = L'\0';
    screen[8] = L'\x1F';
    screen[9] = L'\t';
    screen.replace(10, 2, L"\u00E9\u20AC");
    screen.replace(1840, 5, L"READY");
    std::vector<std::wstring> rows = ScreenAsRows(screen);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0], Row(1, L"Welcome   \u00E9\u20AC"));
    EXPECT_EQ(rows[8], Row(9, L""));
    EXPECT_EQ(rows[9], Row(10, L""));
    EXPECT_EQ(rows[23], Row(24, L"READY"));

    // The same lines as the console's text view, which shows the first 24 of its 48.
    screen[8] = L'x';
    screen[9] = L'y';
    std::wstring text = viewer::ScreenAsText(screen);
    rows = ScreenAsRows(screen);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(text.substr(i * (9 + 80 + 2), 9 + 80 + 2), rows[i] + L"\r\n") << i;
    }
}

}  // namespace
