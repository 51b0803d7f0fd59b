// The one door through which a script's calls reach a library: the runner implements it with its
// host process, tests with fakes. Portable; the port owns the guard bytes and the timeout.
#pragma once

#include <cstdint>
#include <string>

namespace script {

// The entry point a request goes to. Async starts the call through WinHLLAPIAsync and waits for
// its message; AsyncCancel cancels it as soon as it has started, then waits the same way.
enum class Entry : std::uint8_t { WinHLLAPI, Startup, Cleanup, Async, AsyncCancel };

// One WinHLLAPI call as the script makes it. buffer is the whole data buffer the library is
// given (already sized and zero-filled by the caller); the port adds guard bytes after it.
struct CallRequest {
    std::int32_t function = 0;
    std::string buffer;
    std::int32_t length = 0;
    std::int32_t position = 0;
    Entry entry = Entry::WinHLLAPI;
    std::uint16_t version = 0;        // Startup: the version asked
    std::int32_t messageWaitMs = 0;   // Async: how long to wait for the message, beside the timeout
};

// How a request to an entry point beside WinHLLAPI ended, when the library returned.
enum class EntryEnd : std::uint8_t {
    Answered,      // it returned (Async: and its message came)
    NoEntryPoint,  // the library has no such entry point; nothing was called
    NotStarted,    // Async: it gave no task; position holds the code it left
    NoMessage,     // Async: no message within the wait; the task has been cancelled
};

enum class CallOutcome {
    Done,     // the library returned; buffer, length and position hold what it left
    Overrun,  // it returned, but wrote past the buffer (overrunBytes past its end)
    Crash,    // it raised an exception (exceptionCode) or ended its process; the host is gone
    Timeout,  // it did not answer within the time given; the host has been ended
    LostHost, // the host could not be started or stopped answering for a reason of its own
};

struct CallResult {
    CallOutcome outcome = CallOutcome::LostHost;
    std::string buffer;  // Done and Overrun: the buffer after the call, as long as the request's
    std::int32_t length = 0;
    std::int32_t position = 0;  // the return code
    std::int32_t result = 0;    // the entry point's own result (not used by the interface)
    std::uint32_t exceptionCode = 0;  // Crash: the exception code, or the process's exit code
    std::int64_t overrunBytes = 0;    // Overrun: how many guard bytes were changed, counted from the end
    std::string detail;               // LostHost and Crash: what happened, in words
    std::string screen;  // Timeout: the screen as a copy on another thread found it; empty when none
    // What the library wrote to its standard output and standard error during the call, at most
    // 65536 bytes, and how many bytes it wrote beyond those (counted, not kept).
    std::string libraryOutput;
    std::int64_t libraryOutputDropped = 0;
    // Startup: position and result the code, length the version given back, buffer the
    // description. Cleanup: result. Async: position the code of the message (high word of its
    // long parameter), length and buffer as the call left them, result the cancel's code.
    EntryEnd entryEnd = EntryEnd::Answered;
};

class CallPort {
public:
    virtual ~CallPort() = default;
    // Makes one call and waits at most timeoutMs for it. After Crash, Timeout or LostHost the
    // port is dead: every later call returns LostHost until the runner starts a new one.
    virtual CallResult Call(const CallRequest& request, std::int32_t timeoutMs) = 0;
    // What the library answered when the port registered with it (WinHLLAPIStartup), in one
    // line, when it refused; empty when it accepted, has no such entry point or was not asked.
    virtual std::string StartupRefusal() const { return {}; }
};

}  // namespace script
