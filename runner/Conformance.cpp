// The conformance run: the suite's checks in order on one host, each check judged by its first
// statement that did not pass, and the table that names every check with what it expected.
#include "runner/Conformance.h"

#include <algorithm>
#include <map>
#include <optional>

#include "hllapi/Extensions.h"
#include "hllapi/Functions.h"
#include "runner/HostedEngine.h"
#include "script/JUnit.h"
#include "script/Parser.h"
#include "script/Report.h"

namespace runner {

namespace {

// Cuts blanks and tabs from both ends and a carriage return from the back, so a check name read
// from a file with CRLF line ends carries no stray character. The result is a view into the
// caller's bytes and must not outlive them.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string LineError(std::string_view fileName, std::int32_t line, const std::string& what) {
    return std::string(fileName) + ":" + std::to_string(line) + ": error: " + what;
}

// The `# check:` lines of the file, in order: line number and name.
struct Mark {
    // Counted from 1 over the whole file. ParseSuite compares it with the line of a parsed
    // statement, so both must count lines the same way.
    std::int32_t line;
    std::string name;
};

// Walks the raw bytes line by line and appends marks in rising line order, which the binary search
// in ParseSuite depends on. At the first bad mark it returns false with error set, and marks then
// holds just the ones before it.
bool ReadMarks(std::string_view fileName, std::string_view bytes, std::vector<Mark>& marks,
               std::string& error) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::map<std::string, std::int32_t> seen;
    std::int32_t line = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack a newline. Then end is the size of the text, start moves one past
        // it, and the loop ends.
        if (end == std::string_view::npos) end = bytes.size();
        ++line;
        std::string_view text = Trimmed(bytes.substr(start, end - start));
        start = end + 1;
        if (text.substr(0, kCheckMark.size()) != kCheckMark) continue;
        std::string name(Trimmed(text.substr(kCheckMark.size())));
        if (name.empty()) {
            error = LineError(fileName, line, "a check needs a name after '# check:'");
            return false;
        }
        if (auto earlier = seen.find(name); earlier != seen.end()) {
            error = LineError(fileName, line,
                              "the check '" + name + "' already begins at line " +
                                  std::to_string(earlier->second));
            return false;
        }
        // This copies the name, so it has to come before the next line, which moves it away.
        seen.emplace(name, line);
        marks.push_back({line, std::move(name)});
    }
    return true;
}

std::string CodeWords(std::int32_t code, bool withMeaning) {
    return withMeaning ? script::ReturnCodeWords(code) : "rc " + std::to_string(code);
}

// The separator goes in front of a piece once there is text before it, so the result neither
// starts nor ends with a separator of its own making, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& pieces, std::string_view between) {
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) text += between;
        text += piece;
    }
    return text;
}

std::string ExpectedText(const script::Statement& statement) {
    std::vector<std::string> pieces;
    for (const script::Expectation& expectation : statement.expectations) {
        pieces.push_back(expectation.text);
    }
    return Joined(pieces, " ");
}

// What the call gave for each expectation of the statement, in the same order and spelling; a
// buffer expectation that failed shows what the engine found in its place.
std::string GotText(const script::Statement& statement, const script::StatementResult& result) {
    using script::ExpectationKind;
    using script::Verdict;
    // These verdicts come with no returned values worth comparing with the expectations, so the
    // engine's own details stand in the column instead.
    if (result.verdict == Verdict::Crash || result.verdict == Verdict::Timeout ||
        result.verdict == Verdict::Skip) {
        return result.details;
    }
    std::vector<std::string> pieces;
    for (const script::Mismatch& mismatch : result.mismatches) {
        // A mismatch without an expected text belongs to none of the written expectations, so the
        // loop below could not show it. It goes first, closed by a semicolon to set it apart.
        if (mismatch.expected.empty()) pieces.push_back(mismatch.got + ";");
    }
    for (const script::Expectation& expectation : statement.expectations) {
        switch (expectation.kind) {
            case ExpectationKind::ReturnCode:
                // The call hands its return code back in position. The meaning is spelled out just
                // for a code that differs from the expected one; a matching code stays short, such
                // as "rc 0".
                pieces.push_back(
                    CodeWords(result.last.position, result.last.position != expectation.number));
                break;
            case ExpectationKind::Length:
                pieces.push_back("length " + std::to_string(result.last.length));
                break;
            case ExpectationKind::Version:
                // The version arrives in the returned length, of which the low 16 bits are used.
                pieces.push_back("version " + hllapi::ext::VersionText(
                                                  static_cast<std::uint16_t>(result.last.length)));
                break;
            case ExpectationKind::Result:
                pieces.push_back("result " + std::to_string(result.last.result));
                break;
            case ExpectationKind::Data:
            case ExpectationKind::Has:
            case ExpectationKind::At: {
                // The expectation's text is the link between the two lists. No mismatch with that
                // text means the expectation held, so its own wording is shown as what the call
                // gave.
                auto failed = std::find_if(result.mismatches.begin(), result.mismatches.end(),
                                           [&](const script::Mismatch& mismatch) {
                                               return mismatch.expected == expectation.text;
                                           });
                if (failed == result.mismatches.end()) {
                    pieces.push_back(expectation.text);
                } else if (expectation.kind == ExpectationKind::Has) {
                    pieces.push_back("not in " + failed->got);
                } else {
                    pieces.push_back(failed->got);
                }
                break;
            }
        }
    }
    return Joined(pieces, " ");
}

// Characters, not bytes, for the column widths: names and texts are UTF-8.
std::size_t Width(std::string_view text) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, which the mask 0xC0
    // turns into 0x80. Counting the other bytes counts code points: "é" is the two bytes C3 A9 and
    // counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string VerdictText(script::Verdict verdict) {
    return std::string(script::VerdictWord(verdict));
}

// A Markdown code span that shows text as it is: a fence longer than any run of backticks in
// it, and the pipe escaped, which a table cell needs even inside a code span.
std::string CodeSpan(std::string_view text) {
    // Fences with nothing between them would show as literal backticks, so an empty text leaves
    // the cell empty.
    if (text.empty()) return {};
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // For a text with two backticks in a row, longest is 2 and the fence is three backticks, which
    // nothing inside can close early.
    const std::string fence(longest + 1, '`');
    // A backtick at either edge would run into the fence and lengthen it. One space on both sides
    // keeps them apart, and Markdown drops that pair when it renders the span.
    const bool pad = text.front() == '`' || text.back() == '`';
    std::string out = fence + (pad ? " " : "");
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out + (pad ? " " : "") + fence;
}

// Plain Markdown text: the characters that would start markup are escaped.
std::string MarkdownText(std::string_view text) {
    std::string out;
    for (char c : text) {
        // The backslash is in the set too, so one that is already in a name shows as itself and
        // does not escape what follows it.
        if (std::string_view("\\`*_[]<>|#").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The suite as JUnit: one testcase per check, named by its line and name and judged as its row;
// the check's calls with what each gave are its system-out.
script::JUnitSuite ChecksSuite(const std::string& fileName, const std::vector<Check>& checks,
                               const std::vector<CheckRow>& rows,
                               const std::vector<script::ScriptRecord>& records) {
    script::JUnitSuite suite{fileName, script::ClassNameOf(fileName), {}};
    // The three lists run in parallel: index i is the same check in each. The loop stops at the
    // shortest, so a missing row or record is not read past its end.
    for (std::size_t i = 0; i < checks.size() && i < rows.size() && i < records.size(); ++i) {
        const CheckRow& row = rows[i];
        script::JUnitCase c;
        c.name = "line " + std::to_string(checks[i].line) + ": " + row.name;
        c.file = fileName;
        c.line = checks[i].line;
        c.type = VerdictText(row.verdict);
        c.kind = script::KindOf(row.verdict);
        c.message = "expected " + row.expected + ", got " + row.got;
        c.body = "expected: " + row.expected + "\ngot:      " + row.got + "\n";
        const script::ScriptRecord& record = records[i];
        for (std::size_t k = 0; k < record.statements.size() && k < record.results.size(); ++k) {
            c.ms += record.results[k].elapsedMs;
            c.systemOut += script::ReportText(record.statements[k], record.results[k]);
        }
        suite.cases.push_back(std::move(c));
    }
    return suite;
}

}  // namespace

// Joins two readings of the same bytes by line number: the parser gives the statements, ReadMarks
// the checks. The caller gets either a suite or an error, and the first fault found ends the work.
SuiteParse ParseSuite(std::string_view fileName, std::string_view bytes,
                      const platform::CodePage& codePage) {
    SuiteParse result;
    script::ParseResult parsed = script::ParseScript(fileName, bytes, codePage);
    if (parsed.error) {
        result.error = parsed.error->Text();
        return result;
    }
    std::vector<Mark> marks;
    if (!ReadMarks(fileName, bytes, marks, result.error)) return result;
    if (marks.empty()) {
        result.error = LineError(fileName, 1, "no '# check: NAME' line: a suite is named checks");
        return result;
    }
    Suite suite;
    suite.fileName = std::string(fileName);
    // One check per mark in the same order, so an index into marks is also an index into checks.
    // The assignment of statements below relies on that.
    for (const Mark& mark : marks) suite.checks.push_back({mark.name, mark.line, {}});
    std::vector<script::Statement>& statements = parsed.script.statements;
    // The teardown is everything from MainEnd on. It is moved out and erased before the loop
    // below, or its statements would be counted to the last check.
    const auto teardownBegins = statements.begin() + static_cast<std::ptrdiff_t>(parsed.script.MainEnd());
    suite.teardown.assign(std::make_move_iterator(teardownBegins), std::make_move_iterator(statements.end()));
    statements.erase(teardownBegins, statements.end());
    for (script::Statement& statement : statements) {
        auto after =
            std::upper_bound(marks.begin(), marks.end(), statement.line,
                             [](std::int32_t line, const Mark& m) { return line < m.line; });
        if (after == marks.begin()) {
            result.error =
                LineError(fileName, statement.line, "a statement before the first '# check:' line");
            return result;
        }
        suite.checks[static_cast<std::size_t>(after - marks.begin()) - 1].statements.push_back(
            std::move(statement));
    }
    for (const Check& check : suite.checks) {
        // A check without expectations would have nothing to be judged by. This test also
        // guarantees JudgeCheck at least one statement, which it indexes without looking.
        const bool expects =
            std::any_of(check.statements.begin(), check.statements.end(),
                        [](const script::Statement& s) { return !s.expectations.empty(); });
        if (!expects) {
            result.error = LineError(
                fileName, check.line,
                "the check '" + check.name + "' expects nothing: give its call an expectation");
            return result;
        }
    }
    result.suite = std::move(suite);
    return result;
}

// Picks one statement to speak for the whole check: the first that is not Ok, or else the key
// statement, the last one with expectations. Needs a check with at least one statement, and
// results in the order of the statements.
CheckRow JudgeCheck(const Check& check, const std::vector<script::StatementResult>& results) {
    CheckRow row;
    row.name = check.name;
    std::size_t key = 0;
    for (std::size_t i = 0; i < check.statements.size(); ++i) {
        if (!check.statements[i].expectations.empty()) key = i;
    }
    std::size_t reported = key;
    for (std::size_t i = 0; i < check.statements.size() && i < results.size(); ++i) {
        if (results[i].verdict != script::Verdict::Ok) {
            reported = i;
            break;
        }
    }
    // Reached when the results end before the key statement and none of them failed: with the key
    // at index 1 and a single Ok result, the check counts as skipped, not as passed.
    if (reported >= results.size()) {
        row.expected = ExpectedText(check.statements[key]);
        row.got = "not run";
        row.verdict = script::Verdict::Skip;
        return row;
    }
    const script::Statement& statement = check.statements[reported];
    const script::StatementResult& result = results[reported];
    row.verdict = result.verdict;
    // A failure in a preparing step is shown by the statement itself, since the reader would not
    // find the check's own expectation at fault there.
    row.expected = reported == key ? ExpectedText(statement) : statement.text;
    row.got = GotText(statement, result);
    return row;
}

std::string ConformanceSummary(const std::vector<CheckRow>& rows) {
    const std::size_t total = rows.size();
    const std::size_t passed = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const CheckRow& row) { return row.Passed(); }));
    // Whole tenths of a percent, rounded down: 2 of 3 gives 666 and prints 66.6, 1 of 2 gives 500
    // and prints 50. Rounding down means 100 appears only when every check passed; no rows at all
    // gives 0.
    const std::size_t tenths = total == 0 ? 0 : passed * 1000 / total;
    std::string share = std::to_string(tenths / 10);
    if (tenths % 10 != 0) share += "." + std::to_string(tenths % 10);
    return std::to_string(passed) + " of " + std::to_string(total) + " checks passed (" + share +
           "%)";
}

std::string ConformanceTable(const std::vector<CheckRow>& rows, bool failuresOnly) {
    const std::string headings[] = {"check", "expected", "got", "verdict"};
    std::vector<std::vector<std::string>> lines;
    lines.push_back({headings[0], headings[1], headings[2], headings[3]});
    for (const CheckRow& row : rows) {
        // Dropped rows are left out of the widths as well, but the summary below still counts
        // them.
        if (failuresOnly && row.Passed()) continue;
        lines.push_back({row.name, row.expected, row.got, VerdictText(row.verdict)});
    }
    std::size_t widths[4] = {};
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < 4; ++c) widths[c] = std::max(widths[c], Width(line[c]));
    }
    std::string text;
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t c = 0; c < 4; ++c) {
            out += line[c];
            // The heading and the shown rows all went into widths, so this subtraction cannot go
            // below zero. The last column gets no padding, which leaves no trailing blanks.
            if (c < 3) out += std::string(widths[c] - Width(line[c]) + 2, ' ');
        }
        text += out + "\n";
    }
    return text + ConformanceSummary(rows) + "\n";
}

std::string ConformanceMarkdown(const std::vector<CheckRow>& rows) {
    std::string text = "| check | expected | got | verdict |\n|---|---|---|---|\n";
    for (const CheckRow& row : rows) {
        text += "| " + MarkdownText(row.name) + " | " + CodeSpan(row.expected) + " | " +
                CodeSpan(row.got) + " | " + VerdictText(row.verdict) + " |\n";
    }
    return text + "\n" + ConformanceSummary(rows) + ".\n";
}

namespace {

// Runs the suite's teardown, in the checks' host or a fresh one, and says what it left: its
// lines that did not pass, and whether the screen changed between its last two Copy PS calls
// (before and after the key that should bring the first screen back). A host that does not
// repaint after Clear leaves the screen as the suite made it, and the next run would start there.
std::string TeardownReport(const std::vector<script::Statement>& teardown, HostedEngine& hosted) {
    std::string failure;
    // A check that crashed or timed out may have ended the host, and the session still needs its
    // teardown, so a new host is tried here.
    if (!hosted.Running() && !hosted.Start(failure)) return "teardown: not run: " + failure + "\n";
    std::string text;
    bool passed = true;
    std::vector<std::string> screens;
    for (const script::Statement& statement : teardown) {
        const script::StatementResult result = hosted.Run(statement);
        passed = passed && result.verdict == script::Verdict::Ok;
        if (result.verdict != script::Verdict::Ok) text += script::ReportLine(statement, result) + "\n";
        // Copies that did not complete are left out, as their buffer is no screen to compare.
        if (statement.call.function == hllapi::fn::kCopyPresentationSpace &&
            result.last.outcome == script::CallOutcome::Done) {
            screens.push_back(result.last.buffer);
        }
    }
    // With fewer than two copied screens there is nothing to compare, and the verdicts alone
    // decide the closing words.
    if (screens.size() >= 2 && screens[screens.size() - 1] == screens[screens.size() - 2]) {
        return text + "teardown: the screen did not change after PF3: this host does not repaint after Clear, so "
                      "the session stays on the screen the suite left\n";
    }
    return text + (passed ? "teardown: the session is back on its first screen\n"
                          : "teardown: did not pass; the session is left as the last check left it\n");
}

}  // namespace

// Order matters: the suite is read and parsed before a host is started, so a faulty suite calls
// nothing in the library. The teardown follows the last check, and its outcome is reported as text
// without counting in the rows or the exit status.
int RunConformance(const Options& options, const std::string& builtInSuite, RunnerSystem& system,
                   script::Clock& clock, const platform::CodePage& codePage) {
    const bool builtIn = options.scripts.empty();
    const std::string path = builtIn ? builtInSuite : options.scripts.front();
    const std::string shownName = builtIn ? std::string(kSuiteFileName) : path;
    std::string bytes, error;
    if (!system.ReadScript(path, bytes, error)) {
        system.Err(std::string(kProgram) + "cannot read the suite " + path + ": " + error + "\n");
        return kExitUsage;
    }
    SuiteParse parsed = ParseSuite(shownName, bytes, codePage);
    if (!parsed.suite) {
        system.Err(parsed.error + "\n");
        int status = kExitUsage;
        const script::JUnitSuite suites[] = {
            {shownName, script::ClassNameOf(shownName),
             {script::ErrorCase("script error", shownName, 0, "script error", parsed.error)}}};
        WriteReports(options, system, suites, nullptr, status);
        return status;
    }

    std::string failure;
    HostedEngine hosted(system, clock, codePage, {options.library, options.timeoutMs, {}, nullptr});
    // A library that cannot be started at the outset ends the run here. A restart that fails later
    // keeps the rows gathered so far and marks the rest as skipped.
    if (!hosted.Start(failure)) return UnusableLibrary(options, system, codePage, {}, failure);
    std::vector<CheckRow> rows;
    std::vector<script::ScriptRecord> records;
    bool hostFailed = false;
    for (const Check& check : parsed.suite->checks) {
        // The check before ended its host; this one starts in a fresh one.
        if (!hosted.Running() && !hostFailed && !hosted.Start(failure)) {
            // Stays set for the rest of the checks: the start is not tried again for each of them,
            // and the error is printed once.
            hostFailed = true;
            system.Err(std::string(kProgram) + failure + "\n");
        }
        script::ScriptRecord record;
        record.fileName = shownName + ": " + check.name;
        for (const script::Statement& statement : check.statements) {
            script::StatementResult result;
            if (hostFailed) {
                result.verdict = script::Verdict::Skip;
                result.details = "not run: the library host could not be started";
            } else {
                result = hosted.Run(statement);
            }
            record.statements.push_back(statement);
            record.results.push_back(std::move(result));
        }
        // Judged before the record is moved into the list on the next line.
        rows.push_back(JudgeCheck(check, record.results));
        records.push_back(std::move(record));
        // Drops a host whose engine ended during this check, so that the test at the top of the
        // loop starts a new one. A host that is still good is kept for the next check.
        hosted.StopIfEnded();
    }
    // The teardown's words come before the table, which ends with the share; beside a Markdown
    // table meant for a page they go to the error output.
    if (!parsed.suite->teardown.empty()) {
        const std::string said = TeardownReport(parsed.suite->teardown, hosted);
        options.markdown ? system.Err(said) : system.Out(said);
    }
    system.Out(options.markdown ? ConformanceMarkdown(rows)
                                : ConformanceTable(rows, options.quiet));

    const bool allPassed =
        std::all_of(rows.begin(), rows.end(), [](const CheckRow& row) { return row.Passed(); });
    // A host that could not be restarted outranks the checks' own outcome, because the skipped
    // ones say nothing about the library's answers.
    int status = hostFailed ? kExitLibrary : allPassed ? kExitPassed : kExitFailed;
    const script::JUnitSuite suites[] = {ChecksSuite(shownName, parsed.suite->checks, rows, records)};
    WriteReports(options, system, suites, nullptr, status);
    return status;
}

}  // namespace runner
