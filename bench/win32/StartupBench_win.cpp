// Start-up and memory of the console exe against the bare window program (the same kinds of
// controls and the same manifest, nothing else): each started in turn, the time from
// CreateProcess until its main thread waits for input with nothing pending (WaitForInputIdle),
// and the peak working set at that moment. Runs alternate, so both see the same state of the
// machine (and of Wine's server); medians are compared.
//   startup_bench <console.exe> <bare.exe> [runs]
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/win32/Timing_win.h"
#include "platform/UniqueHandle_win.h"

namespace {

struct Sample {
    bool ok = false;
    double idleMicroseconds = 0;
    double peakWorkingSetKb = 0;
};

BOOL CALLBACK CloseWindowsOf(HWND window, LPARAM processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

Sample StartOnce(const std::wstring& exe) {
    Sample sample;
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    double start = bench::NowMicroseconds();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
        return sample;
    }
    platform::ProcessHandles started(process);
    DWORD waited = WaitForInputIdle(process.hProcess, 30000);
    double idle = bench::NowMicroseconds();
    if (waited == 0) {
        sample.ok = true;
        sample.idleMicroseconds = idle - start;
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters))) {
            sample.peakWorkingSetKb = static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
        }
    } else {
        std::fprintf(stderr, "%ls did not become idle (%lu)\n", exe.c_str(), waited);
    }
    // Closed as a user would, so it ends the normal way; ended by force only if it hangs.
    EnumWindows(CloseWindowsOf, static_cast<LPARAM>(process.dwProcessId));
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    return sample;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench <console.exe> <bare.exe> [runs]\n");
        return 2;
    }
    int runs = argc > 3 ? _wtoi(argv[3]) : 10;
    if (runs < 1) runs = 10;
    std::vector<double> consoleIdle, bareIdle, consoleMemory, bareMemory;
    // One of each first, not counted: the first start of any program loads Wine's own DLLs.
    StartOnce(argv[1]);
    StartOnce(argv[2]);
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always follows the other.
        for (int k = 0; k < 2; ++k) {
            bool console = (i + k) % 2 == 0;
            Sample s = StartOnce(console ? argv[1] : argv[2]);
            if (!s.ok) return 1;
            (console ? consoleIdle : bareIdle).push_back(s.idleMicroseconds / 1000.0);
            (console ? consoleMemory : bareMemory).push_back(s.peakWorkingSetKb);
        }
    }
    char note[64];
    std::snprintf(note, sizeof note, "median of %d starts each, alternated", runs);
    bench::Row("start-up until idle: console vs bare window of the same controls (Wine)",
               bench::Median(consoleIdle), bench::Median(bareIdle), "ms", note);
    bench::Row("peak working set at idle: console vs bare window of the same controls (Wine)",
               bench::Median(consoleMemory), bench::Median(bareMemory), "KiB", note);
    return 0;
}
