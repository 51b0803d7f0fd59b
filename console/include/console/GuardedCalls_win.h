// The in-process binding (/inprocess): the library loaded into the console as the Win32 loader
// loads it, each call made inside a guard that catches what the library raises, so a crash is
// reported in a box instead of ending the console unseen or being swallowed by the system.
#pragma once

#include <cstdint>
#include <string>

#include "hllapi/Win32Binding_win.h"

namespace console {

// What the guard caught: the exception code (0x40000015 for abort()), and for an access
// violation what was done at which address.
struct CaughtCrash {
    std::uint32_t code = 0;
    bool hasAddress = false;
    std::uint32_t operation = 0;  // 0 read, 1 write, 8 execute
    std::uint64_t address = 0;
};

// Runs call(context) on this thread; true when it returned, false with crash filled when an
// exception it raised reached the guard (nothing inside it caught it) or it called abort().
// The library's frames are abandoned, not unwound.
bool CallGuarded(void (*call)(void*), void* context, CaughtCrash& crash);

// Wraps the Win32 loader: its entry point makes every call through CallGuarded and reports a
// crash as a fault of a library that ran inside this program.
class GuardedLibraryLoader final : public hllapi::LibraryLoader {
  public:
    explicit GuardedLibraryLoader(std::wstring libraryName = L"whllapi.dll");
    hllapi::LoadResult Load() override;

  private:
    hllapi::Win32LibraryLoader loader_;
};

}  // namespace console
