// The main window in this process under Wine, on the recording whllapi.dll: its controls and
// their places, start-up, tab order, Enter and Esc through the dialog manager, the menus, the
// resize rule, and the focus after Execute. Message boxes go through the seam and are recorded.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Catalogue.h"
#include "console/ConsoleWindow_win.h"
#include "hllapi/ReturnCodes.h"
#include "platform/MessageBox_win.h"
#include "tests/win32/support/Fixtures_win.h"

using namespace console;

namespace {

using SetReplyFn = void(__stdcall*)(int, int, int, const char*, int);
using LastCallFn = int(__stdcall*)(int*, int*, int*, char*, int, int*);

struct Box {
    std::wstring text, caption;
    UINT flags;
};
std::vector<Box> g_boxes;

int __stdcall RecordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT flags) {
    g_boxes.push_back({text ? text : L"", caption ? caption : L"", flags});
    return IDOK;
}

struct LastCall {
    int calls = 0, function = 0, length = 0, position = 0;
    std::string data;
};

HMODULE g_fixture = nullptr;

// The library in this process, where the test reads what the fixture recorded.
const ConsoleOptions kInProcess{.inProcess = true};

LastCall ReadLastCall() {
    LastCall last;
    auto fn = reinterpret_cast<LastCallFn>(
        reinterpret_cast<void*>(GetProcAddress(g_fixture, "FixtureLastCall")));
    if (!fn) return last;
    char data[4096];
    int bytes = 0;
    last.calls = fn(&last.function, &last.length, &last.position, data, sizeof data, &bytes);
    last.data.assign(data, static_cast<std::size_t>(bytes < 4096 ? bytes : 4096));
    return last;
}

void SetReply(int returnCode, int setLength = 0, int length = 0) {
    auto fn = reinterpret_cast<SetReplyFn>(
        reinterpret_cast<void*>(GetProcAddress(g_fixture, "FixtureSetReply")));
    ASSERT_NE(fn, nullptr);
    fn(returnCode, setLength, length, nullptr, 0);
}

std::wstring TextOf(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

class ConsoleWindowWin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::InstallFixture(L"recording"));
        // The console's binding finds this same module when it loads whllapi.dll.
        g_fixture = LoadLibraryW((testing_support::ExeFolder() + L"\\whllapi.dll").c_str());
        ASSERT_NE(g_fixture, nullptr);
        platform::SetMessageBoxSeam(RecordBox);
    }

    void SetUp() override {
        g_boxes.clear();
        SetReply(0);
        window = std::make_unique<ROZ_UDIVUD>(GetModuleHandleW(nullptr), kInProcess);
        ASSERT_TRUE(window->Show(SW_SHOWNORMAL));
        hwnd = window->Window();
        Pump();
        quit = false;
    }

    void TearDown() override {
        window.reset();
        Pump();
    }

    // Runs the messages waiting, through the dialog manager as the program's loop does.
    void Pump() {
        MSG message;
        for (int round = 0; round < 3; ++round) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    quit = true;
                    continue;
                }
                if (window && window->RouteDialogMessage(message)) continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(1);
        }
    }

    HWND Item(int id) const { return GetDlgItem(hwnd, id); }

    // The control that has the keyboard focus, with the list's edit part counted as the list.
    HWND Focused() const {
        HWND focus = GetFocus();
        HWND list = Item(IDC_CBOFUNCTION);
        if (focus && GetParent(focus) == list) return list;
        return focus;
    }

    void Key(UINT key) {
        HWND target = GetFocus();
        PostMessageW(target, WM_KEYDOWN, key, 1);
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Pump();
    }

    void Choose(int position) {
        SendMessageW(Item(IDC_CBOFUNCTION), CB_SETCURSEL, position, 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_CBOFUNCTION, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(IDC_CBOFUNCTION)));
        Pump();
    }

    // A control's rectangle in the main window's client coordinates.
    RECT ClientRect(HWND control) const {
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    RECT Outer() const {
        RECT r;
        GetWindowRect(hwnd, &r);
        return r;
    }

    std::unique_ptr<ROZ_UDIVUD> window;
    HWND hwnd = nullptr;
    bool quit = false;
};

TEST_F(ConsoleWindowWin, ControlsSitAtTheirTwipsInsideTheFrame) {
    ASSERT_EQ(GetDeviceCaps(GetDC(nullptr), LOGPIXELSY), 96) << "the pixel values are at 96 DPI";
    EXPECT_EQ(TextOf(hwnd), L"RAVURO3270 DLL Sample Application");
    struct Case {
        int id;
        const wchar_t* windowClass;
        const wchar_t* text;
        int left, top, width, height;  // pixels at 96 DPI relative to the frame, 15 twips each
    } cases[] = {
        {IDC_LABEL4, L"Static", L"Function:", 16, 32, 92, 13},
        {IDC_CBOFUNCTION, L"ComboBox", L"Connect Presentation Space", 112, 32, 321, -1},
        {IDC_LBLDATA, L"Static", L"Session ID:", 16, 74, 94, 13},
        {IDC_TXTDATA, L"Edit", L"A", 113, 68, 321, 19},
        {IDC_LBLLENGTH, L"Static", L"Data Length:", 16, 112, 94, 13},
        {IDC_TXTDATALENGTH, L"Edit", L"1", 112, 104, 321, 21},
        {IDC_LBLRETURNCODE, L"Static", L"Return Code:", 16, 150, 95, 13},
        {IDC_TXTRETURNCODE, L"Edit", L"", 113, 144, 321, 19},
        {IDC_CMDEXECUTE, L"Button", L"Execute", 88, 184, 105, 33},
        {IDC_CMDEXIT, L"Button", L"Exit Program", 280, 184, 81, 33},
    };
    RECT frame = ClientRect(Item(IDC_FRAME1));
    EXPECT_EQ(frame.right - frame.left, 449);
    EXPECT_EQ(frame.bottom - frame.top, 233);
    EXPECT_EQ(TextOf(Item(IDC_FRAME1)), L"");
    EXPECT_EQ(GetWindowLongW(Item(IDC_FRAME1), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
    for (const Case& c : cases) {
        HWND control = Item(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        wchar_t windowClass[64];
        GetClassNameW(control, windowClass, 64);
        EXPECT_STREQ(windowClass, c.windowClass) << c.id;
        EXPECT_EQ(TextOf(control), c.text) << c.id;
        RECT r = ClientRect(control);
        EXPECT_EQ(r.left - frame.left, c.left) << c.id;
        EXPECT_EQ(r.top - frame.top, c.top) << c.id;
        EXPECT_EQ(r.right - r.left, c.width) << c.id;
        if (c.height >= 0) {
            EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
        }
    }
    // The Function list has an editable text part and the eight entries in order.
    HWND list = Item(IDC_CBOFUNCTION);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & 3, CBS_DROPDOWN);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 8);
    for (int i = 0; i < 8; ++i) {
        wchar_t entry[128] = {};
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
        EXPECT_EQ(entry, Catalogue()[static_cast<std::size_t>(i)].text);
    }
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    // Execute is the default button, Exit the cancel button.
    EXPECT_EQ(LOWORD(SendMessageW(hwnd, DM_GETDEFID, 0, 0)), IDC_CMDEXECUTE);
    EXPECT_EQ(GetWindowLongW(Item(IDC_CMDEXECUTE), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetDlgCtrlID(Item(IDC_CMDEXIT)), IDCANCEL);
}

TEST_F(ConsoleWindowWin, FontsAreMsSansSerifWithABoldBanner) {
    struct Case {
        int id;
        LONG weight;
    } cases[] = {{IDC_LABEL3, FW_BOLD},     {IDC_LABEL4, FW_NORMAL},     {IDC_CBOFUNCTION, FW_NORMAL},
                 {IDC_TXTDATA, FW_NORMAL},  {IDC_LBLRETURNCODE, FW_NORMAL}, {IDC_CMDEXECUTE, FW_NORMAL}};
    for (const Case& c : cases) {
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(Item(c.id), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr) << c.id;
        LOGFONTW info{};
        ASSERT_GT(GetObjectW(font, sizeof info, &info), 0);
        EXPECT_STREQ(info.lfFaceName, L"MS Sans Serif") << c.id;
        EXPECT_EQ(info.lfHeight, -11) << c.id;  // 8.25 pt at 96 DPI
        EXPECT_EQ(info.lfWeight, c.weight) << c.id;
    }
    EXPECT_EQ(GetWindowLongW(Item(IDC_LABEL3), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
    EXPECT_EQ(TextOf(Item(IDC_LABEL3)), L"RAVURO3270 DLL SAMPLE PROGRAM");
}

TEST_F(ConsoleWindowWin, StartsCentredWithTheRowsOfTheFirstEntry) {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    RECT outer = Outer();
    // Centred on the designed size: 19200 div 2 - 9255 div 2 = 4973 twips, 15360 div 2 -
    // 4560 div 2 = 5400 twips; the first display then makes it 5095 twips high (340 px).
    EXPECT_EQ(outer.left, 332);
    EXPECT_EQ(outer.top, 360);
    EXPECT_EQ(outer.right - outer.left, 617);
    EXPECT_EQ(outer.bottom - outer.top, 340);
    // The banner across the width at 220 twips, the frame 220 twips above the centred place:
    // (9255 - 6735) div 2 = 1260, (5100 - 3495) div 2 - 220 = 582 twips.
    RECT banner = ClientRect(Item(IDC_LABEL3));
    EXPECT_EQ(banner.left, 0);
    EXPECT_EQ(banner.top, 15);
    EXPECT_EQ(banner.right - banner.left, 617);
    RECT frame = ClientRect(Item(IDC_FRAME1));
    EXPECT_EQ(frame.left, 84);
    EXPECT_EQ(frame.top, 39);

    struct Row {
        int label, box;
        const wchar_t *caption, *text;
        bool enabled;
    } rows[] = {
        {IDC_LBLDATA, IDC_TXTDATA, L"Session ID:", L"A", false},
        {IDC_LBLLENGTH, IDC_TXTDATALENGTH, L"Data Length:", L"1", false},
        {IDC_LBLRETURNCODE, IDC_TXTRETURNCODE, L"Return Code:", L"", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TextOf(Item(row.label)), row.caption);
        EXPECT_EQ(TextOf(Item(row.box)), row.text) << row.caption;
        EXPECT_EQ(IsWindowEnabled(Item(row.box)) != FALSE, row.enabled) << row.caption;
    }
    EXPECT_EQ(Focused(), Item(IDC_CBOFUNCTION));
}

TEST_F(ConsoleWindowWin, ChoosingAnEntryShowsItsRowsAndTypingFollowsTheLengthRule) {
    Choose(2);
    EXPECT_EQ(TextOf(Item(IDC_LBLDATA)), L"Send Key String:");
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_TXTDATA)));
    EXPECT_EQ(TextOf(Item(IDC_TXTDATALENGTH)), L"0");
    SetWindowTextW(Item(IDC_TXTDATA), L"abc");
    EXPECT_EQ(TextOf(Item(IDC_TXTDATALENGTH)), L"3");

    Choose(4);
    EXPECT_EQ(TextOf(Item(IDC_LBLLENGTH)), L"String Length:");
    EXPECT_EQ(TextOf(Item(IDC_LBLRETURNCODE)), L"Position:");
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_TXTDATALENGTH)));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_TXTRETURNCODE)));
    SetWindowTextW(Item(IDC_TXTDATALENGTH), L"10");
    EXPECT_EQ(TextOf(Item(IDC_TXTDATALENGTH)), L"10");
    SetWindowTextW(Item(IDC_TXTDATA), L"x");
    EXPECT_EQ(TextOf(Item(IDC_TXTDATALENGTH)), L"1");

    Choose(7);
    EXPECT_EQ(TextOf(Item(IDC_TXTDATA)), L"N/A");
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_TXTDATA)));
    EXPECT_EQ(TextOf(Item(IDC_LBLRETURNCODE)), L"Cursor Position:");
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_TXTRETURNCODE)));
}

TEST_F(ConsoleWindowWin, TabGoesThroughTheEnabledControlsInTableOrder) {
    Choose(4);  // all three rows editable
    SetFocus(Item(IDC_CBOFUNCTION));
    const int order[] = {IDC_TXTDATA, IDC_TXTDATALENGTH, IDC_TXTRETURNCODE, IDC_CMDEXECUTE,
                         IDC_CMDEXIT, IDC_CBOFUNCTION};
    for (int id : order) {
        Key(VK_TAB);
        EXPECT_EQ(Focused(), Item(id)) << id;
    }
    Choose(0);  // disabled rows are passed over
    SetFocus(Item(IDC_CBOFUNCTION));
    for (int id : {IDC_CMDEXECUTE, IDC_CMDEXIT, IDC_CBOFUNCTION}) {
        Key(VK_TAB);
        EXPECT_EQ(Focused(), Item(id)) << id;
    }
}

TEST_F(ConsoleWindowWin, EnterExecutesAndGivesTheFocusBackToTheList) {
    int before = ReadLastCall().calls;
    Choose(4);
    SetWindowTextW(Item(IDC_TXTDATA), L"Welcome");
    SetReply(0, 1, 42);
    SetFocus(Item(IDC_TXTDATA));
    Key(VK_RETURN);
    LastCall last = ReadLastCall();
    EXPECT_EQ(last.calls, before + 1);
    EXPECT_EQ(last.function, 6);
    EXPECT_EQ(last.data, "Welcome");
    EXPECT_EQ(last.length, 7);
    EXPECT_EQ(last.position, 1);
    EXPECT_EQ(TextOf(Item(IDC_TXTDATALENGTH)), L"42");
    EXPECT_EQ(TextOf(Item(IDC_TXTRETURNCODE)), L"0");
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(Focused(), Item(IDC_CBOFUNCTION));
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(ConsoleWindowWin, EnterOnTheExitButtonClosesInsteadOfExecuting) {
    int before = ReadLastCall().calls;
    SetFocus(Item(IDC_CBOFUNCTION));
    Key(VK_TAB);
    ASSERT_EQ(Focused(), Item(IDC_CMDEXECUTE));
    Key(VK_TAB);
    ASSERT_EQ(Focused(), Item(IDC_CMDEXIT));
    Key(VK_RETURN);
    EXPECT_EQ(ReadLastCall().calls, before);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(quit);
}

TEST_F(ConsoleWindowWin, EscClosesFromEveryControl) {
    // The list, an edit and the Execute button; each time on a fresh window.
    for (int id : {IDC_CBOFUNCTION, IDC_TXTDATA, IDC_CMDEXECUTE}) {
        if (!window) {
            window = std::make_unique<ROZ_UDIVUD>(GetModuleHandleW(nullptr), kInProcess);
            ASSERT_TRUE(window->Show(SW_SHOWNORMAL));
            hwnd = window->Window();
            Pump();
            quit = false;
        }
        Choose(2);  // the data row is editable here
        SetFocus(Item(id));
        Key(VK_ESCAPE);
        EXPECT_FALSE(IsWindow(hwnd)) << id;
        EXPECT_TRUE(quit) << id;
        window.reset();
    }
}

TEST_F(ConsoleWindowWin, MenusHaveAccessKeysAndRunTheirCommands) {
    HMENU bar = GetMenu(hwnd);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    struct Case {
        const wchar_t *menu, *item;
        int id;
    } cases[] = {{L"&File", L"E&xit", IDM_EXIT},
                 {L"F&unction", L"&Execute", IDM_EXECUTE},
                 {L"&Help", L"&About", IDM_ABOUT}};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(bar, i, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, cases[i].menu);
        HMENU popup = GetSubMenu(bar, i);
        ASSERT_EQ(GetMenuItemCount(popup), 1);
        GetMenuStringW(popup, 0, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, cases[i].item);
        EXPECT_EQ(static_cast<int>(GetMenuItemID(popup, 0)), cases[i].id);
    }

    // Function -> Execute runs the selected entry: Connect with "A", length 1.
    int before = ReadLastCall().calls;
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDM_EXECUTE, 0), 0);
    LastCall last = ReadLastCall();
    EXPECT_EQ(last.calls, before + 1);
    EXPECT_EQ(last.function, 1);
    EXPECT_EQ(last.data, "A");
    EXPECT_EQ(TextOf(Item(IDC_TXTRETURNCODE)), L"0");
    EXPECT_EQ(Focused(), Item(IDC_CBOFUNCTION));

    // Help -> About opens the modeless About box; closing the main window then waits for it.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0);
    Pump();
    ASSERT_TRUE(window->About().Open());
    HWND aboutBox = window->About().Window();
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    Pump();
    EXPECT_TRUE(IsWindow(hwnd)) << "kept while the About box is open";
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(window->Closed());
    EXPECT_FALSE(quit);
    SendMessageW(aboutBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
    EXPECT_FALSE(window->About().Open());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(quit);
}

TEST_F(ConsoleWindowWin, FileExitAndTheCloseBoxClose) {
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    Pump();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(quit);

    window = std::make_unique<ROZ_UDIVUD>(GetModuleHandleW(nullptr), kInProcess);
    ASSERT_TRUE(window->Show(SW_SHOWNORMAL));
    hwnd = window->Window();
    quit = false;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(quit);
}

TEST_F(ConsoleWindowWin, TypedTextSelectsNoEntryAndExecuteSaysSo) {
    HWND list = Item(IDC_CBOFUNCTION);
    HWND edit = GetWindow(list, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    // Typed text that matches an entry's start still selects nothing.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t c : std::wstring(L"Send")) PostMessageW(edit, WM_CHAR, c, 1);
    Pump();
    EXPECT_EQ(TextOf(list), L"Send");
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), CB_ERR);
    // The rows keep the roles of the entry chosen before.
    EXPECT_EQ(TextOf(Item(IDC_LBLDATA)), L"Session ID:");

    int before = ReadLastCall().calls;
    Key(VK_RETURN);
    EXPECT_EQ(ReadLastCall().calls, before);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, L"Error in 'DLL Test' program");
    EXPECT_EQ(g_boxes[0].text, L"Invalid Function Call or\r\nFunction not defined yet");
    EXPECT_EQ(g_boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(Focused(), list);
}

TEST_F(ConsoleWindowWin, ReturnCodeIsShownAndReported) {
    Choose(5);  // Query Cursor Location
    SetReply(9, 1, 1862);
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_CMDEXECUTE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(IDC_CMDEXECUTE)));
    Pump();
    EXPECT_EQ(ReadLastCall().function, 7);
    EXPECT_EQ(TextOf(Item(IDC_TXTDATALENGTH)), L"1862");
    EXPECT_EQ(TextOf(Item(IDC_TXTRETURNCODE)), L"9");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, L"RAVURO_ROZ_UDIVUD");
    EXPECT_EQ(g_boxes[0].text, hllapi::ReturnCodeMessage(9));
    EXPECT_EQ(g_boxes[0].flags & MB_ICONMASK, 0u);
    // Choosing an entry again clears the code that the execution left.
    Choose(5);
    EXPECT_EQ(TextOf(Item(IDC_TXTRETURNCODE)), L"");
}

TEST_F(ConsoleWindowWin, ShrinkingBelowTheMinimumSnapsBack) {
    struct Case {
        int width, height;           // asked for, in pixels
        int outerWidth, outerHeight;  // after the resize rule
        int frameLeft, frameTop;      // frame in client pixels
    } cases[] = {
        // 7335 x 5095 twips is 489 x 339.7 pixels; the height is rounded up to stay above it.
        {300, 200, 489, 340, 20, 39},
        {450, 500, 489, 500, 20, 119},
        {700, 300, 700, 340, 125, 39},
        // 800 x 600 pixels: (12000 - 6735) div 2 = 2632, (9000 - 3495) div 2 - 220 = 2532 twips.
        {800, 600, 800, 600, 175, 169},
    };
    for (const Case& c : cases) {
        SetWindowPos(hwnd, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        RECT outer = Outer();
        EXPECT_EQ(outer.right - outer.left, c.outerWidth) << c.width << "x" << c.height;
        EXPECT_EQ(outer.bottom - outer.top, c.outerHeight) << c.width << "x" << c.height;
        RECT banner = ClientRect(Item(IDC_LABEL3));
        EXPECT_EQ(banner.left, 0);
        EXPECT_EQ(banner.top, 15);
        EXPECT_EQ(banner.right - banner.left, c.outerWidth);
        RECT frame = ClientRect(Item(IDC_FRAME1));
        EXPECT_EQ(frame.left, c.frameLeft) << c.width << "x" << c.height;
        EXPECT_EQ(frame.top, c.frameTop) << c.width << "x" << c.height;
        // The frame's controls move with it.
        RECT execute = ClientRect(Item(IDC_CMDEXECUTE));
        EXPECT_EQ(execute.left - frame.left, 88);
        EXPECT_EQ(execute.top - frame.top, 184);
    }
}

TEST_F(ConsoleWindowWin, MinimiseAndRestoreLeaveTheLayout) {
    SetWindowPos(hwnd, nullptr, 0, 0, 700, 450, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT outer = Outer();
    RECT frame = ClientRect(Item(IDC_FRAME1));
    RECT banner = ClientRect(Item(IDC_LABEL3));

    ShowWindow(hwnd, SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(IsIconic(hwnd));
    // Minimised, nothing is laid out: the banner and the frame stay where they were.
    RECT frameMinimised = ClientRect(Item(IDC_FRAME1));
    EXPECT_EQ(frameMinimised.left, frame.left);
    EXPECT_EQ(frameMinimised.top, frame.top);
    RECT bannerMinimised = ClientRect(Item(IDC_LABEL3));
    EXPECT_EQ(bannerMinimised.right - bannerMinimised.left, banner.right - banner.left);

    ShowWindow(hwnd, SW_RESTORE);
    Pump();
    ASSERT_FALSE(IsIconic(hwnd));
    RECT after = Outer();
    EXPECT_EQ(after.right - after.left, outer.right - outer.left);
    EXPECT_EQ(after.bottom - after.top, outer.bottom - outer.top);
    RECT frameAfter = ClientRect(Item(IDC_FRAME1));
    EXPECT_EQ(frameAfter.left, frame.left);
    EXPECT_EQ(frameAfter.top, frame.top);
    RECT bannerAfter = ClientRect(Item(IDC_LABEL3));
    EXPECT_EQ(bannerAfter.right - bannerAfter.left, banner.right - banner.left);
}

}  // namespace
