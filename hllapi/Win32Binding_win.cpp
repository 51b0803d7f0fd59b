// The Win32 loader of the binding: LoadLibrary/GetProcAddress for whllapi.dll.
#include "hllapi/Win32Binding_win.h"

#include <windows.h>

#include <vector>

namespace hllapi {

namespace {

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

class Win32EntryPoint final : public EntryPoint {
public:
    Win32EntryPoint(HMODULE module, WinHllapiFn fn) : module_(module), fn_(fn) {}
    ~Win32EntryPoint() override { FreeLibrary(module_); }
    Win32EntryPoint(const Win32EntryPoint&) = delete;
    Win32EntryPoint& operator=(const Win32EntryPoint&) = delete;

    void Call(std::int32_t* function, char* data, std::int32_t* length,
              std::int32_t* position) override {
        static_assert(sizeof(int) == sizeof(std::int32_t));
        fn_(reinterpret_cast<int*>(function), data, reinterpret_cast<int*>(length),
            reinterpret_cast<int*>(position));
    }

private:
    HMODULE module_;
    WinHllapiFn fn_;
};

std::wstring FolderOf(const std::wstring& path) {
    auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ModulePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

void RemoveCurrentDirectoryFromDllSearch() { SetDllDirectoryW(L""); }

std::wstring FindLibrary(const std::wstring& libraryName) {
    // The folders of the normal library search, in its order, without the current directory:
    // a library planted there is never picked up, on any loader.
    std::vector<std::wstring> folders;
    folders.push_back(FolderOf(ModulePath()));
    wchar_t buffer[MAX_PATH];
    UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) folders.emplace_back(buffer, n);
    n = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        std::wstring windows(buffer, n);
        folders.push_back(windows + L"\\System");
        folders.push_back(windows);
    }
    DWORD pathSize = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (pathSize > 0) {
        std::wstring path(pathSize, L'\0');
        DWORD got = GetEnvironmentVariableW(L"PATH", path.data(), pathSize);
        path.resize(got < pathSize ? got : 0);
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t end = path.find(L';', start);
            if (end == std::wstring::npos) end = path.size();
            if (end > start) folders.push_back(path.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        std::wstring candidate = folder;
        if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
        if (IsFile(candidate + libraryName)) return candidate + libraryName;
    }
    return {};
}

bool LibraryFileExists(const std::wstring& libraryName) { return !FindLibrary(libraryName).empty(); }

Win32LibraryLoader::Win32LibraryLoader(std::wstring libraryName)
    : libraryName_(std::move(libraryName)) {}

Win32LibraryLoader::Win32LibraryLoader(std::wstring name, bool exactPath)
    : libraryName_(std::move(name)), exactPath_(exactPath) {}

Win32LibraryLoader Win32LibraryLoader::AtPath(std::wstring path) {
    return Win32LibraryLoader(std::move(path), true);
}

namespace {

std::wstring AbsolutePath(const std::wstring& path) {
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return path;
    full.resize(got);
    return full;
}

}  // namespace

LoadResult Win32LibraryLoader::Load() {
    LoadResult result;
    std::wstring path;
    if (exactPath_) {
        path = AbsolutePath(libraryName_);
        result.path = path;
        if (!IsFile(path)) {
            result.failure = CallFailure::LibraryNotFound;
            return result;
        }
    } else {
        RemoveCurrentDirectoryFromDllSearch();
        // The file is looked for first and then loaded by its full name: LoadLibrary reports 126
        // both for a missing file and for a library whose own dependency is missing, and some
        // loaders still search the current directory after SetDllDirectory(""). The library's own
        // dependencies are resolved from its folder first.
        path = FindLibrary(libraryName_);
        result.path = path.empty() ? libraryName_ : path;
        if (path.empty()) {
            result.failure = CallFailure::LibraryNotFound;
            return result;
        }
    }
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        result.failure = CallFailure::LoadFailure;
        return result;
    }
    FARPROC proc = GetProcAddress(module, "WinHLLAPI");
    if (!proc) {
        FreeLibrary(module);
        result.failure = CallFailure::EntryPointNotFound;
        return result;
    }
    auto fn = reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(proc));
    result.entry = std::make_unique<Win32EntryPoint>(module, fn);
    return result;
}

}  // namespace hllapi
