// Finds the operating system's System Information tool through two registry values and starts
// it, telling the user in one message when it cannot. Portable: the registry, the file test and
// the program start are interfaces the shell implements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/MessageBox.h"

namespace about {

// The predefined registry roots, with the values Windows gives their handles.
enum class RegistryRoot : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

// The registry values the lookup needs, with Windows' own numbers.
namespace reg {
constexpr long Success = 0;
constexpr long FileNotFound = 2;
constexpr long MoreData = 234;
constexpr std::uint32_t KeyRead = 0x20019;  // KEY_READ: query, enumerate, notify, read control
constexpr std::uint32_t Sz = 1;             // REG_SZ
constexpr std::uint32_t ExpandSz = 2;       // REG_EXPAND_SZ
constexpr std::uint32_t Binary = 3;         // REG_BINARY
constexpr std::uint32_t Dword = 4;          // REG_DWORD
}  // namespace reg

// An open registry key; 0 is no key.
using KeyHandle = std::uintptr_t;

// The ANSI registry functions. Names are ANSI bytes; every call returns a Windows error code.
class Registry {
public:
    virtual ~Registry() = default;
    // On failure *key is 0.
    virtual long OpenKey(RegistryRoot root, std::string_view keyName, std::uint32_t access,
                         KeyHandle* key) = 0;
    // *size is the buffer's size in and the value's size in bytes out; on failure the buffer
    // and *type hold nothing usable (with MoreData *size is the size that would be needed).
    virtual long QueryValue(KeyHandle key, std::string_view valueName, std::uint32_t* type,
                            unsigned char* buffer, std::uint32_t* size) = 0;
    // Closing never fails from the caller's side.
    virtual void CloseKey(KeyHandle key) = 0;
};

// False when the path names no file (a folder is not a file) or cannot be tested.
class FileTest {
public:
    virtual ~FileTest() = default;
    virtual bool FileExists(const std::wstring& path) const = 0;
};

// Starts the program at path in a normal, activated window without waiting for it; false when
// it was not started (an empty path, no such file, or a file that is not a program).
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    virtual bool Start(const std::wstring& path) = 0;
};

// Where the tool is recorded: its full path, else the folder that holds MSINFO32.EXE.
inline constexpr std::string_view ToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr std::string_view ToolValue = "PATH";
inline constexpr std::string_view FolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr std::string_view FolderValue = "MSINFO";
inline constexpr std::wstring_view ToolFileName = L"\\MSINFO32.EXE";

inline constexpr std::size_t ValueBufferSize = 1024;
inline const std::wstring SysInfoUnavailable = L"System Information Is Unavailable At This Time";

// What one value lookup came to. Fault is a value that was read but cannot be used at all (a
// size of 0); it ends the search at once instead of trying the next location.
enum class KeyLookup { Read, NotRead, Fault };

// The text of a REG_DWORD value: its bytes from the last to the first, two upper-case hex
// digits each, so the four bytes of a little-endian DWORD read as the number: 42 -> "0000002A".
std::wstring DwordText(const unsigned char* bytes, std::size_t count);

class SysInfoLauncher {
public:
    SysInfoLauncher(Registry& registry, const FileTest& files, ProgramStarter& starter,
                    const platform::CodePage& codePage, platform::MessageBoxes& boxes);

    // Starts the System Information tool, or shows the one failure message.
    void StartSysInfo();

    // Reads value SubKeyRef of key KeyName under KeyRoot into KeyVal; true when it was read.
    // A string becomes KeyVal, a DWORD its DwordText, any other type leaves KeyVal as it was.
    // On false KeyVal is empty.
    bool GetKeyValue(RegistryRoot KeyRoot, std::string_view KeyName, std::string_view SubKeyRef,
                     std::wstring& KeyVal);

    // GetKeyValue, telling a value that cannot be used apart from one that is not there.
    KeyLookup LookUpKeyValue(RegistryRoot KeyRoot, std::string_view KeyName,
                             std::string_view SubKeyRef, std::wstring& KeyVal);

private:
    Registry& registry_;
    const FileTest& files_;
    ProgramStarter& starter_;
    const platform::CodePage& codePage_;
    platform::MessageBoxes& boxes_;
};

}  // namespace about
