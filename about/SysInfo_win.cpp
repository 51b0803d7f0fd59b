// The registry through RegOpenKeyExA/RegQueryValueExA/RegCloseKey, the file test, and the
// program start for the System Information launcher.
#include "about/SysInfo_win.h"

#include <string>

#include "platform/CodePage_win.h"
#include "platform/MessageBox_win.h"
#include "platform/UniqueHandle_win.h"

namespace about {

namespace {

HKEY RootHandle(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RegistryRoot::CurrentUser:
            return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case RegistryRoot::Users:
            return HKEY_USERS;
    }
    return nullptr;
}

HKEY ToHkey(KeyHandle key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

long Win32Registry::OpenKey(RegistryRoot root, std::string_view keyName, std::uint32_t access,
                            KeyHandle* key) {
    *key = 0;
    HKEY rootKey = RootHandle(root);
    if (!rootKey) return ERROR_INVALID_HANDLE;
    std::string name(keyName);
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExA(rootKey, name.c_str(), 0, access, &opened);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<KeyHandle>(opened);
    return status;
}

long Win32Registry::QueryValue(KeyHandle key, std::string_view valueName, std::uint32_t* type,
                               unsigned char* buffer, std::uint32_t* size) {
    std::string name(valueName);
    DWORD valueType = 0;
    DWORD valueSize = *size;
    LONG status = RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, &valueType, buffer,
                                   &valueSize);
    *type = valueType;
    *size = valueSize;
    return status;
}

void Win32Registry::CloseKey(KeyHandle key) {
    if (key) RegCloseKey(ToHkey(key));
}

bool Win32FileTest::FileExists(const std::wstring& path) const {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32ProgramStarter::Start(const std::wstring& path) {
    // A zero inside the path would make Windows start whatever its first part names.
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return false;
    // The command line only tells the program its own name; Windows never parses it to find
    // the program, so a path with spaces cannot start a different one.
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    // Not waited for: the handles go at once.
    platform::ProcessHandles started(process);
    return true;
}

void StartSysInfo(HWND owner) {
    Win32Registry registry;
    Win32FileTest files;
    Win32ProgramStarter starter;
    platform::Win32CodePage codePage;
    platform::Win32MessageBoxes boxes(owner);
    SysInfoLauncher(registry, files, starter, codePage, boxes).StartSysInfo();
}

}  // namespace about
