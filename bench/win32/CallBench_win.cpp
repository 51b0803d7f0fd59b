// The cost the binding adds to a call: Copy PS (4000 characters to the ANSI code page and
// back) and Send Key with a short string, through hllapi::Binding, against a raw call of the
// same simulated session's entry point with a buffer made ready beforehand. Both in this
// process, in alternating blocks; per-call medians are compared.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/win32/Timing_win.h"
#include "hllapi/Binding.h"
#include "hllapi/Win32Binding_win.h"
#include "platform/CodePage_win.h"

namespace {

using RawEntry = int(__stdcall*)(int*, char*, int*, int*);

constexpr int kBlocks = 21;

template <typename Call>
double PerCallMicroseconds(int calls, Call&& call) {
    double start = bench::NowMicroseconds();
    for (int i = 0; i < calls; ++i) call();
    return (bench::NowMicroseconds() - start) / calls;
}

template <typename Ours, typename Raw>
void Compare(const char* measure, int calls, Ours&& ours, Raw&& raw) {
    std::vector<double> oursTimes, rawTimes;
    for (int block = 0; block < kBlocks; ++block) {
        if (block % 2 == 0) {
            oursTimes.push_back(PerCallMicroseconds(calls, ours));
            rawTimes.push_back(PerCallMicroseconds(calls, raw));
        } else {
            rawTimes.push_back(PerCallMicroseconds(calls, raw));
            oursTimes.push_back(PerCallMicroseconds(calls, ours));
        }
    }
    char note[80];
    std::snprintf(note, sizeof note, "per call, median of %d blocks of %d", kBlocks, calls);
    bench::Row(measure, bench::Median(oursTimes), bench::Median(rawTimes), "us", note);
}

}  // namespace

int main() {
    hllapi::RemoveCurrentDirectoryFromDllSearch();
    hllapi::Win32LibraryLoader loader;
    platform::Win32CodePage codePage;
    hllapi::Binding binding(loader, codePage);

    hllapi::HllapiArgs connect{1, L"A", 1, 0};
    if (binding.Call(connect) != hllapi::CallFailure::None || connect.position != 0) {
        std::fprintf(stderr, "cannot connect to the simulated session\n");
        return 1;
    }
    // The module the binding loaded: the same library, so the same session, called raw.
    HMODULE module = GetModuleHandleW(L"whllapi.dll");
    auto raw = module ? reinterpret_cast<RawEntry>(
                            reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")))
                      : nullptr;
    if (!raw) {
        std::fprintf(stderr, "whllapi.dll is not loaded\n");
        return 1;
    }

    const std::wstring spaces(4000, L' ');
    std::vector<char> ready(4001, ' ');
    ready[4000] = '\0';
    Compare(
        "Copy PS (4000 bytes): binding vs raw call", 2000,
        [&] {
            hllapi::HllapiArgs args{5, spaces, 0, 0};
            binding.Call(args);
        },
        [&] {
            int function = 5, length = 0, position = 0;
            raw(&function, ready.data(), &length, &position);
        });

    // Home, then three characters typed into the first input field: no host answer.
    const std::wstring keys = L"@0abc";
    char keyBytes[] = "@0abc";
    Compare(
        "Send Key (\"@0abc\"): binding vs raw call", 5000,
        [&] {
            hllapi::HllapiArgs args{3, keys, 5, 0};
            binding.Call(args);
        },
        [&] {
            int function = 3, length = 5, position = 0;
            raw(&function, keyBytes, &length, &position);
        });
    return 0;
}
