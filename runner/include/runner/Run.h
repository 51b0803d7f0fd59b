// hllapi-run's whole run, portable: read and parse every script, check that the library can be
// used, run each script in a fresh host, print each line as it is known, the summary, and the
// JUnit file; or answer statements from standard input one at a time. Returns the exit status.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "runner/Options.h"
#include "script/CallPort.h"
#include "script/Engine.h"
#include "script/Html.h"
#include "script/JUnit.h"
#include "script/Mask.h"
#include "script/Parser.h"
#include "script/Script.h"

namespace runner {

inline constexpr int kExitPassed = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLibrary = 3;
inline constexpr int kExitNotReady = 4;  // a required line did not pass

// What begins every line the runner writes about itself on the error output.
inline constexpr std::string_view kProgram = "hllapi-run: ";

// What the run needs from the system; the Win32 shell implements it with the host process.
class RunnerSystem {
  public:
    virtual ~RunnerSystem() = default;
    // The file's bytes; false, with error saying why in words, when it cannot be read.
    virtual bool ReadScript(const std::string& name, std::string& bytes, std::string& error) = 0;
    // A fresh host of the library's own width for library (UTF-8: a file, or empty for
    // whllapi.dll as the console finds it); null, with failure in one line naming the file
    // tried, when the library cannot be used.
    virtual std::unique_ptr<script::CallPort> StartHost(const std::string& library,
                                                        std::string& failure) = 0;
    // The next line of standard input without its line end; false at its end.
    virtual bool ReadInputLine(std::string& line) = 0;
    // Writes text (UTF-8) and flushes it, so each line shows as soon as it is known.
    virtual void Out(std::string_view text) = 0;
    virtual void Err(std::string_view text) = 0;
    // Writes the whole file or leaves none: false, with error, when it could not.
    virtual bool WriteWholeFile(const std::string& name, const std::string& bytes,
                                std::string& error) = 0;
    // The environment variable's value (UTF-8); empty when it is not set.
    virtual std::optional<std::string> Environment(const std::string&) { return std::nullopt; }
    // The name by which two names of one file compare equal; the name itself where the system
    // knows no better.
    virtual std::string FullPath(const std::string& name) { return name; }
};

// What every script of a run is read with: the variables of --vars and --var, the secrets'
// values, --columns and the system's files and environment; and the masker of those secrets.
struct RunContext {
    script::ParseContext parse;
    script::Masker masker;
};

// Builds the context of options; false, having named the fault on the error output, when a
// --vars file cannot be read or is wrong, or a secret's environment variable is not set.
// secretsNeeded false (--emit cpp) takes an unset secret as empty: the program reads it itself.
bool MakeRunContext(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
                    RunContext& context, bool secretsNeeded = true);

// The share of --shard K/N a script belongs to, from 1: the scripts' distinct names as given
// are sorted byte by byte, and the i-th of them (from 0) goes to share i mod N + 1.
std::int32_t ShareOf(const std::string& name, const std::vector<std::string>& names, std::int32_t shards);

// Reads and parses every script of options, naming each one that cannot be read and every error
// on the system's error output; false when any could not (scripts then holds the good ones, and
// errors, when given, a testsuite for each of the others with each error as a testcase).
bool ReadScripts(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
                 std::vector<script::Script>& scripts,
                 std::vector<script::JUnitSuite>* errors = nullptr);

// A run whose library could not be used: names the failure on the error output, writes the
// reports options ask for with one testcase whose error is the failure, and gives exit status 3.
int UnusableLibrary(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
                    script::HtmlOptions page, const std::string& failure);

// Writes the --junit and --html files that options ask for, naming on the error output each one
// that could not be written; a run that passed then exits 2. html may be null for none.
void WriteReports(const Options& options, RunnerSystem& system,
                  std::span<const script::JUnitSuite> suites, const std::string* html, int& status);

// The engine's options for a run with options: an HTML page keeps the screens it draws.
script::EngineOptions EngineOptionsFor(const Options& options);

int RunScripts(const Options& options, RunnerSystem& system, script::Clock& clock,
               const platform::CodePage& codePage);

int RunStandardInput(const Options& options, RunnerSystem& system, script::Clock& clock,
                     const platform::CodePage& codePage);

// --emit cpp: the one script, parsed, printed as a C++ program; no library is loaded.
int EmitProgram(const Options& options, RunnerSystem& system, const platform::CodePage& codePage);

// A clock on the system's steady clock.
class SteadyClock final : public script::Clock {
  public:
    std::int64_t NowMs() override;
    void SleepMs(std::int32_t ms) override;
};

}  // namespace runner
