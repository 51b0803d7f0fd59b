// A call script as the parser reads it and the engine runs it: statements, the one WinHLLAPI call
// each makes, and what its results must meet. Portable; the bytes are in the ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace script {

// One WinHLLAPI call. A named form is only another spelling of the generic `call`, so both give
// this same value.
struct Call {
    std::int32_t function = 0;
    std::string data;         // the bytes sent, in the ANSI code page
    std::int32_t length = 0;  // the length argument as passed
    std::int32_t position = 0;
    std::int32_t buffer = 0;  // the least buffer asked for (`buffer N`, or the function's own)
};

// The largest length or buffer a script may give: the most a 16-bit count can carry, which
// also keeps every buffer small enough for a 32-bit host.
inline constexpr std::int32_t kMaxBufferArgument = 65535;

// The buffer the library is given: max(bytes of data, length, buffer) + 1 bytes, the data first
// and zero bytes after it.
std::string CallBuffer(const Call& call);

enum class ExpectationKind : std::uint8_t {
    ReturnCode,  // rc N
    Length,      // length N
    Data,        // data S: the buffer begins with S
    Has,         // has S: S occurs in the buffer
    At,          // at N S: the buffer holds S from its 1-based position N
};

struct Expectation {
    ExpectationKind kind = ExpectationKind::ReturnCode;
    std::int32_t number = 0;  // rc, length, at: the number
    std::string bytes;        // data, has, at: the string, in the ANSI code page
    std::string text;         // as written in the script, e.g. `has "READY"`
};

enum class StatementKind : std::uint8_t { Call, Pause };

struct Statement {
    std::string file;
    std::int32_t line = 0;  // 1-based
    // The statement as written, without its comment, blanks outside strings run together.
    std::string text;
    StatementKind kind = StatementKind::Call;
    Call call;                              // Call
    std::vector<Expectation> expectations;  // Call
    std::int32_t withinMs = -1;             // Call: `within MS`, or -1 when none
    std::int32_t pauseMs = 0;               // Pause
};

struct Script {
    std::string fileName;
    std::vector<Statement> statements;
};

}  // namespace script
