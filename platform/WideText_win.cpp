// Every conversion through MultiByteToWideChar and WideCharToMultiByte, measured first and then
// made. A zero-length input gives an empty result without calling the system, which would take
// a length of 0 for a failure.
#include "platform/WideText_win.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring Widen(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), n);
    }
    return out;
}

// lossy, when given, is set when a character had no byte of its own; CP_UTF8 takes none.
std::string Narrow(UINT codePage, DWORD flags, std::wstring_view wide, BOOL* lossy) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lossy);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    return Widen(CP_UTF8, utf8);
}

std::string Utf8FromWide(std::wstring_view wide) {
    return Narrow(CP_UTF8, 0, wide, nullptr);
}

std::string AnsiFromWide(std::wstring_view wide) {
    return Narrow(CP_ACP, 0, wide, nullptr);
}

std::wstring WideFromAnsi(std::string_view ansi) {
    return Widen(CP_ACP, ansi);
}

std::optional<std::string> AnsiExactly(std::wstring_view wide) {
    BOOL lossy = FALSE;
    std::string out = Narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, &lossy);
    if (lossy || (out.empty() && !wide.empty())) return std::nullopt;
    return out;
}

}  // namespace platform
