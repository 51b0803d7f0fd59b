// hllapi-host.exe: loads one emulator library and serves its calls over pipes, so that a crash or
// a hang of the library ends this process and never the program that asked.
//   hllapi-host --calls HANDLE --control HANDLE --out HANDLE [--library PATH]
// A worker thread reads the calls and makes each one; the main thread reads the control pipe, so
// a side copy of the screen can still be asked for while a call hangs.
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <memory>
#include <string>

#include "hllapi/Functions.h"
#include "hllapi/Win32Binding_win.h"
#include "host/CrashText.h"
#include "host/Guard.h"
#include "host/HostProtocol.h"

namespace {

namespace protocol = host::protocol;

HANDLE g_calls = INVALID_HANDLE_VALUE;
HANDLE g_control = INVALID_HANDLE_VALUE;
HANDLE g_out = INVALID_HANDLE_VALUE;
CRITICAL_SECTION g_writeLock;

// Set once by whichever thread fails first; the watcher reports it and ends the process.
HANDLE g_crashEvent = nullptr;
volatile LONG g_crashed = 0;
std::uint32_t g_crashCode = 0;
bool g_crashHasAddress = false;
std::uint32_t g_crashOperation = 0;
std::uint64_t g_crashAddress = 0;

bool WriteAll(const std::string& frame) {
    EnterCriticalSection(&g_writeLock);
    std::size_t done = 0;
    bool ok = true;
    while (done < frame.size()) {
        DWORD wrote = 0;
        DWORD chunk = static_cast<DWORD>(frame.size() - done);
        if (!WriteFile(g_out, frame.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
            ok = false;
            break;
        }
        done += wrote;
    }
    LeaveCriticalSection(&g_writeLock);
    return ok;
}

// Waits for the watcher to end the process; the failing thread must not run on.
[[noreturn]] void HoldForever() {
    for (;;) Sleep(INFINITE);
}

[[noreturn]] void RecordCrash(std::uint32_t code, bool hasAddress, std::uint32_t operation,
                              std::uint64_t address) {
    if (InterlockedCompareExchange(&g_crashed, 1, 0) != 0) HoldForever();
    g_crashCode = code;
    g_crashHasAddress = hasAddress;
    g_crashOperation = operation;
    g_crashAddress = address;
    SetEvent(g_crashEvent);
    HoldForever();
}

// Runs on the failing thread, after a stack overflow with little stack left: it only records.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    if (!record) RecordCrash(0, false, 0, 0);
    bool hasAddress =
        record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2;
    RecordCrash(record->ExceptionCode, hasAddress,
                hasAddress ? static_cast<std::uint32_t>(record->ExceptionInformation[0]) : 0,
                hasAddress ? static_cast<std::uint64_t>(record->ExceptionInformation[1]) : 0);
}

// The C runtime is shared with the library, so its abort() arrives here.
void OnAbort(int) {
    RecordCrash(host::kAbortCode, false, 0, 0);
}

void OnTerminate() {
    RecordCrash(host::kAbortCode, false, 0, 0);
}

// A buffer followed by the guard, whose end touches a page the process may not touch: a write
// past the guard is an access violation, not a quiet change of the host's own memory.
class GuardedBuffer {
  public:
    GuardedBuffer() = default;
    ~GuardedBuffer() { Release(); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // The data start of a buffer of bytes, filled from data, guard set; null when memory is short.
    char* Prepare(const std::string& data) {
        std::size_t need = data.size() + host::kGuardBytes;
        if (need > committed_) {
            Release();
            SYSTEM_INFO info;
            GetSystemInfo(&info);
            std::size_t page = info.dwPageSize;
            std::size_t size = (need + page - 1) / page * page;
            base_ = static_cast<unsigned char*>(
                VirtualAlloc(nullptr, size + page, MEM_RESERVE, PAGE_NOACCESS));
            if (!base_) return nullptr;
            if (!VirtualAlloc(base_, size, MEM_COMMIT, PAGE_READWRITE)) {
                Release();
                return nullptr;
            }
            committed_ = size;
        }
        unsigned char* end = base_ + committed_;
        guard_ = end - host::kGuardBytes;
        data_ = guard_ - data.size();
        std::memcpy(data_, data.data(), data.size());
        host::FillGuard(guard_, host::kGuardBytes);
        return reinterpret_cast<char*>(data_);
    }
    std::uint32_t Overrun() const {
        return static_cast<std::uint32_t>(host::OverrunBytes(guard_, host::kGuardBytes));
    }
    std::string Data(std::size_t bytes) const {
        return std::string(reinterpret_cast<const char*>(data_), bytes);
    }

  private:
    void Release() {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
        base_ = nullptr;
        committed_ = 0;
    }
    unsigned char* base_ = nullptr;
    std::size_t committed_ = 0;
    unsigned char* data_ = nullptr;
    unsigned char* guard_ = nullptr;
};

// The entry point itself, for its result, which the binding's EntryPoint does not pass on. The
// module stays loaded by the loader's entry for the life of the process.
using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);
WinHllapiFn g_entry = nullptr;

int CallEntry(std::int32_t& function, char* data, std::int32_t& length, std::int32_t& position) {
    static_assert(sizeof(int) == sizeof(std::int32_t));
    return g_entry(reinterpret_cast<int*>(&function), data, reinterpret_cast<int*>(&length),
                   reinterpret_cast<int*>(&position));
}

bool ReadSome(HANDLE pipe, protocol::FrameReader& reader) {
    char chunk[65536];
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
    reader.Append(std::string_view(chunk, got));
    return true;
}

// The next message on a pipe; nullopt once it is closed or sends what is not a message.
std::optional<protocol::Message> NextMessage(HANDLE pipe, protocol::FrameReader& reader) {
    for (;;) {
        if (std::optional<std::string> payload = reader.Next()) return protocol::Decode(*payload);
        if (reader.Broken() || !ReadSome(pipe, reader)) return std::nullopt;
    }
}

// Reads each call and makes it on this thread: no hand-over between threads on the way.
DWORD WINAPI CallWorker(void*) {
    protocol::FrameReader reader;
    GuardedBuffer buffer;
    for (;;) {
        std::optional<protocol::Message> message = NextMessage(g_calls, reader);
        auto* call = message ? std::get_if<protocol::Call>(&*message) : nullptr;
        if (!call) TerminateProcess(GetCurrentProcess(), 0);
        char* data = buffer.Prepare(call->buffer);
        if (!data) RecordCrash(0xC0000017, false, 0, 0);  // no memory for the buffer
        std::int32_t function = call->function;
        std::int32_t length = call->length;
        std::int32_t position = call->position;
        protocol::Answer answer;
        answer.result = CallEntry(function, data, length, position);
        answer.length = length;
        answer.position = position;
        answer.overrunBytes = buffer.Overrun();
        answer.buffer = buffer.Data(call->buffer.size());
        if (!WriteAll(protocol::Encode(answer))) TerminateProcess(GetCurrentProcess(), 0);
    }
}

// A Copy PS on a thread of its own, for the screen as it stands while a call hangs.
struct SideCopy {
    GuardedBuffer buffer;
    std::int32_t code = 0;
    std::string screen;
};

DWORD WINAPI SideCopyThread(void* parameter) {
    auto* side = static_cast<SideCopy*>(parameter);
    const hllapi::FunctionInfo* info = hllapi::FindFunction(hllapi::fn::kCopyPresentationSpace);
    std::string zeros(static_cast<std::size_t>(info->bufferBytes) + 1, '\0');
    char* data = side->buffer.Prepare(zeros);
    if (!data) return 1;
    std::int32_t function = info->number, length = 0, position = 0;
    CallEntry(function, data, length, position);
    side->code = position;
    side->screen = side->buffer.Data(static_cast<std::size_t>(info->bufferBytes));
    return 0;
}

void AnswerScreenRequest(const protocol::ScreenRequest& request) {
    protocol::Screen answer;
    // Left to the thread when it does not return in time: the process ends soon after.
    auto* side = new SideCopy;
    HANDLE thread = CreateThread(nullptr, 0, SideCopyThread, side, 0, nullptr);
    if (thread) {
        DWORD wait = request.deadlineMs > 0 ? static_cast<DWORD>(request.deadlineMs) : 0;
        DWORD code = 1;
        if (WaitForSingleObject(thread, wait) == WAIT_OBJECT_0 &&
            GetExitCodeThread(thread, &code) && code == 0) {
            answer.answered = true;
            answer.code = side->code;
            answer.buffer = side->screen;
            delete side;
        }
        CloseHandle(thread);
    } else {
        delete side;
    }
    WriteAll(protocol::Encode(answer));
}

// Reports the first failure with its words, then ends the process with its code. A worker that
// ends without answering (the library ended its thread) is a failure too.
HANDLE g_worker = nullptr;

DWORD WINAPI Watcher(void*) {
    HANDLE waits[] = {g_crashEvent, g_worker};
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    protocol::Crash crash;
    if (which == WAIT_OBJECT_0) {
        crash.code = g_crashCode;
        crash.detail = "exception " + host::HexCode(g_crashCode) + ": " +
                       host::DescribeException(g_crashCode, g_crashHasAddress, g_crashOperation,
                                                 g_crashAddress);
    } else {
        DWORD exitCode = 0;
        GetExitCodeThread(g_worker, &exitCode);
        crash.code = exitCode;
        crash.detail = "the library ended the thread that called it (exit code " +
                       std::to_string(exitCode) + ")";
    }
    WriteAll(protocol::Encode(crash));
    TerminateProcess(GetCurrentProcess(), crash.code == 0 ? 1 : crash.code);
    return 0;
}

HANDLE HandleArgument(const wchar_t* text) {
    wchar_t* end = nullptr;
    unsigned long long value = std::wcstoull(text, &end, 10);
    if (!end || *end != L'\0' || value == 0) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

protocol::LoadKind KindOf(hllapi::CallFailure failure) {
    switch (failure) {
        case hllapi::CallFailure::None:
            return protocol::LoadKind::Loaded;
        case hllapi::CallFailure::LibraryNotFound:
            return protocol::LoadKind::NotFound;
        case hllapi::CallFailure::LoadFailure:
            return protocol::LoadKind::LoadFailed;
        case hllapi::CallFailure::EntryPointNotFound:
            return protocol::LoadKind::NoEntryPoint;
    }
    return protocol::LoadKind::LoadFailed;
}

int Serve(const std::wstring& library, bool exactPath) {
    hllapi::Win32LibraryLoader loader =
        exactPath ? hllapi::Win32LibraryLoader::AtPath(library) : hllapi::Win32LibraryLoader();
    SetLastError(0);
    hllapi::LoadResult loaded = loader.Load();
    protocol::Hello hello;
    hello.kind = KindOf(loaded.failure);
    hello.systemError = loaded.failure == hllapi::CallFailure::None ? 0 : GetLastError();
    hello.path.assign(loaded.path.begin(), loaded.path.end());
    if (loaded.entry) {
        HMODULE module = GetModuleHandleW(loaded.path.c_str());
        FARPROC proc = module ? GetProcAddress(module, "WinHLLAPI") : nullptr;
        g_entry = reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(proc));
        if (!g_entry) hello.kind = protocol::LoadKind::NoEntryPoint;
    }
    if (!WriteAll(protocol::Encode(hello)) || !g_entry) return 0;
    // The library's own start-up code may have put in handlers of its own.
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnAbort);

    // A library may use a deep stack; a megabyte is what its callers normally give it.
    g_worker = CreateThread(nullptr, 1 << 20, CallWorker, nullptr, 0, nullptr);
    HANDLE watcher = g_worker ? CreateThread(nullptr, 0, Watcher, nullptr, 0, nullptr) : nullptr;
    if (!watcher) return 1;

    protocol::FrameReader reader;
    for (;;) {
        std::optional<protocol::Message> message = NextMessage(g_control, reader);
        auto* request = message ? std::get_if<protocol::ScreenRequest>(&*message) : nullptr;
        if (!request) break;  // Quit, the runner gone, or a message that is not for here
        AnswerScreenRequest(*request);
    }
    // The worker may be inside the library for good: end without waiting for it, and without
    // running the library's detach code on a process it may have left half-done.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::wstring library;
    bool exactPath = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring option = argv[i];
        if (option == L"--calls") {
            g_calls = HandleArgument(argv[i + 1]);
        } else if (option == L"--control") {
            g_control = HandleArgument(argv[i + 1]);
        } else if (option == L"--out") {
            g_out = HandleArgument(argv[i + 1]);
        } else if (option == L"--library") {
            library = argv[i + 1];
            exactPath = true;
        }
    }
    if (g_calls == INVALID_HANDLE_VALUE || g_control == INVALID_HANDLE_VALUE ||
        g_out == INVALID_HANDLE_VALUE) {
        std::fputws(
            L"hllapi-host: serves a whllapi.dll for hllapi-run; not to be started by hand\n",
            stderr);
        return 2;
    }
    // Programs the library starts must not hold our pipes open after we end.
    SetHandleInformation(g_calls, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(g_control, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(g_out, HANDLE_FLAG_INHERIT, 0);
    InitializeCriticalSection(&g_writeLock);
    g_crashEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_crashEvent) return 1;
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnAbort);
    std::set_terminate(OnTerminate);
    return Serve(library, exactPath);
}
