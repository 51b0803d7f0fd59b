// trace.ini is outside input: every line is checked and a bad one is only described, so a typo
// in it can never stop the calls.
#include "emulators/trace/TraceSettings.h"

#include <algorithm>
#include <vector>

#include "platform/Utf8.h"

namespace trace {

namespace {

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t";
    std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool StartsWithSeparator(std::string_view path) {
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A path in trace.ini that is neither full nor plainly below the ini's folder ("\x", "C:x")
// would depend on the current drive or folder.
bool IsBelowFolder(std::string_view path) {
    return !StartsWithSeparator(path) && !HasDrive(path);
}

std::string LineProblem(std::size_t line, std::string_view what) {
    return std::string(kIniName) + " line " + std::to_string(line) + ": " + std::string(what);
}

}  // namespace

Ini ReadIni(std::string_view bytes) {
    Ini ini;
    if (bytes.size() > kMostIniBytes) {
        bytes = bytes.substr(0, kMostIniBytes);
        ini.problems.push_back(std::string(kIniName) + ": only its first " +
                               std::to_string(kMostIniBytes) + " bytes are read");
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::size_t lineNumber = 0;
    while (!bytes.empty()) {
        ++lineNumber;
        std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!platform::utf8::IsText(line)) {
            ini.problems.push_back(LineProblem(lineNumber, "not UTF-8 text; left out"));
            continue;
        }
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            ini.problems.push_back(LineProblem(lineNumber, "expected key=value; left out"));
            continue;
        }
        std::string key = Lower(Trim(line.substr(0, equals)));
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = Trim(value.substr(1, value.size() - 2));
        }
        std::string* refused = key == "target"    ? &ini.targetRefused
                               : key == "log"     ? &ini.logRefused
                               : key == "secrets" ? &ini.secretsRefused
                                                  : nullptr;
        if (!refused) {
            ini.problems.push_back(LineProblem(
                lineNumber, "unknown key '" + key + "' (target, log or secrets); left out"));
            continue;
        }
        auto refuse = [&](const std::string& why) {
            *refused = LineProblem(lineNumber, key + " " + why + "; left out");
            ini.problems.push_back(*refused);
        };
        if (value.empty()) {
            refuse("has no value");
            continue;
        }
        std::optional<std::string> path;
        if (IsFullPath(value)) {
            path = std::string(value);
        } else if (!IsBelowFolder(value)) {
            refuse("is neither a full path nor one below this folder");
            continue;
        } else if (!(path = ResolveBelow(value))) {
            refuse("does not stay below this folder (" + std::string(value) + ")");
            continue;
        }
        refused->clear();
        (key == "target" ? ini.target : key == "log" ? ini.log : ini.secrets) = std::move(path);
    }
    return ini;
}

bool IsFullPath(std::string_view path) {
    if (path.size() >= 3 && HasDrive(path) && (path[2] == '\\' || path[2] == '/')) return true;
    return path.size() >= 3 && StartsWithSeparator(path) && (path[1] == '\\' || path[1] == '/') &&
           !StartsWithSeparator(path.substr(2));
}

std::optional<std::string> ResolveBelow(std::string_view relative) {
    std::vector<std::string_view> names;
    while (!relative.empty()) {
        std::size_t end = relative.find_first_of("\\/");
        std::string_view name = relative.substr(0, end);
        relative.remove_prefix(end == std::string_view::npos ? relative.size() : end + 1);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (names.empty()) return std::nullopt;
            names.pop_back();
            continue;
        }
        // Windows drops a name's trailing dots and blanks, so ". ." or "..." could end up as
        // ".": such a name is refused rather than guessed at.
        if (name.find_first_not_of(". ") == std::string_view::npos) return std::nullopt;
        names.push_back(name);
    }
    if (names.empty()) return std::nullopt;
    std::string path;
    for (std::string_view name : names) {
        if (!path.empty()) path += '\\';
        path += name;
    }
    return path;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += name;
    return path;
}

Settings Resolve(const Sources& sources) {
    Settings settings;
    const std::string iniPath = JoinPath(sources.libraryFolder, kIniName);
    auto fromIni = [&](const std::optional<std::string> Ini::*field) -> std::optional<std::string> {
        if (!sources.ini || !((*sources.ini).*field)) return std::nullopt;
        const std::string& value = *((*sources.ini).*field);
        return IsFullPath(value) ? value : JoinPath(sources.libraryFolder, value);
    };

    if (sources.targetVariable && !sources.targetVariable->empty()) {
        if (IsFullPath(*sources.targetVariable)) {
            settings.target = *sources.targetVariable;
        } else {
            settings.targetProblem = std::string(kTargetVariable) + " is not a full path (" +
                                     *sources.targetVariable +
                                     "); the current folder is never searched";
        }
    } else if (std::optional<std::string> target = fromIni(&Ini::target)) {
        settings.target = *target;
    } else if (sources.ini && !sources.ini->targetRefused.empty()) {
        settings.targetProblem = sources.ini->targetRefused;
    } else {
        settings.targetProblem = std::string("no target library: set ") + kTargetVariable +
                                 " or target= in " + iniPath;
    }

    if (sources.logVariable && !sources.logVariable->empty()) {
        settings.log = *sources.logVariable;
    } else if (std::optional<std::string> log = fromIni(&Ini::log)) {
        settings.log = *log;
    } else {
        settings.log = JoinPath(sources.tempFolder,
                                "hllapi-trace-" + std::to_string(sources.processId) + ".hls");
        if (sources.ini && !sources.ini->logRefused.empty()) {
            settings.logProblem = sources.ini->logRefused + ": the trace is written here instead";
        }
    }

    if (sources.secretsVariable && !sources.secretsVariable->empty()) {
        settings.secrets = *sources.secretsVariable;
    } else if (std::optional<std::string> secrets = fromIni(&Ini::secrets)) {
        settings.secrets = *secrets;
    } else if (sources.ini && !sources.ini->secretsRefused.empty()) {
        settings.secretsProblem = sources.ini->secretsRefused;
    }
    return settings;
}

}  // namespace trace
