// The viewer frmText: a fixed-pitch, read-only rich-text box with both scroll bars and no word
// wrap, so the 80 columns of a screen stay in line.
#include "viewer/frmText_win.h"

#include <richedit.h>

#include "platform/Dpi_win.h"
#include "viewer/Modal_win.h"
#include "viewer/Viewer_win.h"

namespace viewer {

namespace {

// Loads a rich-text library from the system folder only and keeps it for the process: the
// control's class must outlive every box made from it.
bool LoadSystemLibrary(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenW(name) >= MAX_PATH) return false;
    path[length] = L'\\';
    lstrcpyW(path + length + 1, name);
    return LoadLibraryW(path) != nullptr;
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

// Makes the window once; after a failure it stays unmade and the viewer shows nothing.
bool frmText::Form_Load() {
    if (loaded_) return static_cast<bool>(window_);
    loaded_ = true;
    if (!MakeWindow()) {
        window_.reset();
        rtPS = nullptr;
        return false;
    }
    return true;
}

bool frmText::MakeWindow() {
    if (!RegisterViewerClass(TextClassName, WindowProc, 0)) return false;
    requestedWidth_ = platform::Px(text::Outer.width);
    requestedHeight_ = platform::Px(text::Outer.height);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    window_.reset(CreateWindowExW(ExStyle, TextClassName, L"Copy Presentation Space returned this text:",
                                  Style, CW_USEDEFAULT, CW_USEDEFAULT, requestedWidth_,
                                  requestedHeight_, owner_, nullptr, instance, this));
    if (!window_) return false;

    const wchar_t* cls = RichTextClass();
    const bool rich = lstrcmpW(cls, L"EDIT") != 0;
    // Read-only: a screen copy is for looking at; the text can still be selected and copied.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                        ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL |
                        (rich ? ES_DISABLENOSCROLL : 0);
    Box px = ToPixels(box_);
    rtPS = CreateWindowExW(WS_EX_CLIENTEDGE, cls, L"", style, px.left, px.top, px.width, px.height,
                           window_.get(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_RTPS)),
                           instance, nullptr);
    if (!rtPS) return false;
    if (rich) {
        // Plain text, so nothing in a screen is read as rich-text markup; set while empty.
        SendMessageW(rtPS, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
        // No word wrap: a dump line is wider than the box and must stay one line.
        SendMessageW(rtPS, EM_SETTARGETDEVICE, 0, 1);
    }
    font_.reset(MakeFixedPitchFont(L"Courier New", 825));
    if (font_) SendMessageW(rtPS, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    Fit();
    return true;
}

// The requested outer size where it holds the box, otherwise just enough more.
void frmText::Fit() {
    Size outer = FitOuter({requestedWidth_, requestedHeight_}, OuterFor({ToPixels(box_)}, Style, ExStyle));
    SetWindowPos(window_.get(), nullptr, 0, 0, outer.width, outer.height,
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
    RunModal(window_, owner_, rtPS, closed_);
    window_.reset();
    rtPS = nullptr;
}

void frmText::Form_Unload() { closed_ = true; }

// Keyboard scrolling works at once, and again after the window is switched away from and back.
void frmText::Form_GotFocus() {
    if (rtPS) SetFocus(rtPS);
}

LRESULT CALLBACK frmText::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<frmText*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
        try {
            switch (message) {
            case WM_CLOSE:
                self->Form_Unload();
                return 0;
            case WM_COMMAND:
                // Esc, through the dialog manager, closes the viewer as the close box does.
                if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
                    self->Form_Unload();
                    return 0;
                }
                break;
            case WM_SETFOCUS:
                self->Form_GotFocus();
                return 0;
            case WM_NCDESTROY:
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                break;
            default:
                break;
            }
        } catch (...) {
            // Nothing here throws on purpose; an exception must not unwind through the system.
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace viewer
