// Stands in for the System Information tool: records how it was started in "<its own
// path>.ran" (show flags and command line), then stays running until the test releases it, so
// the test can tell that the launcher did not wait for it.
#include <windows.h>

#include <string>

#include "platform/ModulePath_win.h"
#include "platform/UniqueHandle_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::wstring marker = platform::ModulePath() + L".ran";

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    std::wstring record = std::to_wstring(startup.dwFlags & STARTF_USESHOWWINDOW) + L"|" +
                          std::to_wstring(startup.wShowWindow) + L"|" + GetCommandLineW();

    platform::UniqueHandleK release(OpenEventW(SYNCHRONIZE, FALSE, L"hc-about-recorder-release"));
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)),
                  &written, nullptr);
        CloseHandle(file);
    }
    if (release) WaitForSingleObject(release.get(), 10000);
    return 0;
}
