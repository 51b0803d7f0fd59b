// A call script as the parser reads it and the engine runs it: statements, the one WinHLLAPI call
// each makes, and what its results must meet. Portable; the bytes are in the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace script {

// One WinHLLAPI call. A named form is only another spelling of the generic `call`, so both give
// this same value.
// A piece of a string as the script wrote it: bytes of its own, or the value of a secret, which
// a generated program reads from the environment when it runs.
struct Piece {
    std::string bytes;   // the bytes of the piece (a secret's value as this run resolved it)
    std::string secret;  // the secret's name; empty for plain bytes
};

struct Call {
    std::int32_t function = 0;
    std::string data;         // the bytes sent, in the ANSI code page
    std::int32_t length = 0;  // the length argument as passed
    std::int32_t position = 0;
    std::int32_t buffer = 0;  // the least buffer asked for (`buffer N`, or the function's own)
    // Where data holds a secret: its pieces, in order; empty when it holds none.
    std::vector<Piece> dataPieces;
    bool lengthIsDataSize = false;  // the length was not written: it is the bytes of the data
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
    Version,     // version M.N: the version Startup gave back
    Result,      // result N: the entry point's own result (Cleanup's, the cancel's)
};

struct Expectation {
    ExpectationKind kind = ExpectationKind::ReturnCode;
    std::int32_t number = 0;  // rc, length, at: the number
    std::string bytes;        // data, has, at: the string, in the ANSI code page
    std::string text;         // as written in the script, e.g. `has "READY"`
    std::vector<Piece> pieces;  // where bytes hold a secret: its pieces; empty when none
};

// Call and Async make a WinHLLAPI call (Async through WinHLLAPIAsync, waiting for its message);
// Startup and Cleanup call the entry points of those names.
enum class StatementKind : std::uint8_t { Call, Pause, Startup, Cleanup, Async };

struct Statement {
    std::string file;
    std::int32_t line = 0;  // 1-based
    // The statement as written, without its comment, blanks outside strings run together.
    std::string text;
    StatementKind kind = StatementKind::Call;
    Call call;                              // Call, Async
    std::vector<Expectation> expectations;  // all but Pause
    // Call: `within MS`, or -1 when none; Async: how long to wait for the message, -1 for the
    // call timeout.
    std::int32_t withinMs = -1;
    std::int32_t timeoutMs = -1;            // Call: `timeout MS`, the longest one call may take; -1: the run's
    bool required = false;                  // Call: `required`, the script cannot go on without it
    std::int32_t pauseMs = 0;               // Pause
    std::uint16_t version = 0x0101;  // Startup: the version asked, major in the low byte
    bool cancel = false;             // Async: `async cancel`, cancelled as soon as it starts
};

struct Script {
    std::string fileName;
    std::vector<Statement> statements;
    // The statements from this index on follow `teardown`: they run however the ones before it
    // ended. kNoTeardown when the script has none.
    static constexpr std::size_t kNoTeardown = static_cast<std::size_t>(-1);
    std::size_t teardownAt = kNoTeardown;
    std::vector<std::string> tags;  // the words of its leading `# tags:` lines, in order
    // Where the statements before the teardown end.
    std::size_t MainEnd() const { return teardownAt < statements.size() ? teardownAt : statements.size(); }
};

}  // namespace script
