// The About dialog as the user meets it: its texts and version, where its controls sit, its
// frame, that it is modeless and single, and the keys and buttons that close it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about/AboutContent.h"
#include "about/frmAbout_win.h"
#include "platform/Dpi_win.h"
#include "tests/win32/about/AboutTestSupport_win.h"

namespace {

// The About box of the running test, held as the main window holds it.
about::frmAbout* g_about = nullptr;
HWND AboutWindow() { return g_about ? g_about->Window() : nullptr; }
bool AboutOpen() { return g_about && g_about->Open(); }

int g_closedCount = 0;
bool g_windowGoneWhenClosed = false;
void OnClosed() {
    ++g_closedCount;
    g_windowGoneWhenClosed = AboutWindow() == nullptr && !AboutOpen();
}

std::wstring TextOf(HWND hwnd) {
    std::vector<wchar_t> buffer(GetWindowTextLengthW(hwnd) + 1);
    GetWindowTextW(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

// A child's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        HWND dialog = AboutWindow();
        if (dialog && IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A key as the message loop hands it to the dialog manager.
void PressThroughDialogManager(UINT message, WPARAM key) {
    HWND dialog = AboutWindow();
    ASSERT_NE(dialog, nullptr);
    MSG msg{};
    msg.hwnd = GetFocus() ? GetFocus() : dialog;
    msg.message = message;
    msg.wParam = key;
    msg.lParam = message == WM_SYSCHAR ? (1 | (1 << 29)) : 1;  // Alt is down for WM_SYSCHAR
    EXPECT_TRUE(IsDialogMessageW(dialog, &msg));
    Pump();
}

class AboutDialogWin : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HcAboutTestOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, L"HcAboutTestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                40, 40, 500, 400, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(owner, nullptr);
        g_closedCount = 0;
        g_windowGoneWhenClosed = false;
        g_about = &box;
    }
    void TearDown() override {
        if (HWND dialog = AboutWindow()) DestroyWindow(dialog);
        if (owner && IsWindow(owner)) DestroyWindow(owner);
        Pump();
        g_about = nullptr;
    }
    HWND Open() {
        box.Show(owner);
        Pump();
        return AboutWindow();
    }
    HWND Item(int id) { return GetDlgItem(AboutWindow(), id); }

    HWND owner = nullptr;
    about::frmAbout box{&OnClosed};
};

TEST_F(AboutDialogWin, TextsAndTheVersionOfTheRunningProgram) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog), L"About RAVURO3270 DLL Sample App");
    EXPECT_EQ(TextOf(Item(about::IDC_ABOUT_LBLTITLE)), L"RAVURO3270 PLUS DLL Sample Application");
    // This exe's VERSIONINFO is 1.1.9.0: major, minor and the third field.
    EXPECT_EQ(TextOf(Item(about::IDC_ABOUT_LBLVERSION)), L"Version 1.1.9");
    EXPECT_EQ(TextOf(Item(about::IDC_ABOUT_LBLDESCRIPTION)), about::AboutDescription);
    EXPECT_EQ(TextOf(Item(about::IDC_ABOUT_LBLDISCLAIMER)).rfind(L"Warning:  ", 0), 0u);
    EXPECT_EQ(TextOf(Item(about::IDC_ABOUT_CMDOK)), L"OK");
    EXPECT_EQ(TextOf(Item(about::IDC_ABOUT_CMDSYSINFO)), L"&System Info...");
    // OK is the default button and has the focus.
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK);
    EXPECT_EQ(GetFocus(), Item(about::IDC_ABOUT_CMDOK));
    EXPECT_TRUE(GetWindowLongPtrW(Item(about::IDC_ABOUT_CMDOK), GWL_STYLE) & BS_DEFPUSHBUTTON);

    unsigned major = 0, minor = 0, revision = 0;
    EXPECT_TRUE(about::ReadOwnVersion(major, minor, revision));
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 1u);
    EXPECT_EQ(revision, 9u);
}

TEST_F(AboutDialogWin, ControlsSitAtTheirTwipsAndTheWindowHoldsThemWhole) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const int dpi = platform::SystemDpi();
    using namespace about::layout;
    struct Case {
        int id;
        about::PixelBox expected;
    } cases[] = {
        {about::IDC_ABOUT_LBLTITLE, about::ToPixels(lblTitle, dpi)},
        {about::IDC_ABOUT_LBLVERSION, about::ToPixels(lblVersion, dpi)},
        {about::IDC_ABOUT_LBLDESCRIPTION, about::ToPixels(lblDescription, dpi)},
        {about::IDC_ABOUT_LINE1_1, about::ToPixels(Line1_1, dpi)},
        {about::IDC_ABOUT_LINE1_0, about::ToPixels(Line1_0, dpi)},
        {about::IDC_ABOUT_LBLDISCLAIMER, about::ToPixels(lblDisclaimer, dpi)},
        {about::IDC_ABOUT_CMDOK, about::ToPixels(cmdOK, dpi)},
        {about::IDC_ABOUT_CMDSYSINFO, about::ToPixels(cmdSysInfo, dpi)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        RECT r = ClientRectOf(Item(c.id));
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right - r.left, c.expected.width);
        EXPECT_EQ(r.bottom - r.top, c.expected.height);
    }
    // The picture sits at its place and takes the size of the icon.
    RECT icon = ClientRectOf(Item(about::IDC_ABOUT_PICICON));
    EXPECT_EQ(icon.left, platform::Px(240));
    EXPECT_EQ(icon.top, platform::Px(240));
    EXPECT_EQ(icon.right - icon.left, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(icon.bottom - icon.top, GetSystemMetrics(SM_CYICON));
    EXPECT_NE(SendMessageW(Item(about::IDC_ABOUT_PICICON), STM_GETICON, 0, 0), 0);

    // Designed outer size where it holds the controls, else just enough for them.
    RECT outer, client;
    GetWindowRect(dialog, &outer);
    GetClientRect(dialog, &client);
    about::PixelSize needed = about::NeededClient(dpi);
    about::PixelSize nonClient{(outer.right - outer.left) - client.right,
                               (outer.bottom - outer.top) - client.bottom};
    about::PixelSize expected = about::FitOuterSize(
        {platform::Px(FormWidth), platform::Px(FormHeight)}, nonClient, needed);
    EXPECT_EQ(outer.right - outer.left, expected.width);
    EXPECT_EQ(outer.bottom - outer.top, expected.height);
    EXPECT_GE(client.right, needed.width);
    EXPECT_GE(client.bottom, needed.height);
    EXPECT_EQ(outer.left, platform::Px(FormLeft));
    EXPECT_EQ(outer.top, platform::Px(FormTop));
    if (dpi == 96) {
        // The designed 382 x 237 leaves 376 x 212 inside Wine's frame; the controls need 377 x 230.
        EXPECT_EQ(client.right, 377);
        EXPECT_EQ(client.bottom, 230);
    }
}

TEST_F(AboutDialogWin, EtchedSeparatorIsGreyOverWhite) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(dialog);
    Pump();
    RECT grey = ClientRectOf(Item(about::IDC_ABOUT_LINE1_1));
    RECT white = ClientRectOf(Item(about::IDC_ABOUT_LINE1_0));
    HDC dc = GetDC(dialog);
    int x = (grey.left + grey.right) / 2;
    EXPECT_EQ(GetPixel(dc, x, grey.top), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, x, white.top), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, x, white.top + 1), RGB(255, 255, 255));
    ReleaseDC(dialog, dc);
}

TEST_F(AboutDialogWin, FixedDialogFrameOwnedByTheMainWindowOutOfTheTaskBar) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD));
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // This exe has no icon of its own, so the dialog shows the standard application icon.
    auto icon = reinterpret_cast<HICON>(
        SendMessageW(Item(about::IDC_ABOUT_PICICON), STM_GETICON, 0, 0));
    EXPECT_EQ(icon, LoadIconW(nullptr, IDI_APPLICATION));
}

TEST_F(AboutDialogWin, ModelessTheMainWindowStaysUsable) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Show has returned with the dialog open, and the owner still takes input.
    EXPECT_TRUE(AboutOpen());
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    SetActiveWindow(owner);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(AboutDialogWin, EnterEscOkAndTheCloseBoxCloseIt) {
    struct Case {
        const char* what;
        void (*close)(HWND dialog);
    } cases[] = {
        {"Enter", [](HWND) { PressThroughDialogManager(WM_KEYDOWN, VK_RETURN); }},
        {"Esc", [](HWND) { PressThroughDialogManager(WM_KEYDOWN, VK_ESCAPE); }},
        {"OK button", [](HWND dialog) {
             SendMessageW(GetDlgItem(dialog, about::IDC_ABOUT_CMDOK), BM_CLICK, 0, 0);
         }},
        {"close box", [](HWND dialog) { SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Esc with the focus on System Info", [](HWND dialog) {
             SetFocus(GetDlgItem(dialog, about::IDC_ABOUT_CMDSYSINFO));
             PressThroughDialogManager(WM_KEYDOWN, VK_ESCAPE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_closedCount = 0;
        HWND dialog = Open();
        ASSERT_NE(dialog, nullptr);
        c.close(dialog);
        Pump();
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_FALSE(AboutOpen());
        EXPECT_EQ(AboutWindow(), nullptr);
        EXPECT_EQ(g_closedCount, 1);
        EXPECT_TRUE(g_windowGoneWhenClosed);
        EXPECT_TRUE(IsWindow(owner));
    }
}

BOOL CALLBACK CountAboutWindows(HWND hwnd, LPARAM count) {
    if (TextOf(hwnd) == about::AboutCaption) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(AboutDialogWin, OpeningTwiceShowsTheOneDialog) {
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    SetActiveWindow(owner);
    HWND second = Open();
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetActiveWindow(), first);
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountAboutWindows, reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count, 1);
    // Once closed, About opens a new one.
    DestroyWindow(first);
    Pump();
    HWND third = Open();
    EXPECT_NE(third, nullptr);
    EXPECT_TRUE(IsWindow(third));
}

TEST_F(AboutDialogWin, DestroyedWithItsOwnerAndTheMainWindowIsTold) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    DestroyWindow(owner);
    owner = nullptr;
    Pump();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(AboutOpen());
    EXPECT_EQ(g_closedCount, 1);
}

TEST_F(AboutDialogWin, SystemInfoAccessKeyRunsTheLauncher) {
    about_test::SysInfoValues values;  // neither value: the launcher fails with its message
    about_test::CaughtBoxes boxes;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    PressThroughDialogManager(WM_SYSCHAR, L's');
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"System Information Is Unavailable At This Time");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"RAVURO_ROZ_UDIVUD");
    // No owner and task-modal: neither the main window nor the dialog takes input meanwhile.
    EXPECT_EQ(boxes.Boxes()[0].owner, nullptr);
    EXPECT_TRUE(boxes.Boxes()[0].flags & MB_TASKMODAL);
    EXPECT_TRUE(AboutOpen());  // the dialog stays open after the message

    boxes.Clear();
    SendMessageW(Item(about::IDC_ABOUT_CMDSYSINFO), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

}  // namespace
