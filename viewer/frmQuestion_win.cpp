// The prompt frmQuestion: a small captionless dialog centred on its owner, with Text as the
// default button and Cancel as the cancel button.
#include "viewer/frmQuestion_win.h"

#include "platform/Dpi_win.h"
#include "platform/Font_win.h"
#include "viewer/Modal_win.h"
#include "viewer/ViewerLayout.h"
#include "viewer/Viewer_win.h"

namespace viewer {

// The window goes before the font its controls use.
frmQuestion::~frmQuestion() { Destroy(); }

void frmQuestion::ShowModal(int& result) {
    result_ = &result;
    closed_ = false;
    if (Form_Load()) RunModal(Window(), owner_, cmdText, closed_);
    Destroy();
    result_ = nullptr;
}

bool frmQuestion::Form_Load() {
    // A dialog built from code: the dialog manager's default procedure gives the default and
    // cancel buttons their keys.
    const Size designed{platform::Px(question::Outer.width), platform::Px(question::Outer.height)};
    const Size needed = OuterFor({platform::Px(question::Label1), platform::Px(question::cmdHex),
                                  platform::Px(question::cmdText), platform::Px(question::cmdCancel)},
                                 Style, ExStyle);
    const Size outer = FitOuter(designed, needed);

    if (!Create({.name = QuestionClassName, .dialogManager = true}, ExStyle, L"", Style, 0, 0,
                outer.width, outer.height, owner_, nullptr)) {
        return false;
    }

    font_ = platform::MakeFont(L"MS Sans Serif", 825, FW_BOLD);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto make = [&](const wchar_t* cls, const wchar_t* caption, DWORD style, int id, const Box& box) {
        Box px = platform::Px(box);
        HWND control = CreateWindowExW(0, cls, caption, WS_CHILD | WS_VISIBLE | style, px.left,
                                       px.top, px.width, px.height, Window(),
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                       nullptr);
        if (control && font_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        return control;
    };
    Label1 = make(L"STATIC", L"How would you like to view the results of this function?", SS_LEFT,
                  IDC_LABEL1, question::Label1);
    cmdHex = make(L"BUTTON", L"Hex", BS_PUSHBUTTON | WS_TABSTOP, IDC_CMDHEX, question::cmdHex);
    cmdText = make(L"BUTTON", L"Text", BS_DEFPUSHBUTTON | WS_TABSTOP, IDC_CMDTEXT, question::cmdText);
    cmdCancel = make(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDC_CMDCANCEL, question::cmdCancel);
    if (!Label1 || !cmdHex || !cmdText || !cmdCancel) return false;
    // The style alone does not make the default button for the dialog manager.
    SendMessageW(Window(), DM_SETDEFID, IDC_CMDTEXT, 0);

    RECT ownerRect{};
    HMONITOR monitor = MonitorFromWindow(owner_, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    if (!owner_ || !GetWindowRect(owner_, &ownerRect)) ownerRect = info.rcWork;
    Point at = CentreOn({ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom}, outer,
                        {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom});
    SetWindowPos(Window(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void frmQuestion::cmdHex_Click() {
    if (result_) *result_ = HexView;
    closed_ = true;
}

void frmQuestion::cmdText_Click() {
    if (result_) *result_ = TextView;
    closed_ = true;
}

void frmQuestion::cmdCancel_Click() { closed_ = true; }

// The close box leaves the choice as it was, like Cancel.
void frmQuestion::Form_Unload() { closed_ = true; }

LRESULT frmQuestion::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                switch (LOWORD(wParam)) {
                    case IDC_CMDHEX:
                        cmdHex_Click();
                        return 0;
                    case IDC_CMDTEXT:
                        cmdText_Click();
                        return 0;
                    case IDC_CMDCANCEL:
                        cmdCancel_Click();
                        return 0;
                    default:
                        break;
                }
            }
            break;
        case WM_CLOSE:
            // Not to the dialog procedure, which would turn the close box into Cancel.
            Form_Unload();
            return 0;
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

}  // namespace viewer
