// Words for the ways a library can take its host down: Windows exception codes and exit codes.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The code the host reports when the library calls abort(): Windows' own status for a fatal
// application exit.
inline constexpr std::uint32_t kAbortCode = 0x40000015;
inline constexpr std::uint32_t kAccessViolation = 0xC0000005;

// "0xC0000005"
std::string HexCode(std::uint32_t code);

// The exception's name in words ("access violation"), or empty for a code that is not one of
// the system's exception codes.
std::string ExceptionName(std::uint32_t code);

// The report of an exception: its name, and for an access violation what was done at which
// address (operation 0 read, 1 write, 8 execute, as the exception record gives it).
std::string DescribeException(std::uint32_t code, bool hasAddress, std::uint32_t operation,
                              std::uint64_t address);

// A host's exit code in words: "exit code 3", or with the code in hex and the exception's name
// when it is one ("exit code 0xC0000005, access violation").
std::string DescribeExitCode(std::uint32_t exitCode);

}  // namespace host
