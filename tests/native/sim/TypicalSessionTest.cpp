// A developer's first session, end to end through the entry point: connect, read the screen,
// fill a field, move the cursor, press Enter, disconnect.
#include <gtest/gtest.h>

#include "tests/native/sim/SessionTestSupport.h"

using namespace sim_testing;
namespace fn = hllapi::fn;

namespace {

TEST(TypicalSession, ConnectCopyFindWriteCursorEnterDisconnect) {
    sim::Session session;
    EXPECT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, 0);

    // The screen as the console asks for it: 4000 spaces, of which 1920 are written.
    Result copy = CallWith(session, fn::kCopyPresentationSpace, std::string(4000, ' '), 0, 0);
    EXPECT_EQ(copy.rc, 0);
    ASSERT_EQ(copy.data.size(), 4000u);
    EXPECT_NE(copy.data.find("Welcome"), std::string::npos);
    EXPECT_EQ(copy.data.substr(1920), std::string(2080, ' '));
    EXPECT_EQ(copy.data[1859], '\0');  // position 1860, an empty input position

    Result search = CallWith(session, fn::kSearchPresentationSpace, "Welcome", 7, 1);
    EXPECT_EQ(search.rc, 0);
    EXPECT_EQ(static_cast<std::size_t>(search.length), copy.data.find("Welcome") + 1);

    EXPECT_EQ(CallWith(session, fn::kCopyStringToPresentationSpace, "Sample string", 13, 1860).rc,
              0);
    EXPECT_EQ(TextAt(session, 1860, 13), "Sample string");

    EXPECT_EQ(CallWith(session, fn::kSetCursor, "", 0, 1862).rc, 0);
    Result cursor = CallWith(session, fn::kQueryCursorLocation, "", 0, 0);
    EXPECT_EQ(cursor.rc, 0);
    EXPECT_EQ(cursor.length, 1862);

    EXPECT_EQ(CallWith(session, fn::kSendKey, "@E", 2, 0).rc, 0);
    Result answer = CallWith(session, fn::kCopyPresentationSpace, std::string(1920, ' '), 0, 0);
    EXPECT_EQ(answer.rc, 0);
    EXPECT_EQ(answer.data.find("Welcome"), std::string::npos);
    EXPECT_NE(answer.data.find("Command   : Sample string"), std::string::npos);
    EXPECT_NE(session.Row(sim::welcome::kMessageRow).find("ENTER received"), std::string::npos);
    EXPECT_EQ(CallWith(session, fn::kQueryCursorLocation, "", 0, 0).length, 1860);

    EXPECT_EQ(CallWith(session, fn::kDisconnect, "A", 1, 0).rc, 0);
    EXPECT_EQ(CallWith(session, fn::kCopyPresentationSpace, std::string(1920, ' '), 0, 0).rc, 1);
}

}  // namespace
