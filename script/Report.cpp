// The report lines of a run.
#include "script/Report.h"

namespace script {

std::string ReportLine(const Statement&, const StatementResult&) {
    return {};
}

std::string ReportText(const Statement&, const StatementResult&) {
    return {};
}

void Summary::Add(const StatementResult&) {}

std::string SummaryLine(const Summary&) {
    return {};
}

}  // namespace script
