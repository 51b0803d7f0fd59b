// The prompt and the viewer as real windows under Wine, driven from a timer inside their modal
// loops: the keys and buttons of the prompt, the text the viewer holds, the owner disabled while
// either is open, and window sizes that hold their controls.
#include <windows.h>

#include <richedit.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CodePage_win.h"
#include "platform/Dpi_win.h"
#include "viewer/ScreenViews.h"
#include "viewer/Modal_win.h"
#include "viewer/Viewer_win.h"

using viewer::Win32TextViewer;

namespace {

enum class PromptAction { Enter, Escape, CloseBox, ClickHex, ClickText, ClickCancel };
enum class ViewerAction { CloseBox, Escape };

struct Placement {
    RECT window{};
    RECT client{};                 // client rectangle in screen coordinates
    std::vector<RECT> controls;    // in client coordinates
};

// What the timer saw while the windows were up.
struct Observed {
    PromptAction promptAction = PromptAction::Enter;
    ViewerAction viewerAction = ViewerAction::CloseBox;
    HWND owner = nullptr;
    bool promptActed = false;
    bool viewerActed = false;
    int promptsSeen = 0;
    int viewersSeen = 0;
    bool ownerEnabledAtPrompt = true;
    bool ownerEnabledAtViewer = true;
    std::wstring promptCaption = L"?";
    DWORD promptStyle = 0;
    int focusIdAtPrompt = 0;
    LRESULT defId = 0;
    LOGFONTW promptFont{};
    std::wstring labelText;
    Placement prompt;
    std::wstring viewerCaption;
    std::wstring boxClass;
    DWORD boxStyle = 0;
    std::wstring viewerText;
    std::wstring textAfterTyping;
    std::wstring copied;  // what Select All and Copy put on the clipboard
    LRESULT lineCount = 0;
    CHARFORMATW boxFormat{};
    Placement viewer;
    int ticks = 0;
    bool timedOut = false;
};

Observed* observed = nullptr;

struct FindClass {
    const wchar_t* name;
    HWND found;
};

BOOL CALLBACK FindByClass(HWND hwnd, LPARAM lParam) {
    auto* find = reinterpret_cast<FindClass*>(lParam);
    wchar_t cls[64];
    if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, cls, 64) && lstrcmpW(cls, find->name) == 0) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND ThreadWindow(const wchar_t* cls) {
    FindClass find{cls, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindByClass, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

std::wstring Text(HWND hwnd) {
    wchar_t buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t buffer[64] = {};
    GetClassNameW(hwnd, buffer, 64);
    return buffer;
}

Placement Place(HWND window) {
    Placement p;
    GetWindowRect(window, &p.window);
    GetClientRect(window, &p.client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&p.client), 2);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        p.controls.push_back(r);
    }
    return p;
}

std::wstring RichText(HWND box) {
    GETTEXTLENGTHEX length{GTL_USECRLF | GTL_NUMCHARS, 1200};
    LRESULT chars = SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<std::size_t>(chars) + 1, L'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_USECRLF;
    get.codepage = 1200;
    LRESULT got = SendMessageW(box, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                               reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

void ActOnPrompt(HWND prompt) {
    Observed& o = *observed;
    ++o.promptsSeen;
    o.ownerEnabledAtPrompt = IsWindowEnabled(o.owner) != FALSE;
    o.promptCaption = Text(prompt);
    o.promptStyle = static_cast<DWORD>(GetWindowLongPtrW(prompt, GWL_STYLE));
    o.focusIdAtPrompt = GetDlgCtrlID(GetFocus());
    o.defId = SendMessageW(prompt, DM_GETDEFID, 0, 0);
    HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageW(prompt, viewer::IDC_CMDTEXT, WM_GETFONT, 0, 0));
    if (font) GetObjectW(font, sizeof o.promptFont, &o.promptFont);
    o.labelText = Text(GetDlgItem(prompt, viewer::IDC_LABEL1));
    o.prompt = Place(prompt);
    o.promptActed = true;
    switch (o.promptAction) {
    case PromptAction::Enter: PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1); break;
    case PromptAction::Escape: PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1); break;
    case PromptAction::CloseBox: PostMessageW(prompt, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case PromptAction::ClickHex: SendDlgItemMessageW(prompt, viewer::IDC_CMDHEX, BM_CLICK, 0, 0); break;
    case PromptAction::ClickText: SendDlgItemMessageW(prompt, viewer::IDC_CMDTEXT, BM_CLICK, 0, 0); break;
    case PromptAction::ClickCancel: SendDlgItemMessageW(prompt, viewer::IDC_CMDCANCEL, BM_CLICK, 0, 0); break;
    }
}

void ActOnViewer(HWND window) {
    Observed& o = *observed;
    ++o.viewersSeen;
    o.ownerEnabledAtViewer = IsWindowEnabled(o.owner) != FALSE;
    o.viewerCaption = Text(window);
    HWND box = GetDlgItem(window, viewer::IDC_RTPS);
    o.boxClass = ClassOf(box);
    o.boxStyle = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
    o.viewerText = RichText(box);
    o.lineCount = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
    o.boxFormat.cbSize = sizeof o.boxFormat;
    SendMessageW(box, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&o.boxFormat));
    SendMessageW(box, WM_CHAR, L'x', 1);
    o.textAfterTyping = RichText(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    SendMessageW(box, WM_COPY, 0, 0);
    if (OpenClipboard(window)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                o.copied = chars;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    o.viewer = Place(window);
    o.viewerActed = true;
    if (o.viewerAction == ViewerAction::Escape) {
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    } else {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// Runs inside the modal loops: acts once on each window as it appears.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Observed& o = *observed;
    HWND prompt = ThreadWindow(viewer::QuestionClassName);
    HWND window = ThreadWindow(viewer::TextClassName);
    if (prompt && !o.promptActed) ActOnPrompt(prompt);
    if (window && !o.viewerActed) ActOnViewer(window);
    // Two seconds without the expected end: close whatever is open so the test fails, not hangs.
    if (++o.ticks > 200) {
        o.timedOut = true;
        if (prompt) PostMessageW(prompt, WM_CLOSE, 0, 0);
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ViewerWin : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ViewerTestOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, L"ViewerTestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 80, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(owner);
        focusHere = CreateWindowExW(0, L"BUTTON", L"focus", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10,
                                    80, 24, owner, nullptr, wc.hInstance, nullptr);
        SetForegroundWindow(owner);
        SetFocus(focusHere);
    }
    void TearDown() override { DestroyWindow(owner); }

    // Shows s through a fresh viewer, with the timer driving the windows, and returns what it saw.
    Observed Show(const std::wstring& s, PromptAction promptAction,
                  ViewerAction viewerAction = ViewerAction::CloseBox) {
        Observed o;
        o.promptAction = promptAction;
        o.viewerAction = viewerAction;
        o.owner = owner;
        observed = &o;
        Win32TextViewer textViewer(owner, result, codePage);
        UINT_PTR timer = SetTimer(nullptr, 0, 10, Tick);
        textViewer.ShowText(s);
        KillTimer(nullptr, timer);
        observed = nullptr;
        return o;
    }

    static std::wstring SampleScreen() {
        std::wstring s(4000, L' ');
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<wchar_t>(L'A' + i % 26);
        s[0] = L'\0';  // a null in an input field
        s[81] = L'\0';
        s[3840] = L'#';
        return s;
    }

    HWND owner = nullptr;
    HWND focusHere = nullptr;
    int result = 7;
    platform::Win32CodePage codePage;
};

TEST_F(ViewerWin, PromptChoosesTheView) {
    const std::wstring s = SampleScreen();
    struct Case {
        const char* what;
        PromptAction action;
        int result;
        std::wstring view;  // empty: no viewer
    } cases[] = {
        {"Enter", PromptAction::Enter, 1, viewer::ScreenAsText(s)},
        {"Text button", PromptAction::ClickText, 1, viewer::ScreenAsText(s)},
        {"Hex button", PromptAction::ClickHex, 2, viewer::ScreenAsHex(s, codePage)},
        {"Esc", PromptAction::Escape, 0, L""},
        {"close box", PromptAction::CloseBox, 0, L""},
        {"Cancel button", PromptAction::ClickCancel, 0, L""},
    };
    for (const auto& c : cases) {
        result = 7;
        Observed o = Show(s, c.action);
        EXPECT_FALSE(o.timedOut) << c.what;
        EXPECT_EQ(o.promptsSeen, 1) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(o.viewersSeen, c.view.empty() ? 0 : 1) << c.what;
        EXPECT_FALSE(o.ownerEnabledAtPrompt) << c.what;
        if (!c.view.empty()) {
            EXPECT_TRUE(o.viewerText == c.view) << c.what << ": the viewer's text differs";
            EXPECT_FALSE(o.ownerEnabledAtViewer) << c.what;
        }
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
        EXPECT_EQ(GetFocus(), focusHere) << c.what;
        EXPECT_EQ(ThreadWindow(viewer::QuestionClassName), nullptr) << c.what;
        EXPECT_EQ(ThreadWindow(viewer::TextClassName), nullptr) << c.what;
    }
}

TEST_F(ViewerWin, PromptLooksAsDesigned) {
    Observed o = Show(SampleScreen(), PromptAction::ClickCancel);
    EXPECT_EQ(o.promptCaption, L"");
    EXPECT_TRUE(o.promptStyle & WS_SYSMENU);
    EXPECT_FALSE(o.promptStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(o.focusIdAtPrompt, viewer::IDC_CMDTEXT);
    EXPECT_EQ(o.defId, MAKELRESULT(viewer::IDC_CMDTEXT, DC_HASDEFID));
    EXPECT_STREQ(o.promptFont.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(o.promptFont.lfWeight, FW_BOLD);
    EXPECT_EQ(o.promptFont.lfHeight, -MulDiv(825, platform::SystemDpi(), 7200));
    EXPECT_EQ(o.labelText, L"How would you like to view the results of this function?");

    // Centred on the owner, to the pixel.
    RECT ownerRect;
    GetWindowRect(owner, &ownerRect);
    const RECT& w = o.prompt.window;
    EXPECT_LE(std::abs((w.left + w.right) - (ownerRect.left + ownerRect.right)), 1);
    EXPECT_LE(std::abs((w.top + w.bottom) - (ownerRect.top + ownerRect.bottom)), 1);

    // The designed outer width holds the controls; the height grows just to hold the buttons.
    const int clientWidth = o.prompt.client.right - o.prompt.client.left;
    const int clientHeight = o.prompt.client.bottom - o.prompt.client.top;
    EXPECT_EQ(w.right - w.left, platform::Px(3855));
    EXPECT_EQ(clientHeight, platform::Px(1575) + platform::Px(120));
    ASSERT_EQ(o.prompt.controls.size(), 4u);
    for (const RECT& r : o.prompt.controls) {
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, clientWidth);
        EXPECT_LE(r.bottom, clientHeight);
    }
    std::printf("frmQuestion at %d DPI: outer %ld x %ld, client %d x %d\n", platform::SystemDpi(),
                w.right - w.left, w.bottom - w.top, clientWidth, clientHeight);
}

TEST_F(ViewerWin, ViewerShowsTheDumpReadOnlyInOneLinePerRow) {
    const std::wstring s = SampleScreen();
    Observed o = Show(s, PromptAction::ClickHex);
    ASSERT_EQ(o.viewersSeen, 1);
    EXPECT_EQ(o.viewerCaption, L"Copy Presentation Space returned this text:");
    // Class names compare without case: the system may spell them its own way.
    EXPECT_TRUE(lstrcmpiW(o.boxClass.c_str(), L"RICHEDIT50W") == 0 ||
                lstrcmpiW(o.boxClass.c_str(), L"RichEdit20W") == 0)
        << "class of rtPS";
    for (DWORD style : {DWORD(ES_MULTILINE), DWORD(ES_READONLY), DWORD(WS_VSCROLL), DWORD(WS_HSCROLL)}) {
        EXPECT_TRUE(o.boxStyle & style) << std::hex << style;
    }
    EXPECT_EQ(o.textAfterTyping, o.viewerText) << "typing changed a read-only box";
    EXPECT_TRUE(o.copied == o.viewerText) << "copied " << o.copied.size() << " of "
                                          << o.viewerText.size() << " characters";
    // 48 rows, and an empty paragraph after the last line end; a wrapped dump has twice as many.
    EXPECT_GE(o.lineCount, 48);
    EXPECT_LE(o.lineCount, 49);
    EXPECT_STREQ(o.boxFormat.szFaceName, L"Courier New");
    // 8.25 pt as whole pixels at this DPI, in twips: 165 at 96 DPI.
    const int fontPixels = MulDiv(825, platform::SystemDpi(), 7200);
    EXPECT_EQ(o.boxFormat.yHeight, MulDiv(fontPixels, 1440, platform::SystemDpi()));
    EXPECT_EQ(o.viewerText.substr(0, 12), L" 0424344 454");

    // The box has the width given to it and the window holds it whole, with a margin.
    ASSERT_EQ(o.viewer.controls.size(), 1u);
    const RECT& box = o.viewer.controls[0];
    const RECT& w = o.viewer.window;
    const int clientWidth = o.viewer.client.right - o.viewer.client.left;
    const int clientHeight = o.viewer.client.bottom - o.viewer.client.top;
    EXPECT_EQ(box.left, platform::Px(120));
    EXPECT_EQ(box.top, platform::Px(120));
    EXPECT_EQ(box.right - box.left, platform::Px(9895));
    EXPECT_EQ(box.bottom - box.top, platform::Px(6735));
    EXPECT_GE(w.right - w.left, platform::Px(10250));
    EXPECT_LE(box.right + platform::Px(120), clientWidth);
    EXPECT_EQ(box.bottom + platform::Px(120), clientHeight);
    std::printf("frmText at %d DPI: outer %ld x %ld, client %d x %d\n", platform::SystemDpi(),
                w.right - w.left, w.bottom - w.top, clientWidth, clientHeight);
}

TEST_F(ViewerWin, EscClosesTheViewerAndItOpensAgain) {
    const std::wstring s = SampleScreen();
    for (int round = 0; round < 2; ++round) {
        Observed o = Show(s, PromptAction::Enter, ViewerAction::Escape);
        EXPECT_FALSE(o.timedOut) << "round " << round;
        EXPECT_EQ(o.viewersSeen, 1) << "round " << round;
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(o.viewerText == viewer::ScreenAsText(s)) << "round " << round;
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}

}  // namespace

// The viewer's font is fixed pitch even where its face is not installed: the mapper is asked
// for a fixed-pitch modern font, so the columns of the views still line up.
TEST(ViewerFont, FixedPitchWhereverTheFaceIsMissing) {
    for (const wchar_t* face : {L"Courier New", L"No Such Face On This System"}) {
        platform::UniqueHfont font = viewer::MakeFixedPitchFont(face, 825);
        ASSERT_NE(font.get(), nullptr);
        HDC dc = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, font.get());
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
        SIZE narrow{}, wide{};
        GetTextExtentPoint32W(dc, L"iiii", 4, &narrow);
        GetTextExtentPoint32W(dc, L"WWWW", 4, &wide);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        // TMPF_FIXED_PITCH set means a variable-pitch font.
        EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << face;
        EXPECT_EQ(narrow.cx, wide.cx) << face;
    }
}
