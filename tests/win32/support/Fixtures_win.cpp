// Locating and installing test libraries for the Win32 tests, their files and folders, and the
// library hosts a process started.
#include "tests/win32/support/Fixtures_win.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

#include "platform/ModulePath_win.h"
#include "platform/UniqueHandle_win.h"

namespace testing_support {

// Derives the build's folders from the running exe's path, puts whllapi.dll in place or removes
// it, reads and writes small files, and finds host processes in a system snapshot. The fixture and
// bin folders are both reached from ExeFolder, so they depend on where the test exe sits in the
// build tree. Failures show up as false or an empty result, or not at all where a helper returns
// nothing, so a test that depends on such a step has to check its effect. Ids from HostsOf can be
// passed to WaitEnded.
std::wstring ExeFolder() { return platform::FolderOf(platform::ModulePath()); }

std::wstring FixtureFolder() {
    // Test exes live in <build>\tests\<name>\; the fixtures in <build>\fixtures\.
    return platform::FolderOf(platform::FolderOf(ExeFolder())) + L"\\fixtures";
}

std::wstring BinFolder() {
    return platform::FolderOf(platform::FolderOf(ExeFolder())) + L"\\bin";
}

std::wstring FixtureLibrary(const std::wstring& name) {
    return FixtureFolder() + L"\\" + name + L"\\whllapi.dll";
}

bool InstallFixture(const std::wstring& name, const std::wstring& folder) {
    std::wstring from = FixtureLibrary(name);
    std::wstring to = folder + L"\\whllapi.dll";
    // FALSE lets the copy replace a library already there. Windows does not overwrite a DLL that
    // is still loaded, so unload it first or the result is false.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

void RemoveLibrary(const std::wstring& folder) {
    std::wstring path = folder + L"\\whllapi.dll";
    DeleteFileW(path.c_str());
}

std::wstring EmptyFolder(const std::wstring& folder) {
    // Fails harmlessly when the folder exists. Only the last level is created, so the parent must
    // be there already.
    CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // This test also skips the "." and ".." entries that the search returns.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return folder;
}

// A file ends with a successful read of 0 bytes, a pipe with a failed read once its write ends are
// closed; both stop the loop. A read error does too, and the text so far is returned.
std::string ReadToEnd(HANDLE handle) {
    std::string text;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(handle, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    return text;
}

std::string ReadTextFile(const std::wstring& path) {
    // Shared every way: the program that writes the file may still have it open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text = ReadToEnd(file);
    CloseHandle(file);
    return text;
}

void WriteTextFile(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(file);
}

bool FileExists(const std::wstring& path) {
    // True for a folder as well as for a file.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// "a\r\n\nb" gives "a", "" and "b": empty lines are kept, but an LF at the very end adds no empty
// line after it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<DWORD> HostsOf(DWORD parentId) {
    std::vector<DWORD> hosts;
    HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (taken == INVALID_HANDLE_VALUE) return hosts;
    platform::UniqueHandleK snapshot(taken);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        std::wstring name = entry.szExeFile;
        // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
        // is kept.
        name = name.substr(name.find_last_of(L"\\/") + 1);
        std::transform(name.begin(), name.end(), name.begin(), ::towlower);
        // rfind limited to position 0 tests for a prefix; the name is already lower case here, so
        // the case of the exe's name does not matter.
        if (entry.th32ParentProcessID != parentId || name.rfind(L"hllapi-host", 0) != 0) continue;
        // A process of that id that has ended may still be listed for a moment.
        platform::UniqueHandleK process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        // A wait of 0 ms only asks for the state: WAIT_TIMEOUT means the process is still running.
        // One that cannot be opened is left out.
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
            hosts.push_back(entry.th32ProcessID);
        }
    }
    return hosts;
}

bool WaitEnded(DWORD processId, DWORD limitMs) {
    platform::UniqueHandleK process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process) return true;
    return WaitForSingleObject(process.get(), limitMs) == WAIT_OBJECT_0;
}

}  // namespace testing_support
