// The text view and the hex dump: line numbers and separators, cells and groups, the 3840
// limit, short screens, and codes through the code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/support/Fakes.h"
#include "viewer/ScreenViews.h"

using testing_support::FakeCodePage;
using viewer::ScreenAsHex;
using viewer::ScreenAsText;

namespace {

const std::wstring Spaces4000(4000, L' ');

// Splits at CR LF; every piece must end in CR LF, so a missing line end shows as a bad piece.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start) + L"<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Cell i (1-based) of a dump: each line is 80 cells of two characters with a space after every
// fourth cell but the last, then CR LF.
std::wstring HexCell(const std::wstring& dump, int i) {
    int line = (i - 1) / 80;
    int column = (i - 1) % 80;
    std::size_t at = static_cast<std::size_t>(line * (160 + 19 + 2) + column * 2 + column / 4);
    return dump.substr(at, 2);
}

// A screen of spaces with some characters put at 1-based positions.
std::wstring Screen(std::initializer_list<std::pair<int, wchar_t>> put, std::size_t size = 4000) {
    std::wstring s(size, L' ');
    for (auto [position, c] : put) s[static_cast<std::size_t>(position - 1)] = c;
    return s;
}

// A double-byte code page in miniature: U+3042 is the pair 82 A0, everything else as the fake.
class DoubleByteCodePage final : public platform::CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override {
        std::string out;
        for (wchar_t c : text) {
            if (c == L'\u3042') out += "\x82\xA0";
            else out += single_.ToAnsi(std::wstring_view(&c, 1));
        }
        return out;
    }
    std::wstring FromAnsi(std::string_view bytes) const override { return single_.FromAnsi(bytes); }

private:
    FakeCodePage single_;
};

TEST(ScreenAsText, SpacesGiveFortyEightNumberedLinesStartingInOneColumn) {
    const std::vector<std::wstring> lines = Lines(ScreenAsText(Spaces4000));
    ASSERT_EQ(lines.size(), 48u);
    struct Case {
        int n;
        const wchar_t* prefix;
    } cases[] = {
        {1, L"Line 1:  "}, {9, L"Line 9:  "}, {10, L"Line 10: "}, {11, L"Line 11: "}, {48, L"Line 48: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines[static_cast<std::size_t>(c.n - 1)], c.prefix + std::wstring(80, L' '))
            << "line " << c.n;
    }
    for (const auto& line : lines) EXPECT_EQ(line.size(), 9u + 80u);
}

TEST(ScreenAsText, EachLineHoldsItsOwnEightyCharacters) {
    std::wstring s(4000, L' ');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<wchar_t>(L'A' + (i / 80) % 26);
    const std::vector<std::wstring> lines = Lines(ScreenAsText(s));
    ASSERT_EQ(lines.size(), 48u);
    for (std::size_t n = 0; n < 48; ++n) {
        EXPECT_EQ(lines[n].substr(lines[n].size() - 80), std::wstring(80, static_cast<wchar_t>(L'A' + n % 26)))
            << "line " << n + 1;
    }
}

TEST(ScreenAsText, EdgeCharacters) {
    struct Case {
        const char* what;
        std::wstring screen;
        int line;              // 1-based
        std::wstring content;  // the 80 characters expected on that line
    } cases[] = {
        {"zero shows as a space", Screen({{1, L'\0'}, {2, L'A'}}), 1, L" A" + std::wstring(78, L' ')},
        {"zero mid-screen does not end the text", Screen({{81, L'\0'}, {3840, L'Z'}}), 48,
         std::wstring(79, L' ') + L"Z"},
        {"position 3840 is the last shown", Screen({{3840, L'Z'}, {3841, L'X'}}), 48,
         std::wstring(79, L' ') + L"Z"},
        {"non-ASCII kept as it is", Screen({{161, L'\u00E9'}}), 3, L"\u00E9" + std::wstring(79, L' ')},
        {"control characters show as spaces",
         Screen({{241, L'\r'}, {242, L'\n'}, {243, L'\t'}, {244, L'\x01'}, {245, L'\x1F'}, {246, L'\x20'},
                 {247, L'\x7F'}}),
         4, std::wstring(6, L' ') + L"\x7F" + std::wstring(73, L' ')},
        {"short screen padded with spaces", L"AB", 1, L"AB" + std::wstring(78, L' ')},
        {"short screen: missing lines are blank", L"AB", 48, std::wstring(80, L' ')},
        {"empty screen", L"", 1, std::wstring(80, L' ')},
    };
    for (const auto& c : cases) {
        const std::vector<std::wstring> lines = Lines(ScreenAsText(c.screen));
        ASSERT_EQ(lines.size(), 48u) << c.what;
        const std::wstring& line = lines[static_cast<std::size_t>(c.line - 1)];
        EXPECT_EQ(line.substr(line.find(L':') + 1).substr(c.line < 10 ? 2 : 1), c.content) << c.what;
    }
}

// A screen full of the bytes a misbehaving emulator leaves, CR and LF among them: still one line
// per row, so "Line n:" names the row the characters stand in.
TEST(ScreenAsText, ControlCharactersKeepEveryRowOneLineOfEightyColumns) {
    const std::wstring controls = L"\r\n\t\x01";
    std::wstring s(4000, L' ');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = i % 80 == 79 ? L'|' : controls[i % controls.size()];
    const std::vector<std::wstring> lines = Lines(ScreenAsText(s));
    ASSERT_EQ(lines.size(), 48u);
    for (std::size_t n = 0; n < 48; ++n) {
        std::wstring head = L"Line " + std::to_wstring(n + 1) + (n < 9 ? L":  " : L": ");
        EXPECT_EQ(lines[n], head + std::wstring(79, L' ') + L"|") << "line " << n + 1;
    }
}

TEST(ScreenAsText, CharactersPastTheScreenNeverAppear) {
    std::wstring s = Spaces4000;
    for (std::size_t i = 3840; i < s.size(); ++i) s[i] = L'X';
    EXPECT_EQ(ScreenAsText(s), ScreenAsText(Spaces4000));
    EXPECT_EQ(ScreenAsText(s).find(L'X'), std::wstring::npos);
}

TEST(ScreenAsHex, SpacesGiveTwentyGroupsOfFourCellsALine) {
    const std::wstring dump = ScreenAsHex(Spaces4000, FakeCodePage());
    const std::vector<std::wstring> lines = Lines(dump);
    ASSERT_EQ(lines.size(), 48u);
    std::wstring expected;
    for (int group = 0; group < 20; ++group) expected += group ? L" 20202020" : L"20202020";
    for (std::size_t n = 0; n < lines.size(); ++n) EXPECT_EQ(lines[n], expected) << "line " << n + 1;
    EXPECT_EQ(dump.size(), 48u * (160 + 19 + 2));
}

TEST(ScreenAsHex, CellsShowTheAnsiCode) {
    struct Case {
        const char* what;
        std::wstring screen;
        int cell;
        const wchar_t* expected;
    } cases[] = {
        {"zero gets a leading space", Screen({{1, L'\0'}}), 1, L" 0"},
        {"letter A", Screen({{2, L'A'}}), 2, L"41"},
        {"line feed, code below 16", Screen({{4, L'\n'}}), 4, L" A"},
        {"code 15", Screen({{5, L'\x0F'}}), 5, L" F"},
        {"code 16 has two digits", Screen({{6, L'\x10'}}), 6, L"10"},
        {"last cell of a line", Screen({{80, L'z'}}), 80, L"7A"},
        {"first cell of the next line", Screen({{81, L'~'}}), 81, L"7E"},
        {"code 255", Screen({{200, L'\u00FF'}}), 200, L"FF"},
        {"euro through the code page", Screen({{300, L'\u20AC'}}), 300, L"80"},
        {"unmapped character as the code page's default", Screen({{301, L'\u4E00'}}), 301, L"3F"},
        {"position 3840 is shown", Screen({{3840, L'Z'}}), 3840, L"5A"},
        {"short screen: its characters", L"AB", 2, L"42"},
        {"short screen: blank cells after its end", L"AB", 3, L"  "},
        {"short screen: blank to the last cell", L"AB", 3840, L"  "},
        {"empty screen", L"", 1, L"  "},
    };
    for (const auto& c : cases) {
        const std::wstring dump = ScreenAsHex(c.screen, FakeCodePage());
        ASSERT_EQ(dump.size(), 48u * 181u) << c.what;
        EXPECT_EQ(HexCell(dump, c.cell), c.expected) << c.what;
    }
}

TEST(ScreenAsHex, ShortScreenKeepsTheLayout) {
    const std::vector<std::wstring> lines = Lines(ScreenAsHex(L"A", FakeCodePage()));
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(lines[0].substr(0, 9), L"41       ");
    for (const auto& line : lines) EXPECT_EQ(line.size(), 179u);
    EXPECT_EQ(lines[47], std::wstring(179, L' '));
}

TEST(ScreenAsHex, CharactersPastTheScreenNeverAppear) {
    std::wstring s = Spaces4000;
    for (std::size_t i = 3840; i < s.size(); ++i) s[i] = L'X';
    const std::wstring dump = ScreenAsHex(s, FakeCodePage());
    EXPECT_EQ(dump, ScreenAsHex(Spaces4000, FakeCodePage()));
    EXPECT_EQ(dump.find(L"58"), std::wstring::npos);
}

TEST(ScreenAsHex, DoubleByteCharacterFillsTwoCells) {
    DoubleByteCodePage codePage;
    std::wstring s = Spaces4000;
    s[0] = L'\u3042';
    s[1] = L'A';
    const std::wstring dump = ScreenAsHex(s, codePage);
    EXPECT_EQ(HexCell(dump, 1), L"82");
    EXPECT_EQ(HexCell(dump, 2), L"A0");
    EXPECT_EQ(HexCell(dump, 3), L"41");
    EXPECT_EQ(HexCell(dump, 4), L"20");
    // The screen still ends after 3840 cells: the pair pushed the last space out.
    EXPECT_EQ(dump.size(), 48u * 181u);
    EXPECT_EQ(HexCell(dump, 3840), L"20");
}

TEST(ScreenAsHex, DoubleByteCharacterAtTheEndLosesItsSecondByte) {
    DoubleByteCodePage codePage;
    std::wstring s = Spaces4000;
    s[3839] = L'\u3042';
    const std::wstring dump = ScreenAsHex(s, codePage);
    EXPECT_EQ(HexCell(dump, 3840), L"82");
    EXPECT_EQ(dump.size(), 48u * 181u);
    EXPECT_EQ(dump.substr(dump.size() - 4), L"82\r\n");
}

}  // namespace
