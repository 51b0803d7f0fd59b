// The About dialog: a dialog built from code, laid out from its twips table, modeless, one at a
// time; its System Info button runs the launcher.
#include "about/frmAbout_win.h"

#include <vector>

#include "about/AboutContent.h"
#include "about/AboutDialog_win.h"
#include "about/SysInfo_win.h"
#include "platform/Dpi_win.h"

namespace about {

namespace {

frmAbout* g_open = nullptr;      // the one open dialog
frmAbout* g_creating = nullptr;  // a dialog whose window is being made, until it exists
void (*g_closed)() = nullptr;

constexpr DWORD DialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_CLIPCHILDREN;
constexpr DWORD DialogExStyle = WS_EX_DLGMODALFRAME;

// An empty in-memory dialog template: the controls are made at load, in pixels from twips.
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = DialogStyle;
    dialog->dwExtendedStyle = DialogExStyle;
    dialog->cdit = 0;
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    words.push_back(0);  // no title yet; Form_Load sets it
    words.push_back(8);  // the usual 8-point dialog font
    for (const wchar_t* c = L"MS Shell Dlg"; *c; ++c) words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
    return words;
}

std::wstring ExePath() {
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), n < buffer.size() ? n : 0);
}

HICON ApplicationIcon() {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace

bool ReadOwnVersion(unsigned& major, unsigned& minor, unsigned& revision) {
    major = minor = revision = 0;
    std::wstring path = ExePath();
    if (path.empty()) return false;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return false;
    void* block = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", &block, &length) || !block ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
    major = HIWORD(info->dwFileVersionMS);
    minor = LOWORD(info->dwFileVersionMS);
    // The third field: the file version is major.minor.revision.build.
    revision = HIWORD(info->dwFileVersionLS);
    return true;
}

HWND frmAbout::Create(HINSTANCE instance, HWND owner, frmAbout* form) {
    std::vector<WORD> words = DialogTemplate();
    g_creating = form;
    HWND hwnd = CreateDialogIndirectParamW(
        instance, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner, &frmAbout::DialogProc,
        reinterpret_cast<LPARAM>(form));
    // A window that was never made, or destroyed while being made, leaves the form to us.
    if (!hwnd && g_creating == form) delete form;
    g_creating = nullptr;
    return hwnd;
}

INT_PTR CALLBACK frmAbout::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<frmAbout*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (message == WM_INITDIALOG) {
        form = reinterpret_cast<frmAbout*>(lParam);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(form));
    }
    if (!form) return FALSE;
    try {
        INT_PTR result = form->Handle(message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(hwnd, DWLP_USER, 0);
            delete form;
        }
        return result;
    } catch (...) {
        return FALSE;
    }
}

INT_PTR frmAbout::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Form_Load();
            return FALSE;  // Form_Load put the focus on OK
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    if (HIWORD(wParam) == BN_CLICKED) cmdOK_Click();
                    return TRUE;
                case IDC_ABOUT_CMDSYSINFO:
                    if (HIWORD(wParam) == BN_CLICKED) cmdSysInfo_Click();
                    return TRUE;
            }
            return FALSE;
        case WM_CTLCOLORSTATIC: {
            HWND control = reinterpret_cast<HWND>(lParam);
            HDC dc = reinterpret_cast<HDC>(wParam);
            if (control == Line1_1) return reinterpret_cast<INT_PTR>(greyBrush_.get());
            if (control == Line1_0) return reinterpret_cast<INT_PTR>(whiteBrush_.get());
            if (control == lblTitle || control == lblDescription || control == lblDisclaimer) {
                SetTextColor(dc, RGB(0, 0, 0));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
            }
            return FALSE;
        }
        case WM_NCDESTROY:
            if (g_creating == this) g_creating = nullptr;
            if (g_open == this) {
                g_open = nullptr;
                if (g_closed) g_closed();
            }
            return FALSE;
    }
    return FALSE;
}

HWND frmAbout::AddControl(const wchar_t* className, const std::wstring& text, DWORD style,
                          int id, const PixelBox& box) {
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    HWND control = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                   box.left, box.top, box.width, box.height, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                   nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(hwnd_, WM_GETFONT, 0, 0), FALSE);
    return control;
}

void frmAbout::Form_Load() {
    const int dpi = platform::SystemDpi();
    auto at = [dpi](const auto& twips) { return ToPixels(twips, dpi); };
    SetWindowTextW(hwnd_, AboutCaption.c_str());

    HICON icon = ApplicationIcon();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    // An icon static sizes itself to its icon, as the picture does to its picture.
    picIcon = AddControl(L"STATIC", L"", SS_ICON, IDC_ABOUT_PICICON, at(layout::picIcon));
    SendMessageW(picIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);

    unsigned major = 0, minor = 0, revision = 0;
    ReadOwnVersion(major, minor, revision);
    lblTitle = AddControl(L"STATIC", AboutTitle, SS_LEFT, IDC_ABOUT_LBLTITLE, at(layout::lblTitle));
    lblVersion = AddControl(L"STATIC", VersionText(major, minor, revision), SS_LEFT,
                            IDC_ABOUT_LBLVERSION, at(layout::lblVersion));
    lblDescription = AddControl(L"STATIC", AboutDescription, SS_LEFT, IDC_ABOUT_LBLDESCRIPTION,
                                at(layout::lblDescription));

    Line1_1 = AddControl(L"STATIC", L"", SS_LEFT, IDC_ABOUT_LINE1_1, at(layout::Line1_1));
    Line1_0 = AddControl(L"STATIC", L"", SS_LEFT, IDC_ABOUT_LINE1_0, at(layout::Line1_0));

    lblDisclaimer = AddControl(L"STATIC", AboutDisclaimer, SS_LEFT, IDC_ABOUT_LBLDISCLAIMER,
                               at(layout::lblDisclaimer));
    cmdOK = AddControl(L"BUTTON", OkCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                       IDC_ABOUT_CMDOK, at(layout::cmdOK));
    cmdSysInfo = AddControl(L"BUTTON", SysInfoCaption, BS_PUSHBUTTON | WS_TABSTOP,
                            IDC_ABOUT_CMDSYSINFO, at(layout::cmdSysInfo));

    // In a dialog built from code the default button is made by the dialog manager.
    SendMessageW(hwnd_, DM_SETDEFID, IDC_ABOUT_CMDOK, 0);
    PlaceWindow();
    SetFocus(cmdOK);
}

void frmAbout::PlaceWindow() {
    const int dpi = platform::SystemDpi();
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    PixelSize nonClient{frame.right - frame.left, frame.bottom - frame.top};
    PixelSize designed{platform::Px(layout::FormWidth), platform::Px(layout::FormHeight)};
    PixelSize outer = FitOuterSize(designed, nonClient, NeededClient(dpi));
    SetWindowPos(hwnd_, nullptr, platform::Px(layout::FormLeft), platform::Px(layout::FormTop),
                 outer.width, outer.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmAbout::cmdOK_Click() { DestroyWindow(hwnd_); }

void frmAbout::cmdSysInfo_Click() {
    // No owner: the failure message then keeps both the main window and this dialog from
    // taking input until it is dismissed.
    StartSysInfo(nullptr);
}

void ShowAboutDialog(HINSTANCE instance, HWND owner) {
    if (g_open) {
        ShowWindow(g_open->Window(), SW_SHOW);
        SetActiveWindow(g_open->Window());
        return;
    }
    auto* form = new frmAbout();
    g_open = form;
    HWND hwnd = frmAbout::Create(instance, owner, form);
    if (!hwnd) {
        g_open = nullptr;
        return;
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
}

HWND AboutDialogWindow() { return g_open ? g_open->Window() : nullptr; }

bool AboutDialogOpen() { return g_open != nullptr; }

void SetAboutClosedCallback(void (*callback)()) { g_closed = callback; }

}  // namespace about
