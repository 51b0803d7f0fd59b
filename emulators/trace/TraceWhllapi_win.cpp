// whllapi.dll of the trace: loads the real library, hands it every call with the caller's own
// arguments, and appends what each call sent and got to the trace file as a script line. The
// entry points beside WinHLLAPI go to the target's own; one it lacks is answered as a library
// without it answers, and the line says so.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "emulators/trace/EntryLines.h"
#include "emulators/trace/Recorder.h"
#include "emulators/trace/TraceLine.h"
#include "emulators/trace/TraceSettings.h"
#include "hllapi/Codes.h"
#include "hllapi/Dispatch.h"
#include "hllapi/Extensions_win.h"
#include "hllapi/Win32Binding_win.h"
#include "platform/ModulePath_win.h"
#include "platform/Utf8.h"
#include "platform/WideText_win.h"

static_assert(std::is_same_v<int, std::int32_t>, "WinHLLAPI passes 32-bit ints");

namespace {

using platform::Utf8FromWide;
using platform::WideFromUtf8;

namespace rc = hllapi::rc;

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

// The target's extension entry points, each null where it has none.
struct Extensions {
    int(__stdcall* startup)(WORD, hllapi::LPWHLLAPIDATA) = nullptr;
    BOOL(__stdcall* cleanup)() = nullptr;
    HANDLE(__stdcall* async)(HWND, int*, char*, int*, int*) = nullptr;
    int(__stdcall* cancelAsync)(HANDLE, WORD) = nullptr;
    BOOL(__stdcall* isBlocking)() = nullptr;
    FARPROC(__stdcall* setBlockingHook)(FARPROC) = nullptr;
    BOOL(__stdcall* unhookBlockingHook)() = nullptr;
    int(__stdcall* cancelBlockingCall)() = nullptr;
};

template <class Fn>
void Find(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HMODULE g_self = nullptr;

void Debug(const std::string& text) {
    OutputDebugStringW(WideFromUtf8("hllapi trace: " + text + "\n").c_str());
}

std::optional<std::string> Variable(const char* name) {
    std::wstring wideName = WideFromUtf8(name);
    DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
    if (got == 0 || got >= n) return std::nullopt;
    value.resize(got);
    return Utf8FromWide(value);
}

// Up to most + 1 bytes of the file, so that a caller can tell one that is longer than most.
std::optional<std::string> ReadSmallFile(const std::wstring& path, std::size_t most) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes(most + 1, '\0');
    std::size_t have = 0;
    DWORD got = 0;
    while (have < bytes.size() &&
           ReadFile(file, bytes.data() + have, static_cast<DWORD>(bytes.size() - have), &got,
                    nullptr) &&
           got > 0) {
        have += got;
    }
    CloseHandle(file);
    bytes.resize(have);
    return bytes;
}

// The long form of a path that exists, so "C:\PROGRA~1\x.dll" and "C:\Program Files\x.dll"
// compare equal; the path as it is otherwise.
std::wstring LongPath(const std::wstring& path) {
    DWORD n = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    DWORD got = GetLongPathNameW(path.c_str(), full.data(), n);
    if (got == 0 || got >= n) return path;
    full.resize(got);
    return full;
}

bool SameFileName(const std::wstring& a, const std::wstring& b) {
    std::wstring left = LongPath(platform::FullPath(a)), right = LongPath(platform::FullPath(b));
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

bool Readable(const MEMORY_BASIC_INFORMATION& region) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.State == MEM_COMMIT && (region.Protect & readable) &&
           !(region.Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

// Up to count bytes from data, stopping where the memory stops being readable: a caller that
// gave a shorter buffer than its length says may fault in its library, never in the trace.
std::string CopyOfBytes(const char* data, std::int32_t count) {
    std::string bytes;
    if (!data || count <= 0) return bytes;
    const char* at = data;
    std::size_t left = static_cast<std::size_t>(count);
    while (left > 0) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(at, &region, sizeof region) != sizeof region || !Readable(region)) break;
        const char* regionEnd = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        std::size_t take = static_cast<std::size_t>(regionEnd - at);
        if (take > left) take = left;
        bytes.append(at, take);
        at += take;
        left -= take;
    }
    return bytes;
}

// text in the ANSI code page, as the calls carry it; as it is when the code page cannot hold it,
// so that a program that passes it so still has it masked.
std::string AnsiBytes(const std::string& text) {
    std::u32string characters;
    std::size_t badAt = 0;
    if (!platform::utf8::Decode(text, characters, badAt)) return text;
    return platform::AnsiExactly(platform::utf8::ToWide(characters)).value_or(text);
}

std::string WallTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

std::int64_t Ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::int64_t Microseconds(std::int64_t ticks) {
    static const std::int64_t perSecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    // In two parts, so that hours of ticks at any counter frequency do not overflow.
    return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

// The trace file: appended to, shared, each write one piece.
class FileWriter : public trace::LineWriter {
public:
    explicit FileWriter(HANDLE file) : file_(file) {}

    void Write(std::string_view lines) override {
        // One write per piece, under the recorder's lock: its lines are whole in the file, and
        // in the system's hands, before the call returns, so a caller that crashes next loses
        // nothing.
        const char* at = lines.data();
        std::size_t left = lines.size();
        while (left > 0) {
            DWORD wrote = 0;
            if (!WriteFile(file_, at, static_cast<DWORD>(left), &wrote, nullptr) || wrote == 0) {
                Debug("writing the trace failed (error " + std::to_string(GetLastError()) + ")");
                return;
            }
            at += wrote;
            left -= wrote;
        }
    }

private:
    HANDLE file_;
};

class Tracer {
public:
    Tracer() {
        const std::wstring selfPath = platform::ModulePath(g_self);
        trace::Sources sources;
        sources.targetVariable = Variable(trace::kTargetVariable);
        sources.logVariable = Variable(trace::kLogVariable);
        sources.secretsVariable = Variable(trace::kSecretsVariable);
        sources.libraryFolder = Utf8FromWide(platform::FolderOf(selfPath));
        sources.processId = GetCurrentProcessId();
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n > 0 && n <= MAX_PATH) sources.tempFolder = Utf8FromWide(std::wstring(temp, n));
        const std::string iniPath = trace::JoinPath(sources.libraryFolder, trace::kIniName);
        // One byte more than is read, so ReadIni can say that the rest was left out.
        if (std::optional<std::string> bytes =
                ReadSmallFile(WideFromUtf8(iniPath), trace::kMostIniBytes)) {
            sources.ini = trace::ReadIni(*bytes);
            for (const std::string& problem : sources.ini->problems) Debug(problem);
        }
        const trace::Settings settings = trace::Resolve(sources);

        OpenLog(settings.log);
        std::string secretsNote;
        std::string secretsProblem = settings.secretsProblem;
        trace::Secrets secrets;
        if (secretsProblem.empty() && !settings.secrets.empty()) {
            secretsProblem = ReadSecretsFile(settings.secrets, secrets);
            if (secretsProblem.empty()) {
                secretsNote = ", secrets from " + settings.secrets;
                if (secrets.empty()) {
                    secretsNote += ": none in it";
                } else {
                    secretsNote += " written as ${SECRET1}";
                    if (secrets.size() > 1) secretsNote += " to ${" + secrets.back().name + "}";
                }
            }
        }
        if (log_ != INVALID_HANDLE_VALUE) {
            file_ = std::make_unique<FileWriter>(log_);
            recorder_ = std::make_unique<trace::Recorder>(*file_, std::move(secrets));
        }
        std::string problem = settings.target.empty()
                                  ? settings.targetProblem
                                  : LoadTarget(WideFromUtf8(settings.target), selfPath);
        std::string who = "process " + std::to_string(GetCurrentProcessId()) + " " +
                          Utf8FromWide(platform::ModulePath(nullptr));
        // The clock starts as the first call goes on to the target, not while the target is
        // loaded, so that two traces of one program line up whatever the loading took.
        origin_ = Ticks();
        const std::string when = ", first call " + WallTime() + " (+0 ms)";
        if (problem.empty()) {
            Comment(who + when + ", target " + settings.target + secretsNote);
        } else {
            Debug(problem + "; every call returns 9");
            Comment(who + when + secretsNote + ": every call returns 9: " + problem);
        }
        if (!settings.logProblem.empty()) {
            Debug(settings.logProblem);
            Comment(settings.logProblem);
        }
        if (!secretsProblem.empty()) {
            // Values that could not be read could not be masked: better no line than a
            // password in the clear.
            Debug(secretsProblem + "; no call is recorded");
            Comment(secretsProblem + "; no call is recorded, so that none of its values reaches "
                                     "this file");
            recorder_.reset();
        }
    }

    // The lines of the polls still waiting: the process is ending.
    void Finish() noexcept {
        try {
            if (recorder_) recorder_->Finish();
        } catch (...) {
        }
    }

    int Call(int* function, char* data, int* length, int* position) {
        trace::CallRecord record;
        bool recording = false;
        int result = 0;
        bool called = false;
        std::int64_t start = 0, end = 0;
        const int code = hllapi::Guarded(function, position, [&](std::int32_t number) {
            recording = Before(record, number, data, length, *position);
            start = end = Ticks();
            if (!target_) return rc::kSystemError;
            result = target_(function, data, length, position);
            end = Ticks();
            called = true;
            return *position;
        });
        if (recording) {
            After(record, data, length, *position, called ? result : code,
                  {GetCurrentThreadId(), Microseconds(start - origin_), Microseconds(end - origin_)});
        }
        return called ? result : code;
    }

    const Extensions& Target() const { return extensions_; }

    // An extension call that a script line replays: the line that line(stamp, secrets) makes,
    // among the thread's calls; one that cannot be made is only missed, never the call's
    // failure.
    template <class Line>
    void RecordLine(std::int64_t startTicks, Line&& line) noexcept {
        if (!recorder_) return;
        try {
            const trace::Stamp stamp{GetCurrentThreadId(), Microseconds(startTicks - origin_),
                                     Microseconds(Ticks() - origin_)};
            recorder_->Line(line(stamp, recorder_->Masked()), stamp);
        } catch (...) {
            Debug("a call could not be recorded");
        }
    }

    // One extension call as a comment line: what the caller asked and what it got, and where
    // the target has no such entry point, that the trace answered for it.
    void Record(const std::string& call, const std::string& got, bool forwarded) noexcept {
        try {
            std::string text = call + " -> " + got;
            if (!forwarded) text += " (the target has no such entry point; answered by the trace)";
            Comment(text + ", +" + std::to_string(Microseconds(Ticks() - origin_) / 1000) +
                    " ms thread " + std::to_string(GetCurrentThreadId()));
        } catch (...) {
            Debug("a call could not be recorded");
        }
    }

private:
    void OpenLog(const std::string& path) {
        // Appending, shared: several processes may trace into one file, and a reader may watch
        // it grow; each line goes out in one write, so lines never mix.
        log_ = CreateFileW(WideFromUtf8(path).c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log_ == INVALID_HANDLE_VALUE) {
            Debug("cannot open the trace file " + path + " (error " +
                  std::to_string(GetLastError()) + "); calls pass through untraced");
        }
    }

    // "" when the target is loaded, else why not.
    std::string LoadTarget(const std::wstring& path, const std::wstring& selfPath) {
        const std::string name = Utf8FromWide(path);
        const char* self = " is this trace library itself";
        if (SameFileName(path, selfPath)) return "target " + name + self;
        hllapi::LoadResult loaded = hllapi::Win32LibraryLoader::AtPath(path).Load();
        switch (loaded.failure) {
            case hllapi::CallFailure::None:
                break;
            case hllapi::CallFailure::LibraryNotFound:
                return "target " + name + " not found";
            case hllapi::CallFailure::LoadFailure:
                return "target " + name + " failed to load (error " +
                       std::to_string(GetLastError()) + ")";
            case hllapi::CallFailure::EntryPointNotFound:
                return "target " + name + " has no WinHLLAPI";
        }
        HMODULE module = GetModuleHandleW(loaded.path.c_str());
        if (module == g_self) return "target " + name + self;
        FARPROC proc = module ? GetProcAddress(module, "WinHLLAPI") : nullptr;
        if (!proc) return "target " + name + " has no WinHLLAPI";
        target_ = reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(proc));
        Find(module, "WinHLLAPIStartup", extensions_.startup);
        Find(module, "WinHLLAPICleanup", extensions_.cleanup);
        Find(module, "WinHLLAPIAsync", extensions_.async);
        Find(module, "WinHLLAPICancelAsyncRequest", extensions_.cancelAsync);
        Find(module, "WinHLLAPIIsBlocking", extensions_.isBlocking);
        Find(module, "WinHLLAPISetBlockingHook", extensions_.setBlockingHook);
        Find(module, "WinHLLAPIUnhookBlockingHook", extensions_.unhookBlockingHook);
        Find(module, "WinHLLAPICancelBlockingCall", extensions_.cancelBlockingCall);
        // The loader's entry point holds the module: kept for the life of the process.
        keep_ = std::move(loaded.entry);
        return {};
    }

    // "" when the file's values are read, else why not.
    std::string ReadSecretsFile(const std::string& path, trace::Secrets& secrets) {
        std::optional<std::string> bytes =
            ReadSmallFile(WideFromUtf8(path), trace::kMostSecretsBytes);
        if (!bytes) {
            return "the secrets file " + path + " cannot be read (error " +
                   std::to_string(GetLastError()) + ")";
        }
        if (bytes->size() > trace::kMostSecretsBytes) {
            return "the secrets file " + path + " is longer than " +
                   std::to_string(trace::kMostSecretsBytes) + " bytes";
        }
        secrets = trace::ReadSecrets(*bytes);
        for (trace::Secret& secret : secrets) secret.value = AnsiBytes(secret.value);
        return {};
    }

    void Comment(const std::string& text) {
        if (recorder_) recorder_->Comment(text);
    }

    bool Before(trace::CallRecord& record, std::int32_t function, const char* data,
                const int* length, std::int32_t position) noexcept {
        if (!recorder_) return false;
        try {
            record.function = function;
            record.nullData = data == nullptr;
            record.nullLength = length == nullptr;
            record.length = length ? *length : 0;
            record.position = position;
            const trace::BufferExtents extents = trace::ExtentsOf(function, record.length);
            record.sent = CopyOfBytes(data, extents.sent);
            record.before = CopyOfBytes(data, extents.watched);
            return true;
        } catch (...) {
            return false;
        }
    }

    void After(trace::CallRecord& record, const char* data, const int* length,
               std::int32_t returnCode, int result, const trace::Stamp& stamp) noexcept {
        try {
            record.returnCode = returnCode;
            record.lengthAfter = length ? *length : 0;
            record.result = result;
            // The same bytes as before the call, which were readable then and are the caller's.
            if (data) record.after.assign(data, record.before.size());
            recorder_->Record(record, stamp);
        } catch (...) {
            Debug("a call could not be recorded");
        }
    }

    std::int64_t origin_ = 0;  // the ticks of the process's first call
    HANDLE log_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<FileWriter> file_;
    std::unique_ptr<trace::Recorder> recorder_;  // null when nothing is recorded
    WinHllapiFn target_ = nullptr;
    Extensions extensions_;
    std::unique_ptr<hllapi::EntryPoint> keep_;
};

// The tracer once the first call has made it, for the end of the process.
std::atomic<Tracer*> g_tracer{nullptr};

// Made on the first call, outside the loader lock, and never destroyed: the target stays loaded
// until the process ends.
Tracer* TheTracer() noexcept {
    static Tracer* tracer = [] () noexcept -> Tracer* {
        try {
            Tracer* made = new Tracer();
            g_tracer = made;
            return made;
        } catch (...) {
            return nullptr;
        }
    }();
    return tracer;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = instance;
    // A process that ends in the middle of a poll: its lines, as the program last saw them. A
    // crash never comes here, and leaves each poll's first answer in the file as a comment.
    if (reason == DLL_PROCESS_DETACH) {
        if (Tracer* tracer = g_tracer.load()) tracer->Finish();
    }
    return TRUE;
}

int __stdcall WinHLLAPI(int* function, char* data, int* length, int* position) {
    Tracer* tracer = TheTracer();
    if (!tracer) {
        return hllapi::Guarded(function, position, [](std::int32_t) { return rc::kSystemError; });
    }
    return tracer->Call(function, data, length, position);
}

}  // extern "C"

namespace {

// The extension entry points: each goes to the target's own where it has one; the answer where
// it has none is what a library without the entry point gives (no registration, no task, no
// blocking call), so a program that probes for them goes on with WinHLLAPI alone.
const Extensions& TargetExtensions() {
    static const Extensions none;
    Tracer* tracer = TheTracer();
    return tracer ? tracer->Target() : none;
}

void Record(const std::string& call, const std::string& got, bool forwarded) {
    if (Tracer* tracer = TheTracer()) tracer->Record(call, got, forwarded);
}

template <class Line>
void RecordLine(std::int64_t startTicks, Line&& line) noexcept {
    if (Tracer* tracer = TheTracer()) tracer->RecordLine(startTicks, std::forward<Line>(line));
}

std::string Hex(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Code(int code) {
    return code >= 0xF000 ? Hex(static_cast<std::uintptr_t>(code)) : std::to_string(code);
}

}  // namespace

extern "C" {

int __stdcall WinHLLAPIStartup(WORD version, hllapi::LPWHLLAPIDATA data) {
    const auto fn = TargetExtensions().startup;
    if (!fn) {
        Record("WinHLLAPIStartup " + hllapi::ext::VersionText(version),
               Code(hllapi::ext::kSystemNotReady), false);
        return hllapi::ext::kSystemNotReady;
    }
    const std::int64_t start = Ticks();
    const int code = fn(version, data);
    RecordLine(start, [&](const trace::Stamp& stamp, const trace::Secrets&) {
        const std::string description =
            data ? std::string(data->szDescription,
                               strnlen(data->szDescription, sizeof data->szDescription))
                 : std::string();
        return trace::StartupLine(version, code, data ? data->wVersion : 0, description, stamp);
    });
    return code;
}

BOOL __stdcall WinHLLAPICleanup() {
    const auto fn = TargetExtensions().cleanup;
    if (!fn) {
        Record("WinHLLAPICleanup", "FALSE", false);
        return FALSE;
    }
    const std::int64_t start = Ticks();
    const BOOL done = fn();
    RecordLine(start, [&](const trace::Stamp& stamp, const trace::Secrets&) {
        return trace::CleanupLine(done, stamp);
    });
    return done;
}

HANDLE __stdcall WinHLLAPIAsync(HWND window, int* function, char* data, int* length, int* code) {
    const auto fn = TargetExtensions().async;
    if (!fn) {
        if (code) *code = rc::kNotSupported;
        Record("WinHLLAPIAsync function " + (function ? std::to_string(*function) : std::string("null")),
               "task 0x0, code " + std::to_string(rc::kNotSupported), false);
        return nullptr;
    }
    // What the call reads is taken before it starts: the library may change it at any time after.
    std::string sent;
    std::int32_t number = 0, count = 0, position = 0;
    if (function) {
        number = *function;
        count = length ? *length : 0;
        position = code ? *code : 0;
        try {
            sent = CopyOfBytes(data, trace::ExtentsOf(number, count).sent);
        } catch (...) {
            sent.clear();
        }
    }
    const std::int64_t start = Ticks();
    HANDLE task = fn(window, function, data, length, code);
    if (function) {
        const std::int32_t left = !task && code ? *code : 0;
        RecordLine(start, [&](const trace::Stamp& stamp, const trace::Secrets& secrets) {
            return trace::AsyncLine(number, sent, count, position,
                                    reinterpret_cast<std::uintptr_t>(task), left, stamp, secrets);
        });
    }
    return task;
}

int __stdcall WinHLLAPICancelAsyncRequest(HANDLE task, WORD function) {
    const auto fn = TargetExtensions().cancelAsync;
    const int code = fn ? fn(task, function) : hllapi::ext::kInvalid;
    Record("WinHLLAPICancelAsyncRequest task " + Hex(reinterpret_cast<std::uintptr_t>(task)) +
               " function " + std::to_string(function),
           Code(code), fn != nullptr);
    return code;
}

BOOL __stdcall WinHLLAPIIsBlocking() {
    const auto fn = TargetExtensions().isBlocking;
    const BOOL blocking = fn ? fn() : FALSE;
    Record("WinHLLAPIIsBlocking", blocking ? "TRUE" : "FALSE", fn != nullptr);
    return blocking;
}

FARPROC __stdcall WinHLLAPISetBlockingHook(FARPROC hook) {
    const auto fn = TargetExtensions().setBlockingHook;
    const FARPROC before = fn ? fn(hook) : nullptr;
    Record("WinHLLAPISetBlockingHook", before ? "the hook before" : "null", fn != nullptr);
    return before;
}

BOOL __stdcall WinHLLAPIUnhookBlockingHook() {
    const auto fn = TargetExtensions().unhookBlockingHook;
    const BOOL done = fn ? fn() : FALSE;
    Record("WinHLLAPIUnhookBlockingHook", done ? "TRUE" : "FALSE", fn != nullptr);
    return done;
}

int __stdcall WinHLLAPICancelBlockingCall() {
    const auto fn = TargetExtensions().cancelBlockingCall;
    const int code = fn ? fn() : hllapi::ext::kInvalid;
    Record("WinHLLAPICancelBlockingCall", Code(code), fn != nullptr);
    return code;
}

}  // extern "C"
