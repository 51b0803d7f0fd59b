// What the trace reads of each call's buffer, and the line it writes: a line that replays as
// the call it records, with the results it saw and a comment of when, where and how long.
#include <gtest/gtest.h>

#include <string>

#include "emulators/trace/TraceLine.h"
#include "hllapi/Functions.h"
#include "script/Parser.h"
#include "tests/native/support/Fakes.h"
#include "tests/native/trace/TraceRecords.h"

namespace {

using trace::CallRecord;
using trace::TraceLine;

// sent is how many bytes are copied before the call as its input, and watched how many are
// compared around it to find what was written. For functions in the table, the function decides
// whether the length counts: kCopyPresentationSpace watches 1920 bytes for a length of 0 or 100,
// while kSendKey takes its length as given. Negative lengths count as 0, and a length of 2^30 is
// cut to 65535, so a wild argument cannot make the trace read that far.
TEST(TraceExtentsTest, ReadsWhatTheRowSaysTheLibraryReadsAndWatchesWhatItMayWrite) {
    struct Case {
        std::int32_t function;
        std::int32_t length;
        std::int32_t sent;
        std::int32_t watched;
    };
    const Case cases[] = {
        {hllapi::fn::kConnect, 1, 1, 0},
        {hllapi::fn::kDisconnect, 1, 1, 0},
        {hllapi::fn::kSendKey, 15, 15, 0},
        {hllapi::fn::kSendKey, -4, 0, 0},
        {hllapi::fn::kCopyPresentationSpace, 0, 0, 1920},
        {hllapi::fn::kCopyPresentationSpace, 100, 0, 1920},
        {hllapi::fn::kSearchPresentationSpace, 5, 5, 0},
        {hllapi::fn::kQueryCursorLocation, 0, 0, 0},
        {hllapi::fn::kQueryCursorLocation, 50, 0, 0},
        {hllapi::fn::kCopyStringToPresentationSpace, 3, 3, 0},
        {hllapi::fn::kSetCursor, 9, 0, 0},
        {hllapi::fn::kCopyPresentationSpaceToString, 80, 0, 80},
        {hllapi::fn::kQuerySessions, 12 * 26, 0, 12 * 26},
        {hllapi::fn::kCopyOia, 0, 0, hllapi::kOiaBytes},
        {hllapi::fn::kQuerySystem, 0, 0, hllapi::kQuerySystemBytes},
        {hllapi::fn::kQuerySessionStatus, 18, 18, hllapi::kSessionStatusBytes},
        // A session name or a code of fixed size is read whatever the length says.
        {hllapi::fn::kQueryHostUpdate, 0, 1, 0},
        {hllapi::fn::kFindFieldPosition, 40, 2, 0},
        {hllapi::fn::kConvertPositionOrRowCol, 24, 2, 0},
        {hllapi::fn::kPause, 20, 0, 0},
        // Outside the table the length argument is all the caller vouched for.
        {999, 18, 18, 18},
        {999, 0, 0, 0},
        {999, -1, 0, 0},
        {999, 1 << 30, 65535, 65535},
        {hllapi::fn::kSendKey, 1 << 30, 65535, 0},
    };
    // Both numbers are checked for each case, since a function may read and write the same buffer,
    // as kQuerySessionStatus does with 18 bytes in.
    for (const Case& c : cases) {
        trace::BufferExtents extents = trace::ExtentsOf(c.function, c.length);
        EXPECT_EQ(extents.sent, c.sent) << c.function << " length " << c.length;
        EXPECT_EQ(extents.watched, c.watched) << c.function << " length " << c.length;
    }
}

// The result is taken from the new bytes, from the start through the last one that differs. In
// "aaaa" to "abba" the last difference is at index 2, so the result is "abb": the equal first byte
// is kept, and the equal last byte is dropped.
TEST(TraceExtentsTest, ChangedPrefixEndsAtTheLastChangedByte) {
    struct Case {
        std::string before, after, changed;
    };
    const Case cases[] = {
        {"", "", ""},
        {"aaaa", "aaaa", ""},
        {"aaaa", "baaa", "b"},
        {"aaaa", "aaab", "aaab"},
        {"aaaa", "abba", "abb"},
        {std::string(4, '\0'), std::string("W\0\0\0", 4), "W"},
        {"ab", "abc", ""},  // only the bytes copied both times are compared
    };
    for (const Case& c : cases) {
        // PrintToString makes zero bytes and other unprintable ones readable in the failure
        // message.
        EXPECT_EQ(trace::ChangedPrefix(c.before, c.after), c.changed)
            << testing::PrintToString(c.before) << " -> " << testing::PrintToString(c.after);
    }
}

// The error text is read behind a check, so the message can be built whether or not there is an
// error. Without a statement the caller gets a default one, and its own checks then fail instead
// of reading past the end.
script::Statement ParseOne(const std::string& text) {
    testing_support::FakeCodePage codePage;
    script::ParseResult parsed = script::ParseScript("trace.hls", text, codePage);
    EXPECT_FALSE(parsed.error) << text << (parsed.error ? parsed.error->Text() : "");
    EXPECT_EQ(parsed.script.statements.size(), 1u);
    return parsed.script.statements.empty() ? script::Statement{} : parsed.script.statements[0];
}

// The start of 1250400 us prints as +1250 ms, with the rest dropped, and the 35 us between start
// and end is the duration at the end of the line.
const trace::Stamp kStamp{4711, 1'250'400, 1'250'435};

// Leaves length, position and codes at their defaults, which the line writes as rc 0 length 0, so
// the tests vary nothing but the two buffers.
CallRecord CopyPs(std::string before, std::string after) {
    CallRecord record;
    record.function = hllapi::fn::kCopyPresentationSpace;
    record.before = std::move(before);
    record.after = std::move(after);
    return record;
}

// The buffers must reach past index 1900, or replace would throw. The zero bytes between the two
// texts are unchanged but lie before the last change, so they are written as escapes.
TEST(TraceLineTest, ACopyOfTheScreenRecordsTheBytesItWrote) {
    std::string screen(hllapi::kLargestPresentationSpace, '\0');
    std::string written = screen;
    written.replace(0, 7, "Welcome");
    written.replace(1900, 5, "READY");
    const std::string line = TraceLine(CopyPs(screen, written), kStamp);
    EXPECT_TRUE(line.starts_with("copyps -> rc 0 length 0 data \"Welcome\\0")) << line;
    EXPECT_TRUE(line.ends_with("READY\"  # +1250 ms thread 4711 35 us\r\n")) << line;

    script::Statement statement = ParseOne(line);
    EXPECT_EQ(statement.call.function, hllapi::fn::kCopyPresentationSpace);
    // The line names no buffer size, and the parsed call still has room for 4000 bytes.
    EXPECT_EQ(statement.call.buffer, 4000);
    // The expectations are the code, the length and the data, in that order. The test stops here
    // on a wrong count, because the next check reads index 2.
    ASSERT_EQ(statement.expectations.size(), 3u);
    // READY starts at 1900 and is 5 bytes long, so the recorded data is the first 1905 bytes and
    // the zeros after it are left out.
    EXPECT_EQ(statement.expectations[2].bytes, written.substr(0, 1905));
}

// Each line is checked for its text and then parsed back, since a line can look right and still
// replay as another call. The position must survive even when the call failed, as 9999 does with
// rc 7.
TEST(TraceLineTest, EachCallReplaysAsTheCallMadeWithTheResultsSeen) {
    struct Case {
        CallRecord record;
        const char* starts;
    };
    using trace_testing::Record;
    // With null arguments the short disconnect form is not used: the line becomes the generic call
    // with the function number, and no length is expected back.
    CallRecord nulls = Record(hllapi::fn::kDisconnect, "", 0, 0, 0, 0);
    nulls.nullData = nulls.nullLength = true;
    // Function 999 has no name in a script, so it too is written generically. The explicit size 2
    // keeps the zero byte that a plain literal would end at.
    CallRecord unknown = Record(999, std::string("q\0", 2), 2, 0, 10, 2);
    unknown.before = std::string("q\0", 2);
    unknown.after = "qz";
    // The return code is 0 but the function's own result is 7. The statement carries the first and
    // the comment the second.
    CallRecord odd = Record(hllapi::fn::kSetCursor, "", 0, 1860, 0, 0);
    odd.result = 7;
    const Case cases[] = {
        {Record(1, "A", 1, 0, 0, 1), "connect A -> rc 0 length 1  # "},
        {Record(3, "@E", 2, 0, 0, 2), "sendkey \"@E\" -> rc 0 length 2  # "},
        {Record(6, "READY", 5, 1, 24, 0), "search \"READY\" -> rc 24 length 0  # "},
        {Record(7, "", 0, 0, 0, 1862), "querycursor -> rc 0 length 1862  # "},
        {Record(15, "abc", 3, 9999, 7, 3), "copystring \"abc\" at 9999 -> rc 7 length 3  # "},
        {nulls, "call 2 -> rc 0  # "},
        {unknown, "call 999 data \"q\\0\" -> rc 10 length 2 data \"qz\"  # "},
        {odd, "setcursor 1860 -> rc 0 length 0  # "},
    };
    for (const Case& c : cases) {
        const std::string line = TraceLine(c.record, kStamp);
        EXPECT_TRUE(line.starts_with(c.starts)) << line;
        script::Statement statement = ParseOne(line);
        EXPECT_EQ(statement.call.function, c.record.function) << line;
        EXPECT_EQ(statement.call.data, c.record.sent) << line;
        EXPECT_EQ(statement.call.position, c.record.position) << line;
        // A null length is parsed back as 0, because the line has nowhere but its comment to say
        // that the pointer was null.
        EXPECT_EQ(statement.call.length, c.record.nullLength ? 0 : c.record.length) << line;
    }
    EXPECT_NE(TraceLine(nulls, kStamp).find("us, null data, null length\r\n"), std::string::npos);

    // A length past what a script may give is kept as a comment, and the trace still parses.
    CallRecord huge = Record(hllapi::fn::kSendKey, "@E", 1 << 30, 0, 2, 1 << 30);
    // The largest length that still replays, to pin the limit from both sides: 65535 is a
    // statement, while 1073741824 is a comment.
    CallRecord most = Record(hllapi::fn::kSendKey, "@E", 65535, 0, 2, 65535);
    const std::string hugeLine = TraceLine(huge, kStamp);
    EXPECT_TRUE(hugeLine.starts_with("# trace: a length above 65535 is not replayed: call 3 data "
                                     "\"@E\" length 1073741824 -> rc 2 length 1073741824  # "))
        << hugeLine;
    testing_support::FakeCodePage codePage;
    script::ParseResult parsed = script::ParseScript(
        "t.hls", hugeLine + TraceLine(most, kStamp), codePage);
    ASSERT_FALSE(parsed.error) << parsed.error->Text();
    // Two lines went in and one statement comes out, which shows that the comment of the huge call
    // did not disturb the line after it.
    ASSERT_EQ(parsed.script.statements.size(), 1u);
    EXPECT_EQ(parsed.script.statements[0].call.length, 65535);
    EXPECT_NE(TraceLine(odd, kStamp).find("us, returned 7\r\n"), std::string::npos);
}

// Each \r and each \n becomes one space, so "a\r\nb" has two between its letters. A line end left
// in would put the rest of the message on a line of its own, where the parser would take it for a
// statement.
TEST(TraceLineTest, CommentLinesStayOneLine) {
    EXPECT_EQ(trace::CommentLine("target C:\\x\\whllapi.dll not found"),
              "# trace: target C:\\x\\whllapi.dll not found\r\n");
    EXPECT_EQ(trace::CommentLine("a\r\nb\nc"), "# trace: a  b c\r\n");
    testing_support::FakeCodePage codePage;
    script::ParseResult parsed =
        script::ParseScript("t.hls", trace::CommentLine("every call returns 9 -> \"x\""), codePage);
    EXPECT_FALSE(parsed.error);
    EXPECT_TRUE(parsed.script.statements.empty());
}

// Numbers count the values kept and not the lines read: in the third case " p w " stands on the
// fourth line and is SECRET2. A byte order mark and the line ends are dropped, and lines of
// nothing but blanks are skipped, but blanks around a value belong to it.
TEST(TraceSecretsTest, ASecretsFileIsOneValueALineNumberedInOrder) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"", {}},
        {"pw1\npw2", {"pw1", "pw2"}},
        {"\xEF\xBB\xBFpw1\r\n\r\n  \t\r\n p w \r\n", {"pw1", " p w "}},
        {"#not a comment\n", {"#not a comment"}},
    };
    for (const Case& c : cases) {
        trace::Secrets secrets = trace::ReadSecrets(c.text);
        // Stops on a wrong count, because the loop below indexes both lists together.
        ASSERT_EQ(secrets.size(), c.values.size()) << c.text;
        for (std::size_t i = 0; i < secrets.size(); ++i) {
            EXPECT_EQ(secrets[i].value, c.values[i]) << c.text;
            EXPECT_EQ(secrets[i].name, "SECRET" + std::to_string(i + 1)) << c.text;
        }
    }
}

// Values are looked for in the raw bytes, before escaping, so a secret with a quote in it is still
// found. In "pwpw4" the second match is the short value, since "pw4" is not all of "pw42", and the
// 4 is written as it is.
TEST(TraceSecretsTest, EachValueIsWrittenAsItsNameAndTheRestAsTheWriterWritesIt) {
    const trace::Secrets secrets = {{"pw", "SECRET1"}, {"pw42", "SECRET2"}, {"a\"b", "SECRET3"}};
    struct Case {
        std::string bytes, masked;
    };
    // The last literal is split after \x01 because the letter a is a hex digit and would otherwise
    // become part of the escape.
    const Case cases[] = {
        {"", "\"\""},
        {"no secret \"here\"", "\"no secret \\\"here\\\"\""},
        {"pw", "\"${SECRET1}\""},
        {"user1@Tpw42@E", "\"user1@T${SECRET2}@E\""},  // the longest that begins there
        {"pwpw4", "\"${SECRET1}${SECRET1}4\""},
        // A screen's own "${" is no name: its dollar is an escape.
        {"cost ${x} $5 pw${", "\"cost \\x24{x} $5 ${SECRET1}\\x24{\""},
        {std::string("\0pw\x01" "a\"b\n", 8), "\"\\0${SECRET1}\\x01${SECRET3}\\n\""},
    };
    for (const Case& c : cases) EXPECT_EQ(trace::MaskedString(c.bytes, secrets), c.masked) << c.bytes;
}

// The second secret, B, is there for the connect call at the end. Matching respects case, so the
// "ab" on the screens below stays as it is.
TEST(TraceSecretsTest, ALineHoldsNoSecretAndOneThatCannotBeMaskedIsAComment) {
    const trace::Secrets secrets = {{"pw42", "SECRET1"}, {"B", "SECRET2"}};
    CallRecord key;
    key.function = hllapi::fn::kSendKey;
    key.sent = "pw42@E";
    key.length = 6;
    key.lengthAfter = 6;
    EXPECT_EQ(trace::StatementOf(key, secrets), "sendkey \"${SECRET1}@E\" -> rc 0 length 6");
    // A length that is not the text's makes the call generic; its data is masked all the same.
    key.length = 4;
    // The data is 6 bytes and the length passed is 4, so both must be written for the call to
    // replay as made. The 6 after the arrow is the length that came back.
    EXPECT_EQ(trace::StatementOf(key, secrets),
              "call 3 data \"${SECRET1}@E\" length 4 -> rc 0 length 6");

    // A screen that already ended in the secret's last byte: the changed bytes stop one short of
    // it, and the line must still not show the rest of the value.
    struct ScreenCase {
        std::string before, after, data;
    };
    // In the first case the last changed byte is the 4 at index 5, so the changed part is "ab
    // pw4". Written like that it would show most of the value without matching it, so it grows by
    // one byte to "ab pw42" and is then masked. In the third case the change ends at index 0,
    // before the value begins, and nothing is added.
    const ScreenCase screens[] = {
        {"      2   ", "ab pw42   ", "\"ab ${SECRET1}\""},    // ends inside: grows to its end
        {"     42   ", "ab pw42   ", "\"ab ${SECRET1}\""},    // two bytes short
        {"ab pw42   ", "xb pw42   ", "\"x\""},                // the value did not change
        {"       pw4", "pw42   pw4", "\"${SECRET1}\""},       // a part at the end is no value
    };
    for (const ScreenCase& c : screens) {
        EXPECT_EQ(trace::StatementOf(CopyPs(c.before, c.after), secrets),
                  "copyps -> rc 0 length 0 data " + c.data)
            << c.after;
    }

    // A one-letter session name is written as no string, so there is no place for its name.
    CallRecord connect;
    connect.function = hllapi::fn::kConnect;
    connect.sent = "B";
    connect.length = 1;
    EXPECT_EQ(trace::StatementOf(connect, secrets), "");
    // The comment gives the function number and the reason but not the data, and it keeps the
    // time, thread and duration. The call itself is missing from a replay.
    const std::string line = TraceLine(connect, kStamp, secrets);
    EXPECT_EQ(line, "# trace: function 1 is not replayed: a secret is in its data, which the line "
                    "writes as no string  # +1250 ms thread 4711 35 us\r\n");
}

}  // namespace
