// The About dialog: a dialog built from code, laid out from its twips table, modeless, one at a
// time; its System Info button runs the launcher.
#include "about/frmAbout_win.h"

#include <utility>
#include <vector>

#include "about/AboutContent.h"
#include "about/SysInfo_win.h"
#include "platform/Dpi_win.h"
#include "platform/ModulePath_win.h"

namespace about {

namespace {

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

HICON ApplicationIcon() {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace

bool ReadOwnVersion(unsigned& major, unsigned& minor, unsigned& revision) {
    major = minor = revision = 0;
    std::wstring path = platform::ModulePath();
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

frmAbout::frmAbout(std::function<void()> closed) : closed_(std::move(closed)) {}

// Destroyed here, while the brushes its labels are painted with are still there.
frmAbout::~frmAbout() { Destroy(); }

void frmAbout::Show(HWND owner) {
    if (Open()) {
        ShowWindow(Window(), SW_SHOW);
        SetActiveWindow(Window());
        return;
    }
    std::vector<WORD> words = DialogTemplate();
    if (!CreateDialogFrom(reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner)) return;
    ShowWindow(Window(), SW_SHOWNORMAL);
}

void frmAbout::Destroyed() {
    if (closed_) closed_();
}

LRESULT frmAbout::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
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
                default:
                    break;
            }
            break;
        case WM_CTLCOLORSTATIC: {
            HWND control = reinterpret_cast<HWND>(lParam);
            HDC dc = reinterpret_cast<HDC>(wParam);
            if (control == Line1_1) return reinterpret_cast<LRESULT>(greyBrush_.get());
            if (control == Line1_0) return reinterpret_cast<LRESULT>(whiteBrush_.get());
            if (control == lblTitle || control == lblDescription || control == lblDisclaimer) {
                SetTextColor(dc, RGB(0, 0, 0));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        }
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

HWND frmAbout::AddControl(const wchar_t* className, const std::wstring& text, DWORD style,
                          int id, const PixelBox& box) {
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Window(), GWLP_HINSTANCE));
    HWND control = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                   box.left, box.top, box.width, box.height, Window(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                   nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(Window(), WM_GETFONT, 0, 0), FALSE);
    return control;
}

void frmAbout::Form_Load() {
    const int dpi = platform::SystemDpi();
    auto at = [dpi](const auto& twips) { return ToPixels(twips, dpi); };
    SetWindowTextW(Window(), AboutCaption.c_str());

    HICON icon = ApplicationIcon();
    SendMessageW(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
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
    SendMessageW(Window(), DM_SETDEFID, IDC_ABOUT_CMDOK, 0);
    PlaceWindow();
    SetFocus(cmdOK);
}

void frmAbout::PlaceWindow() {
    const int dpi = platform::SystemDpi();
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(Window(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(Window(), GWL_EXSTYLE)));
    PixelSize nonClient{frame.right - frame.left, frame.bottom - frame.top};
    PixelSize designed{platform::Px(layout::FormWidth), platform::Px(layout::FormHeight)};
    PixelSize outer = FitOuterSize(designed, nonClient, NeededClient(dpi));
    SetWindowPos(Window(), nullptr, platform::Px(layout::FormLeft), platform::Px(layout::FormTop),
                 outer.width, outer.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmAbout::cmdOK_Click() { Destroy(); }

void frmAbout::cmdSysInfo_Click() {
    // No owner: the failure message then keeps both the main window and this dialog from
    // taking input until it is dismissed.
    StartSysInfo(nullptr);
}

}  // namespace about
