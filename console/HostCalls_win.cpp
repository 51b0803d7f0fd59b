// The host side of the console's binding: one host per library session, started by the binding's
// first call, ended and forgotten when the library crashes or hangs, so the next call starts a
// fresh one.
#include "console/HostCalls_win.h"

#include <cstring>
#include <exception>
#include <utility>

#include "console/Messages.h"
#include "hllapi/Functions.h"
#include "hllapi/Win32Binding_win.h"
#include "platform/MessageBox.h"
#include "platform/WideText_win.h"

namespace console {

namespace {

// A call waits on the host this long at most; before then the user has been asked, every
// prompt time, whether to wait on.
constexpr std::int32_t kNoDeadlineMs = 0x7FFFFFFF;

// Moving and sizing by the frame; a click on the menu bar, the system menu or the close box
// waits, since each can start a call or end the program under it.
bool MovesOrSizes(WPARAM hit) {
    return hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
}

// What the windows may do while a call runs: paint, answer what other programs send them, and
// follow the frame. Bounded, so a window that never validates cannot keep the wait from its
// handles.
void PumpWhileCalling() {
    MSG message;
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0,
                                           PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE);
         ++i) {
        DispatchMessageW(&message);
    }
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK,
                                           PM_REMOVE | PM_QS_INPUT | PM_QS_SENDMESSAGE);
         ++i) {
        if (message.message == WM_NCMOUSEMOVE || MovesOrSizes(message.wParam)) {
            DispatchMessageW(&message);
        }
    }
}

constexpr DWORD kWakeMask = QS_SENDMESSAGE | QS_PAINT | QS_MOUSEMOVE | QS_MOUSEBUTTON;

class HostEntryPoint final : public hllapi::EntryPoint {
  public:
    HostEntryPoint(std::unique_ptr<host::HostProcess> host, std::wstring library,
                   CallWaiter& waiter)
        : host_(std::move(host)), library_(std::move(library)), waiter_(waiter) {}

    // The buffer the console guarantees: the text up to its zero, at least length bytes, and
    // the zero after them.
    void Call(std::int32_t* function, char* data, std::int32_t* length,
              std::int32_t* position) override {
        std::size_t bytes = std::strlen(data);
        if (*length > 0 && static_cast<std::size_t>(*length) > bytes) {
            bytes = static_cast<std::size_t>(*length);
        }
        std::string buffer(data, bytes + 1);
        if (CallWith(function, buffer, length, position).kind == hllapi::FaultKind::None) {
            std::memcpy(data, buffer.data(), buffer.size());
        }
    }

    hllapi::CallFault CallWith(std::int32_t* function, std::string& buffer, std::int32_t* length,
                               std::int32_t* position) override {
        hllapi::CallFault fault;
        fault.library = library_;
        script::CallResult result;
        waiter_.BeginCall(*function, library_);
        try {
            result = host_->Call({*function, buffer, *length, *position}, kNoDeadlineMs);
        } catch (const std::exception& error) {
            // Out of memory for a copy of the buffer, most likely: the host is not to be trusted
            // with the next call either.
            result.outcome = script::CallOutcome::LostHost;
            result.detail = error.what();
        }
        waiter_.EndCall();
        switch (result.outcome) {
            case script::CallOutcome::Done:
                buffer = std::move(result.buffer);
                *length = result.length;
                *position = result.position;
                return fault;
            case script::CallOutcome::Overrun:
                fault.kind = hllapi::FaultKind::Overran;
                fault.overrunBytes = result.overrunBytes;
                fault.bufferBytes = buffer.size();
                return fault;
            case script::CallOutcome::Crash:
                fault.kind = hllapi::FaultKind::Crashed;
                fault.exceptionCode = result.exceptionCode;
                fault.detail = platform::WideFromUtf8(result.detail);
                break;
            case script::CallOutcome::Timeout:
                fault.kind = waiter_.EndedByUser() ? hllapi::FaultKind::Ended
                                                   : hllapi::FaultKind::HostFailed;
                fault.detail = platform::WideFromUtf8(result.detail);
                break;
            case script::CallOutcome::LostHost:
                // The library's own doings between calls, or in the host's pipe, are named as
                // the library's; only the host's own failures are the host's.
                switch (host_->LostBecause()) {
                    case host::Loss::LibraryBetweenCalls:
                        fault.kind = hllapi::FaultKind::Crashed;
                        fault.betweenCalls = true;
                        break;
                    case host::Loss::LibraryWroteIntoPipe:
                        fault.kind = hllapi::FaultKind::BrokeHost;
                        break;
                    case host::Loss::None:
                    case host::Loss::HostFailed:
                        fault.kind = hllapi::FaultKind::HostFailed;
                        break;
                }
                fault.detail = platform::WideFromUtf8(result.detail);
                break;
        }
        // Every way but an overrun has ended the host: the binding lets this entry go, and the
        // next call starts the library afresh.
        fault.libraryEnded = true;
        return fault;
    }

  private:
    std::unique_ptr<host::HostProcess> host_;
    std::wstring library_;
    CallWaiter& waiter_;
};

}  // namespace

CallWaiter::CallWaiter(std::int32_t promptAfterMs) : promptAfterMs_(promptAfterMs) {}

void CallWaiter::BeginCall(std::int32_t function, const std::wstring& library) {
    calling_ = true;
    ending_ = false;
    function_ = function;
    library_ = library;
    promptAt_ = GetTickCount64() + static_cast<ULONGLONG>(promptAfterMs_);
}

void CallWaiter::EndCall() {
    calling_ = false;
}

bool CallWaiter::AskToEnd() {
    const hllapi::FunctionInfo* info = hllapi::FindFunction(function_);
    std::wstring name = info ? std::wstring(info->name.begin(), info->name.end())
                             : L"Function " + std::to_wstring(function_);
    UINT flags = MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON1 | (owner_ ? 0 : MB_TASKMODAL);
    int answer = MessageBoxW(owner_, HungCallText(name, library_, promptAfterMs_).c_str(),
                             platform::ApplicationTitle.c_str(), flags);
    return answer == IDCANCEL;
}

DWORD CallWaiter::Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        ULONGLONG until = deadline;
        bool prompting = calling_ && !ending_;
        if (prompting && promptAt_ < until) until = promptAt_;
        DWORD slice = until > now ? static_cast<DWORD>(until - now) : 0;
        DWORD which = MsgWaitForMultipleObjectsEx(count, handles, slice, kWakeMask, 0);
        if (which < WAIT_OBJECT_0 + count) return which;
        if (which == WAIT_OBJECT_0 + count) {
            PumpWhileCalling();
        } else if (which != WAIT_TIMEOUT) {
            return which;
        }
        now = GetTickCount64();
        if (prompting && now >= promptAt_) {
            if (AskToEnd()) {
                // Told as a timeout: the host client then ends the host, as for any call that
                // ran out of time.
                ending_ = true;
                return WAIT_TIMEOUT;
            }
            promptAt_ = GetTickCount64() + static_cast<ULONGLONG>(promptAfterMs_);
        }
        if (now >= deadline) return WAIT_TIMEOUT;
    }
}

HostLibraryLoader::HostLibraryLoader(std::int32_t promptAfterMs, std::wstring libraryName)
    : libraryName_(std::move(libraryName)), waiter_(promptAfterMs) {}

hllapi::LoadResult HostLibraryLoader::Load() {
    hllapi::LoadResult result;
    // The console's own search picks the file, exactly as the in-process loader would; the host
    // is handed that file and searches nothing.
    hllapi::RemoveCurrentDirectoryFromDllSearch();
    std::wstring path = hllapi::FindLibrary(libraryName_);
    result.path = path.empty() ? libraryName_ : path;
    if (path.empty()) {
        result.failure = hllapi::CallFailure::LibraryNotFound;
        return result;
    }
    host::HostOptions options;
    options.hostExe = host::HostBesideThisProgram();
    options.library = path;
    options.wait = &waiter_;
    // Once the user has ended a hung library its screen is of no use.
    options.screenDeadlineMs = 0;
    host::StartReport report;
    std::unique_ptr<host::HostProcess> host = host::HostProcess::Start(options, report);
    if (host) {
        result.entry = std::make_unique<HostEntryPoint>(std::move(host), path, waiter_);
        return result;
    }
    switch (report.status) {
        case host::StartStatus::LoadFailed:
            // The host is of the console's own width, so a library of the other width fails in
            // it as it would in the console.
            result.failure = hllapi::CallFailure::LoadFailure;
            result.libraryBits = report.libraryBits;
            break;
        case host::StartStatus::Loaded:
        case host::StartStatus::LoadCrashed:
        case host::StartStatus::LoadTimeout:
            result.failure = hllapi::CallFailure::LoadFailure;
            break;
        case host::StartStatus::NotFound:
            result.failure = hllapi::CallFailure::LibraryNotFound;
            break;
        case host::StartStatus::NoEntryPoint:
        case host::StartStatus::OtherEntryPoint:  // the console calls WinHLLAPI alone
            result.failure = hllapi::CallFailure::EntryPointNotFound;
            break;
        case host::StartStatus::HostFailed:
            result.fault.kind = hllapi::FaultKind::HostFailed;
            result.fault.library = path;
            result.fault.detail = platform::WideFromUtf8(report.detail);
            result.fault.libraryEnded = true;
            break;
    }
    return result;
}

}  // namespace console
