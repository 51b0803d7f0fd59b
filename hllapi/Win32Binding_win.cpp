// The Win32 loader of the binding: LoadLibrary/GetProcAddress for whllapi.dll.
#include "hllapi/Win32Binding_win.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "hllapi/PeHeader_win.h"
#include "platform/ModulePath_win.h"
#include "platform/UniqueHandle_win.h"

namespace hllapi {

namespace {

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

class Win32EntryPoint final : public EntryPoint {
public:
    Win32EntryPoint(platform::UniqueHmodule module, WinHllapiFn fn)
        : module_(std::move(module)), fn_(fn) {}

    void Call(std::int32_t* function, char* data, std::int32_t* length,
              std::int32_t* position) override {
        static_assert(sizeof(int) == sizeof(std::int32_t));
        fn_(reinterpret_cast<int*>(function), data, reinterpret_cast<int*>(length),
            reinterpret_cast<int*>(position));
    }

private:
    platform::UniqueHmodule module_;
    WinHllapiFn fn_;
};

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void RemoveCurrentDirectoryFromDllSearch() { SetDllDirectoryW(L""); }

std::wstring FindLibrary(const std::wstring& libraryName) {
    // The folders of the normal library search, in its order, without the current directory:
    // a library planted there is never picked up, on any loader.
    std::vector<std::wstring> folders;
    folders.push_back(platform::FolderOf(platform::ModulePath()));
    folders.push_back(platform::SystemFolder());
    wchar_t buffer[MAX_PATH];
    UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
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

LoadResult Win32LibraryLoader::Load() {
    LoadResult result;
    std::wstring path;
    if (exactPath_) {
        path = platform::FullPath(libraryName_);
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
    platform::UniqueHmodule module(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module) {
        result.failure = CallFailure::LoadFailure;
        // Windows says only that the file is not a library of this process's kind; the header
        // says whether it is one of the other width.
        result.libraryBits = LibraryFileBits(path);
        return result;
    }
    FARPROC proc = GetProcAddress(module.get(), "WinHLLAPI");
    if (!proc) {
        result.failure = CallFailure::EntryPointNotFound;
        return result;
    }
    auto fn = reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(proc));
    result.entry = std::make_unique<Win32EntryPoint>(std::move(module), fn);
    return result;
}

}  // namespace hllapi
