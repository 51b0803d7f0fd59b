// Running a program with its streams in files: nothing can block on a full pipe.
#include "tests/win32/runner/RunnerProcess_win.h"

#include "host/CommandLine.h"
#include "platform/UniqueHandle_win.h"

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
    return testing_support::EmptyFolder(testing_support::ExeFolder() + L"\\" + name);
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
    // The files that hold what the program reads and writes are named for the test too (its exe's
    // folder is named for it): tests that run side by side, each in a Wine of its own, may run
    // programs in one folder (the bin folder) at once, and their process numbers may be the same.
    static int counter = 0;
    const std::wstring self = testing_support::ExeFolder();
    std::wstring base = folder + L"\\.run-" + self.substr(self.find_last_of(L"\\/") + 1) + L"-" +
                        std::to_wstring(++counter);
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
