// The forms a suite is written with: variables from set, the run and the environment, secrets
// kept as pieces, include in place with its own file names, teardown, required and timeout,
// row and column under columns, leading tags, and every error of a file named at once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/Parser.h"
#include "tests/native/support/Fakes.h"

namespace {

using script::ParseContext;
using script::ParseResult;
using script::ParseScript;
using testing_support::FakeCodePage;

std::vector<std::string> ErrorTexts(const ParseResult& result) {
    std::vector<std::string> texts;
    for (const script::ParseError& error : result.errors) texts.push_back(error.Text());
    return texts;
}

class SuiteParser : public ::testing::Test {
  protected:
    SuiteParser() {
        context.readFile = [this](const std::string& name, std::string& bytes, std::string& error) {
            reads.push_back(name);
            return testing_support::ReadFakeFile(files, name, bytes, error);
        };
        context.environment = [this](const std::string& name) -> std::optional<std::string> {
            auto found = environment.find(name);
            if (found == environment.end()) return std::nullopt;
            return found->second;
        };
    }
    ParseResult Parse(const std::string& text, const std::string& name = "s.hls") {
        return ParseScript(name, text, codePage, context);
    }
    // The one statement of a line that must parse.
    script::Statement One(const std::string& line) {
        ParseResult result = Parse(line);
        EXPECT_TRUE(result.errors.empty()) << line << ": " << (result.error ? result.error->Text() : "");
        EXPECT_EQ(result.script.statements.size(), 1u) << line;
        return result.script.statements.empty() ? script::Statement{} : result.script.statements.back();
    }

    FakeCodePage codePage;
    ParseContext context;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> environment;
    std::vector<std::string> reads;
};

TEST_F(SuiteParser, VariablesResolveInStringsAndNumbersAndTheLatestSetWins) {
    context.variables = {{"USER", "from-run"}, {"POS", "1860"}, {"EURO", "\xE2\x82\xAC"}};
    environment = {{"HOST_USER", "env-user"}};
    struct Case {
        const char* script;
        const char* data;
        std::int32_t position;
    } const cases[] = {
        {"sendkey \"${USER}@E\"", "from-run@E", 0},
        {"set USER \"mine\"\nsendkey \"${USER}\"", "mine", 0},
        {"set USER \"a\"\nset USER \"${USER}b\"\nsendkey \"${USER}\"", "ab", 0},
        {"sendkey \"${env:HOST_USER}\"", "env-user", 0},
        {"copystring \"x\" at ${POS}", "x", 1860},
        {"set P 0x10\nsetcursor ${P}", "", 16},
        {"sendkey \"${EURO}\"", "\x80", 0},
        // A dollar sign that begins no variable is itself, and \$ writes one before a brace.
        {"sendkey \"$5 \\${USER}\"", "$5 ${USER}", 0},
    };
    for (const Case& c : cases) {
        script::Statement statement = One(c.script);
        EXPECT_EQ(statement.call.data, c.data) << c.script;
        EXPECT_EQ(statement.call.position, c.position) << c.script;
        EXPECT_TRUE(statement.call.dataPieces.empty()) << c.script;
    }
    // The statement's text is what was written, not what it resolved to.
    EXPECT_EQ(One("sendkey \"${USER}@E\"").text, "sendkey \"${USER}@E\"");
}

TEST_F(SuiteParser, ASecretIsKeptAsAPieceOfItsOwnWhereverItGoes) {
    context.secrets = {{"PASSWORD", "hunter2"}};
    script::Statement statement = One("sendkey \"user1@T${PASSWORD}@E\" -> has \"${PASSWORD}\"");
    EXPECT_EQ(statement.call.data, "user1@Thunter2@E");
    EXPECT_TRUE(statement.call.lengthIsDataSize);
    ASSERT_EQ(statement.call.dataPieces.size(), 3u);
    EXPECT_EQ(statement.call.dataPieces[0].bytes, "user1@T");
    EXPECT_EQ(statement.call.dataPieces[1].secret, "PASSWORD");
    EXPECT_EQ(statement.call.dataPieces[1].bytes, "hunter2");
    EXPECT_EQ(statement.call.dataPieces[2].bytes, "@E");
    ASSERT_EQ(statement.expectations.size(), 1u);
    ASSERT_EQ(statement.expectations[0].pieces.size(), 1u);
    EXPECT_EQ(statement.expectations[0].pieces[0].secret, "PASSWORD");
    EXPECT_EQ(statement.text.find("hunter2"), std::string::npos) << statement.text;

    // Through a variable set from it, the secret stays a piece.
    script::Statement through = One("set LOGON \"u@T${PASSWORD}\"\nsendkey \"${LOGON}@E\"");
    ASSERT_EQ(through.call.dataPieces.size(), 3u);
    EXPECT_EQ(through.call.dataPieces[1].secret, "PASSWORD");
    EXPECT_EQ(through.call.dataPieces[2].bytes, "@E");

    // Where a number goes it would be printed, so it may not stand there; the message never
    // shows the value.
    ParseResult number = Parse("setcursor ${PASSWORD}");
    ASSERT_TRUE(number.error);
    EXPECT_EQ(number.error->Text(),
              "s.hls:1:11: error: a secret cannot stand where a position after setcursor goes: it would be printed there");
}

TEST_F(SuiteParser, IncludeRunsTheOtherFilesLinesInPlaceUnderTheirOwnNames) {
    files["suite/common/logon.hls"] = "set USER \"shared\"\nconnect A -> rc 0\n";
    files["suite/a.hls"] = "";
    ParseResult result = Parse("include \"common/logon.hls\"\nsendkey \"${USER}\"\n", "suite/a.hls");
    ASSERT_TRUE(result.errors.empty()) << ErrorTexts(result).front();
    ASSERT_EQ(result.script.statements.size(), 2u);
    EXPECT_EQ(result.script.statements[0].file, "suite/common/logon.hls");
    EXPECT_EQ(result.script.statements[0].line, 2);
    EXPECT_EQ(result.script.statements[1].file, "suite/a.hls");
    EXPECT_EQ(result.script.statements[1].call.data, "shared") << "a set in the included file carries on";
    EXPECT_EQ(reads, (std::vector<std::string>{"suite/common/logon.hls"}));

    EXPECT_EQ(script::IncludedName("x/y.hls", "z.hls"), "x/z.hls");
    EXPECT_EQ(script::IncludedName("x\\y.hls", "z.hls"), "x\\z.hls");
    EXPECT_EQ(script::IncludedName("x\\y.hls", "common/z.hls"), "x\\common\\z.hls");
    EXPECT_EQ(script::IncludedName("x/y.hls", "common\\z.hls"), "x/common/z.hls");
    EXPECT_EQ(script::IncludedName("y.hls", "z.hls"), "z.hls");
    EXPECT_EQ(script::IncludedName("x/y.hls", "C:\\s\\z.hls"), "C:\\s\\z.hls");
    EXPECT_EQ(script::IncludedName("x/y.hls", "/s/z.hls"), "/s/z.hls");
}

TEST_F(SuiteParser, IncludeCyclesMissingFilesAndTeardownInAnIncludedFileAreErrors) {
    files["a.hls"] = "include \"b.hls\"\n";
    files["b.hls"] = "connect A\ninclude \"a.hls\"\n";
    files["self.hls"] = "include \"self.hls\"\n";
    files["down.hls"] = "teardown\n";
    context.secrets = {{"PASSWORD", "hunter2"}};
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    } const cases[] = {
        {"a.hls", "include \"b.hls\"\n", "b.hls:2:1: error: include cycle: a.hls includes b.hls includes a.hls"},
        {"self.hls", "include \"self.hls\"\n", "self.hls:1:1: error: include cycle: self.hls includes self.hls"},
        {"m.hls", "connect A\n  include \"gone.hls\"\n", "m.hls:2:3: error: cannot include gone.hls: no such file"},
        {"m.hls", "include \"down.hls\"\n",
         "down.hls:1:1: error: teardown belongs to the script that is run, not to one it includes"},
        {"m.hls", "include gone.hls\n", "m.hls:1:9: error: expected a file name in quotes after include, got 'gone.hls'"},
        // Its name would be printed with the file's errors.
        {"m.hls", "include \"${PASSWORD}.hls\"\n", "m.hls:1:9: error: a secret cannot name a file to include: it would be printed"},
    };
    for (const Case& c : cases) {
        ParseResult result = Parse(c.script, c.name);
        ASSERT_TRUE(result.error) << c.script;
        EXPECT_EQ(result.error->Text(), c.error);
        EXPECT_TRUE(result.script.statements.empty());
    }
    context.readFile = nullptr;
    ParseResult refused = Parse("include \"b.hls\"\n");
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->what.find("cannot be read here"), std::string::npos) << refused.error->what;
}

TEST_F(SuiteParser, TeardownRequiredAndTimeoutAreRead) {
    ParseResult result = Parse(
        "connect A -> rc 0 required\n"
        "copyps -> has \"READY\" within 500 timeout 2000\n"
        "teardown   # always\n"
        "sendkey \"@R\" -> timeout 100\n");
    ASSERT_TRUE(result.errors.empty()) << ErrorTexts(result).front();
    const auto& s = result.script.statements;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(result.script.teardownAt, 2u);
    EXPECT_EQ(result.script.MainEnd(), 2u);
    EXPECT_TRUE(s[0].required);
    EXPECT_EQ(s[0].timeoutMs, -1);
    EXPECT_EQ(s[0].text, "connect A -> rc 0 required");
    EXPECT_FALSE(s[1].required);
    EXPECT_EQ(s[1].timeoutMs, 2000);
    EXPECT_EQ(s[1].withinMs, 500);
    EXPECT_EQ(s[2].timeoutMs, 100);
    EXPECT_TRUE(s[2].expectations.empty());

    ParseResult none = Parse("connect A\n");
    EXPECT_EQ(none.script.teardownAt, script::Script::kNoTeardown);
    EXPECT_EQ(none.script.MainEnd(), 1u);
}

TEST_F(SuiteParser, RowAndColumnCountInRowsOfTheColumnsInForce) {
    struct Case {
        const char* script;
        std::int32_t position;
        std::int32_t at;  // of the at expectation, or 0
    } const cases[] = {
        {"setcursor 24,20", 1860, 0},
        {"setcursor 1,1", 1, 0},
        {"copystring \"x\" at 2,1 -> rc 0", 81, 0},
        {"copyps -> at 24,20 \"abc\"", 0, 1860},
        {"columns 132\nsetcursor 2,1", 133, 0},
        {"call 40 position 3,5", 165, 0},
        {"set R 24\nsetcursor ${R},20", 1860, 0},
    };
    for (const Case& c : cases) {
        script::Statement statement = One(c.script);
        EXPECT_EQ(statement.call.position, c.position) << c.script;
        if (c.at != 0) {
            ASSERT_EQ(statement.expectations.size(), 1u);
            EXPECT_EQ(statement.expectations[0].number, c.at) << c.script;
        }
    }
    context.columns = 132;
    EXPECT_EQ(One("setcursor 2,1").call.position, 133) << "--columns sets the width before the first line";
}

TEST_F(SuiteParser, EachWrongNewFormGivesItsMessageAndColumn) {
    context.variables = {{"WORD", "abc"}};
    struct Case {
        const char* line;
        const char* error;  // after "s.hls:1:"
    } const cases[] = {
        {"sendkey \"${NOPE}\"", "10: error: undefined variable ${NOPE}: define it with set, --var or --vars"},
        {"sendkey \"${env:NOT_SET}\"", "10: error: the environment variable NOT_SET is not set"},
        {"sendkey \"${}\"", "10: error: bad variable '${}': expected ${NAME} or ${env:NAME}, NAME of letters, digits "
                            "and _ (\\$ is a $)"},
        {"sendkey \"${A B}\"", "10: error: bad variable '${A ': expected ${NAME} or ${env:NAME}, NAME of letters, "
                               "digits and _ (\\$ is a $)"},
        {"setcursor ${WORD}", "11: error: expected a position after setcursor, got '${WORD}' (its value is not a number)"},
        {"setcursor 25", ""},
        {"setcursor 0,5", "11: error: row and column '0,5' are not a place on the screen: a row of 1 or more and a "
                          "column from 1 to 80"},
        {"setcursor 2,81", "11: error: row and column '2,81' are not a place on the screen: a row of 1 or more and a "
                           "column from 1 to 80"},
        {"setcursor 2,", "13: error: expected a column after the comma of a position after setcursor, got '2,'"},
        {"columns 0", "9: error: expected columns from 1 to 999, got 0"},
        {"set 1X \"a\"", "5: error: expected a variable name (letters, digits and _) after set, got '1X'"},
        {"set X", "6: error: expected a string or a number after set X, got the end of the line"},
        {"set X \"a\" -> rc 0", "11: error: set makes no call, so it takes no expectations"},
        {"teardown now", "10: error: unexpected 'now' after teardown: expected the end of the line"},
        {"copyps -> timeout 0", "19: error: expected milliseconds from 1 to 3600000 after timeout, got 0"},
        {"copyps -> required required", "20: error: repeated expectation 'required'"},
        {"copyps -> timeout 5 timeout 6", "21: error: repeated expectation 'timeout'"},
    };
    for (const Case& c : cases) {
        ParseResult result = Parse(c.line);
        if (*c.error == '\0') {
            EXPECT_FALSE(result.error) << c.line;
            continue;
        }
        ASSERT_TRUE(result.error) << c.line;
        EXPECT_EQ(result.error->Text(), std::string("s.hls:1:") + c.error);
    }
    ParseResult twice = Parse("teardown\nconnect A\nteardown\n");
    ASSERT_TRUE(twice.error);
    EXPECT_EQ(twice.error->Text(), "s.hls:3:1: error: a second teardown: the script's teardown began at line 1");
}

TEST_F(SuiteParser, AStringOrValueOfMoreThan65535BytesIsAnErrorAtItsColumn) {
    const std::string big(70000, 'x');
    const std::string most(65535, 'x');
    context.variables = {{"BIG", big}, {"MOST", most}};
    struct Case {
        std::string script;
        std::string error;  // empty: it parses
    } const cases[] = {
        {"sendkey \"" + most + "\"", ""},
        {"sendkey \"" + big + "\"", "s.hls:1:9: error: this string is 70000 bytes, more than 65535, the most a string may hold"},
        {"copyps -> has \"" + big + "\"", "s.hls:1:15: error: this string is 70000 bytes, more than 65535, the most a "
                                          "string may hold"},
        {"sendkey \"${MOST}\"", ""},
        {"sendkey \"a${BIG}\"", "s.hls:1:11: error: the value of ${BIG} is 70000 bytes, more than 65535, the most a "
                                "string may hold"},
        // Each value fits; together they do not.
        {"sendkey \"${MOST}${MOST}\"", "s.hls:1:9: error: this string is 131070 bytes, more than 65535, the most a "
                                       "string may hold"},
    };
    for (const Case& c : cases) {
        ParseResult result = Parse(c.script);
        if (c.error.empty()) {
            EXPECT_FALSE(result.error) << result.error->Text();
            continue;
        }
        ASSERT_TRUE(result.error) << c.script.substr(0, 40);
        EXPECT_EQ(result.error->Text(), c.error);
    }
}

TEST_F(SuiteParser, EveryErrorOfTheFileAndOfWhatItIncludesIsNamed) {
    files["inc.hls"] = "copyps -> rc\n";
    ParseResult result = Parse(
        "connect A -> rc 0\n"
        "bogus\n"
        "include \"inc.hls\"\n"
        "setcursor 1,99\n"
        "querycursor -> length 656\n"
        "sendkey \"${NOPE}\"\n");
    EXPECT_EQ(ErrorTexts(result),
              (std::vector<std::string>{
                  "s.hls:2:1: error: unknown statement 'bogus': expected call, pause, startup, cleanup, async, connect, disconnect, sendkey, "
                  "wait, copyps, search, querycursor, copypstostring, setparams, querysessions, copyoia, "
                  "queryattribute, copystring, pausecall, querysystem, resetsystem, querystatus, startnotify, "
                  "queryupdate, stopnotify, searchfield, fieldposition, fieldlength, copytofield, copyfield, "
                  "setcursor, convert, set, columns, include, teardown or a comment",
                  "inc.hls:1:13: error: expected a return code after rc, got the end of the line",
                  "s.hls:4:11: error: row and column '1,99' are not a place on the screen: a row of 1 or more and a "
                  "column from 1 to 80",
                  "s.hls:6:10: error: undefined variable ${NOPE}: define it with set, --var or --vars",
              }));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->Text(), result.errors.front().Text());
    EXPECT_TRUE(result.script.statements.empty());
}

TEST_F(SuiteParser, TagsComeFromTheLeadingCommentLinesOnly) {
    ParseResult result = Parse(
        "# nightly log-on\n"
        "# tags: nightly logon\n"
        "\n"
        "#tags: slow\n"
        "connect A\n"
        "# tags: late\n");
    ASSERT_TRUE(result.errors.empty());
    EXPECT_EQ(result.script.tags, (std::vector<std::string>{"nightly", "logon", "slow"}));
    EXPECT_EQ(result.script.statements.size(), 1u);
}

TEST_F(SuiteParser, TheLineParserKeepsVariablesAndColumnsAndRefusesWholeFileForms) {
    script::LineParser lines("-", codePage, context);
    EXPECT_FALSE(lines.Next("set POS 1860").error);
    EXPECT_FALSE(lines.Next("columns 40").error);
    script::LineResult cursor = lines.Next("setcursor 2,1");
    ASSERT_TRUE(cursor.statement);
    EXPECT_EQ(cursor.statement->call.position, 41);
    script::LineResult copy = lines.Next("copystring \"x\" at ${POS}");
    ASSERT_TRUE(copy.statement);
    EXPECT_EQ(copy.statement->call.position, 1860);
    for (const char* line : {"teardown", "include \"a.hls\""}) {
        script::LineResult refused = lines.Next(line);
        ASSERT_TRUE(refused.error) << line;
        EXPECT_NE(refused.error->what.find("needs a script file"), std::string::npos) << refused.error->what;
    }
}

}  // namespace
