// A typical session, as a user would run it, of the console exe on the simulated session that
// the build puts beside it: connect, search, copy a string onto the screen, see it in the copied
// screen, send Enter, query the cursor, disconnect, and the code for a screen copy afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "hllapi/ReturnCodes.h"
#include "tests/e2e/Driver_win.h"
#include "tests/win32/support/Fixtures_win.h"

using namespace e2e;

namespace {

constexpr int kData = 0, kLength = 1, kCode = 2;

// Character at a 1-based screen position in the text view's lines ("Line n: " and the row).
wchar_t AtPosition(const std::vector<std::wstring>& lines, int position) {
    std::size_t row = static_cast<std::size_t>(position - 1) / 80;
    std::size_t column = static_cast<std::size_t>(position - 1) % 80;
    if (row >= lines.size() || lines[row].size() < 9 + 80) return L'\0';
    return lines[row][9 + column];
}

// With the session in the library host, and inside the console (/inprocess).
class SimSessionE2e : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(SimSessionE2e, TypicalSession) {
    ConsoleProcess console;
    ASSERT_TRUE(console.Start(testing_support::BinFolder() + L"\\hllapi-console.exe", GetParam()));
    const MainControls& c = console.Controls();
    auto row = [&](int r) { return TextOf(c.boxes[r]); };
    auto execute = [&](int position) {
        EXPECT_TRUE(console.Choose(position));
        EXPECT_TRUE(console.Click(c.execute));
    };

    // Enter right after start-up connects.
    console.PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return row(kCode) == L"0"; })) << "connect";

    ASSERT_TRUE(console.Choose(4));
    ASSERT_TRUE(console.SetText(c.boxes[kData], L"Welcome"));
    ASSERT_TRUE(console.Click(c.execute));
    ASSERT_TRUE(WaitUntil([&] { return row(kCode) == L"0"; })) << "search";
    int found = std::stoi(row(kLength));
    EXPECT_GT(found, 0);

    ASSERT_TRUE(console.Choose(6));
    ASSERT_TRUE(console.SetText(c.boxes[kData], L"HELLO"));
    ASSERT_TRUE(console.Click(c.execute));
    ASSERT_TRUE(WaitUntil([&] { return row(kCode) == L"0"; })) << "copy string to 1860";

    execute(3);
    std::vector<std::wstring> lines;
    ASSERT_TRUE(ReadView(console, L"Text", lines));
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(lines[0].substr(0, 9), L"Line 1:  ");
    // The search's position is where the word stands; the string landed at 1860.
    std::wstring word;
    for (int i = 0; i < 7; ++i) word += AtPosition(lines, found + i);
    EXPECT_EQ(word, L"Welcome");
    std::wstring copied;
    for (int i = 0; i < 5; ++i) copied += AtPosition(lines, 1860 + i);
    EXPECT_EQ(copied, L"HELLO");
    // Rows 25 to 48 lie beyond the 24-row screen; the copy left them as sent: spaces.
    EXPECT_EQ(lines[30], L"Line 31: " + std::wstring(80, L' '));
    ASSERT_TRUE(WaitUntil([&] { return row(kCode) == L"0"; })) << "copy presentation space";

    execute(2);  // Enter: the host answers with a new screen
    ASSERT_TRUE(WaitUntil([&] { return row(kCode) == L"0"; })) << "send key";

    execute(5);
    ASSERT_TRUE(WaitUntil([&] { return row(kCode) == L"0"; })) << "query cursor";
    int cursor = std::stoi(row(kLength));
    EXPECT_GE(cursor, 1);
    EXPECT_LE(cursor, 1920);

    execute(1);
    ASSERT_TRUE(WaitUntil([&] { return row(kCode) == L"0"; })) << "disconnect";

    // Not connected any more: the copy reports code 1 and shows no view.
    execute(3);
    HWND box = console.WaitForWindowOfClass(L"#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(TextOf(box), L"RAVURO_ROZ_UDIVUD");
    EXPECT_EQ(BoxText(box), hllapi::ReturnCodeMessage(1));
    Dismiss(box);
    ASSERT_TRUE(console.WaitGone(box));
    EXPECT_TRUE(WaitUntil([&] { return row(kCode) == L"1"; }));
    EXPECT_EQ(console.FindWindowOfClass(L"frmQuestion"), nullptr);

    console.PressKey(VK_ESCAPE);
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 0u);
}

std::string ModeName(const ::testing::TestParamInfo<const wchar_t*>& info) {
    return info.param[0] ? "InProcess" : "Host";
}

INSTANTIATE_TEST_SUITE_P(Modes, SimSessionE2e, ::testing::Values(L"", L"/inprocess"), ModeName);

}  // namespace
