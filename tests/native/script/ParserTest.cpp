// The grammar: every named form and the generic call give the one call they spell, each
// expectation and escape reads as written, and each wrong line gives its exact message and
// column. Whole files: BOM, line ends, UTF-8, and nothing parsed after an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/Parser.h"
#include "tests/native/support/Fakes.h"

// What an unknown statement is told it could be: call, pause and each named form of the function
// table, in the table's order.
#define HC_STATEMENTS                                                                            \
    "call, pause, startup, cleanup, async, connect, disconnect, sendkey, wait, copyps, search, querycursor, "             \
    "copypstostring, setparams, querysessions, copyoia, queryattribute, copystring, pausecall, " \
    "querysystem, resetsystem, querystatus, startnotify, queryupdate, stopnotify, searchfield, " \
    "fieldposition, fieldlength, copytofield, copyfield, setcursor, convert, set, columns, include, teardown or a comment"

namespace {

using script::Call;
using script::ExpectationKind;
using script::LineParser;
using script::ParseScript;
using script::Statement;
using script::StatementKind;
using testing_support::FakeCodePage;

// Flattens a call to one line, so a table row can hold the expected result as plain text and one
// string comparison covers all five values. A mismatch then prints both lines in full, which shows
// at once which value differs. The wording and order here are repeated in the rows of kValid, so a
// change to either must be made in both.
std::string Describe(const Call& call) {
    // PrintToString puts the data in quotes and escapes bytes that do not print, so empty data
    // shows as "" and a zero byte or byte E9 stays visible in the text as \0 or \xE9. A plain
    // append would leave these bytes raw in the failure message.
    return "function " + std::to_string(call.function) + " data " + testing::PrintToString(call.data) +
           " length " + std::to_string(call.length) + " position " + std::to_string(call.position) +
           " buffer " + std::to_string(call.buffer);
}

// A pause returns early with its milliseconds alone, as it makes no call. Anything else gives the
// text of its call, then its expectations in the order the parser stored them, each after a bar.
// So "copyps -> rc 0xFFFF within 0" ends in "| rc 65535 | within 0".
std::string Describe(const Statement& statement) {
    if (statement.kind == StatementKind::Pause) return "pause " + std::to_string(statement.pauseMs);
    std::string text = Describe(statement.call);
    for (const script::Expectation& e : statement.expectations) {
        // The enumerator's value is the index, so these words must stand in the order in which
        // ExpectationKind declares its kinds. Moving a kind would print the wrong word, and a kind
        // added past the last one would read beyond the array.
        static const char* const kNames[] = {"rc", "length", "data", "has", "at"};
        text += " | ";
        text += kNames[static_cast<int>(e.kind)];
        // The two conditions overlap on purpose. A return code and a length print a number, data
        // and has print bytes, and at passes both tests, which gives "at 3 "ef"" with the position
        // before the string.
        if (e.kind != ExpectationKind::Data && e.kind != ExpectationKind::Has) text += " " + std::to_string(e.number);
        if (e.kind != ExpectationKind::ReturnCode && e.kind != ExpectationKind::Length) {
            text += " " + testing::PrintToString(e.bytes);
        }
    }
    // A negative withinMs stands for no time limit, while 0 is a limit that a script may write, so
    // the test is >= 0 and not > 0. The limit belongs to the whole statement and prints last
    // wherever it was written: "within 5000 at 3 ..." still ends in "| within 5000".
    if (statement.withinMs >= 0) text += " | within " + std::to_string(statement.withinMs);
    return text;
}

// What the one-line tests need from a parse, held by value so that it outlives the parser's
// result. An empty error means that the parse succeeded, which lets a test compare it with "" and
// see the message itself when that fails.
struct Parsed {
    std::vector<Statement> statements;
    std::string error;
};

// Parses the text as a whole file named t.hls, which is why the messages expected from it begin
// with "t.hls:1:". It takes a std::string and not a C string so that a caller can pass a line with
// a zero byte in it. The code page is the fake, so the conversions do not depend on the machine's
// own code page.
Parsed ParseLine(const std::string& line) {
    FakeCodePage codePage;
    script::ParseResult result = ParseScript("t.hls", line, codePage);
    // The error is tested before Text() is called on it, since a good line leaves it unset.
    return {result.script.statements, result.error ? result.error->Text() : ""};
}

// A row pairs a line with the description of its statement, so the table also pins the defaults:
// "connect" alone passes session A, and "querystatus B length 17" changes the length but leaves
// the buffer at 18. The length counts bytes after conversion: é and the euro sign take five bytes
// in UTF-8 but give length 2.
struct ValidCase {
    // A C string ends at its first zero byte, so a row cannot hold a raw one. The rows about zero
    // bytes spell the escape out, as a backslash and a 0 or as \x00, and leave it to the parser to
    // make the byte.
    const char* line;
    const char* call;  // as Describe gives it
};

// Each named form passes what the function table gives it; the generic call the same values.
const ValidCase kValid[] = {
    {"connect A", "function 1 data \"A\" length 1 position 0 buffer 0"},
    {"connect \"B\"", "function 1 data \"B\" length 1 position 0 buffer 0"},
    {"connect \"\"", "function 1 data \"\" length 0 position 0 buffer 0"},
    {"connect", "function 1 data \"A\" length 1 position 0 buffer 0"},
    {"disconnect", "function 2 data \"A\" length 1 position 0 buffer 0"},
    {"sendkey \"user1@Tsecret@E\"", "function 3 data \"user1@Tsecret@E\" length 15 position 0 buffer 0"},
    {"copyps", "function 5 data \"\" length 0 position 0 buffer 4000"},
    {"copyps length 1920", "function 5 data \"\" length 1920 position 0 buffer 4000"},
    {"search \"READY\"", "function 6 data \"READY\" length 5 position 1 buffer 0"},
    {"search \"READY\" from 100", "function 6 data \"READY\" length 5 position 100 buffer 0"},
    {"querycursor", "function 7 data \"\" length 0 position 0 buffer 0"},
    {"copystring \"abc\" at 736", "function 15 data \"abc\" length 3 position 736 buffer 0"},
    {"setcursor 1860", "function 40 data \"\" length 0 position 1860 buffer 0"},
    // The named forms of the further functions.
    {"wait", "function 4 data \"\" length 0 position 0 buffer 0"},
    {"copypstostring at 1 length 1920", "function 8 data \"\" length 1920 position 1 buffer 0"},
    {"copypstostring length 80 at 161", "function 8 data \"\" length 80 position 161 buffer 0"},
    {"setparams \"STREOT,EOT=!\"", "function 9 data \"STREOT,EOT=!\" length 12 position 0 buffer 0"},
    {"querysessions", "function 10 data \"\" length 312 position 0 buffer 312"},
    {"querysessions length 12", "function 10 data \"\" length 12 position 0 buffer 312"},
    {"copyoia", "function 13 data \"\" length 103 position 0 buffer 103"},
    {"queryattribute 656", "function 14 data \"\" length 0 position 656 buffer 0"},
    {"pausecall 4", "function 18 data \"\" length 4 position 0 buffer 0"},
    {"pausecall -1", "function 18 data \"\" length -1 position 0 buffer 0"},
    {"querysystem", "function 20 data \"\" length 0 position 0 buffer 35"},
    {"resetsystem", "function 21 data \"\" length 0 position 0 buffer 0"},
    {"querystatus", "function 22 data \"A\" length 18 position 0 buffer 18"},
    {"querystatus \" \"", "function 22 data \" \" length 18 position 0 buffer 18"},
    {"querystatus B length 17", "function 22 data \"B\" length 17 position 0 buffer 18"},
    {"querystatus length 17", "function 22 data \"A\" length 17 position 0 buffer 18"},
    {"startnotify B", "function 23 data \"AB\" length 2 position 0 buffer 0"},
    {"startnotify p", "function 23 data \"AP\" length 2 position 0 buffer 0"},
    {"queryupdate", "function 24 data \"A\" length 1 position 0 buffer 0"},
    {"stopnotify A", "function 25 data \"A\" length 1 position 0 buffer 0"},
    {"searchfield \"READY\" at 1841", "function 30 data \"READY\" length 5 position 1841 buffer 0"},
    {"fieldposition \"NU\" at 1", "function 31 data \"NU\" length 2 position 1 buffer 0"},
    {"fieldlength \"T \" at 656", "function 32 data \"T \" length 2 position 656 buffer 0"},
    {"copytofield \"bob\" at 660", "function 33 data \"bob\" length 3 position 660 buffer 0"},
    {"copyfield at 656 length 8", "function 34 data \"\" length 8 position 656 buffer 0"},
    {"convert P at 1861", "function 99 data \"AP\" length 0 position 1861 buffer 0"},
    {"convert R row 24 at 80", "function 99 data \"AR\" length 24 position 80 buffer 0"},
    {"call 5 buffer 1920", "function 5 data \"\" length 0 position 0 buffer 1920"},
    {"call 3 data \"ab\"", "function 3 data \"ab\" length 2 position 0 buffer 0"},
    {"call 3 buffer 20 position 7 length 10 data \"ab\"",
     "function 3 data \"ab\" length 10 position 7 buffer 20"},
    {"call 99", "function 99 data \"\" length 0 position 0 buffer 0"},
    {"call 18 length 4", "function 18 data \"\" length 4 position 0 buffer 0"},
    {"call -1 length -5 position -2147483648", "function -1 data \"\" length -5 position -2147483648 buffer 0"},
    {"call 5 length 65535 buffer 65535", "function 5 data \"\" length 65535 position 0 buffer 65535"},
    // Keywords in any case; the session name stays as written.
    {"CONNECT b", "function 1 data \"b\" length 1 position 0 buffer 0"},
    {"Copystring \"x\" AT 5", "function 15 data \"x\" length 1 position 5 buffer 0"},
    // Numbers.
    {"setcursor 0x10", "function 40 data \"\" length 0 position 16 buffer 0"},
    {"setcursor 0X7fffFFFF", "function 40 data \"\" length 0 position 2147483647 buffer 0"},
    {"setcursor -0x80000000", "function 40 data \"\" length 0 position -2147483648 buffer 0"},
    {"setcursor +5", "function 40 data \"\" length 0 position 5 buffer 0"},
    {"setcursor -0", "function 40 data \"\" length 0 position 0 buffer 0"},
    {"setcursor 007", "function 40 data \"\" length 0 position 7 buffer 0"},
    // Escapes: \xHH is that byte, not a character to convert.
    {R"(sendkey "\\\"\t\r\n\0\x41\xff\xFF")",
     "function 3 data \"\\\\\\\"\\t\\r\\n\\0A\\xFF\\xFF\" length 9 position 0 buffer 0"},
    {R"(sendkey "a\x00b")", "function 3 data \"a\\0b\" length 3 position 0 buffer 0"},
    // Characters through the code page: é is E9, the euro sign 80 in the fake's code page.
    {"sendkey \"\xC3\xA9\xE2\x82\xAC\"", "function 3 data \"\\xE9\\x80\" length 2 position 0 buffer 0"},
    {"sendkey \"tab\there\"", "function 3 data \"tab\\there\" length 8 position 0 buffer 0"},
    // Comments and where they do not start.
    {"copyps # a comment with \"a quote", "function 5 data \"\" length 0 position 0 buffer 4000"},
    {"sendkey \"a#b\"# c", "function 3 data \"a#b\" length 3 position 0 buffer 0"},
    {"  \tquerycursor\t ", "function 7 data \"\" length 0 position 0 buffer 0"},
    // Expectations.
    {"copyps -> rc 0", "function 5 data \"\" length 0 position 0 buffer 4000 | rc 0"},
    {"copyps->rc 0", "function 5 data \"\" length 0 position 0 buffer 4000 | rc 0"},
    {"copyps -> within 5000 at 3 \"ef\" has \"cd\" data \"ab\" length 5 rc -1",
     "function 5 data \"\" length 0 position 0 buffer 4000 | at 3 \"ef\" | has \"cd\" | data \"ab\" | length 5 | "
     "rc -1 | within 5000"},
    {"copyps -> at 1 \"a\" has \"b\" at 3 \"c\" has \"d\"",
     "function 5 data \"\" length 0 position 0 buffer 4000 | at 1 \"a\" | has \"b\" | at 3 \"c\" | has \"d\""},
    {"querycursor -> length 656", "function 7 data \"\" length 0 position 0 buffer 0 | length 656"},
    {"copyps -> rc 0xFFFF within 0", "function 5 data \"\" length 0 position 0 buffer 4000 | rc 65535 | within 0"},
    {"copyps -> has \"\\0\"", "function 5 data \"\" length 0 position 0 buffer 4000 | has \"\\0\""},
    {"pause 200", "pause 200"},
    {"pause 0", "pause 0"},
};

// Runs the table through ParseScript. The same rows are read again through LineParser further
// down, so a new row is checked on both paths.
TEST(ScriptParser, EachValidLineGivesItsCall) {
    for (const ValidCase& c : kValid) {
        Parsed parsed = ParseLine(c.line);
        // The error is compared first, so a line that is wrongly refused fails with the parser's
        // own message and not just with a count of 0.
        ASSERT_EQ(parsed.error, "") << c.line;
        // This has to stop the test and not just record a failure, because the next line reads
        // element 0.
        ASSERT_EQ(parsed.statements.size(), 1u) << c.line;
        EXPECT_EQ(Describe(parsed.statements[0]), c.call) << c.line;
    }
}

// The statement's text is what was written, with three changes: a run of blanks or tabs between
// words becomes one blank, the arrow gets a blank on each side, and a comment is dropped. Nothing
// else is normalised, so COPYPS keeps its capitals, 0x10 stays hexadecimal, and the two blanks
// inside "READY  now" survive because they are in a string.
TEST(ScriptParser, StatementTextIsAsWrittenWithBlanksRunTogether) {
    struct Case {
        const char* line;
        const char* text;
        // The text of the first expectation alone, without the arrow or what follows it: "has ...
        // within 10" gives just the has part. It is null for a pause, which has no expectations to
        // look at.
        const char* firstExpectation;
    } const cases[] = {
        {"copyps                             -> rc 0   # note", "copyps -> rc 0", "rc 0"},
        {"\tsearch  \"READY  now\"\tfrom 5 ->  length  0x10", "search \"READY  now\" from 5 -> length 0x10",
         "length 0x10"},
        {"copyps->has \"a\\\"b\" within 10", "copyps -> has \"a\\\"b\" within 10", "has \"a\\\"b\""},
        {"COPYPS -> AT 3 \"x\"", "COPYPS -> AT 3 \"x\"", "AT 3 \"x\""},
        {"pause   5", "pause 5", nullptr},
    };
    for (const Case& c : cases) {
        Parsed parsed = ParseLine(c.line);
        // The parse error is added to the message, since a refused line is the likely reason for a
        // count other than 1.
        ASSERT_EQ(parsed.statements.size(), 1u) << c.line << parsed.error;
        EXPECT_EQ(parsed.statements[0].text, c.text) << c.line;
        if (c.firstExpectation != nullptr) {
            // Guards the read of element 0 below, which would be undefined on an empty vector.
            ASSERT_FALSE(parsed.statements[0].expectations.empty()) << c.line;
            EXPECT_EQ(parsed.statements[0].expectations[0].text, c.firstExpectation) << c.line;
        }
    }
}

// Both halves matter: such a line is no error, and it leaves no empty statement behind for a
// caller to run.
TEST(ScriptParser, BlankLinesAndCommentsAreNoStatements) {
    // The lone "\r" is what is left of an empty line in a file with CR LF ends once it has been
    // split at the LF, so it has to count as blank.
    for (const char* line : {"", "   ", "\t", "# a comment", "   # indented", "#", "\r"}) {
        Parsed parsed = ParseLine(line);
        EXPECT_EQ(parsed.error, "") << line;
        EXPECT_TRUE(parsed.statements.empty()) << line;
    }
}

// The error text starts with the column, which counts from 1 and in characters, not bytes. In the
// row with é and the euro sign before a stray x, the x is character 14 though it is byte 17. Where
// something is missing at the end of a line, the column is one past the last character:
// "setcursor" has nine characters and reports 10.
struct InvalidCase {
    // Some rows split a literal after a hexadecimal escape, as in "a\xFF" "b". C++ takes as many
    // hexadecimal digits as follow \x, so without the split the b would become part of the escape.
    const char* line;
    const char* error;  // everything after "t.hls:1:"
};

// The rows also fix which of two possible complaints wins. Digits with a letter at the end are no
// number at all, however many there are, so 9999999999999999999x is "expected a position" and not
// "out of range". Keywords are compared without regard to case, so "rc 0 RC 1" is a repeat and is
// named in lower case. While rc, length, data and within may stand once, has and at may be
// repeated, as rows in kValid show.
const InvalidCase kInvalid[] = {
    {"foo", "1: error: unknown statement 'foo': expected " HC_STATEMENTS},
    {"  -> rc 0", "3: error: unknown statement '->': expected " HC_STATEMENTS},
    {"\"copyps\"", "1: error: unknown statement '\"copyps\"': expected " HC_STATEMENTS},
    {"sendkey \"abc", "9: error: missing closing quote of this string"},
    {"sendkey \"abc\\\"", "9: error: missing closing quote of this string"},
    {R"(sendkey "a\qb")", R"(11: error: bad escape '\q': expected \\, \", \t, \r, \n, \0, \$ or \xHH)"},
    {R"(sendkey "a\)", R"(11: error: bad escape '\': expected \\, \", \t, \r, \n, \0, \$ or \xHH)"},
    {R"(sendkey "\x4")", R"(10: error: bad escape '\x4"': \x takes two hexadecimal digits)"},
    {R"(sendkey "\xg0")", R"(10: error: bad escape '\xg': \x takes two hexadecimal digits)"},
    {"setcursor 2147483648",
     "11: error: number out of range: '2147483648' is not between -2147483648 and 2147483647"},
    {"setcursor -2147483649",
     "11: error: number out of range: '-2147483649' is not between -2147483648 and 2147483647"},
    {"setcursor 0x80000000",
     "11: error: number out of range: '0x80000000' is not between -2147483648 and 2147483647"},
    {"setcursor 99999999999999999999999",
     "11: error: number out of range: '99999999999999999999999' is not between -2147483648 and 2147483647"},
    {"setcursor 9999999999999999999x", "11: error: expected a position after setcursor, got '9999999999999999999x'"},
    {"setcursor abc", "11: error: expected a position after setcursor, got 'abc'"},
    {"setcursor 0x", "11: error: expected a position after setcursor, got '0x'"},
    {"setcursor -", "11: error: expected a position after setcursor, got '-'"},
    {"setcursor 1.5", "11: error: expected a position after setcursor, got '1.5'"},
    {"setcursor", "10: error: expected a position after setcursor, got the end of the line"},
    {"setcursor \"5\"", "11: error: expected a position after setcursor, got '\"5\"'"},
    // A character outside the code page is named where it stands, in characters of the line.
    {"sendkey \"a\xC4\x80" "b\"", "11: error: U+0100 '\xC4\x80' is not in the ANSI code page"},
    {"sendkey \"\xC3\xA9\\x41\xF0\x9F\x98\x80\"", "15: error: U+01F600 '\xF0\x9F\x98\x80' is not in the ANSI code page"},
    {"copyps -> has \"\xE2\x84\xA2\"", "16: error: U+2122 '\xE2\x84\xA2' is not in the ANSI code page"},
    {"sendkey \"\xC3\xA9\xE2\x82\xAC\" x", "14: error: unexpected 'x' after sendkey: expected -> or the end of the line"},
    {"copyps ->", "10: error: expected rc, length, data, has, at, within, timeout or required after ->"},
    {"copyps -> # why", "11: error: expected rc, length, data, has, at, within, timeout or required after ->"},
    {"copyps -> rx 0", "11: error: unknown expectation 'rx': expected rc, length, data, has, at, within, timeout or required"},
    {"copyps -> rc 0 -> rc 1", "16: error: unknown expectation '->': expected rc, length, data, has, at, within, timeout or required"},
    {"copyps -> rc 0 RC 1", "16: error: repeated expectation 'rc'"},
    {"copyps -> within 5 within 6", "20: error: repeated expectation 'within'"},
    {"copyps -> data \"a\" data \"b\"", "20: error: repeated expectation 'data'"},
    {"copyps -> length 1 at 1 \"a\" LENGTH 2", "29: error: repeated expectation 'length'"},
    {"copyps -> rc", "13: error: expected a return code after rc, got the end of the line"},
    {"copyps -> has 5", "15: error: expected a string after has, got '5'"},
    {"copyps -> data", "15: error: expected a string after data, got the end of the line"},
    {"copyps -> at 5", "15: error: expected a string after the position, got the end of the line"},
    {"copyps -> at 0 \"x\"", "14: error: expected a position of 1 or more after at, got 0"},
    {"copyps -> within -5", "18: error: expected 0 or more milliseconds after within, got -5"},
    {"sendkey", "8: error: expected a string after sendkey, got the end of the line"},
    {"sendkey A", "9: error: expected a string after sendkey, got 'A'"},
    {"search -> rc 0", "8: error: expected a string after search, got '->'"},
    {"copystring \"abc\"", "17: error: expected 'at N' after copystring: it needs a position"},
    {"copystring \"abc\" -> rc 0", "18: error: expected 'at N' after copystring: it needs a position"},
    {"copystring \"abc\" at 1 at 2", "23: error: repeated 'at'"},
    {"connect AB", "9: error: expected a session name (a letter or a string) after connect, got 'AB'"},
    {"connect 1", "9: error: expected a session name (a letter or a string) after connect, got '1'"},
    {"querycursor 5", "13: error: unexpected '5' after querycursor: expected -> or the end of the line"},
    {"copyps from 5", "8: error: unexpected 'from' after copyps: expected 'length N', -> or the end of the line"},
    {"search \"a\" at 5",
     "12: error: unexpected 'at' after search: expected 'from N', -> or the end of the line"},
    {"copyps length 65536", "15: error: length 65536 is more than 65535, the most a length may be"},
    {"copyps length 1 length 2", "17: error: repeated 'length'"},
    // The further named forms: a length or a row that must be there, a mode letter, pausecall's
    // half seconds.
    {"copypstostring at 1", "20: error: expected 'length N' after copypstostring: it needs a length"},
    {"copypstostring length 5", "24: error: expected 'at N' after copypstostring: it needs a position"},
    {"copyfield at 656 -> rc 0", "18: error: expected 'length N' after copyfield: it needs a length"},
    {"pausecall", "10: error: expected a number after pausecall, got the end of the line"},
    {"pausecall \"4\"", "11: error: expected a number after pausecall, got '\"4\"'"},
    {"pausecall 65536", "11: error: length 65536 is more than 65535, the most a length may be"},
    {"pausecall 4 length 5", "13: error: unexpected 'length' after pausecall: expected -> or the end of the line"},
    {"startnotify", "12: error: expected P, O or B after startnotify, got the end of the line"},
    {"startnotify X", "13: error: expected P, O or B after startnotify, got 'X'"},
    {"startnotify PB", "13: error: expected P, O or B after startnotify, got 'PB'"},
    {"startnotify \"P\"", "13: error: expected P, O or B after startnotify, got '\"P\"'"},
    {"convert O at 5", "9: error: expected P or R after convert, got 'O'"},
    {"convert R row 24", "17: error: expected 'at N' after convert: it needs a position"},
    {"convert R length 24 at 80",
     "11: error: unexpected 'length' after convert: expected 'at N', 'row N', -> or the end of the line"},
    {"convert R row 65536 at 1", "15: error: length 65536 is more than 65535, the most a length may be"},
    {"copyoia at 5", "9: error: unexpected 'at' after copyoia: expected 'length N', -> or the end of the line"},
    {"call", "5: error: expected a function number, got the end of the line"},
    {"call x", "6: error: expected a function number, got 'x'"},
    {"call 5 bogus 1",
     "8: error: unexpected 'bogus': expected data, length, position, buffer, -> or the end of the line"},
    {"call 5 length 1 length 2", "17: error: repeated 'length'"},
    {"call 5 data 5", "13: error: expected a string after data, got '5'"},
    {"call 5 buffer 65536", "15: error: buffer 65536 is not between 0 and 65535"},
    {"call 5 buffer -1", "15: error: buffer -1 is not between 0 and 65535"},
    {"call 5 length 70000", "15: error: length 70000 is more than 65535, the most a length may be"},
    {"call 5 position", "16: error: expected a position, got the end of the line"},
    {"pause", "6: error: expected milliseconds after pause, got the end of the line"},
    {"pause -1", "7: error: expected 0 or more milliseconds after pause, got -1"},
    {"pause 10 -> rc 0", "10: error: pause makes no call, so it takes no expectations"},
    {"pause 10 20", "10: error: unexpected '20' after pause: expected the end of the line"},
    {"setcursor 12345678901234567890123456789012345678901234567890",
     "11: error: number out of range: '1234567890123456789012345678901234567890...' is not between -2147483648 "
     "and 2147483647"},
    // Control characters typed into a string have their escapes; a tab is a character.
    {"sendkey \"a\x01\"", "11: error: control character U+0001 in a string: write it as \\x01"},
    {"sendkey \"a\rb\" -> rc 0", "11: error: control character U+000D in a string: write it as \\x0D"},
    {"copyps -> has \"\x7F\"", "16: error: control character U+007F in a string: write it as \\x7F"},
    {"copyps\x01 -> rc 0", "1: error: unknown statement 'copyps\\x01': expected " HC_STATEMENTS},
    // Bytes that are not UTF-8: a lone lead, an overlong form, a surrogate, a cut sequence.
    {"sendkey \"a\xFF" "b\"", "11: error: the file is not UTF-8: byte 0xFF does not begin a character"},
    {"sendkey \"\xC3\xA9\xC0\x80\"", "11: error: the file is not UTF-8: byte 0xC0 does not begin a character"},
    {"# \xED\xA0\x80", "3: error: the file is not UTF-8: byte 0xED does not begin a character"},
    {"copyps \xE2\x82", "8: error: the file is not UTF-8: byte 0xE2 does not begin a character"},
    {"copyps \x80", "8: error: the file is not UTF-8: byte 0x80 does not begin a character"},
    {"copyps \xF4\x90\x80\x80", "8: error: the file is not UTF-8: byte 0xF4 does not begin a character"},
};

// Compares whole messages, so a change of wording in the parser must be made in the table too.
// Long input is cut in the message: the number of 50 digits is quoted as its first 40 and three
// dots.
TEST(ScriptParser, EachInvalidLineGivesItsMessageAndColumn) {
    for (const InvalidCase& c : kInvalid) {
        Parsed parsed = ParseLine(c.line);
        // The rows leave out the file and line, which are the same for all of them, so they are
        // put in front here. The name must match the one ParseLine passes.
        EXPECT_EQ(parsed.error, std::string("t.hls:1:") + c.error) << c.line;
        // A line with a good call and a bad expectation, such as "copyps -> rx 0", must not leave
        // the call behind without its check.
        EXPECT_TRUE(parsed.statements.empty()) << c.line;
    }
}

// These two lines cannot be rows of the tables, whose C strings would end at the zero byte.
TEST(ScriptParser, AZeroByteTypedIntoAStringIsAnErrorAndInACommentIsNot) {
    // The explicit size of 12 keeps the zero byte: seven letters, a blank, the quote, the a, the
    // zero as character 11, and the closing quote. Without it the string would stop after the a,
    // and the error would be a missing closing quote.
    EXPECT_EQ(ParseLine(std::string("sendkey \"a\0\"", 12)).error,
              "t.hls:1:11: error: control character U+0000 in a string: write it as \\x00");
    // Again the size, 10, is what carries the zero byte, the last character, into the comment. The
    // statement before the comment must still come through.
    Parsed comment = ParseLine(std::string("copyps # \0", 10));
    EXPECT_EQ(comment.error, "");
    EXPECT_EQ(comment.statements.size(), 1u);
}

// LineParser takes one line at a time and keeps its own line count between calls, so the calls to
// Next below depend on their order: each expected line number is the number of calls made so far.
// The name "-" appears in statements and errors just as a file name would.
TEST(ScriptParser, LineParserReadsTheSameGrammarCountingEveryLine) {
    FakeCodePage codePage;
    LineParser lines("-", codePage);
    // Line 1 with a BOM; a blank line and a failing one still count.
    script::LineResult first = lines.Next("\xEF\xBB\xBF" "connect A -> rc 0\r");
    // Checked with ASSERT because the lines below read through the statement.
    ASSERT_TRUE(first.statement);
    EXPECT_EQ(first.statement->line, 1);
    EXPECT_EQ(first.statement->file, "-");
    // Neither the BOM in front nor the CR at the end is part of the text, so a line handed over
    // with its CR reads the same as one without.
    EXPECT_EQ(first.statement->text, "connect A -> rc 0");
    EXPECT_FALSE(lines.Next("").statement);
    script::LineResult bad = lines.Next("copyps -> rx 1");
    ASSERT_TRUE(bad.error);
    // The 3 shows that the blank line was counted. Column 11 is the r of rx, after the ten
    // characters of "copyps -> ".
    EXPECT_EQ(bad.error->Text(), "-:3:11: error: unknown expectation 'rx': expected rc, length, data, has, at, within, timeout or required");
    // A BOM after line 1 is a character like any other.
    script::LineResult bom = lines.Next("\xEF\xBB\xBF" "copyps");
    ASSERT_TRUE(bom.error);
    EXPECT_EQ(bom.error->line, 4);
    EXPECT_EQ(bom.error->column, 1);
    // After two failed lines the parser still reads the next one. That differs from ParseScript,
    // where the first error ends the parse and no statements are returned.
    script::LineResult last = lines.Next("setcursor 5");
    ASSERT_TRUE(last.statement);
    EXPECT_EQ(last.statement->line, 5);
    EXPECT_EQ(last.statement->call.position, 5);
    // Five calls to Next make five lines, with the blank one and the two that failed included.
    EXPECT_EQ(lines.LinesRead(), 5);

    // Each valid and invalid line reads the same as in a file.
    for (const ValidCase& c : kValid) {
        LineParser one("t.hls", codePage);
        script::LineResult result = one.Next(c.line);
        ASSERT_TRUE(result.statement) << c.line;
        EXPECT_EQ(Describe(*result.statement), c.call) << c.line;
    }
    for (const InvalidCase& c : kInvalid) {
        // Here the fresh count is essential: the expected text contains "t.hls:1:", which a parser
        // on its second line could not produce.
        LineParser one("t.hls", codePage);
        script::LineResult result = one.Next(c.line);
        ASSERT_TRUE(result.error) << c.line;
        EXPECT_EQ(result.error->Text(), std::string("t.hls:1:") + c.error) << c.line;
    }
}

// The example at the head of the script format's description, as a user would save it.
const char kExample[] =
    "\xEF\xBB\xBF# log on and check the answer screen\r\n"
    "connect A                          -> rc 0\r\n"
    "sendkey \"user1@Tsecret@E\"          -> rc 0\r\n"
    "copyps                             -> rc 0 has \"READY\" at 1841 \"READY\"\r\n"
    "search \"READY\"                     -> rc 0 length 1841\r\n"
    "querycursor                        -> length 656\r\n"
    "copystring \"abc\" at 736            -> rc 0\r\n"
    "\r\n"
    "setcursor 1860                     -> rc 0\r\n"
    "call 5 buffer 1920                 -> rc 0 has \"Welcome\"\r\n"
    "copyps                             -> has \"DONE\" within 5000\r\n"
    "pause 200\r\n"
    "disconnect                         -> rc 0";

TEST(ScriptParser, WholeFileKeepsLineNumbersAcrossBomBlankLinesAndLineEnds) {
    FakeCodePage codePage;
    script::ParseResult result = ParseScript("logon.hls", kExample, codePage);
    // The text after << is evaluated only if the assertion fails, so the error is not read through
    // when there is none.
    ASSERT_FALSE(result.error) << result.error->Text();
    EXPECT_EQ(result.script.fileName, "logon.hls");
    std::vector<std::string> seen;
    for (const Statement& s : result.script.statements) {
        EXPECT_EQ(s.file, "logon.hls");
        // Number and text are joined so that one comparison of the lists shows a missing, extra or
        // shifted statement together with its neighbours.
        seen.push_back(std::to_string(s.line) + " " + s.text);
    }
    // The parentheses round the vector are needed: the preprocessor does not treat braces as
    // grouping, so the commas in the list would split it into further macro arguments.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "2 connect A -> rc 0",
                        "3 sendkey \"user1@Tsecret@E\" -> rc 0",
                        "4 copyps -> rc 0 has \"READY\" at 1841 \"READY\"",
                        "5 search \"READY\" -> rc 0 length 1841",
                        "6 querycursor -> length 656",
                        "7 copystring \"abc\" at 736 -> rc 0",
                        "9 setcursor 1860 -> rc 0",
                        "10 call 5 buffer 1920 -> rc 0 has \"Welcome\"",
                        "11 copyps -> has \"DONE\" within 5000",
                        "12 pause 200",
                        "13 disconnect -> rc 0",
                    }));
    EXPECT_EQ(result.script.statements[8].withinMs, 5000);
    EXPECT_EQ(result.script.statements[9].kind, StatementKind::Pause);
    EXPECT_EQ(result.script.statements[9].pauseMs, 200);
}

// ParseScript gives all the statements or none, so a caller cannot start a script that would break
// off at a bad line. In the first case two good lines come before the error, and they are dropped
// as well.
TEST(ScriptParser, OneErrorAnywhereMeansNoStatementsAtAll) {
    FakeCodePage codePage;
    struct Case {
        // Raw bytes, not all of them valid UTF-8. In the case with two é before the byte FE, the
        // column is 6 when counted in characters; counted in bytes it would be 8.
        const char* bytes;
        const char* error;
    } const cases[] = {
        {"connect A\nquerycursor\ncopyps -> rc\n", "s.hls:3:13: error: expected a return code after rc, got the end of the line"},
        {"connect A\r\n\r\n  bogus\r\n", "s.hls:3:3: error: unknown statement 'bogus': expected " HC_STATEMENTS},
        // The column of a bad byte counts the characters before it on its line, not bytes.
        {"connect A\n# \xC3\xA9\xC3\xA9 \xFE\n", "s.hls:2:6: error: the file is not UTF-8: byte 0xFE does not begin a character"},
        // The first error is the one named, even if a later line is worse.
        {"copyps ->\n\xFF\n", "s.hls:1:10: error: expected rc, length, data, has, at, within, timeout or required after ->"},
        // A BOM counts for no column.
        {"\xEF\xBB\xBF" "bogus", "s.hls:1:1: error: unknown statement 'bogus': expected " HC_STATEMENTS},
    };
    for (const Case& c : cases) {
        script::ParseResult result = ParseScript("s.hls", c.bytes, codePage);
        ASSERT_TRUE(result.error) << c.bytes;
        // The rows here carry the file name and line as well, since the line differs from case to
        // case and is part of what is tested.
        EXPECT_EQ(result.error->Text(), c.error);
        EXPECT_TRUE(result.script.statements.empty()) << c.bytes;
    }
}

// The buffer's size is the largest of the data's size, the length and the buffer value, plus one
// byte that is zero. For "abc" with length 5 and buffer 8 that is 8 + 1 = 9. A negative length or
// a buffer smaller than the data does not shrink it: with length -10 or buffer 2 it is 3 + 1 = 4.
TEST(ScriptParser, CallBufferHoldsTheDataThenZerosPastTheLargestSize) {
    struct Case {
        const char* line;
        // The expected size with the extra zero byte included, so even querycursor, which has no
        // data, length or buffer, gets 1.
        std::size_t size;
    } const cases[] = {
        {"call 3 data \"abc\"", 4},
        {"call 3 data \"abc\" length 10", 11},
        {"call 3 data \"abc\" length -10", 4},
        {"call 3 data \"abc\" buffer 2", 4},
        {"call 3 data \"abc\" length 5 buffer 8", 9},
        {"copyps", 4001},
        {"querycursor", 1},
    };
    FakeCodePage codePage;
    for (const Case& c : cases) {
        script::ParseResult result = ParseScript("b.hls", c.line, codePage);
        ASSERT_EQ(result.script.statements.size(), 1u) << c.line;
        // A reference into result, which lives until the end of this turn of the loop.
        const Call& call = result.script.statements[0].call;
        const std::string buffer = script::CallBuffer(call);
        EXPECT_EQ(buffer.size(), c.size) << c.line;
        // The data must come first and unchanged, even where the length or buffer asks for more
        // room than it fills.
        EXPECT_EQ(buffer.substr(0, call.data.size()), call.data) << c.line;
        // Searches from the end of the data for a byte that is not zero; npos means there is none.
        // The size check above is needed beside it, since a buffer that ended with the data would
        // also give npos.
        EXPECT_EQ(buffer.find_first_not_of('\0', call.data.size()), std::string::npos) << c.line;
    }
}

}  // namespace
