// hllapi-host.exe: loads one emulator library and serves its calls, so that a crash or a hang of
// the library ends this process and never the program that asked.
//   hllapi-host --shared HANDLE --call-event HANDLE --answer-event HANDLE --control HANDLE
//               --out HANDLE [--library PATH] [--entry NAME]
// A worker thread takes each call from the memory it shares with its client and makes it there;
// the main thread reads the control pipe, so a side copy of the screen can still be asked for
// while a call hangs. What the library writes to its standard output and error during a call
// goes back with the call's answer.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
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
#include "host/Spin_win.h"

namespace {

namespace protocol = host::protocol;

HANDLE g_shared = INVALID_HANDLE_VALUE;
HANDLE g_callEvent = INVALID_HANDLE_VALUE;
HANDLE g_answerEvent = INVALID_HANDLE_VALUE;
HANDLE g_control = INVALID_HANDLE_VALUE;
HANDLE g_out = INVALID_HANDLE_VALUE;
protocol::SharedBlock* g_block = nullptr;
CRITICAL_SECTION g_writeLock;

// Set once by whichever thread fails first; the watcher reports it and ends the process. The
// watcher runs from before the library is loaded, so a crash of its start-up code is reported
// at once; it watches the worker too once the worker has started.
HANDLE g_crashEvent = nullptr;
HANDLE g_workerStarted = nullptr;
HANDLE g_watching = nullptr;
volatile LONG g_crashed = 0;
std::uint32_t g_crashCode = 0;
bool g_crashHasAddress = false;
std::uint32_t g_crashOperation = 0;
std::uint64_t g_crashAddress = 0;

[[noreturn]] void EndForBreach() {
    TerminateProcess(GetCurrentProcess(), protocol::kProtocolBreachExitCode);
    for (;;) Sleep(INFINITE);
}

// Every message this host sends is one it made within the limits: one it cannot encode is a
// fault of this build, and the client is told so by the exit code rather than by half a message.
bool WriteAll(const protocol::Message& message) {
    std::optional<std::string> encoded = protocol::Encode(message);
    if (!encoded) EndForBreach();
    const std::string& frame = *encoded;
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

    // The data start of a buffer of count bytes, filled from bytes, guard set; null when memory
    // is short.
    char* Prepare(const char* bytes, std::size_t count) {
        std::size_t need = count + host::kGuardBytes;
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
        data_ = guard_ - count;
        std::memcpy(data_, bytes, count);
        host::FillGuard(guard_, host::kGuardBytes);
        return reinterpret_cast<char*>(data_);
    }
    std::uint32_t Overrun() const {
        return static_cast<std::uint32_t>(host::OverrunBytes(guard_, host::kGuardBytes));
    }
    std::string Data(std::size_t bytes) const {
        return std::string(reinterpret_cast<const char*>(data_), bytes);
    }
    void CopyTo(char* to, std::size_t bytes) const { std::memcpy(to, data_, bytes); }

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
// module stays loaded by the loader's entry for the life of the process. WinHLLAPI by default,
// or the EHLLAPI hllapi, which takes the same four pointers.
using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);
WinHllapiFn g_entry = nullptr;
std::string g_entryName = "WinHLLAPI";

// The entry points beside WinHLLAPI, each null where the library has none.
int(__stdcall* g_startup)(WORD, void*) = nullptr;
BOOL(__stdcall* g_cleanup)() = nullptr;
HANDLE(__stdcall* g_async)(HWND, int*, char*, int*, int*) = nullptr;
int(__stdcall* g_cancelAsync)(HANDLE, WORD) = nullptr;

template <class Fn>
void FindEntry(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int CallEntry(std::int32_t& function, char* data, std::int32_t& length, std::int32_t& position) {
    static_assert(sizeof(int) == sizeof(std::int32_t));
    return g_entry(reinterpret_cast<int*>(&function), data, reinterpret_cast<int*>(&length),
                   reinterpret_cast<int*>(&position));
}

// What the library writes to its standard output and error, in both the C runtime's view and
// Win32's: the process's standard handles and the runtime's descriptors 1 and 2 are one file of
// the temporary folder, which is deleted when the host ends. A write to a file never waits for a
// reader, so no amount of output holds the library up. The host reads it through a handle of its
// own: a call whose end finds the writers' position where its start left it wrote nothing, and
// costs no more than that look; what it wrote is taken, the first kMaxOutput bytes kept and the
// rest counted, and the file emptied. What arrives between calls is dropped at the next start.
class OutputCapture {
  public:
    bool Start() {
        wchar_t folder[MAX_PATH + 1];
        wchar_t path[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, folder);
        if (n == 0 || n > MAX_PATH || !GetTempFileNameW(folder, L"hlo", 0, path)) return false;
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        HANDLE write =
            CreateFileW(path, GENERIC_WRITE | GENERIC_READ, share, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (write == INVALID_HANDLE_VALUE) return false;
        read_ = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        // The writers' position, which the library's own handles share with this one.
        if (read_ == INVALID_HANDLE_VALUE ||
            !DuplicateHandle(GetCurrentProcess(), write, GetCurrentProcess(), &position_, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            read_ = position_ = nullptr;
            return false;
        }
        SetStdHandle(STD_OUTPUT_HANDLE, write);
        SetStdHandle(STD_ERROR_HANDLE, write);
        // The runtime's descriptors get handles of their own on the same file; unbuffered, so a
        // library's printf is written before it returns.
        HANDLE forRuntime = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), write, GetCurrentProcess(), &forRuntime, 0, FALSE,
                            DUPLICATE_SAME_ACCESS)) {
            int fd = _open_osfhandle(reinterpret_cast<intptr_t>(forRuntime), _O_BINARY);
            if (fd >= 0) {
                _dup2(fd, 1);
                _dup2(fd, 2);
                if (fd > 2) _close(fd);
            }
        }
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        return true;
    }
    void BeginCall() {
        if (!position_) return;
        if (Position() != 0) Empty();
    }
    void EndCall(protocol::SharedBlock& block, char* area) {
        block.outputBytes = 0;
        block.outputDroppedLow = block.outputDroppedHigh = 0;
        if (!position_) return;
        std::uint64_t written = Position();
        if (written == 0) return;
        std::uint64_t keep = written < protocol::kMaxOutput ? written : protocol::kMaxOutput;
        OVERLAPPED at{};
        DWORD got = 0;
        if (!ReadFile(read_, area, static_cast<DWORD>(keep), &got, &at)) got = 0;
        block.outputBytes = got;
        std::uint64_t dropped = written - got;
        block.outputDroppedLow = static_cast<std::uint32_t>(dropped & 0xFFFFFFFFu);
        block.outputDroppedHigh = static_cast<std::uint32_t>(dropped >> 32);
        Empty();
    }

  private:
    std::uint64_t Position() const {
        LARGE_INTEGER zero{}, at{};
        if (!SetFilePointerEx(position_, zero, &at, FILE_CURRENT)) return 0;
        return static_cast<std::uint64_t>(at.QuadPart);
    }
    void Empty() {
        LARGE_INTEGER zero{};
        SetFilePointerEx(position_, zero, nullptr, FILE_BEGIN);
        SetEndOfFile(position_);
    }
    HANDLE read_ = nullptr;
    HANDLE position_ = nullptr;
};

OutputCapture g_output;

// A little spinning before a sleep: a client that sends its next call within it costs no trip
// through the system at all. The number of the next call once the client has posted one.
std::uint32_t NextCall(std::uint32_t last) {
    std::uint32_t number = last;
    auto posted = [&number, last] {
        number = g_block->callNumber.load(std::memory_order_acquire);
        return number != last;
    };
    for (;;) {
        if (host::SpinFor(protocol::kHostSpinMicroseconds, posted)) return number;
        g_block->hostWaiting.store(1);
        if (!posted()) WaitForSingleObject(g_callEvent, INFINITE);
        g_block->hostWaiting.store(0);
        if (number != last) return number;
    }
}

// An asynchronous call's arguments, which the library may write until its message comes.
struct AsyncArguments {
    GuardedBuffer buffer;
    int function = 0;
    int length = 0;
    int position = 0;
};

// The long parameter of the library's message for task, or nothing within waitMs. The window
// belongs to the worker, so its messages come to this thread's queue.
std::optional<LPARAM> WaitForMessage(HANDLE task, std::int32_t waitMs) {
    static const UINT message = RegisterWindowMessageA("WinHLLAPIAsync");
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(waitMs > 0 ? waitMs : 0);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == message && msg.wParam == reinterpret_cast<WPARAM>(task)) return msg.lParam;
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return std::nullopt;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

HWND AsyncWindow() {
    static HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return window;
}

// script::Entry's and script::EntryEnd's values, as the block carries them.
constexpr std::uint32_t kEntryStartup = 1, kEntryCleanup = 2, kEntryAsyncCancel = 4;
constexpr std::uint32_t kEndNoEntryPoint = 1, kEndNotStarted = 2, kEndNoMessage = 3;

// A call to an entry point beside WinHLLAPI, its answer written into the block as a call's is;
// the buffer (Startup's WHLLAPIDATA, or an asynchronous call's data) is the block's.
void CallExtension(protocol::SharedBlock& block, char* area, GuardedBuffer& buffer) {
    const std::uint32_t bytes = block.bufferBytes;
    block.entryEnd = 0;
    block.result = 0;
    block.answerLength = block.length;
    block.answerPosition = block.position;
    block.overrunBytes = 0;
    block.outputBytes = 0;
    block.outputDroppedLow = block.outputDroppedHigh = 0;
    block.answerBytes = bytes;  // the buffer stays as it was unless the call wrote it
    if (block.entry == kEntryStartup || block.entry == kEntryCleanup) {
        const bool has = block.entry == kEntryStartup ? g_startup != nullptr : g_cleanup != nullptr;
        if (!has) {
            block.entryEnd = kEndNoEntryPoint;
            return;
        }
        char* data = buffer.Prepare(area, bytes);
        if (!data) RecordCrash(0xC0000017, false, 0, 0);
        g_output.BeginCall();
        block.result = block.entry == kEntryStartup
                           ? g_startup(static_cast<WORD>(block.startupVersion), data)
                           : g_cleanup();
        g_output.EndCall(block, area + (protocol::kOutputOffset - protocol::kDataOffset));
        block.answerPosition = block.result;
        block.overrunBytes = buffer.Overrun();
        buffer.CopyTo(area, bytes);
        return;
    }
    if (!g_async || (block.entry == kEntryAsyncCancel && !g_cancelAsync)) {
        block.entryEnd = kEndNoEntryPoint;
        return;
    }
    auto* arguments = new AsyncArguments;
    char* data = arguments->buffer.Prepare(area, bytes);
    if (!data) RecordCrash(0xC0000017, false, 0, 0);
    arguments->function = block.function;
    arguments->length = block.length;
    arguments->position = block.position;
    const WORD function = static_cast<WORD>(block.function);
    HANDLE task = g_async(AsyncWindow(), &arguments->function, data, &arguments->length,
                          &arguments->position);
    if (!task) {
        block.entryEnd = kEndNotStarted;
        block.answerPosition = arguments->position;
        block.answerLength = arguments->length;
        block.overrunBytes = arguments->buffer.Overrun();
        arguments->buffer.CopyTo(area, bytes);
        delete arguments;
        return;
    }
    if (block.entry == kEntryAsyncCancel) block.result = g_cancelAsync(task, function);
    std::optional<LPARAM> posted = WaitForMessage(task, block.waitMs);
    if (!posted) {
        // The library may still write the arguments: they are left to it, and the task is
        // cancelled where the library can.
        if (g_cancelAsync) g_cancelAsync(task, function);
        block.entryEnd = kEndNoMessage;
        return;
    }
    block.answerPosition = HIWORD(*posted);
    block.answerLength = arguments->length;
    block.overrunBytes = arguments->buffer.Overrun();
    arguments->buffer.CopyTo(area, bytes);
    delete arguments;
}

// Takes each call from the shared block and makes it on this thread, so nothing is handed from
// thread to thread on the way.
DWORD WINAPI CallWorker(void*) {
    GuardedBuffer buffer;
    char* shared = reinterpret_cast<char*>(g_block);
    std::uint32_t last = 0;
    for (;;) {
        std::uint32_t number = NextCall(last);
        last = number;
        if (!protocol::CheckCall(*g_block).empty()) EndForBreach();
        if (g_block->entry != 0) {
            CallExtension(*g_block, shared + protocol::kDataOffset, buffer);
            g_block->answerNumber.store(number);
            if (g_block->clientWaiting.load()) SetEvent(g_answerEvent);
            continue;
        }
        const std::uint32_t bytes = g_block->bufferBytes;
        char* data = buffer.Prepare(shared + protocol::kDataOffset, bytes);
        if (!data) RecordCrash(0xC0000017, false, 0, 0);  // no memory for the buffer
        std::int32_t function = g_block->function;
        std::int32_t length = g_block->length;
        std::int32_t position = g_block->position;
        g_output.BeginCall();
        std::int32_t result = CallEntry(function, data, length, position);
        g_output.EndCall(*g_block, shared + protocol::kOutputOffset);
        g_block->result = result;
        g_block->answerLength = length;
        g_block->answerPosition = position;
        g_block->overrunBytes = buffer.Overrun();
        buffer.CopyTo(shared + protocol::kDataOffset, bytes);
        g_block->answerBytes = bytes;
        g_block->answerNumber.store(number);
        if (g_block->clientWaiting.load()) SetEvent(g_answerEvent);
    }
}

bool ReadSome(HANDLE pipe, protocol::FrameReader& reader) {
    char chunk[65536];
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
    reader.Append(std::string_view(chunk, got));
    return true;
}

// The next message on the control pipe; nullopt once the client has closed it. Bytes that are
// not a message are a breach: the host ends at once with the code that says so.
std::optional<protocol::Message> NextControl(protocol::FrameReader& reader) {
    for (;;) {
        if (std::optional<std::string> payload = reader.Next()) {
            std::optional<protocol::Message> message = protocol::Decode(*payload);
            if (!message) EndForBreach();
            return message;
        }
        if (reader.Broken()) EndForBreach();
        if (!ReadSome(g_control, reader)) return std::nullopt;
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
    char* data = side->buffer.Prepare(zeros.data(), zeros.size());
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
    WriteAll(answer);
}

// Reports the first failure with its words, then ends the process with its code. A worker that
// ends without answering (the library ended its thread) is a failure too.
HANDLE g_worker = nullptr;

DWORD WINAPI Watcher(void*) {
    SetEvent(g_watching);
    HANDLE first[] = {g_crashEvent, g_workerStarted};
    DWORD which = WaitForMultipleObjects(2, first, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0 + 1) {
        HANDLE waits[] = {g_crashEvent, g_worker};
        which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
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
    WriteAll(crash);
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

// An error of a failed load above the range of Windows errors is an exception code that the
// loader caught in the library's start-up code and passed on as the load's error.
bool IsExceptionCode(std::uint32_t error) {
    return error > 0xFFFF;
}

// Loads the library and finds what this host calls in it. Everything the host prepares before
// the first call belongs here, so that the first message can say whether the library is usable.
// loaded keeps the library loaded for as long as it is kept.
protocol::Hello LoadAndPrepare(const std::wstring& library, bool exactPath,
                               hllapi::LoadResult& loaded) {
    hllapi::Win32LibraryLoader loader =
        exactPath ? hllapi::Win32LibraryLoader::AtPath(library) : hllapi::Win32LibraryLoader();
    SetLastError(0);
    loaded = loader.Load();
    protocol::Hello hello;
    hello.kind = KindOf(loaded.failure);
    hello.systemError = loaded.failure == hllapi::CallFailure::None ? 0 : GetLastError();
    if (hello.kind == protocol::LoadKind::LoadFailed && IsExceptionCode(hello.systemError)) {
        hello.kind = protocol::LoadKind::StartCrashed;
    }
    hello.path.assign(loaded.path.begin(), loaded.path.end());
    // The loader holds a library with WinHLLAPI; one without it is loaded again here, for the
    // entry point named, and kept for the life of the process.
    HMODULE module = nullptr;
    if (loaded.entry) {
        module = GetModuleHandleW(loaded.path.c_str());
    } else if (loaded.failure == hllapi::CallFailure::EntryPointNotFound) {
        module = LoadLibraryExW(loaded.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (module) {
        FindEntry(module, g_entryName.c_str(), g_entry);
        const char* other = g_entryName == "WinHLLAPI" ? "hllapi" : "WinHLLAPI";
        hello.kind = g_entry                         ? protocol::LoadKind::Loaded
                     : GetProcAddress(module, other) ? protocol::LoadKind::OtherEntryPoint
                                                     : protocol::LoadKind::NoEntryPoint;
        if (g_entry) hello.systemError = 0;
        FindEntry(module, "WinHLLAPIStartup", g_startup);
        FindEntry(module, "WinHLLAPICleanup", g_cleanup);
        FindEntry(module, "WinHLLAPIAsync", g_async);
        FindEntry(module, "WinHLLAPICancelAsyncRequest", g_cancelAsync);
    }
    return hello;
}

void InstallCrashHandlers() {
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnAbort);
    std::set_terminate(OnTerminate);
}

int Serve(const std::wstring& library, bool exactPath) {
    // Kept for the life of the process: the library is never unloaded under a call.
    static hllapi::LoadResult loaded;
    protocol::Hello hello = LoadAndPrepare(library, exactPath, loaded);
    if (!WriteAll(hello) || !g_entry) return 0;
    // The library's own start-up code may have put in handlers of its own.
    InstallCrashHandlers();

    // A library may use a deep stack; a megabyte is what its callers normally give it.
    g_worker = CreateThread(nullptr, 1 << 20, CallWorker, nullptr, 0, nullptr);
    if (!g_worker) return 1;
    SetEvent(g_workerStarted);

    protocol::FrameReader reader;
    for (;;) {
        std::optional<protocol::Message> message = NextControl(reader);
        if (!message || std::holds_alternative<protocol::Quit>(*message)) break;
        auto* request = std::get_if<protocol::ScreenRequest>(&*message);
        if (!request) EndForBreach();  // a message that only a host sends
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
    struct HandleOption {
        const wchar_t* name;
        HANDLE* handle;
    };
    const HandleOption handles[] = {{L"--shared", &g_shared},
                                    {L"--call-event", &g_callEvent},
                                    {L"--answer-event", &g_answerEvent},
                                    {L"--control", &g_control},
                                    {L"--out", &g_out}};
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring option = argv[i];
        if (option == L"--library") {
            library = argv[i + 1];
            exactPath = true;
        } else if (option == L"--entry") {
            g_entryName = std::wstring(argv[i + 1]) == L"hllapi" ? "hllapi" : "WinHLLAPI";
        }
        for (const HandleOption& h : handles) {
            if (option == h.name) *h.handle = HandleArgument(argv[i + 1]);
        }
    }
    for (const HandleOption& h : handles) {
        if (*h.handle == INVALID_HANDLE_VALUE) {
            std::fputws(
                L"hllapi-host: serves a whllapi.dll for hllapi-run and the console; not to "
                L"be started by hand\n",
                stderr);
            return 2;
        }
    }
    // Programs the library starts must not hold our handles open after we end.
    for (const HandleOption& h : handles) SetHandleInformation(*h.handle, HANDLE_FLAG_INHERIT, 0);
    InitializeCriticalSection(&g_writeLock);
    g_crashEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_workerStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_watching = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_crashEvent || !g_workerStarted || !g_watching) return 1;
    InstallCrashHandlers();
    // Running before the load: a thread that starts while the library's start-up code holds the
    // loader's lock would wait for it, and never report.
    HANDLE watcher = CreateThread(nullptr, 0, Watcher, nullptr, 0, nullptr);
    if (!watcher || WaitForSingleObject(g_watching, 10000) != WAIT_OBJECT_0) return 1;

    g_block = static_cast<protocol::SharedBlock*>(
        MapViewOfFile(g_shared, FILE_MAP_ALL_ACCESS, 0, 0, protocol::kSharedBytes));
    if (!g_block) return 1;
    if (g_block->magic != protocol::kMagic || g_block->version != protocol::kVersion) {
        // A client of another build: it is told by this build's first message, then the end.
        WriteAll(protocol::Hello{});
        EndForBreach();
    }
    // Before the library is loaded, so its C runtime finds the pipe as its standard output.
    g_output.Start();
    return Serve(library, exactPath);
}
