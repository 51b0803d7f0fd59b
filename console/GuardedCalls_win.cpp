// The guard around an in-process call. An exception handler of our own sits in the call's frame,
// below the library's frames and above the window procedure that made the call, so it sees what
// the library raised and did not catch itself before the system's handling of a callback does.
// It records the exception and jumps back to the call's start; abort() arrives through SIGABRT.
#include "console/GuardedCalls_win.h"

#include <windows.h>

#include <csignal>
#include <string>
#include <utility>

#include "host/CrashText.h"

namespace {

// One guarded call on this thread. The first two members are, on i686, the exception
// registration record the system walks: the link to the next record, then the handler.
struct Guard {
    void* next = nullptr;
    void* handler = nullptr;
    void* resume[5] = {};  // for __builtin_setjmp
    console::CaughtCrash crash;
};

thread_local Guard* g_active = nullptr;

void Record(Guard& guard, const EXCEPTION_RECORD& record) {
    guard.crash.code = record.ExceptionCode;
    guard.crash.hasAddress =
        record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2;
    if (guard.crash.hasAddress) {
        guard.crash.operation = static_cast<std::uint32_t>(record.ExceptionInformation[0]);
        guard.crash.address = static_cast<std::uint64_t>(record.ExceptionInformation[1]);
    }
}

void OnAbort(int) {
    Guard* guard = g_active;
    if (!guard) return;
    guard->crash.code = host::kAbortCode;
    __builtin_longjmp(guard->resume, 1);
}

// The thread's chain of exception registration records, which the system keeps on i686 and Wine
// keeps on x86_64 too: jumping out of a handler leaves the records of the system's own dispatch
// in it, so it is put back as it was before the call.
void* ReadChain() {
    void* chain;
#if defined(__x86_64__)
    __asm__ __volatile__("movq %%gs:0, %0" : "=r"(chain));
#else
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(chain));
#endif
    return chain;
}

void WriteChain(void* chain) {
#if defined(__x86_64__)
    __asm__ __volatile__("movq %0, %%gs:0" : : "r"(chain) : "memory");
#else
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(chain) : "memory");
#endif
}

}  // namespace

#if defined(__x86_64__)

// On x86_64 a handler belongs to a function by its unwind data, so the call is made from a small
// function whose data names the guard's handler.
extern "C" EXCEPTION_DISPOSITION hc_console_guard_handler(EXCEPTION_RECORD* record, void*, CONTEXT*,
                                                          void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    Guard* guard = g_active;
    if (!guard) return ExceptionContinueSearch;
    Record(*guard, *record);
    __builtin_longjmp(guard->resume, 1);
}

extern "C" void hc_console_call_guarded(void (*call)(void*), void* context);
__asm__(
    ".text\n"
    ".globl hc_console_call_guarded\n"
    ".def hc_console_call_guarded; .scl 2; .type 32; .endef\n"
    ".seh_proc hc_console_call_guarded\n"
    "hc_console_call_guarded:\n"
    "    pushq %rbp\n"
    "    .seh_pushreg %rbp\n"
    "    movq %rsp, %rbp\n"
    "    .seh_setframe %rbp, 0\n"
    "    subq $32, %rsp\n"
    "    .seh_stackalloc 32\n"
    "    .seh_endprologue\n"
    "    .seh_handler hc_console_guard_handler, @except\n"
    "    movq %rcx, %rax\n"
    "    movq %rdx, %rcx\n"
    "    callq *%rax\n"
    "    nop\n"
    "    movq %rbp, %rsp\n"
    "    popq %rbp\n"
    "    ret\n"
    ".seh_endproc\n");

namespace {
void Enter(Guard&, void (*call)(void*), void* context) {
    hc_console_call_guarded(call, context);
}
}  // namespace

#else

// On i686 the handler is a record in the thread's chain, pushed for the call and taken off after.
extern "C" EXCEPTION_DISPOSITION __cdecl hc_console_guard_handler(EXCEPTION_RECORD* record,
                                                                  void* frame, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    auto* guard = static_cast<Guard*>(frame);
    Record(*guard, *record);
    // The library's own records above ours are unwound first, as the system does for any
    // handler that takes an exception.
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(guard->resume, 1);
}

namespace {
void Enter(Guard& guard, void (*call)(void*), void* context) {
    guard.handler = reinterpret_cast<void*>(&hc_console_guard_handler);
    guard.next = ReadChain();
    WriteChain(&guard);
    call(context);
    WriteChain(guard.next);
}
}  // namespace

#endif

namespace console {

bool CallGuarded(void (*call)(void*), void* context, CaughtCrash& crash) {
    Guard guard;
    Guard* volatile self = &guard;
    void* volatile chain = ReadChain();
    auto previousAbort = std::signal(SIGABRT, OnAbort);
    if (__builtin_setjmp(guard.resume) == 0) {
        g_active = self;
        Enter(*self, call, context);
        g_active = nullptr;
        std::signal(SIGABRT, previousAbort);
        return true;
    }
    g_active = nullptr;
    WriteChain(chain);
    std::signal(SIGABRT, previousAbort);
    crash = self->crash;
    return false;
}

namespace {

struct EntryCall {
    hllapi::EntryPoint* entry;
    std::int32_t* function;
    char* data;
    std::int32_t* length;
    std::int32_t* position;
};

void MakeEntryCall(void* context) {
    auto* call = static_cast<EntryCall*>(context);
    call->entry->Call(call->function, call->data, call->length, call->position);
}

std::wstring Widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

class GuardedEntryPoint final : public hllapi::EntryPoint {
  public:
    GuardedEntryPoint(std::unique_ptr<hllapi::EntryPoint> entry, std::wstring library)
        : entry_(std::move(entry)), library_(std::move(library)) {}

    void Call(std::int32_t* function, char* data, std::int32_t* length,
              std::int32_t* position) override {
        EntryCall call{entry_.get(), function, data, length, position};
        CaughtCrash crash;
        CallGuarded(&MakeEntryCall, &call, crash);
    }

    hllapi::CallFault CallWith(std::int32_t* function, std::string& buffer, std::int32_t* length,
                               std::int32_t* position) override {
        EntryCall call{entry_.get(), function, buffer.data(), length, position};
        CaughtCrash crash;
        hllapi::CallFault fault;
        if (CallGuarded(&MakeEntryCall, &call, crash)) return fault;
        fault.kind = hllapi::FaultKind::Crashed;
        fault.library = library_;
        fault.inProcess = true;
        fault.exceptionCode = crash.code;
        // In the words the library host uses for the same crash.
        fault.detail = Widened("exception " + host::HexCode(crash.code) + ": " +
                               host::DescribeException(crash.code, crash.hasAddress,
                                                         crash.operation, crash.address));
        return fault;
    }

  private:
    std::unique_ptr<hllapi::EntryPoint> entry_;
    std::wstring library_;
};

}  // namespace

GuardedLibraryLoader::GuardedLibraryLoader(std::wstring libraryName)
    : loader_(std::move(libraryName)) {}

hllapi::LoadResult GuardedLibraryLoader::Load() {
    hllapi::LoadResult result = loader_.Load();
    if (result.entry) {
        result.entry = std::make_unique<GuardedEntryPoint>(std::move(result.entry), result.path);
    }
    return result;
}

}  // namespace console
