// Window classes, fonts, pixel layout and the modal loop for the viewer's windows.
#include "viewer/Modal_win.h"

#include "platform/Dpi_win.h"

namespace viewer {

bool RegisterViewerClass(const wchar_t* name, WNDPROC procedure, int windowExtra) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, name, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = windowExtra;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

HFONT MakeFont(const wchar_t* face, int centipoints, int weight, BYTE pitchAndFamily) {
    return CreateFontW(-MulDiv(centipoints, platform::SystemDpi(), 7200), 0, 0, 0, weight, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, pitchAndFamily, face);
}

HFONT MakeFixedPitchFont(const wchar_t* face, int centipoints) {
    return MakeFont(face, centipoints, FW_NORMAL, FIXED_PITCH | FF_MODERN);
}

Box ToPixels(const Box& twips) {
    return {platform::Px(twips.left), platform::Px(twips.top), platform::Px(twips.width),
            platform::Px(twips.height)};
}

void PlaceControl(HWND control, const Box& twips) {
    Box px = ToPixels(twips);
    MoveWindow(control, px.left, px.top, px.width, px.height, TRUE);
}

Size OuterFor(std::initializer_list<Box> pixelBoxes, DWORD style, DWORD exStyle) {
    Size client = ControlsExtent(pixelBoxes, platform::Px(ControlMargin));
    RECT rect{0, 0, client.width, client.height};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void RunModal(platform::UniqueHwnd& window, HWND owner, HWND initialFocus, const bool& closed) {
    if (!window) return;
    HWND previousFocus = GetFocus();
    // An owner already disabled belongs to a modal window further out; leave it to that one.
    const bool enableAfter = owner && IsWindowEnabled(owner);
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(window.get(), SW_SHOW);
    SetForegroundWindow(window.get());
    if (initialFocus) SetFocus(initialFocus);

    MSG msg;
    while (!closed && IsWindow(window.get())) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (!IsDialogMessageW(window.get(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Enabled before the window goes, so the system activates the owner and not another
    // program's window.
    if (enableAfter) EnableWindow(owner, TRUE);
    if (IsWindow(window.get())) {
        window.reset();
    } else {
        window.release();  // already destroyed by someone else
    }
    if (previousFocus && IsWindow(previousFocus)) {
        SetFocus(previousFocus);
    } else if (owner && IsWindow(owner)) {
        SetFocus(owner);
    }
}

}  // namespace viewer
