// The floor of the runner's design: a console program that starts the bare host, reads the one
// answer from its pipe and prints it as a line.
//   bare_runner <bare_host.exe>
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\" " +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(writeEnd));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &info)) {
        return 1;
    }
    CloseHandle(writeEnd);
    int code = -1;
    DWORD got = 0;
    bool ok = ReadFile(readEnd, &code, sizeof code, &got, nullptr) && got == sizeof code;
    std::printf("connect A -> rc %d\n", ok ? code : -1);
    std::fflush(stdout);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return ok && code == 0 ? 0 : 1;
}
