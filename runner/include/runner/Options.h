// The command line of hllapi-run, read without touching the system: options, scripts, errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runner {

inline constexpr std::int32_t kDefaultTimeoutMs = 10000;
inline constexpr std::int32_t kMaxTimeoutMs = 3600000;
// The most workers -j starts, retries --retries makes and columns --columns gives.
inline constexpr std::int32_t kMaxJobs = 64;
inline constexpr std::int32_t kMaxRetries = 100;
inline constexpr std::int32_t kMaxColumns = 999;

struct Options {
    std::string library;  // UTF-8; empty: whllapi.dll as the console finds it
    std::int32_t timeoutMs = kDefaultTimeoutMs;
    std::string junit;  // UTF-8; empty: none
    bool quiet = false;
    bool showScreen = false;
    bool help = false;
    bool standardInput = false;  // "-": statements from standard input, answered one by one
    bool emitCpp = false;        // --emit cpp: print the script as a C++ program, call nothing
    // --conformance: the suite, the one script given or the one beside the runner, as a table.
    bool conformance = false;
    bool markdown = false;  // --markdown: that table as Markdown, for a README
    std::string compare;    // --compare PATH: the other library, UTF-8; empty: no comparison
    std::string entry = "WinHLLAPI";  // --entry NAME: WinHLLAPI or the EHLLAPI hllapi
    bool startup = true;  // --no-startup: no WinHLLAPIStartup before the first call, no Cleanup
    std::vector<std::string> scripts;  // UTF-8 file names, in the order given
    std::string html;  // --html FILE: the report as one HTML page, UTF-8; empty: none

    // What a suite is run with.
    std::vector<std::pair<std::string, std::string>> vars;  // --var NAME=VALUE, in the order given
    std::vector<std::string> varsFiles;                     // --vars FILE, in the order given
    std::vector<std::string> secrets;  // --secret NAME: ${NAME} from the environment, never printed
    std::int32_t columns = 80;         // --columns N: the row width of R,C positions
    std::vector<std::string> tags;     // --tag WORD: only scripts with any of them
    std::vector<std::string> skipTags; // --skip-tag WORD: no script with any of them
    std::string data;                  // --data FILE.csv: each script once per row; empty: none
    bool failFast = false;             // --fail-fast: a script stops at its first line that fails
    std::int32_t retries = 0;          // --retries N: a script that failed runs again, up to N times
    std::int32_t jobs = 1;             // -j N: scripts at once, each in its own host
    std::vector<std::string> sessions; // --sessions A,B,...: ${SESSION} of each worker
    std::int32_t shard = 0;            // --shard K/N: K, from 1; 0: every script
    std::int32_t shards = 0;           // N
};

struct ParsedOptions {
    std::optional<Options> options;  // empty when the command line is wrong
    std::string error;               // then: what is wrong, in one line
};

// Reads the arguments after the program name. "--name value" and "--name=value" both work, a
// repeated option takes its last value, "--" ends the options, and --help wins over any error
// that follows it.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The text --help prints, and a usage error ends with.
std::string UsageText();

}  // namespace runner
