// Real message boxes of the three styles, read while they are up: a thread-local CBT hook sees
// the box activate and sets a zero-delay timer on it, which fires inside the box's own modal
// loop, reads caption, text and icon, and presses OK. Also the flags and the test seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console/Messages.h"
#include "hllapi/ReturnCodes.h"
#include "platform/MessageBox_win.h"

namespace {

using platform::BoxStyle;

constexpr int kTextId = 0xFFFF;  // the box's static text
constexpr int kIconId = 0x14;    // the box's icon, a static control with SS_ICON
// Wine gives its icon control the id 0x440 and keeps it, empty, in a box without an icon;
// Windows leaves the control out there. Either way "shown" means a visible control holding one.
constexpr int kWineIconId = 0x440;

struct Captured {
    int boxes = 0;
    std::wstring className;
    std::wstring caption;
    std::wstring text;
    bool iconShown = false;  // an icon control that is visible and holds an icon
    HICON icon = nullptr;
    HWND owner = nullptr;
    bool ownerEnabled = true;
};

Captured g_captured;
HHOOK g_hook = nullptr;

std::wstring WindowText(HWND hwnd) {
    std::wstring s(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    s.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, s.data(), static_cast<int>(s.size()))));
    return s;
}

void CALLBACK ReadAndDismiss(HWND box, UINT, UINT_PTR id, DWORD) {
    KillTimer(box, id);
    Captured& c = g_captured;
    ++c.boxes;
    wchar_t cls[64] = {};
    GetClassNameW(box, cls, 64);
    c.className = cls;
    c.caption = WindowText(box);
    if (HWND text = GetDlgItem(box, kTextId)) c.text = WindowText(text);
    HWND icon = GetDlgItem(box, kIconId);
    if (!icon) icon = GetDlgItem(box, kWineIconId);
    if (icon) {
        c.icon = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
        bool isIcon = (GetWindowLongW(icon, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        c.iconShown = isIcon && IsWindowVisible(icon) && c.icon != nullptr;
    }
    c.owner = GetWindow(box, GW_OWNER);
    c.ownerEnabled = c.owner ? IsWindowEnabled(c.owner) != FALSE : true;
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(hwnd, cls, 16);
        if (std::wstring(cls) == L"#32770") SetTimer(hwnd, 1, 0, &ReadAndDismiss);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// Installs the hook for this thread only, so no other program's window is touched.
struct BoxReader : ::testing::Test {
    void SetUp() override {
        g_captured = Captured{};
        g_hook = SetWindowsHookExW(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_hook, nullptr);
    }
    void TearDown() override {
        if (g_hook) UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
};

struct StyleCase {
    const char* name;
    BoxStyle style;
    std::wstring text;
    std::wstring caption;
    LPCWSTR icon;  // the system icon the box shows, or null for none
};

TEST_F(BoxReader, EachStyleRendersWithItsCaptionTextAndIcon) {
    const StyleCase cases[] = {
        {"plain: a return-code report", BoxStyle::Plain, hllapi::ReturnCodeMessage(24),
         platform::ApplicationTitle, nullptr},
        {"information: Execute without a function", BoxStyle::Information, console::kNoFunctionText,
         console::kNoFunctionCaption, IDI_INFORMATION},
        {"critical: the library cannot be loaded", BoxStyle::Critical, console::kLoadFailureText,
         console::kLoadFailureCaption, IDI_HAND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_captured = Captured{};
        platform::Win32MessageBoxes boxes;
        boxes.Show(c.text, c.caption, c.style);
        ASSERT_EQ(g_captured.boxes, 1);
        EXPECT_EQ(g_captured.className, L"#32770");
        EXPECT_EQ(g_captured.caption, c.caption);
        EXPECT_EQ(g_captured.text, c.text);
        if (c.icon) {
            EXPECT_TRUE(g_captured.iconShown);
            EXPECT_EQ(g_captured.icon, LoadIconW(nullptr, c.icon));
        } else {
            EXPECT_FALSE(g_captured.iconShown);
        }
    }
}

TEST_F(BoxReader, DecodeMessageShowsARealBoxOnlyForNonZero) {
    platform::Win32MessageBoxes boxes;
    hllapi::DecodeMessage(0, boxes);
    EXPECT_EQ(g_captured.boxes, 0);
    hllapi::DecodeMessage(-1, boxes);
    ASSERT_EQ(g_captured.boxes, 1);
    EXPECT_EQ(g_captured.caption, L"RAVURO_ROZ_UDIVUD");
    EXPECT_EQ(g_captured.text,
              L"The function returned error code-1\r\n\r\nThe return code is defined as: \r\n"
              L"UNKNOW ERROR");
    EXPECT_FALSE(g_captured.iconShown);
}

TEST_F(BoxReader, ABoxWithAnOwnerKeepsTheOwnerFromInput) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    platform::Win32MessageBoxes boxes(owner);
    boxes.Show(L"text", L"caption", BoxStyle::Plain);
    ASSERT_EQ(g_captured.boxes, 1);
    EXPECT_EQ(g_captured.owner, owner);
    EXPECT_FALSE(g_captured.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(MessageBoxFlags, OkOnlyWithTheIconOfTheStyle) {
    struct Case {
        BoxStyle style;
        bool hasOwner;
        UINT flags;
    } cases[] = {
        {BoxStyle::Plain, true, MB_OK},
        {BoxStyle::Plain, false, MB_OK | MB_TASKMODAL},
        {BoxStyle::Information, true, MB_OK | MB_ICONINFORMATION},
        {BoxStyle::Information, false, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL},
        {BoxStyle::Critical, true, MB_OK | MB_ICONSTOP},
        {BoxStyle::Critical, false, MB_OK | MB_ICONSTOP | MB_TASKMODAL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::MessageBoxFlags(c.style, c.hasOwner), c.flags)
            << static_cast<int>(c.style) << " " << c.hasOwner;
    }
}

struct SeenBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT flags;
};
std::vector<SeenBox> g_seen;

int __stdcall RecordingMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
    g_seen.push_back({owner, text, caption, flags});
    return IDOK;
}

TEST(MessageBoxSeam, ReplacesTheBoxAndIsRestored) {
    g_seen.clear();
    platform::MessageBoxFn previous = platform::SetMessageBoxSeam(&RecordingMessageBox);
    platform::Win32MessageBoxes boxes;
    boxes.Show(console::kLoadFailureText, console::kLoadFailureCaption, BoxStyle::Critical);
    // An owner that is no longer a window is not handed to the box.
    boxes.SetOwner(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0)));
    boxes.Show(L"b", L"c", BoxStyle::Information);
    EXPECT_EQ(platform::SetMessageBoxSeam(previous), &RecordingMessageBox);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].owner, nullptr);
    EXPECT_EQ(g_seen[0].text, L"Error loading WHLLAPI DLL\r\n\r\nThis program cannot continue!");
    EXPECT_EQ(g_seen[0].caption, L"Error loading DLL");
    EXPECT_EQ(g_seen[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP | MB_TASKMODAL));
    EXPECT_EQ(g_seen[1].owner, nullptr);
    EXPECT_EQ(g_seen[1].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_TASKMODAL));
}

}  // namespace
