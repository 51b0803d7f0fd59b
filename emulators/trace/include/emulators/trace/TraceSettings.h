// Where the trace library finds the real library and where it writes the trace: the variables,
// then trace.ini beside the library, then the defaults. Portable; every path is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

inline constexpr char kTargetVariable[] = "HLLAPI_TRACE_TARGET";
inline constexpr char kLogVariable[] = "HLLAPI_TRACE_LOG";
inline constexpr char kSecretsVariable[] = "HLLAPI_TRACE_SECRETS";
inline constexpr char kIniName[] = "trace.ini";
// More of trace.ini than this is not read: it holds a few short lines.
inline constexpr std::size_t kMostIniBytes = 64 * 1024;

// What trace.ini says. A line that is not `target=PATH`, `log=PATH` or `secrets=PATH` (keys in
// any case, blanks around both sides, the value optionally in double quotes), a comment (# or ;)
// or blank is left out and described in problems; a later line of the same key wins. A relative
// path is kept resolved against the ini's folder, and only when it stays below it.
struct Ini {
    std::optional<std::string> target;
    std::optional<std::string> log;
    std::optional<std::string> secrets;
    std::vector<std::string> problems;  // "trace.ini line N: ..."
    // Per key, the problem of its last line when that line was left out and no later one of the
    // key was read: why the setting the ini meant to make is not made.
    std::string targetRefused, logRefused, secretsRefused;
};

// Reads the bytes of trace.ini (UTF-8, a BOM allowed, LF or CR LF line ends); never fails.
Ini ReadIni(std::string_view bytes);

// A path that names its drive or server: "C:\...", "C:/...", "\\server\...". Any other path
// would be looked up against the current folder.
bool IsFullPath(std::string_view path);

// "folder\name", with no doubled backslash.
std::string JoinPath(std::string_view folder, std::string_view name);

// A relative path resolved as Windows resolves it below some folder ("." and ".." taken, each
// slash a backslash), or nothing when it would leave that folder, names the folder itself, or
// holds a name of dots and blanks only, which Windows may shorten into "..".
std::optional<std::string> ResolveBelow(std::string_view relative);

// What the library was given to decide with.
struct Sources {
    std::optional<std::string> targetVariable;  // HLLAPI_TRACE_TARGET, when set
    std::optional<std::string> logVariable;     // HLLAPI_TRACE_LOG, when set
    std::optional<std::string> secretsVariable; // HLLAPI_TRACE_SECRETS, when set
    std::optional<Ini> ini;                     // trace.ini, when there is one
    std::string libraryFolder;                  // the trace library's own folder (trace.ini's)
    std::string tempFolder;                     // the temporary folder
    std::uint32_t processId = 0;
};

struct Settings {
    std::string target;  // a full path; empty when targetProblem says why there is none
    std::string targetProblem;
    std::string log;         // where the trace goes, always set
    std::string logProblem;  // why the ini's log is not used, when it named one that was refused
    std::string secrets;     // the file of values never written as they are; empty for none
    // Why the secrets file that the ini named is refused: then no call may be recorded, since
    // its values would reach the trace as they are.
    std::string secretsProblem;
};

// The variables win over trace.ini. A target from the variable must be a full path; one from
// trace.ini may also be relative to the ini's folder. A log or secrets file may be relative (to
// the current folder from the variable, to the ini's folder from trace.ini); by default the log
// is tempFolder\hllapi-trace-PID.hls and there is no secrets file.
Settings Resolve(const Sources& sources);

}  // namespace trace
