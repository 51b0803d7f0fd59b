// The floor of the host's design: a child that loads whllapi.dll from its own folder, makes one
// Connect call and writes the return code to the pipe it was given, then ends; or, for the floor
// of one call's trip, sends back every message it reads (a 4-byte length, then the bytes).
//   bare_host <pipe handle>
//   bare_host echo <in handle> <out handle>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

HANDLE HandleOf(const wchar_t* text) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 10)));
}

bool ReadExactly(HANDLE pipe, char* bytes, DWORD count) {
    while (count > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, bytes, count, &got, nullptr) || got == 0) return false;
        bytes += got;
        count -= got;
    }
    return true;
}

int Echo(HANDLE in, HANDLE out) {
    std::string message;
    for (;;) {
        std::uint32_t length = 0;
        if (!ReadExactly(in, reinterpret_cast<char*>(&length), sizeof length)) return 0;
        message.resize(sizeof length + length);
        std::memcpy(message.data(), &length, sizeof length);
        if (!ReadExactly(in, message.data() + sizeof length, length)) return 0;
        DWORD wrote = 0;
        if (!WriteFile(out, message.data(), static_cast<DWORD>(message.size()), &wrote, nullptr))
            return 0;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 4 && std::wstring(argv[1]) == L"echo")
        return Echo(HandleOf(argv[2]), HandleOf(argv[3]));
    if (argc < 2) return 2;
    HANDLE pipe =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
    SetDllDirectoryW(L"");
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring library(path, n);
    library = library.substr(0, library.find_last_of(L"\\/") + 1) + L"whllapi.dll";
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return 3;
    using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);
    auto entry =
        reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")));
    if (!entry) return 3;
    int function = 1, length = 1, position = 0;
    char data[2] = "A";
    entry(&function, data, &length, &position);
    DWORD wrote = 0;
    WriteFile(pipe, &position, sizeof position, &wrote, nullptr);
    return 0;
}
