// The floor of the host's design: a child that loads whllapi.dll from its own folder, makes one
// Connect call and writes the return code to the pipe it was given, then ends.
//   bare_host <pipe handle>
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
    SetDllDirectoryW(L"");
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring library(path, n);
    library = library.substr(0, library.find_last_of(L"\\/") + 1) + L"whllapi.dll";
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return 3;
    using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);
    auto entry = reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")));
    if (!entry) return 3;
    int function = 1, length = 1, position = 0;
    char data[2] = "A";
    entry(&function, data, &length, &position);
    DWORD wrote = 0;
    WriteFile(pipe, &position, sizeof position, &wrote, nullptr);
    return 0;
}
