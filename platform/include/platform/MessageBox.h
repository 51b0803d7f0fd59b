// Modal message boxes, composed by the core and shown by the shell. Every box has only an OK
// button; Show returns when the user has dismissed it. Showing never fails from the caller's side.
#pragma once

#include <string>

namespace platform {

enum class BoxStyle {
    Plain,        // no icon: return-code reports and the System Information failure
    Information,  // information icon: Execute without a selected function
    Critical,     // stop icon: a library that cannot be loaded
};

// The caption of every box for which no other caption is given.
inline const std::wstring ApplicationTitle = L"RAVURO_ROZ_UDIVUD";

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Show(const std::wstring& text, const std::wstring& caption, BoxStyle style) = 0;
};

}  // namespace platform
