// The runner's text: one line per statement, the screen rows of a failure, and the summary.
#pragma once

#include <string>
#include <string_view>

#include "script/Engine.h"
#include "script/Script.h"

namespace script {

// "file:line: VERDICT  statement  details" (no line end; no trailing blanks when details are
// empty).
std::string ReportLine(const Statement& statement, const StatementResult& result);

// What begins each line of what the library wrote, under the report line.
inline constexpr std::string_view kLibraryOutputIndent = "    ";

// What the library wrote during the statement, each of its lines after indent and ending LF,
// then "... N more bytes not kept" when it wrote more than was kept; empty when it wrote nothing.
std::string LibraryOutputText(const StatementResult& result, std::string_view indent);

// The report line, then what the library wrote, then the screen rows of a failure, each line
// ending LF.
std::string ReportText(const Statement& statement, const StatementResult& result);

struct Summary {
    int passed = 0;   // ok
    int failed = 0;   // FAIL, CRASH, TIMEOUT
    int skipped = 0;  // skip
    void Add(const StatementResult& result);
    bool AllPassed() const { return failed == 0 && skipped == 0; }
};

// "P passed, F failed", or "P passed, F failed, S skipped" when something was skipped.
std::string SummaryLine(const Summary& summary);

}  // namespace script
