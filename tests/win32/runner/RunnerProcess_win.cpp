// Running a program with its streams in files: nothing can block on a full pipe.
#include "tests/win32/runner/RunnerProcess_win.h"

#include "host/CommandLine.h"
#include "platform/UniqueHandle_win.h"
#include "tests/win32/support/Fixtures_win.h"

namespace runner_test {

namespace {

HANDLE OpenForChild(const std::wstring& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::wstring FreshFolder(const std::wstring& name) {
    std::wstring folder = testing_support::ExeFolder() + L"\\" + name;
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

void WriteTextFile(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(file);
}

std::string ReadTextFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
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

std::string LastLine(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    return lines.empty() ? std::string() : lines.back();
}

std::wstring RunnerExe() {
    return testing_support::BinFolder() + L"\\hllapi-run.exe";
}

std::vector<std::string> LoggedCalls(const std::wstring& log) {
    return Lines(ReadTextFile(log));
}

Run RunProgram(const std::wstring& exe, const std::vector<std::wstring>& arguments,
               const std::wstring& folder, const std::string& input, DWORD limitMs) {
    static int counter = 0;
    std::wstring base = folder + L"\\.run" + std::to_wstring(++counter);
    WriteTextFile(base + L".in", input);
    platform::UniqueHandleK in(OpenForChild(base + L".in", false));
    platform::UniqueHandleK out(OpenForChild(base + L".out", true));
    platform::UniqueHandleK err(OpenForChild(base + L".err", true));
    std::wstring commandLine = host::QuoteArgument(exe);
    for (const std::wstring& argument : arguments) commandLine += L" " + host::QuoteArgument(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION info{};
    Run run;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, folder.c_str(), &startup, &info)) {
        run.err = "cannot start the program, error " + std::to_string(GetLastError());
        return run;
    }
    platform::UniqueHandleK process(info.hProcess), thread(info.hThread);
    if (WaitForSingleObject(process.get(), limitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 0xFFFFFFFF);
        WaitForSingleObject(process.get(), 5000);
    } else {
        GetExitCodeProcess(process.get(), &run.exitCode);
    }
    in.reset();
    out.reset();
    err.reset();
    run.out = ReadTextFile(base + L".out");
    run.err = ReadTextFile(base + L".err");
    return run;
}

}  // namespace runner_test
