// The CodePage interface over the one pair of conversions with CP_ACP.
#include "platform/CodePage_win.h"

#include "platform/WideText_win.h"

namespace platform {

std::string Win32CodePage::ToAnsi(std::wstring_view text) const {
    return AnsiFromWide(text);
}

std::wstring Win32CodePage::FromAnsi(std::string_view bytes) const {
    return WideFromAnsi(bytes);
}

}  // namespace platform
