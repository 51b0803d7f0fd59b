// Where the program's files are: the full path of a module or of a relative path, the folder of
// a path, and a file of the system folder by its full name.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The full path of module's file (the exe for null), however long; empty when Windows cannot
// tell.
std::wstring ModulePath(HMODULE module = nullptr);

// path made absolute against the current folder; path itself when Windows cannot.
std::wstring FullPath(const std::wstring& path);

// The path up to its last backslash or slash, without it; empty when it has neither.
std::wstring FolderOf(const std::wstring& path);

// The system folder, and <system folder>\name; empty when the system folder is not known.
std::wstring SystemFolder();
std::wstring SystemFolderFile(const std::wstring& name);

}  // namespace platform
