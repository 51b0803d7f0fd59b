// hllapi-run --conformance: a call script read as named checks, run on one library, and reported
// as a table of check, expected, got and verdict with the share of checks that passed. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "runner/Options.h"
#include "runner/Run.h"
#include "script/Engine.h"
#include "script/Script.h"

namespace runner {

// The comment that begins a check and names it, on a line of its own: `# check: NAME`.
inline constexpr std::string_view kCheckMark = "# check:";

// The file name the suite beside the runner has.
inline constexpr std::string_view kSuiteFileName = "conformance.hls";

// One check: the statements from its `# check:` line to the next one's. The last statement with
// expectations is what the check is about; the ones before it bring the session to it.
struct Check {
    std::string name;
    std::int32_t line = 0;  // of its `# check:` line
    std::vector<script::Statement> statements;
};

struct Suite {
    std::string fileName;
    std::vector<Check> checks;
    // After `teardown`: what leaves the session as the suite found it, run after every check
    // and reported under the table, not counted as a check.
    std::vector<script::Statement> teardown;
};

struct SuiteParse {
    std::optional<Suite> suite;  // empty after an error
    std::string error;           // then "file:line: error: what", one line
};

// Parses a suite: a call script whose statements all belong to named checks, each with at least
// one expectation, no two of the same name.
SuiteParse ParseSuite(std::string_view fileName, std::string_view bytes,
                      const platform::CodePage& codePage);

// One row of the report.
struct CheckRow {
    std::string name;
    std::string expected;  // what the reported statement expects, as the script writes it
    std::string got;       // what came back for the same expectations
    script::Verdict verdict = script::Verdict::Skip;
    bool Passed() const { return verdict == script::Verdict::Ok; }
};

// The row of a check whose statements gave results (one each, in order): the first statement
// that did not pass is reported, or else the check's last statement with expectations. A
// reported statement before that one names itself in the expected column.
CheckRow JudgeCheck(const Check& check, const std::vector<script::StatementResult>& results);

// "41 of 42 checks passed (97.6%)": the share is cut, never rounded, to a tenth, so only a
// suite that passed whole shows 100%.
std::string ConformanceSummary(const std::vector<CheckRow>& rows);

// The table with aligned columns and the summary under it, each line ending LF; with
// failuresOnly, the rows that did not pass.
std::string ConformanceTable(const std::vector<CheckRow>& rows, bool failuresOnly);

// The same as a Markdown table (each cell a code span) and the summary as a paragraph.
std::string ConformanceMarkdown(const std::vector<CheckRow>& rows);

// The whole --conformance run: the suite is the one script options name, else builtInSuite (a
// file beside the runner). Exit status 0 when every check passed, 1 when one did not, 2 for a
// suite that cannot be read or parsed, 3 when the library cannot be used. A check whose call
// ended the host leaves the next check a fresh one.
int RunConformance(const Options& options, const std::string& builtInSuite, RunnerSystem& system,
                   script::Clock& clock, const platform::CodePage& codePage);

}  // namespace runner
