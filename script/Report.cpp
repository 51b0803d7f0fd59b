// The report lines of a run: what the runner prints, one statement at a time.
#include "script/Report.h"

#include "script/Judging.h"

namespace script {

std::string ReportLine(const Statement& statement, const StatementResult& result) {
    return judging::ReportLine(judging::Where(statement.file, statement.line), result.verdict, statement.text,
                               result.details);
}

std::string LibraryOutputText(const StatementResult& result, std::string_view indent) {
    std::string text;
    std::size_t start = 0;
    const std::string& said = result.libraryOutput;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        text += std::string(indent) + said.substr(start, end - start) + "\n";
        start = end + 1;
    }
    if (result.libraryOutputDropped > 0) {
        text += std::string(indent) + "... " + std::to_string(result.libraryOutputDropped) +
                " more bytes not kept\n";
    }
    return text;
}

std::string ReportText(const Statement& statement, const StatementResult& result) {
    std::string text = ReportLine(statement, result) + "\n";
    text += LibraryOutputText(result, kLibraryOutputIndent);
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
