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
inline constexpr char kIniName[] = "trace.ini";
// More of trace.ini than this is not read: it holds two short lines.
inline constexpr std::size_t kMostIniBytes = 64 * 1024;

// What trace.ini says. A line that is not `target=PATH` or `log=PATH` (keys in any case, blanks
// around both sides, the value optionally in double quotes), a comment (# or ;) or blank is left
// out and described in problems; a later line of the same key wins.
struct Ini {
    std::optional<std::string> target;
    std::optional<std::string> log;
    std::vector<std::string> problems;  // "trace.ini line N: ..."
};

// Reads the bytes of trace.ini (UTF-8, a BOM allowed, LF or CR LF line ends); never fails.
Ini ReadIni(std::string_view bytes);

// A path that names its drive or server: "C:\...", "C:/...", "\\server\...". Any other path
// would be looked up against the current folder.
bool IsFullPath(std::string_view path);

// "folder\name", with no doubled backslash.
std::string JoinPath(std::string_view folder, std::string_view name);

// What the library was given to decide with.
struct Sources {
    std::optional<std::string> targetVariable;  // HLLAPI_TRACE_TARGET, when set
    std::optional<std::string> logVariable;     // HLLAPI_TRACE_LOG, when set
    std::optional<Ini> ini;                     // trace.ini, when there is one
    std::string libraryFolder;                  // the trace library's own folder (trace.ini's)
    std::string tempFolder;                     // the temporary folder
    std::uint32_t processId = 0;
};

struct Settings {
    std::string target;  // a full path; empty when targetProblem says why there is none
    std::string targetProblem;
    std::string log;     // where the trace goes, always set
};

// The variables win over trace.ini. A target from the variable must be a full path; one from
// trace.ini may also be relative to the ini's folder. A log may be relative (to the current
// folder from the variable, to the ini's folder from trace.ini); by default it is
// tempFolder\hllapi-trace-PID.hls.
Settings Resolve(const Sources& sources);

}  // namespace trace
