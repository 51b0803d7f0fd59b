// The Win32 message box: OK only, with no icon, the information icon or the stop icon.
#include "platform/MessageBox_win.h"

namespace platform {

namespace {
int __stdcall RealMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
    return MessageBoxW(owner, text, caption, flags);
}
MessageBoxFn g_messageBox = &RealMessageBox;
}  // namespace

MessageBoxFn SetMessageBoxSeam(MessageBoxFn fn) {
    MessageBoxFn previous = g_messageBox;
    g_messageBox = fn ? fn : &RealMessageBox;
    return previous;
}

UINT MessageBoxFlags(BoxStyle style, bool hasOwner) {
    UINT flags = MB_OK;
    switch (style) {
        case BoxStyle::Plain:
            break;
        case BoxStyle::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case BoxStyle::Critical:
            flags |= MB_ICONSTOP;
            break;
    }
    // Without an owner the box still keeps every window of the program from taking input.
    if (!hasOwner) flags |= MB_TASKMODAL;
    return flags;
}

void Win32MessageBoxes::Show(const std::wstring& text, const std::wstring& caption,
                             BoxStyle style) {
    HWND owner = owner_ && IsWindow(owner_) ? owner_ : nullptr;
    g_messageBox(owner, text.c_str(), caption.c_str(), MessageBoxFlags(style, owner != nullptr));
}

}  // namespace platform
