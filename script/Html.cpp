// The HTML report. The page carries its own style and script and names no file or address
// outside itself, so it opens the same from a CI server's artifacts, a mail or a disk, and a
// browser fetches nothing for it. A screen is a grid of the session's rows and columns; where
// the copy holds attribute bytes, the fields they start are drawn protected or unprotected.
#include "script/Html.h"

#include <algorithm>
#include <array>
#include <map>

#include "hllapi/Functions.h"
#include "platform/Utf8.h"
#include "script/Markup.h"
#include "script/Report.h"

namespace script {

namespace {

// The verdicts in the order the filter offers them; a script error or an unusable library is
// "error".
constexpr std::array<std::string_view, 6> kVerdicts = {"FAIL", "CRASH", "TIMEOUT",
                                                       "skip", "ok",    "error"};

constexpr std::string_view kStyle = R"css(
body { font: 14px/1.4 sans-serif; margin: 1em 2em; color: #1d1d1d; background: #fafafa; }
h1 { font-size: 1.4em; margin: 0 0 .3em; }
h2 { font-size: 1.1em; margin: 1.2em 0 .3em; font-family: monospace; }
.summary { font-weight: bold; font-family: monospace; font-size: 1.1em; }
#filter label { margin-right: 1em; white-space: nowrap; }
table.lines { border-collapse: collapse; width: 100%; }
table.lines td { padding: 2px 6px; vertical-align: top; border-top: 1px solid #e2e2e2; }
td.where, td.statement, td.time { font-family: monospace; white-space: nowrap; }
td.time { text-align: right; color: #555; }
td.details { font-family: monospace; }
td.verdict { font-family: monospace; font-weight: bold; }
tbody.v-ok td.verdict { color: #1a7f37; }
tbody.v-FAIL td.verdict, tbody.v-CRASH td.verdict, tbody.v-TIMEOUT td.verdict,
tbody.v-error td.verdict { color: #c62828; }
tbody.v-skip td.verdict { color: #8a6d00; }
tr.more td { border-top: none; padding-bottom: 8px; }
.said { font-family: monospace; white-space: pre-wrap; background: #fff8e1; border-left: 3px solid #e0a800;
        padding: 2px 6px; margin: 2px 0 6px; }
.said .label { font-weight: bold; }
.screen { display: inline-block; max-width: calc(100vw - 14em); overflow-x: auto;
          background: #101010; color: #6fe06f; padding: 6px 8px; border-radius: 4px;
          font: 13px/1.25 "DejaVu Sans Mono", "Liberation Mono", monospace; }
.screen .caption { color: #bbb; font-family: sans-serif; font-size: 12px; margin-bottom: 4px; }
.row { white-space: pre; height: 1.25em; }
.screen span.a { color: #444; }
.screen span.p { color: #7ab8ff; }
.screen span.u { color: #f0f0f0; text-decoration: underline; text-decoration-color: #5a5a5a; }
.screen span.h { color: transparent; }
.screen span.n { text-decoration: underline dotted #5a5a5a; }
.screen span.m { background: #ffd54f; color: #000; outline: 1px solid #ffb300; }
.screen span.m.miss { background: #ef5350; color: #fff; outline-color: #b71c1c; }
.legend { color: #bbb; font-family: sans-serif; font-size: 12px; margin-top: 4px; }
.legend span { margin-right: 1em; }
)css";

// The filter: the boxes decide which verdicts show; #show=FAIL,CRASH in the address starts with
// just those, so a link can point at the failures.
constexpr std::string_view kScript = R"js(
(function () {
  var boxes = document.querySelectorAll('#filter input');
  function apply() {
    var on = {};
    boxes.forEach(function (b) { on[b.value] = b.checked; });
    document.querySelectorAll('tbody[data-verdict]').forEach(function (t) {
      t.hidden = !on[t.getAttribute('data-verdict')];
    });
    document.querySelectorAll('section.script').forEach(function (s) {
      s.hidden = !s.querySelector('tbody[data-verdict]:not([hidden])');
    });
  }
  var m = /^#show=(.*)$/.exec(location.hash);
  if (m) {
    // A hand-edited address may hold a bad escape; the filter still works, on the text as typed.
    var wanted = m[1];
    try { wanted = decodeURIComponent(wanted); } catch (e) {}
    var shown = wanted.split(',');
    boxes.forEach(function (b) { b.checked = shown.indexOf(b.value) >= 0; });
  }
  boxes.forEach(function (b) { b.addEventListener('change', apply); });
  apply();
})();
)js";

std::string Attr(std::string_view text) {
    return MarkupText(text, true);
}

std::string Milliseconds(std::int64_t ms) {
    return std::to_string(ms) + " ms";
}

// What each cell of the grid is: the character shown and its class letters.
struct Cell {
    std::string text = " ";
    std::string classes;
};

// The 3270 field attribute byte: protected, and displayed not at all.
constexpr unsigned char kAttributeBits = 0xC0;
constexpr unsigned char kProtectedBit = 0x20;
constexpr unsigned char kDisplayBits = 0x0C;

bool IsAttribute(const ScreenImage& image, unsigned char b) {
    return image.attributes && (b & kAttributeBits) == kAttributeBits;
}

// The positions (0-based) an `at` expectation of a Copy PS looked at, and whether it held.
struct Mark {
    std::size_t from = 0;
    std::size_t count = 0;
    std::int32_t position = 0;
    bool held = true;
};

std::vector<Mark> MarksOf(const Statement& statement, const StatementResult& result) {
    std::vector<Mark> marks;
    if (statement.kind != StatementKind::Call ||
        statement.call.function != hllapi::fn::kCopyPresentationSpace) {
        return marks;
    }
    for (const Expectation& expectation : statement.expectations) {
        if (expectation.kind != ExpectationKind::At || expectation.number < 1) continue;
        Mark mark;
        mark.from = static_cast<std::size_t>(expectation.number) - 1;
        mark.count = std::max<std::size_t>(1, expectation.bytes.size());
        mark.position = expectation.number;
        mark.held = std::none_of(result.mismatches.begin(), result.mismatches.end(),
                                 [&](const Mismatch& m) { return m.expected == expectation.text; });
        marks.push_back(mark);
    }
    return marks;
}

std::string Grid(const ScreenImage& image, const std::vector<Mark>& marks, std::string_view caption,
                 const platform::CodePage& codePage) {
    std::int32_t rows = 0, columns = 0;
    GridSize(image, rows, columns);
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    std::vector<Cell> grid(cells);
    bool sawAttribute = false;
    for (std::size_t i = 0; i < cells && i < image.bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(image.bytes[i]);
        if (IsAttribute(image, b)) {
            sawAttribute = true;
            grid[i].classes = "a";
            continue;
        }
        if (b == 0) {
            grid[i].classes = "n";
            continue;
        }
        const std::wstring c = codePage.FromAnsi(image.bytes.substr(i, 1));
        if (c.size() == 1 && static_cast<std::uint32_t>(c[0]) >= 0x20 && c[0] != 0x7F) {
            grid[i].text = HtmlText(platform::utf8::FromWide(c));
        }
    }
    if (sawAttribute) {
        // A field runs from its attribute byte to the next one, round the end of the screen.
        std::size_t first = 0;
        while (grid[first].classes != "a") ++first;
        unsigned char attribute = static_cast<unsigned char>(image.bytes[first]);
        for (std::size_t k = 1; k <= cells; ++k) {
            const std::size_t i = (first + k) % cells;
            if (grid[i].classes == "a") {
                attribute = static_cast<unsigned char>(image.bytes[i]);
                continue;
            }
            std::string kind = (attribute & kProtectedBit) != 0 ? "p" : "u";
            if ((attribute & kDisplayBits) == kDisplayBits) kind += " h";
            grid[i].classes = grid[i].classes.empty() ? kind : kind + " " + grid[i].classes;
        }
    }
    std::map<std::size_t, const Mark*> marked;
    for (const Mark& mark : marks) {
        for (std::size_t i = mark.from; i < mark.from + mark.count && i < cells; ++i)
            marked[i] = &mark;
    }

    std::string html = "<div class=\"screen\" data-rows=\"" + std::to_string(rows) +
                       "\" data-columns=\"" + std::to_string(columns) + "\">";
    html += "<div class=\"caption\">" + HtmlText(caption) + " (" + std::to_string(rows) + " x " +
            std::to_string(columns) + ")</div>";
    for (std::int32_t r = 0; r < rows; ++r) {
        html += "<div class=\"row\">";
        // Cells of one kind run together in one span; a marked cell is a span of its own.
        std::string open;
        std::string run;
        auto flush = [&] {
            if (run.empty()) return;
            html += open.empty() ? run : "<span class=\"" + open + "\">" + run + "</span>";
            run.clear();
        };
        for (std::int32_t c = 0; c < columns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                                  static_cast<std::size_t>(c);
            auto mark = marked.find(i);
            if (mark != marked.end()) {
                flush();
                const Mark& m = *mark->second;
                std::string classes = grid[i].classes.empty() ? "m" : grid[i].classes + " m";
                if (!m.held) classes += " miss";
                html += "<span class=\"" + classes + "\" data-at=\"" + std::to_string(m.position) +
                        "\" data-position=\"" + std::to_string(i + 1) + "\" title=\"at " +
                        std::to_string(m.position) + (m.held ? "" : ": did not hold") + "\">" +
                        grid[i].text + "</span>";
                open.clear();
                continue;
            }
            if (grid[i].classes != open) {
                flush();
                open = grid[i].classes;
            }
            run += grid[i].text;
        }
        flush();
        html += "</div>";
    }
    if (sawAttribute || !marks.empty()) {
        html += "<div class=\"legend\">";
        if (sawAttribute) {
            html += "<span class=\"p\">protected</span><span class=\"u\">unprotected</span>";
        }
        if (!marks.empty())
            html +=
                "<span class=\"m\">marked</span><span>the positions an at expectation looked "
                "at</span>";
        html += "</div>";
    }
    return html + "</div>";
}

std::string StatementRows(const Statement& statement, const StatementResult& result, bool copies,
                          const platform::CodePage& codePage) {
    const std::string verdict(VerdictWord(result.verdict));
    std::string html = "<tbody class=\"v-" + verdict + "\" data-verdict=\"" + verdict +
                       "\" data-line=\"" + std::to_string(statement.line) + "\">";
    html += "<tr class=\"line\"><td class=\"where\">" + HtmlText(statement.file) + ":" +
            std::to_string(statement.line) + "</td><td class=\"verdict\">" + verdict +
            "</td><td class=\"statement\">" + HtmlText(statement.text) +
            "</td><td class=\"time\">" + Milliseconds(result.elapsedMs) +
            "</td><td class=\"details\">" + HtmlText(result.details) + "</td></tr>";
    std::string more;
    const std::string said = LibraryOutputText(result, "");
    if (!said.empty()) {
        more += "<div class=\"said\"><span class=\"label\">the library wrote:</span>\n" +
                HtmlText(said) + "</div>";
    }
    const bool failed = result.verdict == Verdict::Fail || result.verdict == Verdict::Timeout;
    if (!result.image.bytes.empty() && (failed || copies)) {
        const std::vector<Mark> marks = MarksOf(statement, result);
        more +=
            Grid(result.image, marks,
                 failed ? "the screen after the line" : "the screen this Copy PS gave", codePage);
    }
    if (!more.empty())
        html += "<tr class=\"more\"><td></td><td colspan=\"4\">" + more + "</td></tr>";
    return html + "</tbody>\n";
}

}  // namespace

std::string HtmlText(std::string_view text) {
    // The one door for the page's text: whatever must not be shown is taken out here.
    return MarkupText(text, false);
}

void GridSize(const ScreenImage& image, std::int32_t& rows, std::int32_t& columns) {
    if (image.rows > 0 && image.columns > 0) {
        rows = image.rows;
        columns = image.columns;
        return;
    }
    columns = 80;
    const std::size_t last = image.bytes.find_last_not_of('\0');
    const std::size_t used = last == std::string::npos ? 0 : last + 1;
    for (std::int32_t standard : {24, 32, 43}) {
        if (used <= static_cast<std::size_t>(standard) * 80) {
            rows = standard;
            return;
        }
    }
    rows = static_cast<std::int32_t>((used + 79) / 80);
}

std::string HtmlReport(std::span<const ScriptRecord> scripts, const HtmlOptions& options,
                       const platform::CodePage& codePage) {
    std::map<std::string, int> counts;
    for (const ScriptRecord& record : scripts) {
        for (const StatementResult& result : record.results)
            ++counts[std::string(VerdictWord(result.verdict))];
    }
    counts["error"] = static_cast<int>(options.errors.size());

    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
    // Nothing outside the page: no file, no address, whatever a text on it holds.
    html +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n";
    html += "<title>" + HtmlText(options.title) + "</title>\n<style>" + std::string(kStyle) +
            "</style>\n</head>\n<body>\n";
    html += "<h1>" + HtmlText(options.title) + "</h1>\n";
    if (!options.summary.empty())
        html += "<p class=\"summary\">" + HtmlText(options.summary) + "</p>\n";
    html += "<p id=\"filter\">show: ";
    for (std::string_view verdict : kVerdicts) {
        const int n = counts[std::string(verdict)];
        html += "<label><input type=\"checkbox\" value=\"" + std::string(verdict) + "\" checked> " +
                std::string(verdict) + " (" + std::to_string(n) + ")</label>";
    }
    html += "</p>\n";
    if (!options.errors.empty()) {
        html +=
            "<section class=\"script errors\"><h2>what kept scripts from running</h2>\n<table "
            "class=\"lines\">\n";
        for (const std::string& error : options.errors) {
            html +=
                "<tbody class=\"v-error\" data-verdict=\"error\"><tr class=\"line\"><td "
                "class=\"verdict\">error</td>"
                "<td class=\"details\">" +
                HtmlText(error) + "</td></tr></tbody>\n";
        }
        html += "</table></section>\n";
    }
    for (const ScriptRecord& record : scripts) {
        html += "<section class=\"script\" data-file=\"" + Attr(record.fileName) + "\"><h2>" +
                HtmlText(record.fileName) + "</h2>\n<table class=\"lines\">\n";
        for (std::size_t i = 0; i < record.statements.size() && i < record.results.size(); ++i) {
            html +=
                StatementRows(record.statements[i], record.results[i], options.copies, codePage);
        }
        html += "</table></section>\n";
    }
    html += "<script>" + std::string(kScript) + "</script>\n</body></html>\n";
    return html;
}

}  // namespace script
