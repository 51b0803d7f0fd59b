// The JUnit XML writer. Every text goes through the one markup escape, so a stray byte in a
// screen never makes the file unreadable.
#include "script/JUnit.h"

#include <cstdio>
#include <set>

#include "script/Markup.h"
#include "script/Report.h"

namespace script {

namespace {

std::string Attribute(std::string_view name, std::string_view value) {
    std::string text = " ";
    text += name;
    text += "=\"";
    text += MarkupText(value, true);
    text += '"';
    return text;
}

std::string Seconds(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

struct Counts {
    int tests = 0, failures = 0, errors = 0, skipped = 0;
    std::int64_t ms = 0;
    void Add(const JUnitCase& c) {
        ++tests;
        failures += c.kind == CaseKind::Failure;
        errors += c.kind == CaseKind::Error;
        skipped += c.kind == CaseKind::Skipped;
        ms += c.ms;
    }
};

std::string CountAttributes(const Counts& counts) {
    return Attribute("tests", std::to_string(counts.tests)) +
           Attribute("failures", std::to_string(counts.failures)) +
           Attribute("errors", std::to_string(counts.errors)) +
           Attribute("skipped", std::to_string(counts.skipped)) + Attribute("time", Seconds(counts.ms));
}

// The body of a failure: each expectation that did not hold, then the screen.
std::string FailureBody(const StatementResult& result) {
    std::string body;
    for (const Mismatch& mismatch : result.mismatches) {
        if (!mismatch.expected.empty()) body += "expected: " + mismatch.expected + "\n";
        body += "got:      " + mismatch.got + "\n";
    }
    if (result.mismatches.empty()) body += result.details + "\n";
    if (!result.screen.empty()) {
        body += "screen:\n";
        for (const std::string& row : result.screen) body += row + "\n";
    }
    return body;
}

std::string CaseXml(const JUnitCase& c, const std::string& name, const std::string& className) {
    std::string xml = "    <testcase" + Attribute("name", name) + Attribute("classname", className);
    if (!c.file.empty()) xml += Attribute("file", c.file);
    if (c.line > 0) xml += Attribute("line", std::to_string(c.line));
    xml += Attribute("time", Seconds(c.ms));
    std::string inner;
    switch (c.kind) {
        case CaseKind::Passed:
            break;
        case CaseKind::Skipped:
            inner += "      <skipped" + Attribute("message", c.message) + "/>\n";
            break;
        case CaseKind::Failure:
        case CaseKind::Error: {
            const char* element = c.kind == CaseKind::Failure ? "failure" : "error";
            inner += std::string("      <") + element + Attribute("type", c.type) +
                     Attribute("message", c.message) + ">" + MarkupText(c.body, false) + "</" + element +
                     ">\n";
            break;
        }
    }
    if (!c.systemOut.empty()) inner += "      <system-out>" + MarkupText(c.systemOut, false) + "</system-out>\n";
    if (inner.empty()) return xml + "/>\n";
    return xml + ">\n" + inner + "    </testcase>\n";
}

}  // namespace

std::string ClassNameOf(std::string_view path) {
    std::string name;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (end == path.size() && part.size() > 4 && part.substr(part.size() - 4) == ".hls") {
            part.remove_suffix(4);
        }
        // A drive and the folders that only say "here" name no package.
        if (part.empty() || part == "." || (part.size() == 2 && part[1] == ':')) continue;
        if (!name.empty()) name += '.';
        for (char c : part) name += c == '.' ? '_' : c;
    }
    return name;
}

CaseKind KindOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok: return CaseKind::Passed;
        case Verdict::Fail: return CaseKind::Failure;
        case Verdict::Crash:
        case Verdict::Timeout: return CaseKind::Error;
        case Verdict::Skip: break;
    }
    return CaseKind::Skipped;
}

std::string CaseNameOf(const Statement& statement) {
    return "line " + std::to_string(statement.line) + ": " + statement.text;
}

JUnitCase CaseOf(const Statement& statement, const StatementResult& result) {
    JUnitCase c;
    c.name = CaseNameOf(statement);
    c.file = statement.file;
    c.line = statement.line;
    c.ms = result.elapsedMs;
    c.type = std::string(VerdictWord(result.verdict));
    c.message = result.details;
    c.kind = KindOf(result.verdict);
    // A required line that did not pass stopped its script: the session was not ready, which is
    // an error of the run, not a failure of the application.
    if (statement.required && c.kind == CaseKind::Failure) c.kind = CaseKind::Error;
    if (c.kind == CaseKind::Failure || c.kind == CaseKind::Error) c.body = FailureBody(result);
    c.systemOut = LibraryOutputText(result, "");
    return c;
}

JUnitSuite SuiteOf(const ScriptRecord& record) {
    JUnitSuite suite;
    suite.name = record.dataRow > 0 ? record.fileName + " [row " + std::to_string(record.dataRow) + "]"
                                    : record.fileName;
    suite.className = ClassNameOf(record.fileName);
    for (std::size_t i = 0; i < record.statements.size() && i < record.results.size(); ++i) {
        suite.cases.push_back(CaseOf(record.statements[i], record.results[i]));
    }
    return suite;
}

JUnitCase ErrorCase(std::string name, std::string file, std::int32_t line, std::string type,
                    std::string message) {
    JUnitCase c;
    c.name = std::move(name);
    c.file = std::move(file);
    c.line = line;
    c.kind = CaseKind::Error;
    c.type = std::move(type);
    c.body = message + "\n";
    c.message = std::move(message);
    return c;
}

std::string JUnitXml(std::span<const JUnitSuite> suites) {
    Counts total;
    for (const JUnitSuite& suite : suites) {
        for (const JUnitCase& c : suite.cases) total.Add(c);
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites" + CountAttributes(total) + ">\n";
    for (const JUnitSuite& suite : suites) {
        Counts counts;
        for (const JUnitCase& c : suite.cases) counts.Add(c);
        xml += "  <testsuite" + Attribute("name", suite.name) + CountAttributes(counts) + ">\n";
        // Readers that merge or sort by name keep every case only when no two share one.
        std::set<std::string> names;
        for (const JUnitCase& c : suite.cases) {
            std::string name = c.name;
            for (int n = 2; !names.insert(name).second; ++n) name = c.name + " (" + std::to_string(n) + ")";
            xml += CaseXml(c, name, suite.className);
        }
        xml += "  </testsuite>\n";
    }
    xml += "</testsuites>\n";
    return xml;
}

std::string JUnitXml(std::span<const ScriptRecord> scripts) {
    std::vector<JUnitSuite> suites;
    for (const ScriptRecord& record : scripts) suites.push_back(SuiteOf(record));
    return JUnitXml(suites);
}

}  // namespace script
