// The viewer frmText: a fixed-pitch, read-only rich-text box with both scroll bars and no word
// wrap, so the 80 columns of a screen stay in line.
#include "viewer/frmText_win.h"

#include <richedit.h>

#include <string>

#include "platform/Dpi_win.h"
#include "platform/ModulePath_win.h"
#include "viewer/Modal_win.h"
#include "viewer/Viewer_win.h"

namespace viewer {

namespace {

// Loads a rich-text library from the system folder only and keeps it for the process: the
// control's class must outlive every box made from it.
bool LoadSystemLibrary(const wchar_t* name) {
    std::wstring path = platform::SystemFolderFile(name);
    return !path.empty() && LoadLibraryW(path.c_str()) != nullptr;
}

}  // namespace

const wchar_t* RichTextClass() {
    static const wchar_t* const cls = [] {
        if (LoadSystemLibrary(L"msftedit.dll")) return MSFTEDIT_CLASS;
        if (LoadSystemLibrary(L"riched20.dll")) return RICHEDIT_CLASSW;
        return L"EDIT";
    }();
    return cls;
}

// The window goes before the font its box uses.
frmText::~frmText() { Destroy(); }

// Makes the window once; after a failure it stays unmade and the viewer shows nothing.
bool frmText::Form_Load() {
    if (loaded_) return Window() != nullptr;
    loaded_ = true;
    if (!MakeWindow()) {
        Destroy();
        rtPS = nullptr;
        return false;
    }
    return true;
}

bool frmText::MakeWindow() {
    requestedWidth_ = platform::Px(text::Outer.width);
    requestedHeight_ = platform::Px(text::Outer.height);
    if (!Create({.name = TextClassName}, ExStyle, L"Copy Presentation Space returned this text:",
                Style, CW_USEDEFAULT, CW_USEDEFAULT, requestedWidth_, requestedHeight_, owner_,
                nullptr)) {
        return false;
    }

    const wchar_t* cls = RichTextClass();
    const bool rich = lstrcmpW(cls, L"EDIT") != 0;
    // Read-only: a screen copy is for looking at; the text can still be selected and copied.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                        ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL |
                        (rich ? ES_DISABLENOSCROLL : 0);
    Box px = platform::Px(box_);
    rtPS = CreateWindowExW(WS_EX_CLIENTEDGE, cls, L"", style, px.left, px.top, px.width, px.height,
                           Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_RTPS)),
                           GetModuleHandleW(nullptr), nullptr);
    if (!rtPS) return false;
    if (rich) {
        // Plain text, so nothing in a screen is read as rich-text markup; set while empty.
        SendMessageW(rtPS, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
        // No word wrap: a dump line is wider than the box and must stay one line.
        SendMessageW(rtPS, EM_SETTARGETDEVICE, 0, 1);
    }
    font_ = MakeFixedPitchFont(L"Courier New", 825);
    if (font_) SendMessageW(rtPS, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    Fit();
    return true;
}

// The requested outer size where it holds the box, otherwise just enough more.
void frmText::Fit() {
    Size outer = FitOuter({requestedWidth_, requestedHeight_}, OuterFor({platform::Px(box_)}, Style, ExStyle));
    SetWindowPos(Window(), nullptr, 0, 0, outer.width, outer.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmText::SetBoxWidth(int twips) {
    if (!Form_Load()) return;
    box_.width = twips;
    PlaceControl(rtPS, box_);
    Fit();
}

void frmText::SetWindowWidth(int twips) {
    if (!Form_Load()) return;
    requestedWidth_ = platform::Px(twips);
    Fit();
}

void frmText::ReplaceText(const std::wstring& text) {
    if (!Form_Load()) return;
    SetWindowTextW(rtPS, text.c_str());
    SendMessageW(rtPS, EM_SETSEL, 0, 0);
}

void frmText::ShowModal() {
    if (!Form_Load()) return;
    closed_ = false;
    RunModal(Window(), owner_, rtPS, closed_);
    Destroy();
    rtPS = nullptr;
}

void frmText::Form_Unload() { closed_ = true; }

// Keyboard scrolling works at once, and again after the window is switched away from and back.
void frmText::Form_GotFocus() {
    if (rtPS) SetFocus(rtPS);
}

LRESULT frmText::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            Form_Unload();
            return 0;
        case WM_COMMAND:
            // Esc, through the dialog manager, closes the viewer as the close box does.
            if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
                Form_Unload();
                return 0;
            }
            break;
        case WM_SETFOCUS:
            Form_GotFocus();
            return 0;
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

}  // namespace viewer
