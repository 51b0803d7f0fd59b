// What the WinHLLAPI entry points beside WinHLLAPI mean for every library of ours: version
// negotiation and registration (Startup, Cleanup), the asynchronous calls with their task
// handles, and the blocking hook. Portable; the DLLs add only the window messages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hllapi::ext {

// Codes of the extension entry points, beside the interface's own return codes.
inline constexpr std::int32_t kAlready = 0xF000;         // the task had already completed
inline constexpr std::int32_t kInvalid = 0xF001;         // no such task, no blocking call
inline constexpr std::int32_t kCancelled = 0xF002;       // the call was cancelled
inline constexpr std::int32_t kSystemNotReady = 0xF003;  // the subsystem is not there
inline constexpr std::int32_t kVersionNotSupported = 0xF004;

// A version word as Startup passes it: the major number in the low byte, the minor in the high.
constexpr std::uint16_t MakeVersion(unsigned major, unsigned minor) {
    return static_cast<std::uint16_t>((major & 0xFF) | ((minor & 0xFF) << 8));
}
inline constexpr std::uint16_t kLowestVersion = MakeVersion(1, 0);
inline constexpr std::uint16_t kHighestVersion = MakeVersion(1, 1);

// "1.1" for a version word.
std::string VersionText(std::uint16_t version);

// WHLLAPIDATA: a WORD version, then a 128-byte zero-terminated description.
inline constexpr std::size_t kDescriptionBytes = 128;
inline constexpr std::size_t kDataBytes = 2 + kDescriptionBytes;

struct Negotiation {
    std::int32_t code = 0;      // 0, or kVersionNotSupported
    std::uint16_t version = 0;  // what the library offers: the lower of the asked and its highest
};

// A version below the lowest we offer cannot be served; any other is answered with the highest
// we offer that does not exceed it, and the application decides whether that is enough.
Negotiation Negotiate(std::uint16_t required);

// Writes WHLLAPIDATA into data (kDataBytes): the version, then description cut to 127 bytes and
// zero-filled.
void FillData(char* data, std::uint16_t version, std::string_view description);

// Applications registered with Startup and not yet ended with Cleanup, in one library. The
// libraries of ours never refuse a WinHLLAPI call before Startup: the console, and every
// program written before the extensions, call WinHLLAPI alone.
class Registration {
  public:
    // The Startup code; on success data holds WHLLAPIDATA and one more registration counts.
    // A null data is kInvalid and registers nothing.
    std::int32_t Startup(std::uint16_t required, char* data, std::string_view description);
    // Ends one registration; false when there was none.
    bool Cleanup();
    int Registered() const;

  private:
    mutable std::mutex lock_;
    int count_ = 0;
};

// How a finished asynchronous call is told: the registered message to the window, with the task
// and, in the long parameter, the function in the low word and the code in the high word.
class Poster {
  public:
    virtual void Post(void* window, std::uintptr_t task, std::int32_t function,
                      std::int32_t code) = 0;

  protected:
    ~Poster() = default;
};

// The library's synchronous entry point: WinHLLAPI's four pointers, the code in position.
using Synchronous = std::function<void(std::int32_t* function, char* data, std::int32_t* length,
                                       std::int32_t* position)>;

// The functions that have an asynchronous form and that our libraries answer.
bool AnswersAsynchronously(std::int32_t function);

// The asynchronous calls of one library. Each runs on a worker of its own through the same
// synchronous entry point, on copies of the caller's data, length and code: only a task that is
// not cancelled writes them back, so a caller may free them once its cancel has returned.
class AsyncTasks {
  public:
    AsyncTasks(Poster& poster, Synchronous call);
    ~AsyncTasks();  // waits for the workers
    AsyncTasks(const AsyncTasks&) = delete;
    AsyncTasks& operator=(const AsyncTasks&) = delete;

    // The task handle (never 0), or 0 with *returnCode (when not null) saying why nothing was
    // started: kParameterError for a null window or argument, kNotSupported for a function
    // without an asynchronous form.
    std::uintptr_t Start(void* window, std::int32_t* function, char* data, std::int32_t* length,
                         std::int32_t* returnCode);
    // 0 when the task was cancelled (its message is posted with kCancelled at once, and what the
    // call gives is dropped), kAlready when it had completed, kInvalid for a task never started
    // or another function's.
    std::int32_t Cancel(std::uintptr_t task, std::int32_t function);
    // Cancels every task still running (Cleanup of the last registration).
    void CancelAll();

  private:
    struct Task {
        std::uintptr_t id = 0;
        std::int32_t function = 0;
        void* window = nullptr;
        char* data = nullptr;
        std::int32_t* length = nullptr;
        std::int32_t* returnCode = nullptr;
        bool cancelled = false;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void JoinFinished();
    void Finish(std::uintptr_t id, const std::string& data, std::int32_t length, std::int32_t code);
    void CancelLocked(Task& task);

    Poster& poster_;
    Synchronous call_;
    std::mutex lock_;
    std::uintptr_t next_ = 1;
    std::vector<Task> running_;
    std::vector<Worker> workers_;
};

// The blocking hook of each thread. Our blocking calls suspend their thread until they return
// (the default of a multithreaded system), so a hook is kept and handed back but never run, and
// no thread of the caller is ever inside a blocking call that it could ask about or cancel.
class BlockingHooks {
  public:
    // The hook this thread had before (null for the default); a null hook changes nothing and
    // gives null.
    static void* Set(void* hook);
    // Back to the default; true.
    static bool Unhook();
    static void* Current();
    // False: no blocking call of ours lets its thread run meanwhile.
    static bool IsBlocking();
    // kInvalid: there is no blocking call of this thread to cancel.
    static std::int32_t CancelBlockingCall();
};

}  // namespace hllapi::ext
