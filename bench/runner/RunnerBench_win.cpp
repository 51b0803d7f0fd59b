// What isolation costs. Prints bench rows (bench/win32/Timing_win.h):
//   runner_bench calls <whllapi.dll> <hllapi-host.exe> <label> <calls> [runs [bare_host.exe]]
//     the same script of calls run by the engine through the library host and through the
//     library loaded in this process, in alternating blocks of ten calls; per-call medians. With the bare host,
//     also what the host adds to a call against a bare round trip of the same bytes over a pipe
//     pair to a child that only sends them back.
//   runner_bench start <hllapi-run.exe> <script> <bare_runner.exe> <bare_host.exe> [runs]
//     from CreateProcess until the first line (the first call's answer) arrives on the
//     program's standard output, against the bare parent-and-child floor; alternating starts.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "bench/win32/Timing_win.h"
#include "platform/CodePage_win.h"
#include "host/HostProcess_win.h"
#include "runner/Run.h"
#include "script/Engine.h"
#include "script/Parser.h"

namespace {

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

// The library in this process, called with the same buffer the host would give it.
class InProcessPort final : public script::CallPort {
  public:
    explicit InProcessPort(WinHllapiFn entry) : entry_(entry) {}
    script::CallResult Call(const script::CallRequest& request, std::int32_t) override {
        script::CallResult result;
        result.buffer = request.buffer;
        std::int32_t function = request.function;
        result.length = request.length;
        result.position = request.position;
        result.result = entry_(&function, result.buffer.data(), &result.length, &result.position);
        result.outcome = script::CallOutcome::Done;
        return result;
    }

  private:
    WinHllapiFn entry_;
};

std::string CallScript(int calls) {
    std::string text = "connect A -> rc 0\n";
    for (int i = 1; i < calls; ++i) text += i % 2 ? "copyps -> rc 0\n" : "querycursor -> rc 0\n";
    return text;
}

// One run of the script through both ports side by side, in alternating blocks of a few
// statements (the first statement, connect, through each before the rest), so that both see the
// same machine from moment to moment: microseconds per call through each; false when a line did
// not pass.
bool RunBoth(script::CallPort& hosted, script::CallPort& direct, const script::Script& calls,
             bool hostFirst, double& viaHost, double& viaDirect) {
    constexpr std::size_t kBlock = 10;
    runner::SteadyClock clock;
    platform::Win32CodePage codePage;
    script::Engine hostEngine(hosted, clock, codePage, 10000);
    script::Engine directEngine(direct, clock, codePage, 10000);
    const auto& statements = calls.statements;
    double hostTime = 0, directTime = 0;
    auto block = [&](script::Engine& engine, std::size_t from, std::size_t to, double& total) {
        double start = bench::NowMicroseconds();
        for (std::size_t i = from; i < to; ++i) {
            if (engine.Run(statements[i]).verdict != script::Verdict::Ok) return false;
        }
        total += bench::NowMicroseconds() - start;
        return true;
    };
    for (std::size_t from = 0, n = 0; from < statements.size(); ++n) {
        std::size_t to = from == 0 ? 1 : std::min(from + kBlock, statements.size());
        bool hostNow = (n % 2 == 0) == hostFirst;
        if (!block(hostNow ? hostEngine : directEngine, from, to, hostNow ? hostTime : directTime) ||
            !block(hostNow ? directEngine : hostEngine, from, to, hostNow ? directTime : hostTime)) {
            return false;
        }
        from = to;
    }
    viaHost = hostTime / static_cast<double>(statements.size());
    viaDirect = directTime / static_cast<double>(statements.size());
    return true;
}

// A child that echoes every message over a pair of anonymous pipes: the floor of one call's trip.
class BareEcho {
  public:
    explicit BareEcho(const std::wstring& bareHost) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr;
        if (!CreatePipe(&childIn, &toChild_, &inherit, 0) ||
            !CreatePipe(&fromChild_, &childOut, &inherit, 0))
            return;
        SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
        std::wstring commandLine = L"\"" + bareHost + L"\" echo " +
                                   std::to_wstring(reinterpret_cast<std::uintptr_t>(childIn)) +
                                   L" " +
                                   std::to_wstring(reinterpret_cast<std::uintptr_t>(childOut));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ok_ = CreateProcessW(bareHost.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child_) != 0;
        CloseHandle(childIn);
        CloseHandle(childOut);
    }
    ~BareEcho() {
        CloseHandle(toChild_);
        if (ok_) {
            WaitForSingleObject(child_.hProcess, 5000);
            CloseHandle(child_.hThread);
            CloseHandle(child_.hProcess);
        }
        CloseHandle(fromChild_);
    }
    bool Ok() const { return ok_; }
    // Sends a request of requestBytes and reads the same back; the answer is as long as the
    // request, as a call's buffer comes back whole.
    bool RoundTrip(std::size_t requestBytes) {
        std::string message(4 + requestBytes, 'x');
        auto length = static_cast<std::uint32_t>(requestBytes);
        std::memcpy(message.data(), &length, 4);
        DWORD done = 0;
        if (!WriteFile(toChild_, message.data(), static_cast<DWORD>(message.size()), &done,
                       nullptr))
            return false;
        std::size_t got = 0;
        while (got < message.size()) {
            DWORD n = 0;
            if (!ReadFile(fromChild_, message.data() + got,
                          static_cast<DWORD>(message.size() - got), &n, nullptr) ||
                n == 0) {
                return false;
            }
            got += n;
        }
        return true;
    }

  private:
    HANDLE toChild_ = nullptr;
    HANDLE fromChild_ = nullptr;
    PROCESS_INFORMATION child_{};
    bool ok_ = false;
};

// Microseconds per trip for the buffers of the benchmark script (Copy PS and Query Cursor, in
// turn).
double BareRun(BareEcho& echo, int calls) {
    double start = bench::NowMicroseconds();
    for (int i = 0; i < calls; ++i) {
        if (!echo.RoundTrip(i % 2 ? 4001 : 1)) return -1;
    }
    return (bench::NowMicroseconds() - start) / calls;
}

int Calls(const std::wstring& library, const std::wstring& hostExe, const std::string& label,
          int calls, int runs, const std::wstring& bareHost) {
    platform::Win32CodePage codePage;
    script::ParseResult parsed = script::ParseScript("bench.hls", CallScript(calls), codePage);
    if (parsed.error) {
        std::fprintf(stderr, "%s\n", parsed.error->Text().c_str());
        return 1;
    }
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    auto entry = module ? reinterpret_cast<WinHllapiFn>(
                              reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")))
                        : nullptr;
    if (!entry) {
        std::fprintf(stderr, "cannot load %ls\n", library.c_str());
        return 1;
    }
    InProcessPort direct(entry);
    host::HostOptions options;
    options.hostExe = hostExe;
    options.library = library;
    std::unique_ptr<BareEcho> echo;
    if (!bareHost.empty()) {
        echo = std::make_unique<BareEcho>(bareHost);
        if (!echo->Ok()) {
            std::fprintf(stderr, "cannot start %ls\n", bareHost.c_str());
            return 1;
        }
    }
    std::vector<double> hosted, inProcess, added, bare;
    for (int run = 0; run <= runs; ++run) {
        host::StartReport report;
        auto host = host::HostProcess::Start(options, report);
        if (!host) {
            std::fprintf(stderr, "%ls\n", host::DescribeStart(report).c_str());
            return 1;
        }
        double viaHost = 0, viaDirect = 0;
        if (!RunBoth(*host, direct, parsed.script, run % 2 == 0, viaHost, viaDirect)) {
            std::fprintf(stderr, "a line of the benchmark script did not pass\n");
            return 1;
        }
        double trip = echo ? BareRun(*echo, calls) : 0;
        if (trip < 0) {
            std::fprintf(stderr, "the bare echo stopped answering\n");
            return 1;
        }
        if (run == 0) continue;  // the first run warms both up and is not counted
        hosted.push_back(viaHost);
        inProcess.push_back(viaDirect);
        added.push_back(viaHost - viaDirect);
        bare.push_back(trip);
    }
    double ours = bench::Median(hosted), base = bench::Median(inProcess);
    char measure[200], note[160];
    std::snprintf(measure, sizeof measure,
                  "runner: %d-call script on %s, host process vs in-process", calls, label.c_str());
    std::snprintf(note, sizeof note,
                  "per call, median of %d runs, blocks of 10 calls alternated; the host adds "
                  "%.1f us a call",
                  runs, ours - base);
    bench::Row(measure, ours, base, "us", note);
    if (echo) {
        std::snprintf(measure, sizeof measure,
                      "runner: what the host adds to a call on %s vs a bare pipe round trip",
                      label.c_str());
        std::snprintf(note, sizeof note,
                      "same bytes each way, anonymous pipes to an echoing child; median of %d runs",
                      runs);
        bench::Row(measure, bench::Median(added), bench::Median(bare), "us", note);
    }
    return 0;
}

// Microseconds from CreateProcess until the first line arrives on its standard output.
double FirstLine(const std::wstring& exe, const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info{};
    double start = bench::NowMicroseconds();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, folder.c_str(), &startup, &info)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return -1;
    }
    CloseHandle(writeEnd);
    double elapsed = -1;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1) {
        if (c == '\n') {
            elapsed = bench::NowMicroseconds() - start;
            break;
        }
    }
    char rest[4096];
    while (ReadFile(readEnd, rest, sizeof rest, &got, nullptr) && got > 0) {
    }
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(readEnd);
    return elapsed;
}

int Start(const std::wstring& runnerExe, const std::wstring& script, const std::wstring& bareRunner,
          const std::wstring& bareHost, int runs) {
    std::wstring runnerArguments = L"\"" + script + L"\"";
    std::wstring bareArguments = L"\"" + bareHost + L"\"";
    FirstLine(runnerExe, runnerArguments);  // the first start of each loads Wine's own DLLs
    FirstLine(bareRunner, bareArguments);
    std::vector<double> ours, floor;
    for (int run = 0; run < runs; ++run) {
        double a = 0, b = 0;
        if (run % 2 == 0) {
            a = FirstLine(runnerExe, runnerArguments);
            b = FirstLine(bareRunner, bareArguments);
        } else {
            b = FirstLine(bareRunner, bareArguments);
            a = FirstLine(runnerExe, runnerArguments);
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a start gave no first line\n");
            return 1;
        }
        ours.push_back(a / 1000);
        floor.push_back(b / 1000);
    }
    char note[120];
    std::snprintf(note, sizeof note, "median of %d starts each, alternated (Wine)", runs);
    bench::Row("runner: start to the first call's answer vs bare parent and child",
               bench::Median(ours), bench::Median(floor), "ms", note);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"calls" && argc >= 6) {
        std::wstring label(argv[4]);
        return Calls(argv[2], argv[3], std::string(label.begin(), label.end()), _wtoi(argv[5]),
                     argc > 6 ? _wtoi(argv[6]) : 7, argc > 7 ? argv[7] : L"");
    }
    if (mode == L"start" && argc >= 6) {
        return Start(argv[2], argv[3], argv[4], argv[5], argc > 6 ? _wtoi(argv[6]) : 15);
    }
    std::fprintf(stderr,
                 "usage: runner_bench calls <whllapi.dll> <hllapi-host.exe> <label> <calls> [runs "
                 "[bare_host.exe]]\n"
                 "       runner_bench start <hllapi-run.exe> <script> <bare_runner.exe> "
                 "<bare_host.exe> [runs]\n");
    return 2;
}
