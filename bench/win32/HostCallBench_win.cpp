// What running the library in the host costs the console: Copy PS and Query Cursor through the
// console's binding over the library host against the same calls over the in-process binding
// (/inprocess), on one library file, in alternated blocks, as medians per call and a ratio. Run
// by bench/win32/run-host-calls:
//   host_call_bench sim      the simulated session
//   host_call_bench s3270    the s3270 bridge, s3270's script port named by HLLAPI_S3270
// Each side is a library session of its own: the host's in its process, the other in this one.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/win32/Timing_win.h"
#include "console/CommandLine.h"
#include "console/GuardedCalls_win.h"
#include "console/HostCalls_win.h"
#include "hllapi/Binding.h"
#include "platform/CodePage_win.h"

namespace {

// A call through one binding; false when it failed or did not answer code 0.
bool Once(hllapi::Binding& binding, std::int32_t function, const std::wstring& data) {
    hllapi::HllapiArgs args{function, data, 0, 0};
    hllapi::CallFault fault;
    return binding.Call(args, fault) == hllapi::CallFailure::None &&
           fault.kind == hllapi::FaultKind::None && args.position == 0;
}

void Compare(const std::string& measure, const char* library, int blocks, int calls,
             const std::function<bool(hllapi::Binding&)>& once, hllapi::Binding& host,
             hllapi::Binding& inProcess) {
    std::vector<double> hostTimes, inProcessTimes;
    for (int b = 0; b < blocks; ++b) {
        // Each goes first in every other block, so neither gains from following the other.
        hllapi::Binding* order[2] = {b % 2 ? &inProcess : &host, b % 2 ? &host : &inProcess};
        for (hllapi::Binding* binding : order) {
            double start = bench::NowMicroseconds();
            for (int i = 0; i < calls; ++i) {
                if (!once(*binding)) {
                    std::printf("bench: a call failed\n");
                    std::exit(1);
                }
            }
            double perCall = (bench::NowMicroseconds() - start) / calls;
            (binding == &host ? hostTimes : inProcessTimes).push_back(perCall);
        }
    }
    std::string name = measure + " (" + library + ")";
    std::string how = "per call, median of " + std::to_string(blocks) + " blocks of " +
                      std::to_string(calls) + ", alternated";
    bench::Row(name.c_str(), bench::Median(hostTimes), bench::Median(inProcessTimes), "us",
               how.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "sim";
    if (mode != "sim" && mode != "s3270") {
        std::printf("usage: host_call_bench sim|s3270\n");
        return 2;
    }
    // Each mode's library sits in a folder of its own with a copy of this bench and the host.
    platform::Win32CodePage codePage;
    console::HostLibraryLoader hostLoader(console::kDefaultCallTimeoutMs);
    console::GuardedLibraryLoader inProcessLoader;
    hllapi::Binding host(hostLoader, codePage), inProcess(inProcessLoader, codePage);
    for (hllapi::Binding* binding : {&host, &inProcess}) {
        hllapi::HllapiArgs args{1, L"A", 1, 0};
        hllapi::CallFault fault;
        hllapi::CallFailure failure = binding->Call(args, fault);
        if (failure != hllapi::CallFailure::None || fault.kind != hllapi::FaultKind::None ||
            args.position != 0) {
            std::printf("bench: Connect failed (%d, %d, code %d)%s\n", static_cast<int>(failure),
                        static_cast<int>(fault.kind), static_cast<int>(args.position),
                        mode == "s3270" ? "; is s3270 at HLLAPI_S3270?" : "");
            return 1;
        }
    }
    const bool sim = mode == "sim";
    const char* name = sim ? "simulated session" : "s3270 bridge";
    const std::wstring spaces(4000, L' ');
    // A call of the bridge takes about a millisecond and varies by tenths of one: its calls are
    // timed one by one, alternated, so both sides meet the same moments of s3270 and Wine.
    const int blocks = sim ? 21 : 401;
    Compare(
        "console: Copy PS (4000 bytes) through the host vs in process", name, blocks, sim ? 200 : 1,
        [&](hllapi::Binding& b) { return Once(b, 5, spaces); }, host, inProcess);
    Compare(
        "console: Query Cursor through the host vs in process", name, blocks, sim ? 1000 : 1,
        [&](hllapi::Binding& b) { return Once(b, 7, L""); }, host, inProcess);
    return 0;
}
