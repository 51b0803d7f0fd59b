// The script writer against the parser: each call is written in its named form where that
// makes the same call and as `call` otherwise, and every line reads back to the same call and
// the same expectations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hllapi/Functions.h"
#include "script/Parser.h"
#include "script/Writer.h"
#include "tests/native/support/Fakes.h"

namespace {

using script::Call;
using script::CallText;
using script::ExpectationKind;
using script::Observed;
using script::ScriptString;
using script::StatementText;

// Length is passed on its own and not taken from data, so a row can hold a call whose two
// disagree, such as "A" with length 0, which the writer has to spell out.
Call Make(std::int32_t function, std::string data, std::int32_t length, std::int32_t position,
          std::int32_t buffer) {
    Call call;
    call.function = function;
    call.data = std::move(data);
    call.length = length;
    call.position = position;
    call.buffer = buffer;
    return call;
}

// All five fields go into one string, so one comparison covers the whole call and a failure prints
// both sides in full, with zero and control bytes escaped.
std::string Describe(const Call& call) {
    return "function " + std::to_string(call.function) + " data " +
           testing::PrintToString(call.data) + " length " + std::to_string(call.length) +
           " position " + std::to_string(call.position) + " buffer " + std::to_string(call.buffer);
}

// The one statement a line holds, or a failure naming the parser's error.
script::Statement Parse(const std::string& line) {
    testing_support::FakeCodePage codePage;
    script::ParseResult parsed = script::ParseScript("w.hls", line, codePage);
    EXPECT_FALSE(parsed.error) << line << "\n" << (parsed.error ? parsed.error->Text() : "");
    EXPECT_EQ(parsed.script.statements.size(), 1u) << line;
    // After a failed parse an empty statement goes back, so the caller's comparisons can still run
    // without indexing an empty vector.
    return parsed.script.statements.empty() ? script::Statement{} : parsed.script.statements[0];
}

struct TextCase {
    Call call;
    // A value equal to the function's default is left out. Search drops position 1 but writes
    // "from 100", and also "from 0", because 0 is not its default.
    const char* text;
};

// The form chosen for each call: named only where the named form passes exactly these values.
const TextCase kTexts[] = {
    {Make(1, "A", 1, 0, 0), "connect A"},
    {Make(1, "ab", 2, 0, 0), "connect \"ab\""},
    {Make(1, "7", 1, 0, 0), "connect \"7\""},
    {Make(1, "", 0, 0, 0), "connect \"\""},
    {Make(1, "A", 0, 0, 0), "call 1 data \"A\" length 0"},
    {Make(1, "A", 1, 3, 0), "call 1 data \"A\" position 3"},
    {Make(2, "A", 1, 0, 0), "disconnect"},
    {Make(2, "B", 1, 0, 0), "call 2 data \"B\""},
    {Make(2, "", 0, 0, 0), "call 2"},
    {Make(3, "user1@Tsecret@E", 15, 0, 0), "sendkey \"user1@Tsecret@E\""},
    {Make(3, "@E", 5, 0, 0), "call 3 data \"@E\" length 5"},
    {Make(5, "", 0, 0, 4000), "copyps"},
    {Make(5, "", 1920, 0, 4000), "copyps length 1920"},
    {Make(5, "", 0, 9, 4000), "call 5 position 9 buffer 4000"},
    {Make(5, "", 0, 0, 1920), "call 5 buffer 1920"},
    {Make(6, "READY", 5, 1, 0), "search \"READY\""},
    {Make(6, "READY", 5, 100, 0), "search \"READY\" from 100"},
    {Make(6, "READY", 5, 0, 0), "search \"READY\" from 0"},
    {Make(6, "READY", 3, 1, 0), "call 6 data \"READY\" length 3 position 1"},
    {Make(7, "", 0, 0, 0), "querycursor"},
    {Make(7, "", 0, 5, 0), "call 7 position 5"},
    {Make(15, "abc", 3, 736, 0), "copystring \"abc\" at 736"},
    {Make(15, "abc", 3, 0, 0), "copystring \"abc\" at 0"},
    {Make(40, "", 0, 1860, 0), "setcursor 1860"},
    {Make(40, "", 0, -3, 0), "setcursor -3"},
    {Make(40, "x", 1, 1860, 0), "call 40 data \"x\" position 1860"},
    {Make(8, "", 80, 161, 0), "copypstostring at 161 length 80"},
    {Make(13, "", 103, 0, 103), "copyoia"},
    {Make(13, "", 110, 0, 103), "copyoia length 110"},
    {Make(18, "", 4, 0, 0), "pausecall 4"},
    {Make(18, "x", 4, 0, 0), "call 18 data \"x\" length 4"},
    {Make(22, "A", 18, 0, 18), "querystatus A"},
    {Make(23, "AB", 2, 0, 0), "startnotify B"},
    {Make(23, "AX", 2, 0, 0), "call 23 data \"AX\""},
    {Make(99, "AP", 0, 1861, 0), "convert P at 1861"},
    {Make(99, "AR", 24, 80, 0), "convert R at 80 row 24"},
    {Make(999, "abc", 3, 0, 0), "call 999 data \"abc\""},
    {Make(999, "", 18, 2, 18), "call 999 length 18 position 2 buffer 18"},
    {Make(-1, "", -5, -2147483647 - 1, 0), "call -1 length -5 position -2147483648"},
};

// Each row is checked twice: the text itself, then the call that the text parses to. Function 5
// with buffer 4000 becomes "copyps"; with 1920 the named form would pass another buffer, so "call
// 5 buffer 1920" is expected. After `call`, a length appears only where it differs from the byte
// count of the data.
TEST(WriterTest, ChoosesTheNamedFormOnlyWhereItMakesTheSameCall) {
    for (const TextCase& c : kTexts) {
        EXPECT_EQ(CallText(c.call), c.text) << Describe(c.call);
        script::Statement statement = Parse(CallText(c.call));
        EXPECT_EQ(Describe(statement.call), Describe(c.call)) << c.text;
    }
}

// Every function of the table and one outside it, with data, lengths, positions and buffers
// that the named forms do and do not make: each line reads back to its call.
TEST(WriterTest, EveryCallReadsBackAsItself) {
    std::string allBytes;
    // The counter is an int because a char cannot hold 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    // The fifth string holds the quote, backslash, comment sign and arrow of the script's syntax;
    // the last holds all 256 byte values, the zero byte among them.
    const std::vector<std::string> datas = {"", "A", "b", "AB", "\"\\#->", allBytes};
    std::vector<std::int32_t> functions = {999, 0};
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) functions.push_back(info.number);
    for (std::int32_t function : functions) {
        const hllapi::FunctionInfo* info = hllapi::FindFunction(function);
        // A function outside the table has no info, so its own buffer and position count as 0. For
        // the others these are the values a named form can leave out.
        const std::int32_t ownBuffer = info ? info->bufferBytes : 0;
        const std::int32_t ownPosition = info ? info->defaultPosition : 0;
        for (const std::string& data : datas) {
            const auto bytes = static_cast<std::int32_t>(data.size());
            // Five lengths, four positions and three buffers give 60 calls for each function and
            // data string, some of them equal where an own value is 0. A length need not fit the
            // data, because nothing here runs the call.
            for (std::int32_t length : {bytes, 0, 7, -1, script::kMaxBufferArgument}) {
                for (std::int32_t position : {0, ownPosition, 1860, -5}) {
                    for (std::int32_t buffer : {0, ownBuffer, 100}) {
                        Call call = Make(function, data, length, position, buffer);
                        script::Statement statement = Parse(CallText(call));
                        ASSERT_EQ(Describe(statement.call), Describe(call)) << CallText(call);
                    }
                }
            }
        }
    }
}

// A zero byte before a digit must read back as two bytes: "\01" is byte 0 and then the character
// 1. Of the dollar signs only the one before a brace is escaped; the one in "$5" stays.
TEST(WriterTest, StringsArePureAsciiAndReadBackToTheSameBytes) {
    struct Case {
        // Bytes with a zero inside need the constructor that takes a length, as a plain literal
        // would end at the zero.
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"READY", "\"READY\""},
        {std::string("a\0b", 3), "\"a\\0b\""},
        {std::string("\0" "1", 2), "\"\\01\""},
        {"\"quoted\" \\ back", "\"\\\"quoted\\\" \\\\ back\""},
        {"\t\r\n", "\"\\t\\r\\n\""},
        {"\x01\x1F\x7F\x80\xE4\xFF", "\"\\x01\\x1F\\x7F\\x80\\xE4\\xFF\""},
        {"# not a comment ->", "\"# not a comment ->\""},
        // A screen may hold what a script would read as a variable.
        {"${HOME} costs $5", "\"\\x24{HOME} costs $5\""},
    };
    for (const Case& c : cases) {
        std::string text = ScriptString(c.bytes);
        EXPECT_EQ(text, c.text);
        // Holds for signed and unsigned char alike: a byte from 0x80 up is negative in the one and
        // fails the lower bound, and too large in the other and fails the upper.
        for (char ch : text) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << text;
        EXPECT_EQ(Parse("call 3 data " + text).call.data, c.bytes) << text;
    }
}

TEST(WriterTest, ExpectationsReadBackAsObserved) {
    struct Case {
        Observed observed;
        // Null where the text would be a whole screen; then only the round trip is checked.
        const char* text;
    };
    std::string screen(1920, ' ');
    screen.replace(0, 7, "Welcome");
    screen[1859] = '\0';
    const Case cases[] = {
        {Observed{0, std::nullopt, std::nullopt}, "rc 0"},
        {Observed{24, 0, std::nullopt}, "rc 24 length 0"},
        {Observed{0, 1862, std::nullopt}, "rc 0 length 1862"},
        {Observed{-7, -1, std::string("ab\0", 3)}, "rc -7 length -1 data \"ab\\0\""},
        {Observed{0, 0, screen}, nullptr},
    };
    for (const Case& c : cases) {
        if (c.text) {
            EXPECT_EQ(script::ExpectationText(c.observed), c.text);
        }
        const std::string line = StatementText(Make(5, "", 0, 0, 4000), c.observed);
        EXPECT_TRUE(line.starts_with("copyps -> ")) << line;
        script::Statement statement = Parse(line);
        // These start empty, so an expectation missing from the line is told apart from one whose
        // value is 0.
        std::optional<std::int32_t> rc, length;
        std::optional<std::string> data;
        for (const script::Expectation& e : statement.expectations) {
            if (e.kind == ExpectationKind::ReturnCode) rc = e.number;
            if (e.kind == ExpectationKind::Length) length = e.number;
            if (e.kind == ExpectationKind::Data) data = e.bytes;
        }
        // A kind written twice would only overwrite its value in the loop above; the count is what
        // shows it. The optionals are tested for presence, so a length of 0 counts as well.
        EXPECT_EQ(statement.expectations.size(),
                  1u + (c.observed.length ? 1 : 0) + (c.observed.data ? 1 : 0));
        EXPECT_EQ(rc, c.observed.returnCode);
        EXPECT_EQ(length, c.observed.length);
        EXPECT_EQ(data, c.observed.data);
    }
}

}  // namespace
