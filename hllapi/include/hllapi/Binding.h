// The one door to the emulator: loads whllapi.dll on first use, marshals the four WinHLLAPI
// arguments through the ANSI code page, tells the three kinds of call failure apart, and says
// what became of a call the library did not simply return from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace hllapi {

// How a call that reached the library ended, when it did not simply return.
enum class FaultKind {
    None,
    Crashed,     // an exception, abort(), or the end of the process the library ran in
    Ended,       // it did not return, and was ended at the user's word
    Overran,     // it returned, but wrote past the end of the buffer it was given
    HostFailed,  // the process the library runs in could not be started or stopped answering
    BrokeHost,   // the library wrote into, or closed, the pipe of the process it runs in
};

struct CallFault {
    FaultKind kind = FaultKind::None;
    std::wstring library;             // the library's file
    std::uint32_t exceptionCode = 0;  // Crashed: the exception code, or the process's exit code
    std::wstring detail;              // Crashed, Ended, HostFailed: what happened, in words
    std::int64_t overrunBytes = 0;    // Overran: how far past the buffer it wrote
    std::size_t bufferBytes = 0;      // Overran: the size of the buffer it was given
    bool inProcess = false;           // the library ran inside this program
    bool libraryEnded = false;        // it is gone with its state: the next call loads it afresh
    bool betweenCalls = false;        // Crashed: on a thread of its own, before this call
};

// The emulator's entry point, int __stdcall WinHLLAPI(int*, char*, int*, int*); its result is ignored.
class EntryPoint {
public:
    virtual ~EntryPoint() = default;
    virtual void Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position) = 0;
    // The call with the whole buffer the library may read and write, for an entry point that
    // can tell how a call ended; on a fault the arguments are not to be read. The default makes
    // the plain call and reports no fault.
    virtual CallFault CallWith(std::int32_t* function, std::string& buffer, std::int32_t* length,
                               std::int32_t* position);
};

enum class CallFailure {
    None,
    LoadFailure,         // the library file was found but failed to load
    LibraryNotFound,     // no library of that name was found
    EntryPointNotFound,  // the library lacks WinHLLAPI
};

// Loads the emulator library and looks up its entry point. On failure entry is null and
// failure says why; nothing stays loaded.
struct LoadResult {
    std::unique_ptr<EntryPoint> entry;
    CallFailure failure = CallFailure::None;
    std::wstring path;  // the file that was tried (or the name, when no file was found)
    int libraryBits = 0;  // LoadFailure: the file's width (32 or 64) when its header tells
    // No entry and no failure: the loader could not even try (the process it loads the library
    // in did not start), and says why.
    CallFault fault;
};

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    virtual LoadResult Load() = 0;
};

// One WinHLLAPI argument set. data is the operation's text; position carries the position in
// and the return code out.
struct HllapiArgs {
    std::int32_t function = 0;
    std::wstring data;
    std::int32_t length = 0;
    std::int32_t position = 0;
};

class Binding {
public:
    Binding(LibraryLoader& loader, const platform::CodePage& codePage);

    // Makes one call. On a failure or a fault args holds what the caller put in, and the next
    // call tries to bind again; a successful binding stays until a fault ends the library.
    // fault: None when the call returned (or never reached the library for a failure).
    CallFailure Call(HllapiArgs& args, CallFault& fault);
    // The same for callers that do not tell faults apart: a fault reads as LoadFailure, the
    // library having been of no use for the call.
    CallFailure Call(HllapiArgs& args);

    bool IsBound() const { return entry_ != nullptr; }
    // The width of the library whose load failed last (32 or 64), 0 when its header did not tell.
    int FailedLibraryBits() const { return failedBits_; }
    const platform::CodePage& Codes() const { return codePage_; }

private:
    LibraryLoader& loader_;
    const platform::CodePage& codePage_;
    std::unique_ptr<EntryPoint> entry_;
    int failedBits_ = 0;
};

// The bytes handed to the emulator for a text and a count: the converted text, one zero byte,
// and zero padding up to count + 1 bytes when the count exceeds the text, so the emulator never
// reads past the buffer.
std::string MarshalBuffer(const platform::CodePage& codePage, std::wstring_view text, std::int32_t count,
                          std::size_t* textBytes);

// A short description of a failure kind, for messages.
std::wstring DescribeFailure(CallFailure failure);

}  // namespace hllapi
