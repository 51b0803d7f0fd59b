// Helpers of the trace library's Win32 tests.
#include "tests/win32/trace/TraceSupport_win.h"

#include "platform/CodePage_win.h"
#include "platform/ModulePath_win.h"
#include "platform/WideText_win.h"
#include "tests/win32/support/Fixtures_win.h"

namespace trace_testing {

std::wstring TraceFolder() {
    return platform::FolderOf(testing_support::BinFolder()) + L"\\bin-trace";
}

std::wstring WorkFolder(const std::wstring& name) {
    std::wstring work = testing_support::ExeFolder() + L"\\work";
    CreateDirectoryW(work.c_str(), nullptr);
    return testing_support::EmptyFolder(work + L"\\" + name);
}

Loaded CopyAndLoad(const std::wstring& libraryFile, const std::wstring& folder) {
    Loaded loaded;
    loaded.path = folder + L"\\whllapi.dll";
    if (!CopyFileW(libraryFile.c_str(), loaded.path.c_str(), FALSE)) return loaded;
    loaded.module = LoadLibraryW(loaded.path.c_str());
    if (!loaded.module) return loaded;
    loaded.entry = reinterpret_cast<WinHllapiFn>(
        reinterpret_cast<void*>(GetProcAddress(loaded.module, "WinHLLAPI")));
    return loaded;
}

Traced MakeTrace(const std::wstring& name, const std::wstring& target, const std::string& iniText) {
    std::wstring folder = WorkFolder(name);
    Traced traced;
    traced.log = folder + L"\\trace.hls";
    std::string ini = iniText.empty() ? "target=" + platform::Utf8FromWide(target) + "\r\nlog=" +
                                            platform::Utf8FromWide(traced.log) + "\r\n"
                                      : iniText;
    testing_support::WriteTextFile(folder + L"\\trace.ini", ini);
    traced.library = CopyAndLoad(TraceFolder() + L"\\whllapi.dll", folder);
    return traced;
}

Outcome Invoke(WinHllapiFn entry, int function, std::string buffer, int length, int position) {
    Outcome outcome;
    outcome.buffer = std::move(buffer);
    outcome.length = length;
    outcome.position = position;
    int fn = function;
    outcome.result = entry(&fn, outcome.buffer.data(), &outcome.length, &outcome.position);
    return outcome;
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

Ran RunProgram(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder,
               DWORD limitMs) {
    Ran ran;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return ran;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, folder.c_str(), &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return ran;
    }
    ran.out = testing_support::ReadToEnd(readEnd);
    CloseHandle(readEnd);
    if (WaitForSingleObject(process.hProcess, limitMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &ran.exitCode);
    } else {
        TerminateProcess(process.hProcess, 0xFFFFFFFF);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ran;
}

script::ParseResult ParseTrace(const std::wstring& log) {
    platform::Win32CodePage codePage;
    return script::ParseScript("trace.hls", ReadTextFile(log), codePage);
}

}  // namespace trace_testing
