// Locating and installing test libraries for the Win32 tests, and their files and folders.
#include "tests/win32/support/Fixtures_win.h"

#include "platform/ModulePath_win.h"

namespace testing_support {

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
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

void RemoveLibrary(const std::wstring& folder) {
    std::wstring path = folder + L"\\whllapi.dll";
    DeleteFileW(path.c_str());
}

std::wstring EmptyFolder(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return folder;
}

std::string ReadTextFile(const std::wstring& path) {
    // Shared every way: the program that writes the file may still have it open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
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
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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

}  // namespace testing_support
