// The built trace library under Wine: what a caller sees through it is what its target did,
// byte for byte; each call is one whole line that parses, from any number of threads; a target
// it cannot use makes every call 9 with one line that says why.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hllapi/Functions.h"
#include "platform/CodePage_win.h"
#include "platform/ModulePath_win.h"
#include "platform/WideText_win.h"
#include "script/Parser.h"
#include "tests/win32/support/Fixtures_win.h"
#include "tests/win32/trace/TraceSupport_win.h"

namespace {

using namespace trace_testing;
using platform::Utf8FromWide;
using platform::WideFromUtf8;
using testing_support::BinFolder;
using testing_support::FixtureLibrary;

using SetReplyFn = void(__stdcall*)(int, int, int, const char*, int);
using LastCallFn = int(__stdcall*)(int*, int*, int*, char*, int, int*);

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

std::wstring SimFile() { return BinFolder() + L"\\whllapi.dll"; }

std::string Screen(std::size_t bytes, char fill) { return std::string(bytes, fill) + '\0'; }

void ExpectSame(const Outcome& direct, const Outcome& traced, const std::string& what) {
    EXPECT_EQ(traced.buffer, direct.buffer) << what;
    EXPECT_EQ(traced.length, direct.length) << what;
    EXPECT_EQ(traced.position, direct.position) << what;
    EXPECT_EQ(traced.result, direct.result) << what;
}

// One call and how the recording library answers it.
struct ReplyCase {
    const char* name;
    int rc;
    bool setLength;
    int length;
    std::string fill;
    int function;
    std::string buffer;
    int callLength;
    int position;
};

TEST(TraceTransparency, TheRecordingLibrarysAnswersReachTheCallerUnchanged) {
    std::wstring directFolder = WorkFolder(L"recording-direct");
    Loaded direct = CopyAndLoad(FixtureLibrary(L"recording"), directFolder);
    std::wstring targetFolder = WorkFolder(L"recording-target");
    std::wstring target = targetFolder + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(FixtureLibrary(L"recording").c_str(), target.c_str(), FALSE));
    Traced traced = MakeTrace(L"recording-trace", target);
    ASSERT_TRUE(direct.entry && traced.library.entry);

    std::string high;
    for (int i = 0; i < 1920; ++i) high.push_back(static_cast<char>(0x80 + i % 0x80));
    const ReplyCase cases[] = {
        {"connect", 0, false, 0, "", 1, std::string("A\0", 2), 1, 0},
        {"connect refused", 1, false, 0, "", 1, std::string("Z\0", 2), 1, 0},
        {"disconnect", 0, false, 0, "", 2, std::string("A\0", 2), 1, 0},
        {"send key locked", 5, true, 99, "", 3, std::string("@E\0", 3), 2, 0},
        {"copy ps", 0, false, 0, high, 5, Screen(4000, ' '), 0, 0},
        {"copy ps into a screen-sized buffer", 0, false, 0, std::string(1920, 'S'), 5,
         Screen(1920, ' '), 0, 0},
        {"copy ps with a position", 4, false, 0, "xyz", 5, Screen(4000, ' '), 0, 77},
        {"search found", 0, true, 1841, "", 6, std::string("READY\0", 6), 5, 1},
        {"search not found", 24, true, 0, "", 6, std::string("READY\0", 6), 5, 1},
        {"query cursor", 0, true, 1862, "", 7, std::string(1, '\0'), 0, 0},
        {"copy string truncated", 6, false, 0, "", 15, std::string("abcdef\0", 7), 6, 1860},
        {"set cursor off the screen", 7, false, 0, "", 40, std::string(1, '\0'), 0, 5000},
        {"a function outside the table", 10, true, -3, "qrs", 999, std::string("abcdefgh\0", 9), 8, 12},
        {"a negative length", 2, false, 0, "", 3, std::string("@E\0", 3), -1, 0},
    };
    SetReplyFn setDirect = Export<SetReplyFn>(direct.module, "FixtureSetReply");
    SetReplyFn setTraced = Export<SetReplyFn>(GetModuleHandleW(target.c_str()), "FixtureSetReply");
    LastCallFn lastDirect = Export<LastCallFn>(direct.module, "FixtureLastCall");
    LastCallFn lastTraced = Export<LastCallFn>(GetModuleHandleW(target.c_str()), "FixtureLastCall");
    // The trace loads its target on its first call; only then is the target's module there.
    Invoke(traced.library.entry, 7, std::string(1, '\0'), 0, 0);
    setTraced = Export<SetReplyFn>(GetModuleHandleW(target.c_str()), "FixtureSetReply");
    lastTraced = Export<LastCallFn>(GetModuleHandleW(target.c_str()), "FixtureLastCall");
    ASSERT_TRUE(setDirect && setTraced && lastDirect && lastTraced);

    for (const ReplyCase& c : cases) {
        for (SetReplyFn set : {setDirect, setTraced}) {
            set(c.rc, c.setLength, c.length, c.fill.data(), static_cast<int>(c.fill.size()));
        }
        Outcome a = Invoke(direct.entry, c.function, c.buffer, c.callLength, c.position);
        Outcome b = Invoke(traced.library.entry, c.function, c.buffer, c.callLength, c.position);
        ExpectSame(a, b, c.name);
        // And the library saw the same call through the trace as without it.
        int fa = 0, la = 0, pa = 0, na = 0, fb = 0, lb = 0, pb = 0, nb = 0;
        char da[8192], db[8192];
        lastDirect(&fa, &la, &pa, da, sizeof da, &na);
        lastTraced(&fb, &lb, &pb, db, sizeof db, &nb);
        EXPECT_EQ(fb, fa) << c.name;
        EXPECT_EQ(lb, la) << c.name;
        EXPECT_EQ(pb, pa) << c.name;
        EXPECT_EQ(std::string(db, static_cast<std::size_t>(nb)),
                  std::string(da, static_cast<std::size_t>(na)))
            << c.name;
    }

    script::ParseResult parsed = ParseTrace(traced.log);
    ASSERT_FALSE(parsed.error) << parsed.error->Text();
    ASSERT_EQ(parsed.script.statements.size(), std::size(cases) + 1);
    // A screen-sized buffer is copied back as it was written, and only the bytes the call
    // changed are recorded.
    // The first statement is the call that loaded the target. Of a copied screen the line
    // holds the 24 x 80 positions that any screen's buffer has, as the call left them.
    for (std::size_t k : {4u, 5u}) {
        const script::Statement& copy = parsed.script.statements[1 + k];
        ASSERT_FALSE(copy.expectations.empty());
        EXPECT_EQ(copy.text.rfind("copyps ->", 0), 0u) << copy.text;
        EXPECT_EQ(copy.expectations.back().bytes, cases[k].fill);
    }
}

// Every function of the table, and one outside it, against the recording library and against the
// simulated session (connected), each through the trace and directly: the same buffer, length,
// position and result come back.
TEST(TraceTransparency, EveryFunctionOfTheTableComesBackAsWithoutTheTrace) {
    std::vector<int> functions;
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) functions.push_back(info.number);
    functions.push_back(999);

    Loaded direct = CopyAndLoad(FixtureLibrary(L"recording"), WorkFolder(L"every-direct"));
    std::wstring target = WorkFolder(L"every-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(FixtureLibrary(L"recording").c_str(), target.c_str(), FALSE));
    Traced traced = MakeTrace(L"every-trace", target);
    Loaded simDirect = CopyAndLoad(SimFile(), WorkFolder(L"every-sim-direct"));
    std::wstring simTarget = WorkFolder(L"every-sim-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), simTarget.c_str(), FALSE));
    Traced simTraced = MakeTrace(L"every-sim-trace", simTarget);
    ASSERT_TRUE(direct.entry && traced.library.entry && simDirect.entry && simTraced.library.entry);
    Invoke(traced.library.entry, 7, std::string(1, '\0'), 0, 0);
    SetReplyFn setDirect = Export<SetReplyFn>(direct.module, "FixtureSetReply");
    SetReplyFn setTraced = Export<SetReplyFn>(GetModuleHandleW(target.c_str()), "FixtureSetReply");
    ASSERT_TRUE(setDirect && setTraced);
    for (WinHllapiFn entry : {simDirect.entry, simTraced.library.entry}) {
        ASSERT_EQ(Invoke(entry, 1, std::string("A\0", 2), 1, 0).position, 0);
    }

    const std::string fill = "F\x80\0z";
    for (int function : functions) {
        const std::string what = "function " + std::to_string(function);
        std::string buffer = std::string(4000, 'b') + '\0';
        buffer.replace(0, 2, "AP");
        for (SetReplyFn set : {setDirect, setTraced}) {
            set(function % 50, 1, function + 1000, fill.data(), static_cast<int>(fill.size()));
        }
        ExpectSame(Invoke(direct.entry, function, buffer, 8, 3),
                   Invoke(traced.library.entry, function, buffer, 8, 3), "recording, " + what);
        // Short counts, so that Pause and Wait keep short too.
        ExpectSame(Invoke(simDirect.entry, function, buffer, 2, 1),
                   Invoke(simTraced.library.entry, function, buffer, 2, 1), "simulated, " + what);
    }
    for (const Traced* t : {&traced, &simTraced}) {
        script::ParseResult parsed = ParseTrace(t->log);
        ASSERT_FALSE(parsed.error) << parsed.error->Text();
    }
}

// A session on two copies of the simulated session, one direct and one through the trace: the
// same calls give the same screens, lengths, codes and results at every step.
TEST(TraceTransparency, TheSimulatedSessionAnswersTheSameThroughTheTrace) {
    Loaded direct = CopyAndLoad(SimFile(), WorkFolder(L"sim-direct"));
    std::wstring targetFolder = WorkFolder(L"sim-target");
    std::wstring target = targetFolder + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), target.c_str(), FALSE));
    Traced traced = MakeTrace(L"sim-trace", target);
    ASSERT_TRUE(direct.entry && traced.library.entry);

    struct Step {
        int function;
        std::string buffer;
        int length;
        int position;
    };
    const Step steps[] = {
        {5, Screen(4000, ' '), 0, 0},  // not connected yet
        {1, std::string("B\0", 2), 1, 0},
        {1, std::string("A\0", 2), 1, 0},
        {5, Screen(4000, ' '), 0, 0},
        {5, Screen(1920, '\x55'), 0, 0},
        {6, std::string("Welcome\0", 8), 7, 1},
        {6, std::string("nowhere\0", 8), 7, 1},
        {6, std::string("x\0", 2), 0, 1},
        {15, std::string("Sample string\0", 14), 13, 1860},
        {15, std::string("abc\0", 4), 3, 1},
        {15, std::string("abc\0", 4), 3, 9999},
        {40, std::string(1, '\0'), 0, 1862},
        {40, std::string(1, '\0'), 0, 5000},
        {7, std::string(1, '\0'), 0, 0},
        {3, std::string("@Q\0", 3), 2, 0},
        {3, std::string("@E\0", 3), 2, 0},
        {5, Screen(4000, ' '), 0, 0},
        {999, std::string("abc\0", 4), 3, 0},
        {2, std::string("A\0", 2), 1, 0},
        {2, std::string("A\0", 2), 1, 0},
    };
    int index = 0;
    for (const Step& s : steps) {
        Outcome a = Invoke(direct.entry, s.function, s.buffer, s.length, s.position);
        Outcome b = Invoke(traced.library.entry, s.function, s.buffer, s.length, s.position);
        ExpectSame(a, b, "step " + std::to_string(index++) + " function " + std::to_string(s.function));
    }
    script::ParseResult parsed = ParseTrace(traced.log);
    ASSERT_FALSE(parsed.error) << parsed.error->Text();
    EXPECT_EQ(parsed.script.statements.size(), std::size(steps));
}

// A library that breaks the rules: fills whole buffers, writes odd lengths, puts the code in
// the length argument and returns something else than the position holds.
TEST(TraceTransparency, AMisbehavingLibrarysAnswersReachTheCallerUnchanged) {
    const char* modes[] = {"fill=high;len=-7;rc=3", "fill=zeros;rc=-1", "rcinlen;rc=42",
                           "nothing", "len=2147483647;rc=2147483647"};
    int index = 0;
    for (const char* mode : modes) {
        SetEnvironmentVariableA("HC_MISBEHAVE", mode);
        std::wstring n = std::to_wstring(index++);
        Loaded direct = CopyAndLoad(FixtureLibrary(L"misbehaving"), WorkFolder(L"misbehave-direct-" + n));
        std::wstring target = WorkFolder(L"misbehave-target-" + n) + L"\\whllapi.dll";
        ASSERT_TRUE(CopyFileW(FixtureLibrary(L"misbehaving").c_str(), target.c_str(), FALSE));
        Traced traced = MakeTrace(L"misbehave-trace-" + n, target);
        ASSERT_TRUE(direct.entry && traced.library.entry);
        // The target is loaded on the trace's first call, while the variable still says how to
        // misbehave.
        for (int function : {1, 3, 5, 6, 7, 15, 40, 999}) {
            std::string buffer = function == 5 ? Screen(4000, ' ') : std::string("abc\0", 4);
            int length = function == 5 || function == 7 || function == 40 ? 0 : 3;
            Outcome a = Invoke(direct.entry, function, buffer, length, 11);
            Outcome b = Invoke(traced.library.entry, function, buffer, length, 11);
            ExpectSame(a, b, std::string(mode) + " function " + std::to_string(function));
        }
        script::ParseResult parsed = ParseTrace(traced.log);
        EXPECT_FALSE(parsed.error) << mode << ": " << parsed.error->Text();
    }
    SetEnvironmentVariableA("HC_MISBEHAVE", nullptr);
}

// A buffer that ends where readable memory ends, shorter than the screen and than its length
// says: the trace reads no further than the memory goes, and the call gives what it gives.
TEST(TraceSafety, ABufferAtTheEndOfReadableMemoryIsNotReadPast) {
    std::wstring target = WorkFolder(L"edge-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), target.c_str(), FALSE));
    Traced traced = MakeTrace(L"edge-trace", target);
    ASSERT_TRUE(traced.library.entry);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    char* pages = static_cast<char*>(
        VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    char* edge = pages + page - 16;
    std::memcpy(edge, "@E@E@E@E@E@E@E@E", 16);

    // Not connected: the session reads and writes nothing.
    int fn = 5, length = 0, position = 0;
    EXPECT_EQ(traced.library.entry(&fn, edge, &length, &position), 1);
    fn = 3, length = 100, position = 0;
    EXPECT_EQ(traced.library.entry(&fn, edge, &length, &position), 1);
    fn = 999, length = 1 << 30, position = 0;
    EXPECT_EQ(traced.library.entry(&fn, edge, &length, &position), 10);
    VirtualFree(pages, 0, MEM_RELEASE);

    std::vector<std::string> lines = Lines(ReadTextFile(traced.log));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("copyps -> rc 1 length 0  # ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("call 3 data \"@E@E@E@E@E@E@E@E\" length 100 -> rc 1 length 100  # ", 0), 0u)
        << lines[2];
    EXPECT_EQ(lines[3].rfind("# trace: a length above 65535 is not replayed: call 999 data "
                             "\"@E@E@E@E@E@E@E@E\" length 1073741824 -> rc 10 ", 0),
              0u)
        << lines[3];
    script::ParseResult parsed = ParseTrace(traced.log);
    ASSERT_FALSE(parsed.error) << parsed.error->Text();
    EXPECT_EQ(parsed.script.statements.size(), 2u);
}

TEST(TraceThreads, EightThreadsAtOnceGiveOneWholeLinePerCall) {
    std::wstring target = WorkFolder(L"threads-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), target.c_str(), FALSE));
    Traced traced = MakeTrace(L"threads-trace", target);
    ASSERT_TRUE(traced.library.entry);
    ASSERT_EQ(Invoke(traced.library.entry, 1, std::string("A\0", 2), 1, 0).position, 0);

    constexpr int kThreads = 8, kCallsEach = 150;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kCallsEach; ++i) {
                Outcome o;
                switch ((t + i) % 4) {
                    case 0: o = Invoke(traced.library.entry, 5, Screen(4000, ' '), 0, 0); break;
                    case 1: o = Invoke(traced.library.entry, 6, std::string("Welcome\0", 8), 7, 1); break;
                    case 2: o = Invoke(traced.library.entry, 40, std::string(1, '\0'), 0, 1 + t); break;
                    default: o = Invoke(traced.library.entry, 7, std::string(1, '\0'), 0, 0); break;
                }
                if (o.position != 0) ++wrong;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);

    const std::string bytes = ReadTextFile(traced.log);
    script::ParseResult parsed = ParseTrace(traced.log);
    ASSERT_FALSE(parsed.error) << parsed.error->Text();
    // A thread kept off the processor for a while between two of its calls has a pause there,
    // as any program that waited would: a statement of its own, on a line of its own, beside
    // the one line of each call.
    std::size_t calls = 0, pauses = 0;
    for (const script::Statement& statement : parsed.script.statements) {
        if (statement.kind == script::StatementKind::Call) ++calls;
        if (statement.kind == script::StatementKind::Pause) ++pauses;
    }
    EXPECT_EQ(calls, 1u + kThreads * kCallsEach);
    EXPECT_EQ(calls + pauses, parsed.script.statements.size());
    std::vector<std::string> lines = Lines(bytes);
    EXPECT_EQ(lines.size(), 2u + kThreads * kCallsEach + pauses);  // the header and the connect
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\r'), std::string::npos);
    }
}

struct TargetCase {
    const char* name;
    std::wstring target;    // for trace.ini, "{self}" standing for the case's folder; empty: none
    std::wstring variable;  // HLLAPI_TRACE_TARGET, likewise; empty: unset
    std::wstring reason;    // likewise
};

std::wstring InFolder(std::wstring text, const std::wstring& folder) {
    const std::wstring self = L"{self}";
    for (std::size_t at = text.find(self); at != std::wstring::npos; at = text.find(self)) {
        text.replace(at, self.size(), folder);
    }
    return text;
}

TEST(TraceTargets, EachUnusableTargetGivesNineAndOneLineSayingWhy) {
    const std::wstring self = L"{self}\\whllapi.dll";
    const TargetCase cases[] = {
        {"no target", L"", L"",
         L"no target library: set HLLAPI_TRACE_TARGET or target= in {self}\\trace.ini"},
        {"missing file", L"{self}\\nothere.dll", L"", L"target {self}\\nothere.dll not found"},
        {"not a library", FixtureLibrary(L"notadll"), L"",
         L"target " + FixtureLibrary(L"notadll") + L" failed to load (error 193)"},
        {"failing DllMain", FixtureLibrary(L"failingmain"), L"",
         L"target " + FixtureLibrary(L"failingmain") + L" failed to load (error 1114)"},
        {"no entry point", FixtureLibrary(L"noentry"), L"",
         L"target " + FixtureLibrary(L"noentry") + L" has no WinHLLAPI"},
        {"itself", self, L"", L"target " + self + L" is this trace library itself"},
        {"itself spelled otherwise", L"{self}\\.\\sub\\..\\WHLLAPI.DLL", L"",
         L"target {self}\\.\\sub\\..\\WHLLAPI.DLL is this trace library itself"},
        // Another name for the same file: only the loaded module tells.
        {"itself through a hard link", L"{self}\\link.dll", L"",
         L"target {self}\\link.dll is this trace library itself"},
        {"itself by the variable", L"", self, L"target " + self + L" is this trace library itself"},
        {"a variable that is not a full path", SimFile(), L"whllapi.dll",
         L"HLLAPI_TRACE_TARGET is not a full path (whllapi.dll); the current folder is never searched"},
        // Beside the trace library, but named by a way out of its folder and back.
        {"a relative target out of the ini's folder", L"..\\leaving\\whllapi.dll", L"",
         L"trace.ini line 1: target does not stay below this folder (..\\leaving\\whllapi.dll); "
         L"left out"},
    };
    for (const TargetCase& c : cases) {
        std::wstring folder = WorkFolder(WideFromUtf8(c.name));
        std::wstring log = folder + L"\\trace.hls";
        std::wstring target = InFolder(c.target, folder);
        std::string ini = (target.empty() ? "" : "target=" + Utf8FromWide(target) + "\r\n") +
                          "log=" + Utf8FromWide(log) + "\r\n";
        HANDLE file = CreateFileW((folder + L"\\trace.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &wrote, nullptr);
        CloseHandle(file);
        // Each case has a copy of the trace library of its own, which reads its settings afresh.
        Loaded trace = CopyAndLoad(TraceFolder() + L"\\whllapi.dll", folder);
        ASSERT_TRUE(trace.entry) << c.name;
        CreateHardLinkW((folder + L"\\link.dll").c_str(), trace.path.c_str(), nullptr);
        if (!c.variable.empty()) {
            SetEnvironmentVariableW(L"HLLAPI_TRACE_TARGET", InFolder(c.variable, folder).c_str());
        }
        for (int function : {1, 5, 3}) {
            Outcome o = Invoke(trace.entry, function, Screen(4000, ' '), 1, 0);
            EXPECT_EQ(o.result, 9) << c.name;
            EXPECT_EQ(o.position, 9) << c.name;
        }
        SetEnvironmentVariableW(L"HLLAPI_TRACE_TARGET", nullptr);

        std::vector<std::string> lines = Lines(ReadTextFile(log));
        ASSERT_EQ(lines.size(), 4u) << c.name;
        const std::string header = "# trace: process " + std::to_string(GetCurrentProcessId()) + " ";
        EXPECT_EQ(lines[0].rfind(header, 0), 0u) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(": every call returns 9: " +
                                       Utf8FromWide(InFolder(c.reason, folder))))
            << c.name << "\n" << lines[0];
        script::ParseResult parsed = ParseTrace(log);
        ASSERT_FALSE(parsed.error) << parsed.error->Text();
        ASSERT_EQ(parsed.script.statements.size(), 3u) << c.name;
        for (const script::Statement& statement : parsed.script.statements) {
            EXPECT_EQ(statement.expectations.at(0).text, "rc 9") << statement.text;
        }
    }
}

// Calls pass through whatever becomes of the trace: a trace file that cannot be opened, and a
// trace.ini full of lines that mean nothing.
TEST(TraceTargets, AnUnopenableTraceOrABadIniStopsNoCall) {
    std::wstring target = WorkFolder(L"robust-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), target.c_str(), FALSE));
    std::wstring folder = WorkFolder(L"robust-trace");
    std::string ini = std::string("\xEF\xBB\xBFgarbage\r\n\x01\x02\xFF\xFE=\r\nlog\r\ncolour=blue\r\n") +
                      "target=" + Utf8FromWide(target) + "\r\nlog=" + Utf8FromWide(folder) +
                      "\\no\\such\\folder\\t.hls\r\n" +
                      std::string(70000, 'x');
    Traced traced = MakeTrace(L"robust-trace", target, ini);
    ASSERT_TRUE(traced.library.entry);
    EXPECT_EQ(Invoke(traced.library.entry, 1, std::string("A\0", 2), 1, 0).position, 0);
    Outcome copy = Invoke(traced.library.entry, 5, Screen(4000, ' '), 0, 0);
    EXPECT_EQ(copy.position, 0);
    EXPECT_NE(copy.buffer.find("Welcome"), std::string::npos);
    EXPECT_EQ(Invoke(traced.library.entry, 2, std::string("A\0", 2), 1, 0).position, 0);
}

// What the process sent to the debugger output, as a debugger would see it: OutputDebugString
// raises an exception that a vectored handler sees before the system's own handles it.
std::vector<std::string> g_debugged;

LONG CALLBACK SeeDebugOutput(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    const DWORD kAnsi = 0x40010006, kWide = 0x4001000A;
    if ((record->ExceptionCode == kAnsi || record->ExceptionCode == kWide) &&
        record->NumberParameters >= 2) {
        const std::size_t length = static_cast<std::size_t>(record->ExceptionInformation[0]);
        const auto* text = reinterpret_cast<const void*>(record->ExceptionInformation[1]);
        std::string line =
            record->ExceptionCode == kWide
                ? Utf8FromWide(std::wstring(static_cast<const wchar_t*>(text), length))
                : std::string(static_cast<const char*>(text), length);
        while (!line.empty() && (line.back() == '\0' || line.back() == '\n')) line.pop_back();
        // A wide message may come again as an ANSI one; each is kept once.
        if (g_debugged.empty() || g_debugged.back() != line) g_debugged.push_back(line);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(TraceTargets, BadIniLinesAnUnopenableTraceAndAnUnusableTargetAreToldToTheDebugger) {
    std::wstring target = WorkFolder(L"debugged-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), target.c_str(), FALSE));
    std::wstring folder = WorkFolder(L"debugged-trace");
    std::string unopenable = Utf8FromWide(folder) + "\\no\\such\\folder\\t.hls";
    std::string ini =
        "colour=blue\r\ntarget=" + Utf8FromWide(target) + "\r\nlog=" + unopenable + "\r\n";
    Traced traced = MakeTrace(L"debugged-trace", target, ini);
    ASSERT_TRUE(traced.library.entry);
    std::wstring missing = WorkFolder(L"debugged-missing") + L"\\nothere.dll";
    Traced unusable = MakeTrace(L"debugged-unusable", missing);
    ASSERT_TRUE(unusable.library.entry);
    g_debugged.clear();
    PVOID handler = AddVectoredExceptionHandler(1, SeeDebugOutput);
    EXPECT_EQ(Invoke(traced.library.entry, 1, std::string("A\0", 2), 1, 0).position, 0);
    EXPECT_EQ(Invoke(unusable.library.entry, 1, std::string("A\0", 2), 1, 0).position, 9);
    RemoveVectoredExceptionHandler(handler);
    const std::vector<std::string> expected = {
        "hllapi trace: trace.ini line 1: unknown key 'colour' (target, log or secrets); left out",
        "hllapi trace: cannot open the trace file " + unopenable +
            " (error 3); calls pass through untraced",
        "hllapi trace: target " + Utf8FromWide(missing) + " not found; every call returns 9",
    };
    EXPECT_EQ(g_debugged, expected);
}

// A log that trace.ini names out of its folder is not written; the trace goes to the default file
// in the temporary folder, whose second line says why.
TEST(TraceLog, ALogOutOfTheIniFolderGoesToTheDefaultFileWhichSaysWhy) {
    std::wstring target = WorkFolder(L"leaving-log-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), target.c_str(), FALSE));
    std::wstring folder = WorkFolder(L"leaving-log-trace");
    std::wstring outside = platform::FolderOf(folder) + L"\\outside.hls";
    DeleteFileW(outside.c_str());
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    const std::wstring fallback = std::wstring(temp, n) + L"hllapi-trace-" +
                                  std::to_wstring(GetCurrentProcessId()) + L".hls";
    DeleteFileW(fallback.c_str());
    Traced traced = MakeTrace(L"leaving-log-trace", target,
                              "target=" + Utf8FromWide(target) + "\r\nlog=..\\outside.hls\r\n");
    ASSERT_TRUE(traced.library.entry);
    EXPECT_EQ(Invoke(traced.library.entry, 1, std::string("A\0", 2), 1, 0).position, 0);

    EXPECT_EQ(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES);
    std::vector<std::string> lines = Lines(ReadTextFile(fallback));
    DeleteFileW(fallback.c_str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(", target " + Utf8FromWide(target))) << lines[0];
    EXPECT_EQ(lines[1], "# trace: trace.ini line 2: log does not stay below this folder "
                        "(..\\outside.hls); left out: the trace is written here instead");
    EXPECT_EQ(lines[2].rfind("connect A -> rc 0 length 1  # +", 0), 0u) << lines[2];
}

// The first line a process writes names it and the target, and a trace file that holds lines
// already is added to, not replaced.
TEST(TraceLog, EachProcessAppendsAHeaderAndItsCalls) {
    std::wstring target = WorkFolder(L"append-target") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW(SimFile().c_str(), target.c_str(), FALSE));
    Traced traced = MakeTrace(L"append-trace", target, "target=" + Utf8FromWide(target) + "\r\n");
    std::wstring log = platform::FolderOf(traced.library.path) + L"\\trace.hls";
    const std::string earlier = "querycursor -> rc 1  # from an earlier run\r\n";
    HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    WriteFile(file, earlier.data(), static_cast<DWORD>(earlier.size()), &wrote, nullptr);
    CloseHandle(file);
    SetEnvironmentVariableW(L"HLLAPI_TRACE_LOG", log.c_str());
    EXPECT_EQ(Invoke(traced.library.entry, 1, std::string("A\0", 2), 1, 0).position, 0);
    SetEnvironmentVariableW(L"HLLAPI_TRACE_LOG", nullptr);

    std::vector<std::string> lines = Lines(ReadTextFile(log));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0] + "\r\n", earlier);
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::string who = "# trace: process " + std::to_string(GetCurrentProcessId()) + " " +
                            Utf8FromWide(std::wstring(exe, n));
    // The wall clock of the first call, to the millisecond, from which each line counts.
    EXPECT_EQ(lines[1].rfind(who + ", first call ", 0), 0u) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" (+0 ms), target " + Utf8FromWide(target))) << lines[1];
    EXPECT_EQ(lines[1].size(), who.size() + Utf8FromWide(target).size() + 53u) << lines[1];
    EXPECT_EQ(lines[2].rfind("connect A -> rc 0 length 1  # ", 0), 0u) << lines[2];
}

}  // namespace
