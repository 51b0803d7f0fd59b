// The Win32 side of the binding: LoadLibrary/GetProcAddress for whllapi.dll.
#pragma once

#include "hllapi/Binding.h"

namespace hllapi {

// Loads whllapi.dll through the normal library search, without the current directory. Fails
// with LibraryNotFound when no such file is in the searched folders, LoadFailure when one is
// but does not load, EntryPointNotFound when it lacks WinHLLAPI.
class Win32LibraryLoader final : public LibraryLoader {
public:
    explicit Win32LibraryLoader(std::wstring libraryName = L"whllapi.dll");
    // Loads exactly the file named (made absolute against the current folder if relative, as
    // the user who named it meant), without any search; the process's DLL search is untouched.
    static Win32LibraryLoader AtPath(std::wstring path);
    LoadResult Load() override;

private:
    Win32LibraryLoader(std::wstring name, bool exactPath);
    std::wstring libraryName_;
    bool exactPath_ = false;
};

// Takes the current directory out of the DLL search order for the whole process, so a
// whllapi.dll planted there is never loaded. Called at start-up and before every load.
void RemoveCurrentDirectoryFromDllSearch();

// The full name of the first file of that name in the folders the loader searches (the
// application folder, the system folders, the Windows folder and PATH), or empty when none is.
std::wstring FindLibrary(const std::wstring& libraryName);
bool LibraryFileExists(const std::wstring& libraryName);

}  // namespace hllapi
