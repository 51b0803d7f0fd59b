// Replies, status lines and settings: everything the bridge reads from outside.
#include <gtest/gtest.h>

#include "emulators/s3270/ScriptReply.h"
#include "emulators/s3270/Settings.h"

using namespace s3270;

namespace {

constexpr const char* kStatus = "U F P C(127.0.0.1) I 2 24 80 5 10 0x0 0.000";

ReplyParser::State FeedInPieces(ReplyParser& parser, const std::string& bytes, std::size_t piece) {
    ReplyParser::State state = ReplyParser::State::NeedMore;
    for (std::size_t i = 0; i < bytes.size(); i += piece) state = parser.Feed(bytes.substr(i, piece));
    return state;
}

TEST(S3270Status, ReadsEveryFieldItUses) {
    auto s = ParseStatus(kStatus);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->keyboard, 'U');
    EXPECT_TRUE(s->formatted);
    EXPECT_TRUE(s->protectedAtCursor);
    EXPECT_TRUE(s->connected);
    EXPECT_EQ(s->rows, 24);
    EXPECT_EQ(s->columns, 80);
    EXPECT_EQ(s->CursorOffset(), 5 * 80 + 10);
    auto n = ParseStatus("L U U N N 4 24 80 0 0 0x0 0.000");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->keyboard, 'L');
    EXPECT_FALSE(n->connected);
}

TEST(S3270Status, RefusesWhatIsNotAStatusLine) {
    const char* bad[] = {
        "",
        "ok",
        "U F P C(127.0.0.1) I 2 24 80 5 10 0x0",            // eleven fields
        "U F P C(127.0.0.1) I 2 24 80 5 10 0x0 0.000 more",  // thirteen
        "X F P C(127.0.0.1) I 2 24 80 5 10 0x0 0.000",      // keyboard
        "U F P C(127.0.0.1 I 2 24 80 5 10 0x0 0.000",       // connection
        "U F P C() I 2 24 80 5 10 0x0 0.000",
        "U F P C(h) I 2 0 80 0 0 0x0 0.000",                // no rows
        "U F P C(h) I 2 1000 1000 0 0 0x0 0.000",            // not a 3270 screen
        "U F P C(h) I 2 24 80 24 0 0x0 0.000",               // cursor off the screen
        "U F P C(h) I 2 24 80 0 80 0x0 0.000",
        "U F P C(h) I 2 24 80 -1 0 0x0 0.000",
        "U F P C(h) I 2 24x 80 0 0 0x0 0.000",
    };
    for (const char* line : bad) EXPECT_FALSE(ParseStatus(line)) << line;
}

TEST(S3270Reply, PutsPiecesTogetherAndStripsThePrefixWhereThereIsOne) {
    std::string bytes = std::string("data: first\r\nno prefix \xff\n") + kStatus + "\nok\ntrailing";
    for (std::size_t piece : {1u, 3u, 1000u}) {
        ReplyParser parser;
        ASSERT_EQ(FeedInPieces(parser, bytes, piece), ReplyParser::State::Complete) << piece;
        const Reply& r = parser.Result();
        EXPECT_TRUE(r.ok);
        ASSERT_EQ(r.data.size(), 2u);
        EXPECT_EQ(r.data[0], "first");
        EXPECT_EQ(r.data[1], "no prefix \xff");
        EXPECT_EQ(r.status.cursorColumn, 10);
    }
}

TEST(S3270Reply, ErrorIsAReplyAndADataLineEndingInErrorIsNot) {
    ReplyParser parser;
    std::string bytes = std::string("data: Keyboard locked\ndata: Operator error\n") +
                        "L F P C(127.0.0.1) I 2 24 80 0 5 0x0 0.000\nerror\n";
    ASSERT_EQ(parser.Feed(bytes), ReplyParser::State::Complete);
    EXPECT_FALSE(parser.Result().ok);
    EXPECT_EQ(parser.Result().data.size(), 2u);
    EXPECT_EQ(parser.Result().status.keyboard, 'L');
}

TEST(S3270Reply, MalformedOrUnboundedRepliesAreRefused) {
    ReplyLimits small{4096, 256, 8};
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"terminator without a status line", "ok\n"},
        {"terminator after a data line", "data: x\nok\n"},
        {"line longer than its bound", "data: " + std::string(300, 'x') + "\n"},
        {"more lines than the bound", std::string(20, '\n')},
        {"more bytes than the bound", std::string(5000, 'x')},
    };
    for (const auto& c : cases) {
        ReplyParser parser(small);
        EXPECT_EQ(FeedInPieces(parser, c.bytes, 50), ReplyParser::State::Malformed) << c.what;
        EXPECT_EQ(parser.Feed(std::string(kStatus) + "\nok\n"), ReplyParser::State::Malformed)
            << c.what;
    }
    ReplyParser waiting(small);
    EXPECT_EQ(waiting.Feed("data: incomplete"), ReplyParser::State::NeedMore);
}

TEST(S3270Settings, AddressAndTimeout) {
    auto a = ParseAddress("localhost:3271");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "localhost");
    EXPECT_EQ(a->port, 3271);
    for (const char* bad : {"", "3271", ":3271", "host:", "host:0", "host:65536", "host:12x",
                            "two words:1", "host:-1"}) {
        EXPECT_FALSE(ParseAddress(bad)) << bad;
    }
    EXPECT_EQ(ParseTimeout("250"), std::chrono::milliseconds(250));
    for (const char* bad : {"", "5", "60001", "1s", "-100"}) EXPECT_FALSE(ParseTimeout(bad)) << bad;

    Settings d = SettingsFrom(nullptr, nullptr);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.address, (Address{"127.0.0.1", 3271}));
    EXPECT_EQ(d.timeout, kDefaultTimeout);
    EXPECT_FALSE(SettingsFrom("nonsense", nullptr).valid);
    EXPECT_FALSE(SettingsFrom(nullptr, "forever").valid);
    EXPECT_EQ(SettingsFrom("10.0.0.2:9000", "500").timeout, std::chrono::milliseconds(500));
}

}  // namespace
