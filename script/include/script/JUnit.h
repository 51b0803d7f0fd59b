// JUnit XML of a run, as CI servers read it: one testsuite per script, one testcase per
// statement (or per check, or per error that kept a script from running), counts that agree
// with the summary line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/Engine.h"

namespace script {

enum class CaseKind : std::uint8_t {
    Passed,
    Failure,  // an expectation did not hold
    Error,    // the line could not be judged: a crash, a timeout, a script error, no library
    Skipped,
};

struct JUnitCase {
    std::string name;       // the writer makes it unique within its suite
    std::string file;       // the script's path as given
    std::int32_t line = 0;  // 0: none
    std::int64_t ms = 0;
    CaseKind kind = CaseKind::Passed;
    std::string type;       // Failure and Error: FAIL, CRASH, TIMEOUT, script error, library
    std::string message;    // Failure, Error, Skipped: one line
    std::string body;       // Failure and Error: the whole story
    std::string systemOut;  // what the library wrote, or the calls of a check; empty: none
};

struct JUnitSuite {
    std::string name;
    std::string className;
    std::vector<JUnitCase> cases;
};

// The class name of a script: its path without .hls, folders joined with dots and the dots of
// each name made _, so a reader that splits at the last dot shows folder and script
// (`nightly/logon.hls` is `nightly.logon`).
std::string ClassNameOf(std::string_view path);

// FAIL a failure; CRASH and TIMEOUT an error, the line could not be judged; skip skipped.
CaseKind KindOf(Verdict verdict);

// "line 12: copyps -> has \"READY\""
std::string CaseNameOf(const Statement& statement);

// A statement's testcase, of its verdict's kind; what the library wrote goes to system-out.
JUnitCase CaseOf(const Statement& statement, const StatementResult& result);

// A script's testsuite, one testcase per statement.
JUnitSuite SuiteOf(const ScriptRecord& record);

// A testcase with an error of the given type: what kept a script from running.
JUnitCase ErrorCase(std::string name, std::string file, std::int32_t line, std::string type,
                    std::string message);

// The whole document, UTF-8. Control characters that XML 1.0 cannot hold show as \xHH.
std::string JUnitXml(std::span<const JUnitSuite> suites);
std::string JUnitXml(std::span<const ScriptRecord> scripts);

}  // namespace script
