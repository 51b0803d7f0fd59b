// The client side of the library host, for the runner and the console: starts hllapi-host.exe on
// a library, reads its load report, and makes each call through it with a deadline. Whatever the
// host or the library does, a call returns, and a dead host is ended and reported, never waited
// on for good.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/HostProtocol.h"
#include "platform/UniqueHandle_win.h"
#include "script/CallPort.h"

namespace host {

enum class StartStatus {
    Loaded,
    NotFound,      // no library of that name where the host looked
    LoadFailed,    // found, but it did not load (not a library, wrong bitness, its start-up failed)
    NoEntryPoint,  // loaded, but it lacks the entry point asked for
    OtherEntryPoint,  // it lacks the entry point asked for, but has the other (WinHLLAPI, hllapi)
    LoadCrashed,   // the library's start-up code took the host down
    LoadTimeout,   // the library did not finish loading in time
    HostFailed,    // the host program could not be started, is of another build, or broke its
                   // protocol
};

// Why a host was lost, for words that blame the right party.
enum class Loss {
    None,
    HostFailed,            // the host itself failed or broke its protocol
    LibraryBetweenCalls,   // the library crashed or ended the host on a thread of its own
    LibraryWroteIntoPipe,  // the library wrote into the host's pipe, or closed it
};

struct StartReport {
    StartStatus status = StartStatus::HostFailed;
    std::wstring path;              // the library file tried (or the name, when none was found)
    std::uint32_t systemError = 0;  // the load's Windows error, when it failed
    std::string detail;             // LoadCrashed, LoadTimeout, HostFailed: what happened
    int hostBits = 0;               // the host's width
    int libraryBits = 0;            // LoadFailed: the file's width when its header tells
    std::string entry = "WinHLLAPI";  // the entry point asked for
};

// How the client waits on its host: a program with windows keeps them answering meanwhile.
// Returns what WaitForMultipleObjects returns for the same wait for any of handles.
class HostWait {
  public:
    virtual ~HostWait() = default;
    virtual DWORD Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) = 0;
};

struct HostOptions {
    std::wstring hostExe;                  // the host program, a full path
    std::wstring library;                  // an exact file; empty for the host's own search
    std::int32_t startTimeoutMs = 10000;   // for the load
    std::int32_t screenDeadlineMs = 1000;  // for the side copy of the screen after a timeout;
                                           // 0: no side copy, the library is called no more
    int hostBits = sizeof(void*) * 8;      // the host program's width, for the words of a failure
    HostWait* wait = nullptr;              // every wait on the host; null: WaitForMultipleObjects
    std::string entry = "WinHLLAPI";       // the entry point called: WinHLLAPI or hllapi
    // Register with WinHLLAPIStartup (1.1) once loaded, where the library has it, and end with
    // WinHLLAPICleanup; the console, which never registers, leaves it off.
    bool startup = false;
};

class HostProcess final : public script::CallPort {
  public:
    // Starts a host and waits for its load report; returns the host only when the library loaded.
    static std::unique_ptr<HostProcess> Start(const HostOptions& options, StartReport& report);
    ~HostProcess() override;
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    script::CallResult Call(const script::CallRequest& request, std::int32_t timeoutMs) override;

    std::string StartupRefusal() const override { return startupRefusal_; }

    bool Dead() const { return dead_; }
    DWORD ProcessId() const { return processId_; }
    // After a LostHost result: whose fault it was.
    Loss LostBecause() const { return loss_; }

  private:
    enum class Wait { Message, Ended, TimedOut, Garbage, Answered };

    HostProcess() = default;
    bool Loaded(const protocol::Message& message, const HostOptions& options, StartReport& report);
    void NoLoadReport(Wait wait, const HostOptions& options, const std::string& why, StartReport& report);
    bool Launch(const HostOptions& options, std::string& why);
    bool MakeEvents(std::string& why);
    bool MapBlock(std::string& why);
    std::wstring CommandLine(const HostOptions& options, const platform::UniqueHandleK& hostControl,
                             const platform::UniqueHandleK& hostOut) const;
    bool CreateHost(const HostOptions& options, const platform::UniqueHandleK& hostControl,
                    const platform::UniqueHandleK& hostOut, PROCESS_INFORMATION& info, std::string& why);
    void PutInJob();
    // WinHLLAPIStartup 1.1 right after the load; false, with report saying why, when the host
    // did not survive it. A refusal is kept for StartupRefusal.
    bool Register(std::int32_t timeoutMs, StartReport& report);
    bool Send(const protocol::Message& message, DWORD timeoutMs);
    Wait Receive(ULONGLONG deadline, protocol::Message& message, std::string& why);
    Wait TakeRead(protocol::Message& message, std::string& why);
    Wait AwaitAnswer(std::uint32_t number, ULONGLONG deadline, protocol::Message& message,
                     std::string& why);
    bool Answered(std::uint32_t number) const;
    bool PipeHasSomething();
    bool StartRead();
    void End();
    // Whether the process has ended (waiting for it briefly), and with which code.
    bool Ended(std::uint32_t& code);
    // "the library host ended <when> (exit code N)", or that it closed its pipe <when>.
    std::string HowItEnded(const char* when);
    script::CallResult Lost(std::string detail, Loss loss = Loss::HostFailed);
    // when: "before the call" or "during the call", for the words of a host that ended.
    script::CallResult LostBetweenCalls(const char* when);
    std::string SideScreen(std::int32_t& code, bool& answered);
    std::uint32_t Post(const script::CallRequest& request, std::uint32_t& bytes);
    std::optional<script::CallResult> WroteDuringCall();
    script::CallResult TakeAnswer(bool startup, std::uint32_t bytes);
    script::CallResult NotAnswered(const protocol::Message& message);
    script::CallResult EndedDuringCall();
    script::CallResult TimedOut(DWORD timeout);
    DWORD WaitOn(DWORD count, const HANDLE* handles, DWORD timeoutMs);

    platform::UniqueHandleK process_;
    platform::UniqueHandleK job_;
    platform::UniqueHandleK control_;  // client to host: screen requests and quit, overlapped
    platform::UniqueHandleK answers_;  // host to client: its messages, overlapped
    platform::UniqueHandleK readEvent_;
    platform::UniqueHandleK writeEvent_;
    platform::UniqueHandleK mapping_;      // the shared block
    platform::UniqueHandleK callEvent_;    // set for a host that sleeps: a call is posted
    platform::UniqueHandleK answerEvent_;  // set by the host for a client that sleeps
    protocol::SharedBlock* block_ = nullptr;
    std::uint32_t callNumber_ = 0;
    Loss loss_ = Loss::None;
    OVERLAPPED readOverlapped_{};
    bool readPending_ = false;
    bool pipeClosed_ = false;
    protocol::FrameReader reader_;
    std::unique_ptr<char[]> chunk_;
    DWORD processId_ = 0;
    std::int32_t screenDeadlineMs_ = 1000;
    HostWait* wait_ = nullptr;
    bool dead_ = false;
    bool registered_ = false;  // Startup gave 0: Cleanup is called before the host ends
    std::string startupRefusal_;
};

// The host program (hllapi-host.exe unless named) in the folder of the running program.
std::wstring HostBesideThisProgram(const std::wstring& host = L"hllapi-host.exe");

// One line for a failed start: what was tried and why it did not work.
std::wstring DescribeStart(const StartReport& report);

// Starts the host of the library's own width from this program's folder, on exactly that file:
// the file named, or whllapi.dll where the library search finds it (empty library). Null, with
// failure in one line, when the library is not there, is no x86 or x64 Windows library, its
// host program is missing, or the host reports that it cannot be used. options' host and
// library are chosen here.
std::unique_ptr<HostProcess> StartHostFor(const std::wstring& library, HostOptions options,
                                          std::wstring& failure);

}  // namespace host
