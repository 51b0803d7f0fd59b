// The system's ANSI code page (CP_ACP) as a CodePage, through the conversions of WideText_win.h.
#pragma once

#include "platform/CodePage.h"

namespace platform {

class Win32CodePage final : public CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override;
    std::wstring FromAnsi(std::string_view bytes) const override;
};

}  // namespace platform
