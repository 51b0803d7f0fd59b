// The Win32 side of the System Information launcher: the ANSI registry functions, a file test
// and CreateProcessW.
#pragma once

#include <windows.h>

#include "about/SysInfo.h"

namespace about {

class Win32Registry final : public Registry {
public:
    long OpenKey(RegistryRoot root, std::string_view keyName, std::uint32_t access,
                 KeyHandle* key) override;
    long QueryValue(KeyHandle key, std::string_view valueName, std::uint32_t* type,
                    unsigned char* buffer, std::uint32_t* size) override;
    void CloseKey(KeyHandle key) override;
};

class Win32FileTest final : public FileTest {
public:
    bool FileExists(const std::wstring& path) const override;
};

// CreateProcessW with the path as the application name, so the path is never parsed as a
// command line; the window shown normal and activated; the handles closed at once.
class Win32ProgramStarter final : public ProgramStarter {
public:
    bool Start(const std::wstring& path) override;
};

// StartSysInfo with the real registry, file test, starter and ANSI code page; the failure
// message is modal to owner (which may be null).
void StartSysInfo(HWND owner);

}  // namespace about
