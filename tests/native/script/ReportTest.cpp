// The text the runner prints and the JUnit XML it writes: the line of each verdict, the screen
// after it, the summary, and XML that holds any statement or screen and counts as the summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/JUnit.h"
#include "script/Report.h"
#include "tests/native/script/ScriptTestSupport.h"

namespace {

using script::Mismatch;
using script::ReportLine;
using script::ReportText;
using script::ScriptRecord;
using script::Statement;
using script::StatementResult;
using script::Summary;
using script::SummaryLine;
using script::Verdict;
using script_testing::Line;

StatementResult Result(Verdict verdict, std::string details, std::vector<Mismatch> mismatches = {},
                       std::vector<std::string> screen = {}, std::int64_t ms = 0) {
    StatementResult result;
    result.verdict = verdict;
    result.details = std::move(details);
    result.mismatches = std::move(mismatches);
    result.screen = std::move(screen);
    result.elapsedMs = ms;
    return result;
}

TEST(ScriptReport, OneLinePerStatementWithItsVerdict) {
    struct Case {
        const char* line;
        std::int32_t number;
        StatementResult result;
        const char* text;
    } const cases[] = {
        {"connect A                -> rc 0", 2, Result(Verdict::Ok, "rc 0, length 0"),
         "t.hls:2: ok  connect A -> rc 0  rc 0, length 0"},
        {"search \"READY\" -> rc 0", 5, Result(Verdict::Fail, "expected rc 0, got rc 24 (Field or String not found)"),
         "t.hls:5: FAIL  search \"READY\" -> rc 0  expected rc 0, got rc 24 (Field or String not found)"},
        {"copyps", 7, Result(Verdict::Crash, "the library crashed with exception 0xC0000005"),
         "t.hls:7: CRASH  copyps  the library crashed with exception 0xC0000005"},
        {"copyps -> has \"DONE\" within 5000", 11, Result(Verdict::Timeout, "no answer within 10000 ms"),
         "t.hls:11: TIMEOUT  copyps -> has \"DONE\" within 5000  no answer within 10000 ms"},
        {"pause 200", 12, Result(Verdict::Ok, ""), "t.hls:12: ok  pause 200"},
        {"disconnect", 13, Result(Verdict::Skip, "not run: the library's host ended at line 7"),
         "t.hls:13: skip  disconnect  not run: the library's host ended at line 7"},
        {"disconnect", 14, Result(Verdict::Skip, ""), "t.hls:14: skip  disconnect"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportLine(Line(c.line, c.number), c.result), c.text);
    }
}

TEST(ScriptReport, TheScreenFollowsItsLine) {
    const Statement statement = Line("copyps -> has \"x\"", 3);
    const StatementResult result =
        Result(Verdict::Fail, "expected has \"x\", got \"\"", {}, {"Line 1:  ab", "Line 2:  cd"});
    EXPECT_EQ(ReportText(statement, result),
              "t.hls:3: FAIL  copyps -> has \"x\"  expected has \"x\", got \"\"\nLine 1:  ab\nLine 2:  cd\n");
    EXPECT_EQ(ReportText(statement, Result(Verdict::Ok, "rc 0, length 0")),
              "t.hls:3: ok  copyps -> has \"x\"  rc 0, length 0\n");
}

TEST(ScriptReport, WhatTheLibraryWroteFollowsItsLineIndentedBeforeTheScreen) {
    const Statement statement = Line("connect A -> rc 0", 1);
    StatementResult result = Result(Verdict::Fail, "expected rc 0, got rc 9", {}, {"Line 1:  ab"});
    result.libraryOutput = "refused\n\tat 127.0.0.1:3271\n";
    EXPECT_EQ(ReportText(statement, result),
              "t.hls:1: FAIL  connect A -> rc 0  expected rc 0, got rc 9\n"
              "    refused\n"
              "    \tat 127.0.0.1:3271\n"
              "Line 1:  ab\n");
    result.libraryOutput = "no line end";
    result.libraryOutputDropped = 70000;
    result.screen.clear();
    EXPECT_EQ(ReportText(statement, result),
              "t.hls:1: FAIL  connect A -> rc 0  expected rc 0, got rc 9\n"
              "    no line end\n"
              "    ... 70000 more bytes not kept\n");
}

TEST(ScriptReport, SummaryCountsCrashAndTimeoutAsFailedAndNamesSkipsOnlyWhenThere) {
    struct Case {
        std::vector<Verdict> verdicts;
        const char* line;
        bool allPassed;
    } const cases[] = {
        {{}, "0 passed, 0 failed", true},
        {{Verdict::Ok, Verdict::Ok, Verdict::Ok}, "3 passed, 0 failed", true},
        {{Verdict::Ok, Verdict::Fail}, "1 passed, 1 failed", false},
        {{Verdict::Ok, Verdict::Crash, Verdict::Skip, Verdict::Skip}, "1 passed, 1 failed, 2 skipped", false},
        {{Verdict::Timeout, Verdict::Fail, Verdict::Skip}, "0 passed, 2 failed, 1 skipped", false},
    };
    for (const auto& c : cases) {
        Summary summary;
        for (Verdict v : c.verdicts) summary.Add(Result(v, ""));
        EXPECT_EQ(SummaryLine(summary), c.line);
        EXPECT_EQ(summary.AllPassed(), c.allPassed) << c.line;
    }
}

ScriptRecord Record(std::string file, std::vector<std::pair<Statement, StatementResult>> lines) {
    ScriptRecord record;
    record.fileName = std::move(file);
    for (auto& [statement, result] : lines) {
        record.statements.push_back(statement);
        record.results.push_back(result);
    }
    return record;
}

TEST(ScriptJUnit, OneSuitePerScriptOneCasePerStatement) {
    const ScriptRecord records[] = {
        Record("logon.hls",
               {{Line("connect A -> rc 0", 2), Result(Verdict::Ok, "rc 0, length 0", {}, {}, 12)},
                {Line("copyps -> rc 0 has \"<&>\"", 3),
                 Result(Verdict::Fail, "expected has \"<&>\", got \"a'b\"",
                        {{"has \"<&>\"", "\"a'b\""}, {"", "wrote 2 bytes past its buffer"}},
                        {"Line 1:  R&D <ok>"}, 1500)},
                {Line("disconnect", 4), Result(Verdict::Skip, "not run: the library's host ended at line 3")}}),
        Record("b.hls", {{Line("copyps", 1), Result(Verdict::Timeout, "no answer within 10000 ms", {}, {}, 10000)},
                         {Line("pause 5", 2), Result(Verdict::Ok, "")}}),
    };
    EXPECT_EQ(script::JUnitXml(records),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites tests=\"5\" failures=\"1\" errors=\"1\" skipped=\"1\" time=\"11.512\">\n"
              "  <testsuite name=\"logon.hls\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" time=\"1.512\">\n"
              "    <testcase name=\"line 2: connect A -&gt; rc 0\" classname=\"logon\" file=\"t.hls\" line=\"2\" "
              "time=\"0.012\"/>\n"
              "    <testcase name=\"line 3: copyps -&gt; rc 0 has &quot;&lt;&amp;&gt;&quot;\" classname=\"logon\" "
              "file=\"t.hls\" line=\"3\" time=\"1.500\">\n"
              "      <failure type=\"FAIL\" message=\"expected has &quot;&lt;&amp;&gt;&quot;, got "
              "&quot;a&apos;b&quot;\">expected: has &quot;&lt;&amp;&gt;&quot;\n"
              "got:      &quot;a&apos;b&quot;\n"
              "got:      wrote 2 bytes past its buffer\n"
              "screen:\n"
              "Line 1:  R&amp;D &lt;ok&gt;\n"
              "</failure>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 4: disconnect\" classname=\"logon\" file=\"t.hls\" line=\"4\" time=\"0.000\">\n"
              "      <skipped message=\"not run: the library&apos;s host ended at line 3\"/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"b.hls\" tests=\"2\" failures=\"0\" errors=\"1\" skipped=\"0\" time=\"10.000\">\n"
              "    <testcase name=\"line 1: copyps\" classname=\"b\" file=\"t.hls\" line=\"1\" time=\"10.000\">\n"
              "      <error type=\"TIMEOUT\" message=\"no answer within 10000 ms\">no answer within 10000 ms\n"
              "</error>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 2: pause 5\" classname=\"b\" file=\"t.hls\" line=\"2\" time=\"0.000\"/>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

TEST(ScriptJUnit, ACrashIsAnErrorAndEachCountAgreesWithTheSummary) {
    const ScriptRecord records[] = {
        Record("a.hls", {{Line("connect A", 1), Result(Verdict::Ok, "")},
                         {Line("copyps -> rc 0", 2), Result(Verdict::Fail, "expected rc 0, got rc 5")},
                         {Line("call 900", 3), Result(Verdict::Crash, "exception 0xC0000005")},
                         {Line("copyps", 4), Result(Verdict::Skip, "not run")}}),
    };
    const std::string xml = script::JUnitXml(records);
    EXPECT_NE(xml.find("<testsuites tests=\"4\" failures=\"1\" errors=\"1\" skipped=\"1\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<error type=\"CRASH\" message=\"exception 0xC0000005\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<failure type=\"FAIL\""), std::string::npos) << xml;
    // The summary counts a crash as failed; JUnit's failures and errors together are that.
    Summary summary;
    for (const StatementResult& result : records[0].results) summary.Add(result);
    EXPECT_EQ(SummaryLine(summary), "1 passed, 2 failed, 1 skipped");
}

TEST(ScriptJUnit, EveryNameInASuiteIsUniqueAndBeginsWithItsLine) {
    // Two statements on the same line and of the same text come from two files of one suite.
    Statement first = Line("copyps -> has \"READY\"", 12);
    Statement again = first;
    again.file = "other.hls";
    const ScriptRecord records[] = {Record("a.hls", {{first, Result(Verdict::Ok, "")},
                                                      {again, Result(Verdict::Ok, "")},
                                                      {again, Result(Verdict::Ok, "")}})};
    const std::string xml = script::JUnitXml(records);
    EXPECT_NE(xml.find("name=\"line 12: copyps -&gt; has &quot;READY&quot;\" classname=\"a\" file=\"t.hls\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"line 12: copyps -&gt; has &quot;READY&quot; (2)\" classname=\"a\" file=\"other.hls\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"line 12: copyps -&gt; has &quot;READY&quot; (3)\""), std::string::npos) << xml;
}

TEST(ScriptJUnit, TheClassNameIsThePathWithoutHlsFoldersJoinedWithDots) {
    struct Case {
        const char* path;
        const char* className;
    } const cases[] = {
        {"logon.hls", "logon"},
        {"nightly/logon.hls", "nightly.logon"},
        {"nightly\\hls\\logon.hls", "nightly.hls.logon"},
        {"./nightly//logon.hls", "nightly.logon"},
        {"C:\\ci\\nightly\\logon.hls", "ci.nightly.logon"},
        {"v1.2/log.on.hls", "v1_2.log_on"},
        {"-", "-"},
        {"noext", "noext"},
        {"a/.hls", "a._hls"},
    };
    for (const Case& c : cases) EXPECT_EQ(script::ClassNameOf(c.path), c.className) << c.path;
}

TEST(ScriptJUnit, WhatTheLibraryWroteIsTheSystemOutOfItsTestcase) {
    StatementResult said = Result(Verdict::Fail, "expected rc 0, got rc 9");
    said.libraryOutput = "cannot reach 127.0.0.1:3271 <refused>\nsecond line";
    said.libraryOutputDropped = 12;
    const ScriptRecord records[] = {Record("a.hls", {{Line("connect A -> rc 0", 1), said},
                                                      {Line("copyps", 2), Result(Verdict::Ok, "")}})};
    const std::string xml = script::JUnitXml(records);
    EXPECT_NE(xml.find("</failure>\n      <system-out>cannot reach 127.0.0.1:3271 &lt;refused&gt;\nsecond line\n"
                       "... 12 more bytes not kept\n</system-out>\n    </testcase>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<system-out>", xml.find("line 2: copyps")), std::string::npos) << "nothing said, none";
}

TEST(ScriptJUnit, ControlCharactersAndBytesThatAreNotUtf8BecomeVisibleText) {
    struct Case {
        std::string text;
        const char* attribute;  // the name attribute as written
    } const cases[] = {
        {std::string("a\x01" "b\x1F" "c", 5), "a\\x01b\\x1Fc"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"tab\there\r\nnext", "tab&#9;here&#13;&#10;next"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bad \xFF\xC0\x80 \xE2\x82", "bad \\xFF\\xC0\\x80 \\xE2\\x82"},
        {"\xEF\xBF\xBE", "\\xEF\\xBF\\xBE"},
        {"\x7F", "\x7F"},
    };
    for (const auto& c : cases) {
        Statement statement = Line("copyps", 1);
        statement.text = c.text;
        const ScriptRecord records[] = {Record("x.hls", {{statement, Result(Verdict::Ok, "")}})};
        const std::string xml = script::JUnitXml(records);
        const std::string expected = std::string("<testcase name=\"line 1: ") + c.attribute + "\" ";
        EXPECT_NE(xml.find(expected), std::string::npos) << testing::PrintToString(c.text) << "\n" << xml;
        for (char b : xml) {
            const unsigned char u = static_cast<unsigned char>(b);
            EXPECT_TRUE(u >= 0x20 || u == '\n') << "byte " << int(u) << " in " << testing::PrintToString(c.text);
        }
    }
    // In a failure's text tab and line ends stay as they are, other control bytes do not.
    Statement statement = Line("copyps", 1);
    const ScriptRecord records[] = {
        Record("x.hls", {{statement, Result(Verdict::Crash, std::string("a\tb\x02", 4))}})};
    EXPECT_NE(script::JUnitXml(records).find(">a\tb\\x02\n</error>"), std::string::npos);
}

}  // namespace
