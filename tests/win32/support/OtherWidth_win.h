// The other width's build as the Win32 tests see it: its bin folder (HC_OTHER_BIN_DIR, which the
// build sets to the other build's bin/), and whether this Windows runs 64-bit programs at all.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

inline constexpr int kOwnBits = sizeof(void*) * 8;
inline constexpr int kOtherBits = 96 - kOwnBits;

// The other build's bin folder, empty when the build names none. A Linux path is reached
// through Wine's drive for the root, Z:.
inline std::wstring OtherBinFolder() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"HC_OTHER_BIN_DIR", buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring folder(buffer, n);
    if (folder.front() == L'/') folder = L"Z:" + folder;
    for (wchar_t& c : folder) {
        if (c == L'/') c = L'\\';
    }
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// A 64-bit program runs here: this one is, or it is a 32-bit one on 64-bit Windows.
inline bool Runs64BitPrograms() {
    if (kOwnBits == 64) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace testing_support
