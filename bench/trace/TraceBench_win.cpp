// The trace library's cost: each call through the trace to a library against the same call to
// another copy of that library directly, in alternated blocks, as medians per call and a ratio;
// and what writing one Copy PS line costs. Run by bench/trace/run:
//   trace_bench sim      the simulated session
//   trace_bench s3270    the s3270 bridge, s3270's script port named by HLLAPI_S3270
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/win32/Timing_win.h"
#include "emulators/trace/TraceLine.h"
#include "platform/ModulePath_win.h"
#include "platform/WideText_win.h"

namespace {

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

std::wstring g_folder;

// A fresh folder of the bench's own with a copy of library in it, loaded: a module of its own.
WinHllapiFn LoadCopy(const std::wstring& library, const std::wstring& name,
                     const std::string& ini = {}) {
    std::wstring folder = g_folder + L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring copy = folder + L"\\whllapi.dll";
    if (!CopyFileW(library.c_str(), copy.c_str(), FALSE)) return nullptr;
    if (!ini.empty()) {
        HANDLE file = CreateFileW((folder + L"\\trace.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD wrote = 0;
        WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &wrote, nullptr);
        CloseHandle(file);
    }
    HMODULE module = LoadLibraryW(copy.c_str());
    return module ? reinterpret_cast<WinHllapiFn>(
                        reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")))
                  : nullptr;
}

int Call(WinHllapiFn entry, int function, std::string& buffer, int length, int position) {
    int fn = function;
    entry(&fn, buffer.data(), &length, &position);
    return position;
}

// Medians per call of one entry point and another (the trace's, or a second direct copy's),
// blocks of each alternated; the row is "measure vs direct".
void Compare(const std::string& measure, const char* library, int blocks, int calls,
             const std::function<int(WinHllapiFn)>& once, WinHllapiFn direct, WinHllapiFn other) {
    std::vector<double> directTimes, otherTimes;
    for (int b = 0; b < blocks; ++b) {
        // Each goes first in every other block, so neither gains from following the other.
        const WinHllapiFn order[2] = {b % 2 ? other : direct, b % 2 ? direct : other};
        for (WinHllapiFn entry : order) {
            double start = bench::NowMicroseconds();
            for (int i = 0; i < calls; ++i) {
                if (once(entry) != 0) {
                    std::printf("bench: a call failed\n");
                    std::exit(1);
                }
            }
            double perCall = (bench::NowMicroseconds() - start) / calls;
            (entry == direct ? directTimes : otherTimes).push_back(perCall);
        }
    }
    std::string name = measure + " vs direct (" + library + ")";
    std::string how = "per call, median of " + std::to_string(blocks) + " blocks of " +
                      std::to_string(calls) + ", alternated";
    bench::Row(name.c_str(), bench::Median(otherTimes), bench::Median(directTimes), "us",
               how.c_str());
}

// What making one trace line of a Copy PS costs, alone: the screen escaped into a script line.
void LineCost(WinHllapiFn direct) {
    std::string screen(4001, '\0');
    Call(direct, 5, screen, 0, 0);
    trace::CallRecord record;
    record.function = 5;
    record.before.assign(trace::kWatchedPresentationSpace, '\x01');
    record.after = screen.substr(0, trace::kWatchedPresentationSpace);
    trace::Stamp stamp{1234, 1'250'400, 1'250'412};
    std::size_t bytes = 0;
    std::vector<double> times;
    const int blocks = 21, lines = 500;
    for (int b = 0; b < blocks; ++b) {
        double start = bench::NowMicroseconds();
        for (int i = 0; i < lines; ++i) bytes = trace::TraceLine(record, stamp).size();
        times.push_back((bench::NowMicroseconds() - start) / lines);
    }
    std::printf("ROW|trace: one Copy PS line (%d screen bytes, a %u-byte line), made alone|%.2f "
                "us|||median of %d blocks of %d\n",
                trace::kWatchedPresentationSpace, static_cast<unsigned>(bytes),
                bench::Median(times), blocks, lines);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "sim";
    if (mode != "sim" && mode != "s3270") {
        std::printf("usage: trace_bench sim|s3270\n");
        return 2;
    }
    g_folder = platform::FolderOf(platform::ModulePath());
    const std::wstring library = g_folder + (mode == "sim" ? L"\\lib-sim\\whllapi.dll"
                                                           : L"\\lib-s3270\\whllapi.dll");
    const std::wstring wideMode(mode.begin(), mode.end());
    WinHllapiFn direct = LoadCopy(library, L"direct-" + wideMode);
    WinHllapiFn target = LoadCopy(library, L"target-" + wideMode);
    const std::wstring log = g_folder + L"\\trace-" + wideMode + L"\\bench.hls";
    DeleteFileW(log.c_str());
    std::string ini =
        "target=" + platform::Utf8FromWide(g_folder + L"\\target-" + wideMode + L"\\whllapi.dll") +
        "\r\nlog=" + platform::Utf8FromWide(log) + "\r\n";
    WinHllapiFn traced = LoadCopy(g_folder + L"\\lib-trace\\whllapi.dll", L"trace-" + wideMode, ini);
    if (!direct || !target || !traced) {
        std::printf("bench: the libraries are not beside the bench (build hc_trace_bench)\n");
        return 1;
    }
    std::string session = "A";
    for (WinHllapiFn entry : {direct, traced}) {
        std::string name = session + '\0';
        if (Call(entry, 1, name, 1, 0) != 0) {
            std::printf("bench: Connect failed%s\n", mode == "s3270" ? "; is s3270 at HLLAPI_S3270?" : "");
            return 1;
        }
    }
    const bool sim = mode == "sim";
    const char* name = sim ? "simulated session" : "s3270 bridge";
    std::string screen(4001, '\0');
    std::string none(1, '\0');
    // A call of the bridge takes about a millisecond and varies by tenths of one: its calls
    // are timed one by one, alternated, so both sides meet the same moments of s3270 and Wine.
    const int blocks = sim ? 21 : 401;
    Compare("trace: Copy PS (4000 bytes) through the trace", name, blocks, sim ? 200 : 1,
            [&](WinHllapiFn entry) { return Call(entry, 5, screen, 0, 0); }, direct, traced);
    Compare("trace: Query Cursor through the trace", name, blocks, sim ? 1000 : 1,
            [&](WinHllapiFn entry) { return Call(entry, 7, none, 0, 0); }, direct, traced);
    if (!sim) {
        // The same comparison between two direct copies: how far apart two sides fall by chance.
        WinHllapiFn second = LoadCopy(library, L"second-" + wideMode);
        std::string id = session + '\0';
        if (second && Call(second, 1, id, 1, 0) == 0) {
            Compare("trace: Copy PS (4000 bytes) of a second direct copy, the noise floor,", name, blocks,
                    1, [&](WinHllapiFn entry) { return Call(entry, 5, screen, 0, 0); }, direct,
                    second);
        }
    }
    if (sim) LineCost(direct);
    DeleteFileW(log.c_str());
    return 0;
}
