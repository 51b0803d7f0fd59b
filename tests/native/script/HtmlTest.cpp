// The HTML page: every line with its verdict, time and details, what the library wrote, the
// screens as grids of the session's size with fields and the marked positions of `at`, text
// that cannot become markup, and nothing on the page that a browser would fetch.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "script/Html.h"
#include "tests/native/script/ScriptTestSupport.h"

namespace {

using script::HtmlReport;
using script::ScreenImage;
using script::ScriptRecord;
using script::StatementResult;
using script::Verdict;
using script_testing::Line;
using testing_support::FakeCodePage;

// Builds a judged line with a fixed time, so that tests can look for "42 ms" literally.
StatementResult Result(Verdict verdict, std::string details, ScreenImage image = {}) {
    StatementResult result;
    result.verdict = verdict;
    result.details = std::move(details);
    result.image = std::move(image);
    result.elapsedMs = 42;
    return result;
}

// Pairs statements with results by index, so both vectors must grow together. The argument is
// taken by value because its results are moved out of it.
ScriptRecord Record(std::vector<std::pair<std::string, StatementResult>> lines) {
    ScriptRecord record;
    record.fileName = "t.hls";
    std::int32_t number = 0;
    for (auto& [text, result] : lines) {
        // Incremented before use, so the first line is number 1 and appears on the page as
        // t.hls:1.
        record.statements.push_back(Line(text, ++number));
        record.results.push_back(std::move(result));
    }
    return record;
}

// The code page only has to live for the call, since the page comes back as a string of its own.
std::string Page(const std::vector<ScriptRecord>& records, script::HtmlOptions options = {}) {
    FakeCodePage codePage;
    return HtmlReport(records, options, codePage);
}

// The rows of the first grid on the page, as text.
std::vector<std::string> GridRows(const std::string& html) {
    std::vector<std::string> rows;
    std::size_t at = html.find("<div class=\"screen\"");
    // The grid ends at its legend or at the end of the table cell, whichever comes first. A legend
    // that is not found gives npos, the largest value, so the cell's end wins. Without any screen,
    // the start is npos too, the loop never runs and the result is empty.
    const std::size_t end = html.find("<div class=\"legend\"", at) < html.find("</td>", at)
                                ? html.find("<div class=\"legend\"", at)
                                : html.find("</td>", at);
    // Removes tags but does not decode entities: an escaped `<` would count as four characters.
    // Callers that measure row widths therefore use plain letters and spaces.
    const std::regex tag("<[^>]*>");
    // When no further row is found, npos is not below the end, which stops the loop. The same
    // bound keeps rows of a later screen out.
    while ((at = html.find("<div class=\"row\">", at)) < end) {
        // Takes the first closing div as the row's end, which holds only while a row contains
        // spans and no nested div.
        const std::size_t close = html.find("</div>", at);
        rows.push_back(std::regex_replace(html.substr(at, close - at), tag, ""));
        at = close;
    }
    return rows;
}

// Uses three lines with three different verdicts, so that the counts in the filter boxes can be
// told apart from those of verdicts no line has.
TEST(HtmlReport, EachLineWithItsVerdictTimeDetailsAndTheFilter) {
    StatementResult said = Result(Verdict::Fail, "expected rc 0, got rc 9 (System error)");
    said.libraryOutput = "s3270 at 127.0.0.1:3271: cannot be reached: connection refused";
    script::HtmlOptions options;
    options.summary = "1 passed, 1 failed, 1 skipped";
    const std::string html =
        Page({Record({{"connect A -> rc 0", Result(Verdict::Ok, "rc 0, length 1")},
                      {"copyps -> rc 0", said},
                      {"disconnect", Result(Verdict::Skip, "not run")}})},
             options);
    EXPECT_NE(html.find("<p class=\"summary\">1 passed, 1 failed, 1 skipped</p>"),
              std::string::npos);
    EXPECT_NE(
        html.find(
            "<tbody class=\"v-ok\" data-verdict=\"ok\" data-line=\"1\"><tr class=\"line\"><td "
            "class=\"where\">t.hls:1</td><td class=\"verdict\">ok</td><td class=\"statement\">"
            "connect A -&gt; rc 0</td><td class=\"time\">42 ms</td><td class=\"details\">rc 0, "
            "length 1</td></tr>"),
        std::string::npos)
        << html;
    // The attribute keeps the verdict's own spelling, capitals included, and the filter boxes
    // below use the same values.
    EXPECT_NE(html.find("data-verdict=\"FAIL\""), std::string::npos);
    EXPECT_NE(html.find("data-verdict=\"skip\""), std::string::npos);
    EXPECT_NE(html.find("<div class=\"said\"><span class=\"label\">the library wrote:</span>\n"
                        "s3270 at 127.0.0.1:3271: cannot be reached: connection refused\n</div>"),
              std::string::npos)
        << html;
    // One box per verdict, with how many lines have it.
    for (const char* box :
         {"value=\"ok\" checked> ok (1)", "value=\"FAIL\" checked> FAIL (1)",
          "value=\"skip\" checked> skip (1)", "value=\"CRASH\" checked> CRASH (0)",
          "value=\"error\" checked> error (0)"}) {
        // A verdict that no line has still gets its box, with a count of 0.
        EXPECT_NE(html.find(box), std::string::npos) << box;
    }
}

// Puts markup into each of four inputs: the statement's text, the details, the library's output
// and the screen.
TEST(HtmlReport, TextFromScriptsLibrariesAndScreensNeverBecomesMarkup) {
    StatementResult result = Result(Verdict::Fail, "got \"<script>alert(1)</script>\"");
    result.libraryOutput = "</div><img src=x onerror=alert(1)>";
    ScreenImage image;
    // 12 characters of markup and 1908 spaces make 1920 bytes, a full 24 x 80 screen, since rows
    // and columns are not set.
    image.bytes = "<b>&amp;</b>" + std::string(1908, ' ');
    result.image = image;
    const std::string html = Page({Record({{"copyps -> has \"<i>\"", result}})});
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    // The screen already holds the text `&amp;`, so its ampersand must be escaped again. Leaving
    // it alone would show a bare & where the screen had five characters.
    EXPECT_NE(html.find("&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
    // One script element, the page's own.
    EXPECT_EQ(html.find("<script"), html.rfind("<script"));
}

// The addresses are placed in the statement, the details and the screen, so the patterns must tell
// plain text from attributes and elements that load something.
TEST(HtmlReport, ThePageNamesNothingOutsideItself) {
    ScreenImage image;
    image.bytes = "see http://example.invalid/x.png" + std::string(1888, ' ');
    const std::string html =
        Page({Record({{"copyps -> has \"https://a.invalid\"",
                       Result(Verdict::Fail, "url(http://b.invalid)", image)}})});
    // What the data holds is text; the page itself has no attribute or rule that loads anything.
    EXPECT_EQ(std::regex_search(html, std::regex(R"((src|href|action|data)\s*=\s*["']?[a-z]+:)")),
              false);
    EXPECT_EQ(std::regex_search(html, std::regex(R"(@import|<link|<iframe|<object|<embed)")),
              false);
    // This policy directive tells the browser to refuse loads that are not expressly allowed, a
    // second barrier behind the two pattern checks.
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

// The buffer may be larger than the screen: 24 x 80 uses 1920 of 4000 bytes, and the rest must not
// add rows. With no size given, the byte count decides: 2000 bytes do not fit 1920, so the next
// size, 32 x 80 with 2560 cells, is taken.
TEST(HtmlReport, AScreenIsAGridOfTheSessionsSize) {
    struct Case {
        std::int32_t rows, columns;
        std::size_t bytes;
        std::size_t wantRows, wantColumns;
    } const cases[] = {
        {24, 80, 4000, 24, 80}, {27, 132, 4000, 27, 132}, {43, 80, 4000, 43, 80},
        {0, 0, 1920, 24, 80},  // the library did not say: the smallest standard screen
        {0, 0, 2000, 32, 80},
    };
    for (const Case& c : cases) {
        ScreenImage image;
        image.rows = c.rows;
        image.columns = c.columns;
        image.bytes = std::string(c.bytes, '\0');
        // Only cells inside the expected grid become x; the rest stay null. The minimum matters in
        // the last case, where the grid has 2560 cells but the data ends after 2000.
        image.bytes.replace(0, std::min(c.bytes, c.wantRows * c.wantColumns),
                            std::string(std::min(c.bytes, c.wantRows * c.wantColumns), 'x'));
        const std::string html =
            Page({Record({{"copyps -> has \"y\"", Result(Verdict::Fail, "", image)}})});
        SCOPED_TRACE(std::to_string(c.wantRows) + "x" + std::to_string(c.wantColumns));
        EXPECT_NE(html.find("data-rows=\"" + std::to_string(c.wantRows) + "\" data-columns=\"" +
                            std::to_string(c.wantColumns) + "\""),
                  std::string::npos);
        const std::vector<std::string> rows = GridRows(html);
        ASSERT_EQ(rows.size(), c.wantRows);
        // In the last case the data fills 25 rows, so this also checks that the 7 rows behind it
        // are padded to full width.
        for (const std::string& row : rows) EXPECT_EQ(row.size(), c.wantColumns);
    }
}

// The bit 0x20 is set in 0xE0 and 0xEC (protected) and clear in 0xC0 (unprotected); 0xEC also has
// both bits of 0x0C set, which makes its field not displayed. An attribute byte takes up a cell of
// its own and is drawn as a blank.
TEST(HtmlReport, AttributeBytesTellProtectedFromUnprotectedFields) {
    // Row 1: a protected field "Name:", then an unprotected one holding "joe" and nulls, and
    // one that is not displayed.
    ScreenImage image;
    image.rows = 24;
    image.columns = 80;
    image.attributes = true;
    image.bytes = std::string(1920, ' ');
    image.bytes.replace(0, 6, "\xE0Name:");
    // The explicit length of 6 keeps the two trailing nulls, which a plain literal would lose.
    // They must appear as two spaces in a span of their own, marked n.
    image.bytes.replace(6, 6, std::string("\xC0joe\0\0", 6));
    image.bytes.replace(12, 5,
                        "\xEC"
                        "pw!!");
    const std::string html =
        Page({Record({{"copyps -> has \"y\"", Result(Verdict::Fail, "", image)}})});
    EXPECT_NE(
        html.find(
            "<span class=\"a\"> </span><span class=\"p\">Name:</span><span class=\"a\"> </span>"
            "<span class=\"u\">joe</span><span class=\"u n\">  </span><span class=\"a\"> </span>"
            "<span class=\"p h\">pw!!"),
        std::string::npos)
        << html.substr(html.find("<div class=\"row\">"), 400);
    EXPECT_NE(html.find("protected</span>"), std::string::npos) << "a legend";

    // Without ATTRB the same bytes are characters of the code page.
    image.attributes = false;
    const std::string plain =
        Page({Record({{"copyps -> has \"y\"", Result(Verdict::Fail, "", image)}})});
    EXPECT_EQ(plain.find("class=\"p\""), std::string::npos);
    // In UTF-8 the character U+00E0 is the two bytes C3 A0, so the byte from the screen has been
    // converted and not copied.
    EXPECT_NE(plain.find("\xC3\xA0Name:"), std::string::npos) << "0xE0 is a character there";
}

TEST(HtmlReport, ThePositionsAnAtLookedAtAreMarkedAndSayWhetherItHeld) {
    ScreenImage image;
    image.rows = 24;
    image.columns = 80;
    image.bytes = std::string(1920, ' ');
    // Positions count from 1 and offsets from 0, so offset 322 is position 323. As 322 = 4 * 80 +
    // 2, that is row 5, column 3.
    image.bytes.replace(322, 5, "READY");
    StatementResult result = Result(Verdict::Fail, "", image);
    // Only the second `at` has a mismatch, so its cells must be marked as missed while those at
    // 323 stay plain marks.
    result.mismatches.push_back({"at 1841 \"DONE\"", "at 1841 \"    \""});
    const std::string html =
        Page({Record({{"copyps -> at 323 \"READY\" at 1841 \"DONE\"", result}})});
    // Each cell gets its own span: data-at repeats the start of the `at`, while data-position
    // moves on from 323 to 327.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NE(html.find("<span class=\"m\" data-at=\"323\" data-position=\"" +
                            std::to_string(323 + i) + "\" title=\"at 323\">" +
                            std::string(1, "READY"[i]) + "</span>"),
                  std::string::npos)
            << i;
    }
    EXPECT_NE(
        html.find(
            "<span class=\"m miss\" data-at=\"1841\" data-position=\"1844\" title=\"at 1841: did "
            "not hold\"> </span>"),
        std::string::npos);
    // "DONE" has four characters, so the marks cover 1841 to 1844 and must stop there.
    EXPECT_EQ(html.find("data-position=\"1845\""), std::string::npos);
    // The marked cells are still the grid's: row 5 is 80 columns with READY from column 3.
    EXPECT_EQ(GridRows(html)[4], "  READY" + std::string(73, ' '));
}

// The same screen is rendered three times: passing with default options, passing with copies on,
// and failing with default options. The caption also differs between a passing copy and a failure.
TEST(HtmlReport, APassingCopyIsDrawnOnlyWhenAskedAndAFailureAlways) {
    ScreenImage image;
    image.bytes = "Welcome" + std::string(1913, ' ');
    const std::vector<ScriptRecord> records = {
        Record({{"copyps", Result(Verdict::Ok, "", image)}})};
    EXPECT_EQ(Page(records).find("<div class=\"screen\""), std::string::npos);
    script::HtmlOptions copies;
    copies.copies = true;
    EXPECT_NE(Page(records, copies).find("the screen this Copy PS gave (24 x 80)"),
              std::string::npos);
    const std::vector<ScriptRecord> failed = {
        Record({{"copyps -> has \"x\"", Result(Verdict::Fail, "", image)}})};
    // No options are passed here, so the failure alone is what brings the screen onto the page.
    EXPECT_NE(Page(failed).find("the screen after the line (24 x 80)"), std::string::npos);
}

}  // namespace
