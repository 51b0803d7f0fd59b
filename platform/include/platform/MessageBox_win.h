// MessageBoxW behind the core's message-box interface, with a seam tests can replace.
#pragma once

#include <windows.h>

#include "platform/MessageBox.h"

namespace platform {

// The function every box goes through; tests may replace it to check caption, text and style.
using MessageBoxFn = int(__stdcall*)(HWND, LPCWSTR, LPCWSTR, UINT);
MessageBoxFn SetMessageBoxSeam(MessageBoxFn fn);  // returns the previous one

// MB_OK plus the icon of the style, and MB_TASKMODAL when there is no owner window.
UINT MessageBoxFlags(BoxStyle style, bool hasOwner);

class Win32MessageBoxes final : public MessageBoxes {
public:
    // owner: the window the boxes are modal to; may be null, or set later.
    explicit Win32MessageBoxes(HWND owner = nullptr) : owner_(owner) {}
    void SetOwner(HWND owner) { owner_ = owner; }
    void Show(const std::wstring& text, const std::wstring& caption, BoxStyle style) override;

private:
    HWND owner_;
};

}  // namespace platform
