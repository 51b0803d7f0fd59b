// The names of the exception codes a faulty library raises, as Windows names them.
#include "host/CrashText.h"

#include <array>
#include <cstdio>
#include <utility>

#include "host/HostProtocol.h"

namespace host {

namespace {

// Looked up by exact code from the top, so the order of rows does not matter, but of two rows with
// one code only the first would be found. The size must equal the number of rows: a larger one
// compiles and leaves a last row of code 0 with a null name, which ExceptionName(0) would turn
// into a string.
constexpr std::array<std::pair<std::uint32_t, const char*>, 28> kNames{{
    {0x20474343, "C++ exception (GCC)"},
    {0x80000002, "datatype misalignment"},
    {0x80000003, "breakpoint"},
    {0x80000004, "single step"},
    {0xC0000005, "access violation"},
    {0xC0000006, "in-page error"},
    {0xC0000008, "invalid handle"},
    {0xC0000017, "out of memory"},
    {0xC000001D, "illegal instruction"},
    {0xC0000025, "noncontinuable exception"},
    {0xC0000026, "invalid disposition"},
    {0xC000008C, "array bounds exceeded"},
    {0xC000008D, "floating-point denormal operand"},
    {0xC000008E, "floating-point division by zero"},
    {0xC000008F, "floating-point inexact result"},
    {0xC0000090, "floating-point invalid operation"},
    {0xC0000091, "floating-point overflow"},
    {0xC0000092, "floating-point stack check"},
    {0xC0000093, "floating-point underflow"},
    {0xC0000094, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {0xC0000096, "privileged instruction"},
    {0xC00000FD, "stack overflow"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun (fail fast)"},
    {0xC0000420, "assertion failure"},
    {0xE06D7363, "C++ exception"},
    {kAbortCode, "abort() called"},
}};

}  // namespace

std::string HexCode(std::uint32_t code) {
    // The prefix, eight digits and the terminator take 11 of the 16 bytes. Short codes are padded:
    // 5 gives 0x00000005.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

std::string ExceptionName(std::uint32_t code) {
    for (const auto& [known, name] : kNames) {
        if (known == code) return name;
    }
    // Empty means unknown, and each caller below chooses its own wording for that.
    return {};
}

std::string DescribeException(std::uint32_t code, bool hasAddress, std::uint32_t operation,
                              std::uint64_t address) {
    std::string name = ExceptionName(code);
    if (name.empty()) name = "exception";
    // Operation and address count only for an access violation; with any other code they are
    // ignored.
    if (code == kAccessViolation && hasAddress) {
        // 1 is a write and 8 an execute; every other value, 0 included, reads as "reading".
        // Operation 1 at address 0x10 gives "access violation writing 0x00000010".
        const char* verb = operation == 1 ? "writing" : operation == 8 ? "executing" : "reading";
        char where[32];
        std::snprintf(where, sizeof where, "0x%08llX", static_cast<unsigned long long>(address));
        name += std::string(" ") + verb + " " + where;
    }
    return name;
}

std::string DescribeExitCode(std::uint32_t exitCode) {
    // Tested before the table, so this code keeps its own meaning whatever rows are added there.
    if (exitCode == protocol::kProtocolBreachExitCode) {
        return "exit code " + HexCode(exitCode) + ", a breach of the host's protocol";
    }
    std::string name = ExceptionName(exitCode);
    if (!name.empty()) return "exit code " + HexCode(exitCode) + ", " + name;
    // A code without a name is taken as an ordinary exit status and shown in decimal, as in "exit
    // code 3".
    return "exit code " + std::to_string(exitCode);
}

}  // namespace host
