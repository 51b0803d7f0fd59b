// Reading the console's switches. An argument the console does not know is named back to the
// user rather than ignored, so a mistyped switch never goes unnoticed.
#include "console/CommandLine.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace console {

namespace {

constexpr double kLongestTimeoutSeconds = 86400;

std::wstring Lower(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

// Seconds as digits with an optional fraction; false for anything else, and for 0 or more than
// a day.
bool ReadSeconds(const std::wstring& text, std::int32_t& ms) {
    if (text.empty()) return false;
    bool point = false, digits = false;
    for (wchar_t c : text) {
        if (c == L'.' && !point) {
            point = true;
        } else if (c >= L'0' && c <= L'9') {
            digits = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    double seconds = std::wcstod(text.c_str(), nullptr);
    double rounded = std::round(seconds * 1000);
    if (rounded < 1 || seconds > kLongestTimeoutSeconds) return false;
    ms = static_cast<std::int32_t>(rounded);
    return true;
}

const wchar_t kUsage[] =
    L"\r\n\r\nThe console takes:\r\n"
    L"  /inprocess\tload the emulator library into the console itself\r\n"
    L"  /timeout:SECONDS\thow long a call may take before the console offers to end the "
    L"library (default 30)";

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::wstring> arguments) {
    ParsedCommandLine parsed;
    for (const std::wstring& argument : arguments) {
        if (argument.empty()) continue;
        std::wstring name = argument;
        std::wstring value;
        bool hasValue = false;
        if (name[0] == L'/' || name[0] == L'-') {
            std::size_t colon = name.find(L':');
            if (colon != std::wstring::npos) {
                value = name.substr(colon + 1);
                name = name.substr(0, colon);
                hasValue = true;
            }
            name = Lower(name.substr(1));
        } else {
            name.clear();
        }
        if (name == L"inprocess" && !hasValue) {
            parsed.options.inProcess = true;
            continue;
        }
        if (name == L"timeout" && ReadSeconds(value, parsed.options.callTimeoutMs)) continue;
        if (!parsed.error.empty()) continue;
        parsed.error = name == L"timeout"
                           ? L"The time in \"" + argument +
                                 L"\" is not a number of seconds from 0.001 to 86400."
                           : L"The console does not know the argument \"" + argument + L"\".";
    }
    if (!parsed.error.empty()) parsed.error += kUsage;
    return parsed;
}

}  // namespace console
