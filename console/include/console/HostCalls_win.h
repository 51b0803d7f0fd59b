// The console's calls through the library host: a loader that starts hllapi-host.exe on the
// library the console would load itself, an entry point that sends each call there, and the wait
// for its answer, during which the windows keep painting and the user may end a hung library.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "hllapi/Binding.h"
#include "host/HostProcess_win.h"

namespace console {

// Waits for the host while the console's windows paint, answer other programs and can be moved
// and sized; posted messages and other input wait until the call is over, so nothing the user
// does starts a second call meanwhile. A call that has not answered within the prompt time
// brings up a box that offers to wait again or to end the library.
class CallWaiter final : public host::HostWait {
  public:
    explicit CallWaiter(std::int32_t promptAfterMs);
    void SetOwner(HWND owner) { owner_ = owner; }
    // From here until EndCall the prompt comes after the prompt time, naming the function and
    // the library.
    void BeginCall(std::int32_t function, const std::wstring& library);
    void EndCall();
    // The user chose to end the library during the call that just ended.
    bool EndedByUser() const { return ending_; }

    DWORD Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) override;

  private:
    // True when the user chose to end the library.
    bool AskToEnd();

    std::int32_t promptAfterMs_;
    HWND owner_ = nullptr;
    bool calling_ = false;
    bool ending_ = false;
    ULONGLONG promptAt_ = 0;
    std::int32_t function_ = 0;
    std::wstring library_;
};

// Finds whllapi.dll as the in-process loader does (never in the current folder) and starts a host
// on that exact file at the first call, not before. The three load failures come back as they do
// in-process; a host that cannot be started is a fault of its own (LoadResult::fault).
class HostLibraryLoader final : public hllapi::LibraryLoader {
  public:
    explicit HostLibraryLoader(std::int32_t promptAfterMs,
                               std::wstring libraryName = L"whllapi.dll");
    void SetOwner(HWND owner) { waiter_.SetOwner(owner); }
    hllapi::LoadResult Load() override;

  private:
    std::wstring libraryName_;
    CallWaiter waiter_;
};

}  // namespace console
