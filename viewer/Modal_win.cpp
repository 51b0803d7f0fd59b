// The viewer's font, pixel layout and the modal loop for the viewer's windows.
#include "viewer/Modal_win.h"

#include "platform/Dpi_win.h"
#include "platform/Font_win.h"

namespace viewer {

platform::UniqueHfont MakeFixedPitchFont(const wchar_t* face, int centipoints) {
    return platform::MakeFont(face, centipoints, FW_NORMAL, FIXED_PITCH | FF_MODERN);
}

void PlaceControl(HWND control, const Box& twips) {
    Box px = platform::Px(twips);
    MoveWindow(control, px.left, px.top, px.width, px.height, TRUE);
}

Size OuterFor(std::initializer_list<Box> pixelBoxes, DWORD style, DWORD exStyle) {
    Size client = ControlsExtent(pixelBoxes, platform::Px(ControlMargin));
    RECT rect{0, 0, client.width, client.height};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void RunModal(HWND window, HWND owner, HWND initialFocus, const bool& closed) {
    if (!window) return;
    HWND previousFocus = GetFocus();
    // An owner already disabled belongs to a modal window further out; leave it to that one.
    const bool enableAfter = owner && IsWindowEnabled(owner);
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    if (initialFocus) SetFocus(initialFocus);

    MSG msg;
    while (!closed && IsWindow(window)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Enabled before the window goes, so the system activates the owner and not another
    // program's window.
    if (enableAfter) EnableWindow(owner, TRUE);
    if (IsWindow(window)) DestroyWindow(window);
    if (previousFocus && IsWindow(previousFocus)) {
        SetFocus(previousFocus);
    } else if (owner && IsWindow(owner)) {
        SetFocus(owner);
    }
}

}  // namespace viewer
