// hllapi-run.exe: the Win32 shell of the run. Files, standard streams and the library host are
// here; what is run and reported is decided in Run.cpp.
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "hllapi/Win32Binding_win.h"
#include "host/HostProcess_win.h"
#include "platform/CodePage_win.h"
#include "platform/ModulePath_win.h"
#include "platform/UniqueHandle_win.h"
#include "platform/WideText_win.h"
#include "runner/Compare.h"
#include "runner/Conformance.h"
#include "runner/Options.h"
#include "runner/Run.h"

namespace {

// Converts the command line to UTF-8, parses it and hands control to one of the runner's modes,
// lending it a Win32RunnerSystem for files, streams, environment variables and hosts. Text is
// UTF-8 on the runner's side of that interface and wide on the Windows side, so the methods
// convert names going in and results coming out. Standard input keeps state between calls:
// ReadMore appends to pending_, ReadInputLine cuts lines off it, and inputEnded_ makes the end
// lasting. wmain sets process-wide behaviour before Run starts and turns an escaped exception into
// a message and an exit code.
std::string ErrorWords(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "no such file";
        case ERROR_ACCESS_DENIED:
            return "access denied";
        case ERROR_SHARING_VIOLATION:
            return "the file is in use";
        default:
            return "Windows error " + std::to_string(error);
    }
}

// Text to a console goes through the console's own wide API, so any character shows; text to a
// pipe or file is the UTF-8 bytes as they are.
void WriteStream(DWORD which, std::string_view text) {
    // GetStdHandle gives null when the process has no such stream; the text is then dropped, as
    // there is nowhere to show it.
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        std::wstring wide = platform::WideFromUtf8(text);
        DWORD wrote = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &wrote, nullptr);
        return;
    }
    // WriteFile may take fewer bytes than offered, so the loop goes on from done. A write that
    // fails or takes nothing ends it, since repeating it could spin forever.
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD wrote = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote,
                       nullptr) ||
            wrote == 0) {
            return;
        }
        done += wrote;
    }
}

class Win32RunnerSystem final : public runner::RunnerSystem {
  public:
    explicit Win32RunnerSystem(host::HostOptions host) : host_(std::move(host)) {}

    bool ReadScript(const std::string& name, std::string& bytes, std::string& error) override {
        platform::UniqueHandleK file(CreateFileW(platform::WideFromUtf8(name).c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            // Given up so that the wrapper does not try to close INVALID_HANDLE_VALUE.
            file.release();
            error = ErrorWords(GetLastError());
            return false;
        }
        // A device (nul.hls, aux.hls, con) opens like a file and reads as nothing, and a script
        // that is empty would pass.
        if (GetFileType(file.get()) != FILE_TYPE_DISK) {
            error = "not a script file: it names a device, not a file on disk";
            return false;
        }
        LARGE_INTEGER size{};
        // Checked before memory is taken for the contents. A file of exactly 64 MiB passes, and
        // the limit keeps the size within the DWORD that ReadFile takes.
        if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxScriptBytes) {
            error = "not a script file (larger than 64 MiB)";
            return false;
        }
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file skips the read and succeeds. A read that stops short is a failure, so a
        // script is not run in part.
        if (!bytes.empty() && (!::ReadFile(file.get(), bytes.data(),
                                           static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                               got != bytes.size())) {
            error = ErrorWords(GetLastError());
            return false;
        }
        return true;
    }

    std::unique_ptr<script::CallPort> StartHost(const std::string& library,
                                                std::string& failure) override {
        // Each library gets the host of its own width, read from its header at every start.
        std::wstring why;
        // An empty library name goes on as an empty path instead of being resolved to a full one.
        // A null host is returned with failure filled from why.
        std::unique_ptr<host::HostProcess> host = host::StartHostFor(
            library.empty() ? L"" : platform::FullPath(platform::WideFromUtf8(library)), host_,
            why);
        if (!host) failure = platform::Utf8FromWide(why);
        return host;
    }

    // Reads more only when pending_ holds no whole line. If the input is "a\r\nb", the calls give
    // "a", then "b", then false.
    bool ReadInputLine(std::string& line) override {
        line.clear();
        for (;;) {
            std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            if (inputEnded_ || !ReadMore()) {
                // The end is remembered, so after Ctrl+Z at a console no later call waits for
                // input again.
                inputEnded_ = true;
                if (pending_.empty()) return false;
                line = std::move(pending_);
                pending_.clear();
                return true;
            }
        }
    }

    std::optional<std::string> Environment(const std::string& name) override {
        const std::wstring wide = platform::WideFromUtf8(name);
        // Without a buffer the call returns the size needed, ending null included: 4 for "abc".
        // The second call returns the length without it, 3, and value is cut to that.
        DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        std::wstring value(n, L'\0');
        DWORD got = GetEnvironmentVariableW(wide.c_str(), value.data(), n);
        value.resize(got < n ? got : 0);
        return platform::Utf8FromWide(value);
    }

    std::string FullPath(const std::string& name) override {
        // Names of one file differ in case, slashes and dots; the full path in lower case does
        // not.
        std::wstring full = platform::FullPath(platform::WideFromUtf8(name));
        CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
        return platform::Utf8FromWide(full);
    }

    void Out(std::string_view text) override { WriteStream(STD_OUTPUT_HANDLE, text); }
    void Err(std::string_view text) override { WriteStream(STD_ERROR_HANDLE, text); }

    bool WriteWholeFile(const std::string& name, const std::string& bytes,
                        std::string& error) override {
        // Beside the file, so the rename stays on one volume and replaces it in one step.
        std::wstring target = platform::FullPath(platform::WideFromUtf8(name));
        // The process id keeps two running processes with the same target apart: process 4120
        // writes out.txt.tmp4120 for out.txt.
        std::wstring temporary = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
        platform::UniqueHandleK file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            file.release();
            error = ErrorWords(GetLastError());
            return false;
        }
        DWORD wrote = 0;
        // All bytes must be written and flushed before the rename, or the target could be replaced
        // by a file whose contents are not yet on disk.
        bool ok = (bytes.empty() || (WriteFile(file.get(), bytes.data(),
                                               static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                                     wrote == bytes.size())) &&
                  FlushFileBuffers(file.get());
        // Taken before the handle is closed, since closing may change the last error.
        DWORD lastError = GetLastError();
        // The file was opened without sharing, so it must be closed before MoveFileExW can rename
        // it.
        file.reset();
        if (ok && MoveFileExW(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        // ok is still true here only when the rename failed; its error is fetched before
        // DeleteFileW can overwrite it.
        if (ok) lastError = GetLastError();
        DeleteFileW(temporary.c_str());
        error = ErrorWords(lastError);
        return false;
    }

  private:
    static constexpr LONGLONG kMaxScriptBytes = 64ll << 20;

    // A console is read as wide characters and kept as UTF-8; a pipe or file as its bytes.
    bool ReadMore() {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
        DWORD mode = 0;
        if (GetConsoleMode(input, &mode)) {
            wchar_t chunk[1024];
            DWORD got = 0;
            if (!ReadConsoleW(input, chunk, 1024, &got, nullptr) || got == 0) return false;
            std::wstring_view text(chunk, got);
            // Ctrl+Z at the start of a line ends the input, as it does for other console programs.
            if (!text.empty() && text[0] == L'\x1A') return false;
            pending_ += platform::Utf8FromWide(text);
            return true;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!::ReadFile(input, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
        pending_.append(chunk, got);
        return true;
    }

    host::HostOptions host_;
    // Input read but not yet returned; it can hold several lines or part of one.
    std::string pending_;
    bool inputEnded_ = false;
};

int Run(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8FromWide(argv[i]));
    runner::ParsedOptions parsed = runner::ParseOptions(arguments);
    if (!parsed.options) {
        // A bad command line puts the usage on standard error with kExitUsage; help that was asked
        // for goes to standard output and counts as passed.
        WriteStream(STD_ERROR_HANDLE, "hllapi-run: " + parsed.error + "\n" + runner::UsageText());
        return runner::kExitUsage;
    }
    const runner::Options& options = *parsed.options;
    if (options.help) {
        WriteStream(STD_OUTPUT_HANDLE, runner::UsageText());
        return runner::kExitPassed;
    }

    host::HostOptions host;
    host.startTimeoutMs = options.timeoutMs;
    host.screenDeadlineMs = 1000;
    host.entry = options.entry;
    host.startup = options.startup;
    Win32RunnerSystem system(host);
    runner::SteadyClock clock;
    platform::Win32CodePage codePage;
    // The first mode that applies wins, in this order: emitting, conformance, comparison, standard
    // input, and script files when none of the others is chosen.
    if (options.emitCpp) return runner::EmitProgram(options, system, codePage);
    if (options.conformance) {
        // Built from the executable's own folder, so the current directory does not decide which
        // suite is found.
        const std::wstring suite = platform::FolderOf(platform::ModulePath()) + L"\\" +
                                   platform::WideFromUtf8(runner::kSuiteFileName);
        return runner::RunConformance(options, platform::Utf8FromWide(suite), system, clock,
                                      codePage);
    }
    if (!options.compare.empty()) return runner::RunCompare(options, system, clock, codePage);
    return options.standardInput ? runner::RunStandardInput(options, system, clock, codePage)
                                 : runner::RunScripts(options, system, clock, codePage);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Keeps Windows from opening an error dialog, which would hold up an unattended run until
    // someone closed it. Child processes inherit this mode by default.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    hllapi::RemoveCurrentDirectoryFromDllSearch();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        WriteStream(STD_ERROR_HANDLE, std::string("hllapi-run: ") + e.what() + "\n");
    } catch (...) {
        WriteStream(STD_ERROR_HANDLE, "hllapi-run: an unexpected error\n");
    }
    // Reached only after a caught exception; otherwise the code from Run is returned.
    return runner::kExitFailed;
}
