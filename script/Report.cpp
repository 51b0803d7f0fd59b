// The report lines of a run: what the runner prints, one statement at a time.
#include "script/Report.h"

namespace script {

std::string ReportLine(const Statement& statement, const StatementResult& result) {
    std::string line = statement.file + ":" + std::to_string(statement.line) + ": " +
                       std::string(VerdictWord(result.verdict)) + "  " + statement.text;
    if (!result.details.empty()) line += "  " + result.details;
    return line;
}

std::string ReportText(const Statement& statement, const StatementResult& result) {
    std::string text = ReportLine(statement, result) + "\n";
    for (const std::string& row : result.screen) text += row + "\n";
    return text;
}

void Summary::Add(const StatementResult& result) {
    switch (result.verdict) {
        case Verdict::Ok: ++passed; break;
        case Verdict::Skip: ++skipped; break;
        case Verdict::Fail:
        case Verdict::Crash:
        case Verdict::Timeout: ++failed; break;
    }
}

std::string SummaryLine(const Summary& summary) {
    std::string line = std::to_string(summary.passed) + " passed, " + std::to_string(summary.failed) + " failed";
    if (summary.skipped > 0) line += ", " + std::to_string(summary.skipped) + " skipped";
    return line;
}

}  // namespace script
