// What every emulator library's WinHLLAPI export does around its answers: the pointer checks,
// the exception boundary, the function table's argument rules, and the code written to the
// position argument. A library adds only one handler per function it answers.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "hllapi/Codes.h"
#include "hllapi/Functions.h"

namespace hllapi {

// One call that passed the table's rules, as its handler sees it.
struct Call {
    const FunctionInfo& info;
    // Not null where the function writes the buffer, reads its dataBytes, or reads it with a
    // positive length.
    char* data;
    // Not null where the function reads or writes the length.
    std::int32_t* length;
    std::int32_t position;  // the position argument as passed; the code replaces it afterwards
};

// An emulator library as the dispatch sees it.
class Library {
  public:
    // Whether a session is connected: functions that need one answer kNotConnected without it.
    virtual bool Connected() const = 0;
    // Whether the library answers the function; kNotSupported otherwise.
    virtual bool Answers(std::int32_t function) const = 0;
    // The return code of a call its function's rules let through.
    virtual std::int32_t Answer(const Call& call) = 0;

  protected:
    ~Library() = default;
};

// One function a library answers: its number and its handler.
template <class Owner>
struct Handler {
    std::int32_t number;
    std::int32_t (*answer)(Owner& owner, const Call& call);
};

// The handler of a function number; null when there is none.
template <class Owner>
const Handler<Owner>* FindHandler(std::span<const Handler<Owner>> handlers, std::int32_t number) {
    for (const Handler<Owner>& handler : handlers) {
        if (handler.number == number) return &handler;
    }
    return nullptr;
}

// The outermost edge of an export, for any library, one that forwards every call included. With
// a null position there is nowhere to put the code: nothing is done and kParameterError is
// returned. A null function pointer gives kParameterError. Otherwise answer(*function) gives the
// code, kSystemError if it throws; the code is written to *position and returned.
template <class Answer>
std::int32_t Guarded(std::int32_t* function, std::int32_t* position, Answer&& answer) noexcept {
    if (!position) return rc::kParameterError;
    std::int32_t code = rc::kParameterError;
    if (function) {
        try {
            code = answer(*function);
        } catch (...) {
            code = rc::kSystemError;
        }
    }
    *position = code;
    return code;
}

// The table's rules for one call, in this order, the first that fails giving the code: a function
// not in the table or not answered by the library (kNotSupported), no connection where one is
// needed (kNotConnected), a null length where the function reads or writes it, a null buffer
// where it writes it, reads it with a positive length or reads its dataBytes
// (kParameterError). Then the library's
// answer. Not guarded: position must not be null.
std::int32_t Route(Library& library, std::int32_t function, char* data, std::int32_t* length,
                   std::int32_t* position);

// Guarded(Route(...)): a whole WinHLLAPI call on a library.
std::int32_t Dispatch(Library& library, std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position) noexcept;

// Dispatch for a DLL's one process-wide library: calls from several threads take turns under
// lock, and library() is asked for the library only once they do (so making it may throw).
template <class GetLibrary>
std::int32_t DispatchInTurn(std::mutex& lock, GetLibrary&& library, std::int32_t* function,
                            char* data, std::int32_t* length, std::int32_t* position) noexcept {
    return Guarded(function, position, [&](std::int32_t number) {
        std::lock_guard<std::mutex> guard(lock);
        return Route(library(), number, data, length, position);
    });
}

}  // namespace hllapi
