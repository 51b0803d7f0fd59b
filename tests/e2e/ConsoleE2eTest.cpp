// The console exe started under Wine and driven from outside against the recording
// whllapi.dll: start-up, each function with empty fields, typed counts and positions, the two
// views of a copied screen, return-code boxes, Enter, Esc and the menus, and the failures of the
// library.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "console/Catalogue.h"
#include "console/Messages.h"
#include "hllapi/ReturnCodes.h"
#include "tests/e2e/Boxes_win.h"
#include "tests/e2e/Driver_win.h"
#include "tests/win32/support/Fixtures_win.h"

using namespace e2e;

namespace {

constexpr int kData = 0, kLength = 1, kCode = 2;

// Each case runs with the library in the library host and with it inside the console
// (/inprocess): the console behaves the same either way.
class ConsoleE2e : public ::testing::TestWithParam<const wchar_t*> {
protected:
    // Starts a console in a folder of its own with the fixture library (null: none), whose
    // calls answer with reply.
    void Launch(const wchar_t* fixture, const wchar_t* reply = L"") {
        std::wstring folder = testing_support::ExeFolder() + L"\\" +
                              (fixture ? fixture : L"nolibrary");
        exe = PrepareConsole(folder, fixture);
        ASSERT_FALSE(exe.empty());
        log = folder + L"\\calls.log";
        DeleteFileW(log.c_str());
        SetEnvironmentVariableW(L"HC_FIXTURE_LOG", log.c_str());
        SetEnvironmentVariableW(L"HC_FIXTURE_REPLY", reply);
        ASSERT_TRUE(console.Start(exe, GetParam())) << "the main window did not appear";
        c = console.Controls();
    }

    std::wstring Row(int row) const { return TextOf(c.boxes[row]); }
    std::wstring Caption(int row) const { return TextOf(c.labels[row]); }
    bool Enabled(int row) const { return IsWindowEnabled(c.boxes[row]) != FALSE; }

    std::wstring TakeBox(const std::wstring& caption) { return e2e::TakeBox(console, caption); }

    std::wstring exe, log;
    ConsoleProcess console;
    MainControls c;
};

TEST_P(ConsoleE2e, StartsCentredOnConnectWithTheRowsOfPositionZero) {
    Launch(L"recording");
    RECT outer, client;
    GetWindowRect(console.Main(), &outer);
    GetClientRect(console.Main(), &client);
    std::printf("main window at 96 DPI: outer %ld x %ld, client %ld x %ld\n",
                outer.right - outer.left, outer.bottom - outer.top, client.right, client.bottom);
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    // Centred with the designed size (617 x 304 pixels), then made 340 high by the first display.
    EXPECT_EQ(outer.left, 332);
    EXPECT_EQ(outer.top, 360);
    EXPECT_EQ(outer.right - outer.left, 617);
    EXPECT_EQ(outer.bottom - outer.top, 340);

    EXPECT_EQ(TextOf(c.banner), L"RAVURO3270 DLL SAMPLE PROGRAM");
    EXPECT_EQ(TextOf(c.list), L"Connect Presentation Space");
    EXPECT_EQ(TextOf(c.execute), L"Execute");
    EXPECT_EQ(TextOf(c.exit), L"Exit Program");
    const wchar_t* captions[] = {L"Session ID:", L"Data Length:", L"Return Code:"};
    const wchar_t* texts[] = {L"A", L"1", L""};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Caption(row), captions[row]);
        EXPECT_EQ(Row(row), texts[row]);
        EXPECT_FALSE(Enabled(row)) << row;
    }
    EXPECT_EQ(console.FocusedControl(), c.list);
    EXPECT_TRUE(ReadLog(log).empty()) << "nothing is called before Execute";
    EXPECT_TRUE(console.Hosts().empty()) << "the library host starts at the first call";
}

TEST_P(ConsoleE2e, EachFunctionWithEmptyFieldsSendsItsDefaults) {
    // Every call answers code 0 and, where the emulator writes the length, 77.
    Launch(L"recording", L"rc=0;len=77");
    struct Case {
        int position;
        int function, length, position_;
        std::string data;
        const wchar_t *lengthAfter, *codeAfter;
    } cases[] = {
        {0, 1, 1, 0, "A", L"1", L"0"},
        {1, 2, 1, 0, "A", L"1", L"0"},
        {2, 3, 2, 0, "@E", L"0", L"0"},
        {3, 5, 0, 0, std::string(4000, ' '), L"N/A", L"0"},
        {4, 6, 7, 1, "Welcome", L"77", L"0"},
        {5, 7, 0, 0, "", L"77", L"0"},
        {6, 15, 13, 1860, "Sample string", L"", L"0"},
        {7, 40, 0, 1862, "", L"N/A", L"0"},
    };
    std::size_t calls = 0;
    for (const Case& k : cases) {
        ASSERT_TRUE(console.Choose(k.position));
        EXPECT_EQ(Row(kCode), L"") << k.position;
        ASSERT_TRUE(console.Click(c.execute)) << k.position;
        if (k.function == 5) {
            // The screen copy asks how to view it; Cancel shows nothing.
            HWND prompt = console.WaitForWindowOfClass(L"frmQuestion");
            ASSERT_NE(prompt, nullptr);
            PostMessageW(GetDlgItem(prompt, IDCANCEL), BM_CLICK, 0, 0);
            ASSERT_TRUE(console.WaitGone(prompt));
        }
        ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).size() == calls + 1; })) << k.position;
        ASSERT_TRUE(WaitUntil([&] { return Row(kCode) == k.codeAfter; })) << k.position;
        ++calls;
        LoggedCall call = ReadLog(log).back();
        EXPECT_EQ(call.function, k.function) << k.position;
        EXPECT_EQ(call.length, k.length) << k.position;
        EXPECT_EQ(call.position, k.position_) << k.position;
        EXPECT_EQ(Hex(call.data), Hex(k.data)) << k.position;
        EXPECT_EQ(Row(kLength), k.lengthAfter) << k.position;
        EXPECT_EQ(Row(kCode), k.codeAfter) << k.position;
        EXPECT_EQ(console.FindWindowOfClass(L"#32770"), nullptr) << "code 0 shows no box";
        EXPECT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.list; })) << k.position;
    }
}

TEST_P(ConsoleE2e, TypedCountsAndPositionsAreSent) {
    Launch(L"recording", L"rc=0");
    struct Case {
        int position;
        const wchar_t *data, *length, *code;
        int function, sentLength, sentPosition;
        std::string sentData;
    } cases[] = {
        // A count below the text's length sends the whole text and that count.
        {6, L"Hello", L"3", L"1900", 15, 3, 1900, "Hello"},
        // Counts and positions are rounded half to even.
        {4, L"ab", L"2.5", L"12.5", 6, 2, 12, "ab"},
        // Blanks inside a number are skipped: a 1, a space and a 9 is 19.
        {7, nullptr, nullptr, L"1 9", 40, 0, 19, ""},
        // Send Key sends what was typed, with its length.
        {2, L"abc@E", nullptr, nullptr, 3, 5, 0, "abc@E"},
    };
    std::size_t calls = 0;
    for (const Case& k : cases) {
        ASSERT_TRUE(console.Choose(k.position));
        // The data text first: its change rewrites the length, which is typed afterwards.
        if (k.data) {
            ASSERT_TRUE(console.SetText(c.boxes[kData], k.data));
        }
        if (k.length) {
            ASSERT_TRUE(console.SetText(c.boxes[kLength], k.length));
        }
        if (k.code) {
            ASSERT_TRUE(console.SetText(c.boxes[kCode], k.code));
        }
        ASSERT_TRUE(console.Click(c.execute));
        ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).size() == calls + 1; })) << k.position;
        ++calls;
        LoggedCall call = ReadLog(log).back();
        EXPECT_EQ(call.function, k.function);
        EXPECT_EQ(call.length, k.sentLength) << k.position;
        EXPECT_EQ(call.position, k.sentPosition) << k.position;
        EXPECT_EQ(call.data, k.sentData) << k.position;
        EXPECT_TRUE(WaitUntil([&] { return Row(kCode) == L"0"; })) << k.position;
    }
}

TEST_P(ConsoleE2e, CopyPresentationSpaceShowsBothViews) {
    // The emulator fills the first row with A and leaves the rest of the buffer as it was.
    Launch(L"recording", L"rc=0;fill=41;fillcount=80");
    ASSERT_TRUE(console.Choose(3));

    const std::wstring row(80, L'A'), blank(80, L' ');
    for (int view = 0; view < 2; ++view) {
        ASSERT_TRUE(console.Click(c.execute));
        std::vector<std::wstring> lines;
        ASSERT_TRUE(ReadView(console, view == 0 ? L"Text" : L"Hex", lines));
        ASSERT_EQ(lines.size(), 48u) << "48 lines";
        if (view == 0) {
            EXPECT_EQ(lines[0], L"Line 1:  " + row);
            EXPECT_EQ(lines[1], L"Line 2:  " + blank);
            EXPECT_EQ(lines[9], L"Line 10: " + blank);
            EXPECT_EQ(lines[47], L"Line 48: " + blank);
        } else {
            std::wstring groupA = L"41414141", groupSpace = L"20202020";
            std::wstring first = groupA, second = groupSpace;
            for (int g = 1; g < 20; ++g) {
                first += L" " + groupA;
                second += L" " + groupSpace;
            }
            EXPECT_EQ(lines[0], first);
            EXPECT_EQ(lines[1], second);
            EXPECT_EQ(lines[47], second);
        }
        EXPECT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.list; }));
        EXPECT_EQ(Row(kCode), L"0");
    }
}

TEST_P(ConsoleE2e, NonZeroCodesAreReportedInABox) {
    Launch(L"recording", L"rc=9");
    ASSERT_TRUE(console.Click(c.execute));
    EXPECT_EQ(TakeBox(L"RAVURO_ROZ_UDIVUD"), hllapi::ReturnCodeMessage(9));
    EXPECT_TRUE(WaitUntil([&] { return Row(kCode) == L"9"; }));
    EXPECT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.list; }));
}

TEST_P(ConsoleE2e, CopyWithCodeOneReportsItAndShowsNoView) {
    Launch(L"recording", L"rc=1");
    ASSERT_TRUE(console.Choose(3));
    ASSERT_TRUE(console.Click(c.execute));
    EXPECT_EQ(TakeBox(L"RAVURO_ROZ_UDIVUD"), hllapi::ReturnCodeMessage(1));
    EXPECT_TRUE(WaitUntil([&] { return Row(kCode) == L"1"; }));
    EXPECT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.list; }));
    EXPECT_EQ(console.FindWindowOfClass(L"frmQuestion"), nullptr);
}

TEST_P(ConsoleE2e, EnterExecutesAndEnterOnExitCloses) {
    Launch(L"recording", L"rc=0");
    console.PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).size() == 1; }));
    EXPECT_EQ(ReadLog(log)[0].function, 1);
    EXPECT_TRUE(WaitUntil([&] { return Row(kCode) == L"0"; }));
    EXPECT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.list; }));

    // Tab to Execute, then to Exit: Enter there closes the program without executing.
    console.PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.execute; }));
    console.PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.exit; }));
    console.PressKey(VK_RETURN);
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadLog(log).size(), 1u);
}

TEST_P(ConsoleE2e, EscClosesFromATextBox) {
    Launch(L"recording", L"rc=0");
    ASSERT_TRUE(console.Choose(2));
    console.PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return console.FocusedControl() == c.boxes[kData]; }));
    console.PressKey(VK_ESCAPE);
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(ReadLog(log).empty());
}

TEST_P(ConsoleE2e, MenusByTheirAccessKeys) {
    Launch(L"recording", L"rc=0");
    // Alt+U opens Function, E chooses Execute.
    PostMessageW(console.Main(), WM_SYSCOMMAND, SC_KEYMENU, L'u');
    Sleep(100);
    console.PressKey('E');
    ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).size() == 1; })) << "Function -> Execute";
    EXPECT_EQ(ReadLog(log)[0].function, 1);

    // Help -> About opens the About box, which keeps the program alive after File -> Exit.
    PostMessageW(console.Main(), WM_SYSCOMMAND, SC_KEYMENU, L'h');
    Sleep(100);
    console.PressKey('A');
    HWND about = console.WaitForWindowWithCaption(L"About RAVURO3270 DLL Sample App");
    ASSERT_NE(about, nullptr) << "Help -> About";
    EXPECT_TRUE(IsWindowEnabled(console.Main())) << "the About box is modeless";

    PostMessageW(console.Main(), WM_SYSCOMMAND, SC_KEYMENU, L'f');
    Sleep(100);
    console.PressKey('X');
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(console.Main()); })) << "File -> Exit";
    Sleep(100);
    EXPECT_TRUE(console.Running()) << "the About box is still open";
    EXPECT_TRUE(IsWindowVisible(about));
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 0u);
}

TEST_P(ConsoleE2e, WithoutTheLibraryConnectSaysSoAndLeavesTheCodeEmpty) {
    Launch(nullptr);
    ASSERT_TRUE(console.Click(c.execute));
    std::wstring text = TakeBox(L"RAVURO_ROZ_UDIVUD");
    EXPECT_NE(text.find(L"Connect Presentation Space"), std::wstring::npos) << text.c_str();
    EXPECT_EQ(Row(kCode), L"");
    EXPECT_TRUE(console.Running());
}

TEST_P(ConsoleE2e, ALibraryThatFailsToLoadEndsTheProgramAfterItsMessage) {
    Launch(L"failingmain");
    ASSERT_TRUE(console.Click(c.execute));
    EXPECT_EQ(TakeBox(L"Error loading DLL"),
              L"Error loading WHLLAPI DLL\r\n\r\nThis program cannot continue!");
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 1u);
}

// A library without the entry point, or a file that is no library, gets the same box in either
// mode; only Connect's load failure ends the program.
TEST_P(ConsoleE2e, TheLoadFailuresKeepTheirBoxes) {
    struct Case {
        const wchar_t* fixture;
        int position;
        hllapi::CallFailure failure;
    } cases[] = {
        {L"noentry", 0, hllapi::CallFailure::EntryPointNotFound},
        {L"noentry", 5, hllapi::CallFailure::EntryPointNotFound},
        {L"notadll", 5, hllapi::CallFailure::LoadFailure},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.position);
        Launch(k.fixture);
        ASSERT_TRUE(console.Choose(k.position));
        ASSERT_TRUE(console.Click(c.execute));
        EXPECT_EQ(TakeBox(L"RAVURO_ROZ_UDIVUD"),
                  console::CallFailureMessage(console::Catalogue()[k.position].text, k.failure));
        EXPECT_EQ(Row(kCode), L"");
        EXPECT_TRUE(console.Running());
        EXPECT_TRUE(console.Hosts().empty());
        PostMessageW(console.Main(), WM_CLOSE, 0, 0);
        DWORD code = 99;
        ASSERT_TRUE(console.WaitExit(5000, &code));
    }
    Launch(L"notadll");
    ASSERT_TRUE(console.Click(c.execute));
    EXPECT_EQ(TakeBox(L"Error loading DLL"),
              L"Error loading WHLLAPI DLL\r\n\r\nThis program cannot continue!");
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 1u);
}

// The copy of a screen full of control bytes, CR and LF among them, views as 48 lines of 80
// columns; the dump shows each byte as it is.
TEST_P(ConsoleE2e, ControlBytesOfACopiedScreenShowAsSpacesInTheTextView) {
    Launch(L"recording", L"rc=0;fill=0D0A0901;fillcount=1920");
    ASSERT_TRUE(console.Choose(3));
    ASSERT_TRUE(console.Click(c.execute));
    std::vector<std::wstring> lines;
    ASSERT_TRUE(ReadView(console, L"Text", lines));
    ASSERT_EQ(lines.size(), 48u);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::wstring head = L"Line " + std::to_wstring(n + 1) + (n < 9 ? L":  " : L": ");
        EXPECT_EQ(lines[n], head + std::wstring(80, L' ')) << "line " << n + 1;
    }
    ASSERT_TRUE(console.Click(c.execute));
    ASSERT_TRUE(ReadView(console, L"Hex", lines));
    ASSERT_EQ(lines.size(), 48u);
    std::wstring controls = L" D A 9 1", spaces = L"20202020";
    std::wstring row = controls, blank = spaces;
    for (int group = 1; group < 20; ++group) {
        row += L" " + controls;
        blank += L" " + spaces;
    }
    EXPECT_EQ(lines[0], row);
    EXPECT_EQ(lines[23], row);
    EXPECT_EQ(lines[24], blank);
}

std::string ModeName(const ::testing::TestParamInfo<const wchar_t*>& info) {
    return info.param[0] ? "InProcess" : "Host";
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleE2e, ::testing::Values(L"", L"/inprocess"), ModeName);

}  // namespace
