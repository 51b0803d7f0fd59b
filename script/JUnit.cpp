// The JUnit XML writer. Every text goes through one escape: the five markup characters as
// entities, and what XML 1.0 cannot hold at all (most control characters, bytes that are not
// UTF-8) as visible \xHH, so a stray byte in a screen never makes the file unreadable.
#include "script/JUnit.h"

#include <cstdio>

#include "script/Report.h"
#include "script/Utf8.h"

namespace script {

namespace {

std::string ByteCode(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", b);
    return text;
}

// inAttribute: tab, CR and LF as character references, which attribute normalisation keeps.
std::string Escaped(std::string_view text, bool inAttribute) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            std::u32string c;
            std::size_t badAt = 0;
            // The longest sequence is four bytes; decode just the one that starts here.
            std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (utf8::Decode(text.substr(i, n), c, badAt) && c.size() == 1 && c[0] != 0xFFFE &&
                c[0] != 0xFFFF) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                out += ByteCode(b);
                ++i;
            }
            continue;
        }
        switch (b) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t': out += inAttribute ? "&#9;" : "\t"; break;
            case '\n': out += inAttribute ? "&#10;" : "\n"; break;
            case '\r': out += "&#13;"; break;  // a parser would read a bare CR as LF
            default:
                if (b < 0x20) {
                    out += ByteCode(b);
                } else {
                    out.push_back(static_cast<char>(b));
                }
        }
        ++i;
    }
    return out;
}

std::string Attribute(std::string_view name, std::string_view value) {
    std::string text = " ";
    text += name;
    text += "=\"";
    text += Escaped(value, true);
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
    Summary summary;
    std::int64_t ms = 0;
    int Tests() const { return summary.passed + summary.failed + summary.skipped; }
};

Counts CountsOf(const ScriptRecord& record) {
    Counts counts;
    for (const StatementResult& result : record.results) {
        counts.summary.Add(result);
        counts.ms += result.elapsedMs;
    }
    return counts;
}

std::string CountAttributes(const Counts& counts) {
    return Attribute("tests", std::to_string(counts.Tests())) +
           Attribute("failures", std::to_string(counts.summary.failed)) + Attribute("errors", "0") +
           Attribute("skipped", std::to_string(counts.summary.skipped)) + Attribute("time", Seconds(counts.ms));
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
    return Escaped(body, false);
}

}  // namespace

std::string JUnitXml(std::span<const ScriptRecord> scripts) {
    Counts total;
    for (const ScriptRecord& record : scripts) {
        Counts counts = CountsOf(record);
        total.summary.passed += counts.summary.passed;
        total.summary.failed += counts.summary.failed;
        total.summary.skipped += counts.summary.skipped;
        total.ms += counts.ms;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites" + CountAttributes(total) + ">\n";
    for (const ScriptRecord& record : scripts) {
        xml += "  <testsuite" + Attribute("name", record.fileName) + CountAttributes(CountsOf(record)) + ">\n";
        for (std::size_t i = 0; i < record.statements.size() && i < record.results.size(); ++i) {
            const Statement& statement = record.statements[i];
            const StatementResult& result = record.results[i];
            xml += "    <testcase" + Attribute("name", statement.text) + Attribute("classname", record.fileName) +
                   Attribute("file", record.fileName) + Attribute("line", std::to_string(statement.line)) +
                   Attribute("time", Seconds(result.elapsedMs));
            switch (result.verdict) {
                case Verdict::Ok:
                    xml += "/>\n";
                    break;
                case Verdict::Skip:
                    xml += ">\n      <skipped" + Attribute("message", result.details) + "/>\n    </testcase>\n";
                    break;
                case Verdict::Fail:
                case Verdict::Crash:
                case Verdict::Timeout:
                    xml += ">\n      <failure" + Attribute("type", VerdictWord(result.verdict)) +
                           Attribute("message", result.details) + ">" + FailureBody(result) +
                           "</failure>\n    </testcase>\n";
                    break;
            }
        }
        xml += "  </testsuite>\n";
    }
    xml += "</testsuites>\n";
    return xml;
}

}  // namespace script
