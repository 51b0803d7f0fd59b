// The C++ emitter's text: one block per statement with the statement above it, each call with
// the buffer the script gives it, each expectation checked, `within` and `pause` kept, and every
// string a literal of exactly its bytes in a pure-ASCII program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/EmitCpp.h"
#include "script/Parser.h"
#include "tests/native/support/Fakes.h"

namespace {

using script::CppString;
using script::EmitCpp;

script::Script Parse(const std::string& text) {
    testing_support::FakeCodePage codePage;
    script::ParseResult parsed = script::ParseScript("demo.hls", text, codePage);
    EXPECT_FALSE(parsed.error) << (parsed.error ? parsed.error->Text() : "");
    return parsed.script;
}

// Reads back what a C++ compiler makes of adjacent string literals with the escapes the
// emitter uses.
std::string Compiled(const std::string& literals) {
    std::string bytes;
    bool inside = false;
    for (std::size_t i = 0; i < literals.size(); ++i) {
        char c = literals[i];
        if (!inside) {
            if (c == '"') inside = true;
            else EXPECT_TRUE(c == ' ' || c == '\n') << "between literals: " << literals;
            continue;
        }
        if (c == '"') {
            inside = false;
        } else if (c != '\\') {
            bytes += c;
        } else {
            char e = literals[++i];
            switch (e) {
                case '\\': bytes += '\\'; break;
                case '"': bytes += '"'; break;
                case '?': bytes += '?'; break;
                case 't': bytes += '\t'; break;
                case 'r': bytes += '\r'; break;
                case 'n': bytes += '\n'; break;
                case 'x': {
                    // As the compiler does: every hex digit that follows belongs to the escape.
                    unsigned value = 0;
                    while (i + 1 < literals.size() && std::isxdigit(static_cast<unsigned char>(literals[i + 1]))) {
                        char h = literals[++i];
                        value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (h | 0x20) - 'a' + 10);
                    }
                    EXPECT_LT(value, 256u) << literals;
                    bytes += static_cast<char>(value);
                    break;
                }
                default:
                    ADD_FAILURE() << "escape \\" << e << " in " << literals;
            }
        }
    }
    EXPECT_FALSE(inside) << literals;
    return bytes;
}

bool PureAscii(const std::string& text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x7F || (u < 0x20 && c != '\n')) return false;
    }
    return true;
}

TEST(EmitCppTest, StringsAreLiteralsOfExactlyTheirBytes) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    const std::vector<std::string> cases = {
        "", "READY", "\"quoted\" \\ back", "?\?=trigraph?\?/", std::string("\0" "1", 2),
        "\x01" "ABC", "\xE4" "f", "\x7F" "0", std::string(200, 'x') + "\x1F" "F", allBytes,
    };
    for (const std::string& bytes : cases) {
        const std::string literal = CppString(bytes);
        EXPECT_TRUE(PureAscii(literal)) << literal;
        EXPECT_EQ(Compiled(literal), bytes) << literal;
        EXPECT_EQ(literal.find("??"), std::string::npos) << literal;
        std::size_t lineStart = 0;
        while (lineStart < literal.size()) {
            std::size_t end = literal.find('\n', lineStart);
            if (end == std::string::npos) end = literal.size();
            EXPECT_LE(end - lineStart, 8 + 2 + 72 * 4 + 72) << literal;
            lineStart = end + 1;
        }
    }
    EXPECT_EQ(CppString("a\x01" "b\x01" "c"), "\"a\\x01\" \"b\\x01\" \"c\"");
    EXPECT_EQ(CppString("\x01" "g"), "\"\\x01g\"");
}

const char kDemo[] =
    "# a demo\n"
    "connect A                     -> rc 0\n"
    "sendkey \"user1@E\"             -> rc 0\n"
    "pause 200\n"
    "copyps -> rc 0 has \"READY\" at 1841 \"READY\" at 1 \"x\" within 5000   # waits\n"
    "search \"READY\" from 9          -> rc 0 length 1841 data \"R\\0\\xE4\"\n"
    "call 999 buffer 10 position -4\n"
    "disconnect\n";

TEST(EmitCppTest, EachStatementIsOneBlockUnderItsLine) {
    const std::string program = EmitCpp(Parse(kDemo));
    EXPECT_TRUE(PureAscii(program));
    const char* blocks[] = {
        "    // demo.hls:2: connect A -> rc 0\n"
        "    {\n"
        "        const std::string sessionName(\"A\", 1);\n"
        "        Statement statement(\"demo.hls:2\",\n"
        "            \"connect A -> rc 0\");\n"
        "        statement.Run(-1, [&] {\n"
        "            Result got = Call(1, sessionName, 2, 1, 0);\n",
        "            statement.Code(got, 0);\n"
        "            return got;\n"
        "        });\n"
        "    }\n",
        "        const std::string keys(\"user1@E\", 7);\n",
        "            Result got = Call(3, keys, 8, 7, 0);",
        "    // demo.hls:4: pause 200\n"
        "    Pause(\"demo.hls:4\", \"pause 200\", 200);\n",
        "    // demo.hls:5: copyps -> rc 0 has \"READY\" at 1841 \"READY\" at 1 \"x\" within 5000\n",
        "        const std::string expectedText(\"READY\", 5);\n"
        "        const std::string expectedAt1841(\"READY\", 5);\n"
        "        const std::string expectedAt1(\"x\", 1);\n",
        "        statement.Run(5000, [&] {\n"
        "            Result screen = Call(5, std::string(), 4001, 0, 0);",
        "            statement.Has(screen, expectedText, \"has \\\"READY\\\"\");\n"
        "            statement.At(screen, 1841, expectedAt1841, \"at 1841 \\\"READY\\\"\");\n"
        "            statement.At(screen, 1, expectedAt1, \"at 1 \\\"x\\\"\");\n"
        "            return screen;\n",
        "        const std::string searchText(\"READY\", 5);\n"
        "        const std::string expectedStart(\"R\\x00\\xE4\", 3);\n",
        "            Result search = Call(6, searchText, 6, 5, 9);",
        "            statement.Length(search, 1841, \"length 1841\");\n"
        "            statement.Data(search, expectedStart, \"data \\\"R\\\\0\\\\xE4\\\"\");\n",
        "    // demo.hls:7: call 999 buffer 10 position -4\n",
        "            Result got = Call(999, std::string(), 11, 0, -4);",
        "    // demo.hls:8: disconnect\n",
        "            Result got = Call(2, sessionName, 2, 1, 0);",
    };
    std::size_t from = 0;
    for (const char* block : blocks) {
        std::size_t at = program.find(block, from);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order:\n" << block;
        if (at != std::string::npos) from = at + 1;
    }
    // A statement without expectations makes its call and checks nothing.
    std::size_t unknownCall = program.find("Call(999,");
    ASSERT_NE(unknownCall, std::string::npos);
    EXPECT_EQ(program.substr(unknownCall, program.find("});", unknownCall) - unknownCall).find("statement."),
              std::string::npos);
}

TEST(EmitCppTest, TheProgramNeedsOnlyWindowsAndTheStandardLibrary) {
    const std::string program = EmitCpp(Parse(kDemo));
    const std::vector<std::string> allowed = {
        "<windows.h>", "<algorithm>", "<chrono>", "<cstddef>", "<cstdio>",
        "<functional>", "<string>", "<utility>", "<vector>"};
    std::size_t includes = 0;
    for (std::size_t at = program.find("#include"); at != std::string::npos;
         at = program.find("#include", at + 1)) {
        std::string header = program.substr(at + 9, program.find('\n', at) - at - 9);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), header), allowed.end()) << header;
        ++includes;
    }
    EXPECT_EQ(includes, allowed.size());
    // MSVC's <windows.h> makes min and max macros unless told not to, before it is included.
    EXPECT_LT(program.find("#define NOMINMAX\n"), program.find("#include <windows.h>"));
    EXPECT_NE(program.find("int main(int argc, char** argv) {"), std::string::npos);
    EXPECT_NE(program.find("std::printf(\"%d passed, %d failed\\n\", passed, failed);"), std::string::npos);
    EXPECT_NE(program.find("return failed == 0 ? 0 : 1;"), std::string::npos);
    // The report gives a code its meaning, as the runner does.
    EXPECT_NE(program.find("case 24: return \"Field or String not found\";"), std::string::npos);
}

// The program judges with the engine's own file, as the build read it: its text whole and once
// in every program, before the program's own code, whatever the script holds.
TEST(EmitCppTest, TheProgramCarriesTheJudgingFileAsItIs) {
    std::ifstream file(std::string(HC_SOURCE_DIR) + "/script/judging/include/script/Judging.h", std::ios::binary);
    ASSERT_TRUE(file);
    const std::string judging{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_NE(judging.find("namespace judging"), std::string::npos);
    EXPECT_EQ(std::string(script::kJudgingSource), judging);
    for (const char* text : {kDemo, "pause 10\n", "connect A -> rc 0 required\nteardown\ndisconnect\n"}) {
        const std::string program = EmitCpp(Parse(text));
        const std::size_t at = program.find(judging);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(program.find(judging, at + 1), std::string::npos) << text;
        EXPECT_LT(at, program.find("#include <windows.h>")) << text;
        EXPECT_EQ(program.find("kGuardBytes = "), program.find("kGuardBytes = ", at)) << "a guard of its own";
    }
}

TEST(EmitCppTest, LongDataIsOneStringOfItsExactBytes) {
    std::string screen(20000, ' ');
    screen[0] = 'W';
    screen[19999] = '\0';
    script::Script script;
    script.fileName = "long.hls";
    script::Statement statement;
    statement.file = "long.hls";
    statement.line = 1;
    statement.text = "call 3 data \"...\"";
    statement.call.function = 3;
    statement.call.data = screen;
    statement.call.length = static_cast<std::int32_t>(screen.size());
    script.statements.push_back(statement);
    const std::string program = EmitCpp(script);
    const std::string declaration = "        const std::string keys =\n            std::string(";
    std::size_t at = program.find(declaration);
    ASSERT_NE(at, std::string::npos);
    std::size_t end = program.find(";\n", at);
    // std::string(LITERALS, N) + ... : each part holds its count of bytes, in order.
    std::string joined;
    std::size_t part = at + declaration.size() - std::string("std::string(").size();
    int parts = 0;
    while (part < end) {
        std::size_t open = program.find("std::string(", part);
        if (open == std::string::npos || open > end) break;
        // The literals hold blanks, 'W' and an escape: the first ')' closes the part.
        std::size_t comma = program.rfind(", ", program.find(')', open));
        std::string literals = program.substr(open + 12, comma - open - 12);
        std::size_t count = std::stoul(program.substr(comma + 2));
        std::string bytes = Compiled(literals);
        EXPECT_EQ(bytes.size(), count);
        joined += bytes;
        part = program.find(')', comma) + 1;
        ++parts;
    }
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(joined, screen);
    EXPECT_NE(program.find("Result got = Call(3, keys, 20001, 20000, 0);"), std::string::npos);
}

// A suite's script: resolved variables, an included file inlined under its own name, a secret
// read at run time and never in the program, required, a line's own timeout and the teardown.
TEST(EmitCppTest, SuiteFormsBecomeTheirRunTimeChecks) {
    testing_support::FakeCodePage codePage;
    script::ParseContext context;
    context.secrets = {{"PASSWORD", "hunter2"}};
    context.variables = {{"USER", "user1"}};
    context.readFile = [](const std::string& name, std::string& bytes, std::string&) {
        bytes = "connect A -> rc 0 required\n";
        return name == "common/logon.hls";
    };
    script::ParseResult parsed = script::ParseScript(
        "nightly.hls",
        "include \"common/logon.hls\"\n"
        "sendkey \"${USER}@T${PASSWORD}@E\" -> rc 0 timeout 2500\n"
        "copyps -> has \"READY\" required\n"
        "querycursor\n"
        "teardown\n"
        "disconnect -> rc 0\n",
        codePage, context);
    ASSERT_FALSE(parsed.error) << parsed.error->Text();
    const std::string program = EmitCpp(parsed.script);
    EXPECT_TRUE(PureAscii(program));
    EXPECT_EQ(program.find("hunter2"), std::string::npos) << "the value is read when the program runs";
    const char* pieces[] = {
        "    if (!ReadSecrets({\"PASSWORD\"})) return 2;\n",
        "    // common/logon.hls:1: connect A -> rc 0 required\n",
        "        const bool held = statement.Run(-1, [&] {\n"
        "            Result got = Call(1, sessionName, 2, 1, 0);\n",
        "        }, \" (required: the rest before the teardown is skipped)\");\n"
        "        if (!held) {\n"
        "            notReady = true;\n"
        "            stopped = \"not run: required line 1 did not pass\";\n",
        "        const std::string keys =\n"
        "            std::string(\"user1@T\", 7) +\n"
        "            Secret(\"PASSWORD\") +\n"
        "            std::string(\"@E\", 2);\n",
        "            Result got = CallWithin(2500, 3, keys, std::max<std::size_t>(keys.size(), 0) + 1, "
        "static_cast<int>(keys.size()), 0);\n"
        "            if (got.hungMs >= 0) return got;\n",
        "    // nightly.hls:4: querycursor\n"
        "    if (!hung.empty() || !stopped.empty()) {\n"
        "        Skip(\"nightly.hls:4\", \"querycursor\", hung.empty() ? stopped : hung);\n"
        "    } else\n",
        "    // teardown: what follows runs however the statements before it ended\n",
        "    if (!hung.empty() || !stoppedTeardown.empty()) {\n"
        "        Skip(\"nightly.hls:6\", \"disconnect -> rc 0\", hung.empty() ? stoppedTeardown : hung);\n",
        "std::printf(\"%d passed, %d failed, %d skipped\\n\", passed, failed, skipped);",
        "    const int status = notReady ? 4 : failed == 0 && skipped == 0 ? 0 : 1;\n",
    };
    std::size_t from = 0;
    for (const char* piece : pieces) {
        std::size_t at = program.find(piece, from);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order:\n" << piece;
        if (at != std::string::npos) from = at + 1;
    }
    // A script without the new forms keeps the plain ending.
    const std::string plain = EmitCpp(Parse("connect A -> rc 0\nteardown\ndisconnect\n"));
    EXPECT_NE(plain.find("return failed == 0 ? 0 : 1;"), std::string::npos);
    EXPECT_EQ(plain.find("ReadSecrets"), std::string::npos);
    EXPECT_EQ(plain.find("CallWithin"), std::string::npos);
}

}  // namespace
