// Copy PS to String, Copy OIA, Query Sessions, Query System, Query Session Status, Reset System
// and Convert Position or RowCol: what each writes, exactly how far, and each code.
#include <gtest/gtest.h>

#include "tests/native/sim/SessionTestSupport.h"

using namespace sim_testing;
namespace fn = hllapi::fn;
namespace rc = hllapi::rc;
namespace welcome = sim::welcome;

namespace {

using CopyPresentationSpaceToString = ConnectedSession;
using CopyOia = ConnectedSession;
using QuerySessionStatus = ConnectedSession;

std::string Z(const char* bytes, std::size_t n) {
    return std::string(bytes, n);
}

TEST_F(CopyPresentationSpaceToString, CopiesLengthBytesFromThePosition) {
    const std::string screen = session.Screen();
    struct Case {
        int position;
        std::int32_t length;
        std::int32_t rc;
    } cases[] = {
        {1, 1, rc::kOk},
        {1, 3, rc::kOk},
        {161, 80, rc::kOk},
        {1920, 1, rc::kOk},
        {1, 1920, rc::kOk},
        {1901, 20, rc::kOk},
        {1920, 2, rc::kParameterError},
        {2, 1920, rc::kParameterError},
        {0, 1, rc::kInvalidPosition},
        {1921, 1, rc::kInvalidPosition},
        {-1, 1, rc::kInvalidPosition},
        {1, 0, rc::kParameterError},
        {1, -5, rc::kParameterError},
    };
    for (const Case& c : cases) {
        // Two bytes more than the length: neither may change.
        const std::size_t n = static_cast<std::size_t>(c.length > 0 ? c.length : 0) + 2;
        Result r = CallWith(session, fn::kCopyPresentationSpaceToString, std::string(n, '#'),
                            c.length, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.position << " length " << c.length;
        EXPECT_EQ(r.length, c.length);
        std::string expected(n, '#');
        if (c.rc == rc::kOk) {
            expected.replace(0, static_cast<std::size_t>(c.length),
                             screen.substr(static_cast<std::size_t>(c.position - 1),
                                           static_cast<std::size_t>(c.length)));
        }
        EXPECT_EQ(r.data, expected) << c.position << " length " << c.length;
    }
}

TEST_F(CopyPresentationSpaceToString, CopiesWhileLockedAndSaysSo) {
    ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, 2).rc, rc::kOk);
    ASSERT_EQ(SendKeys(session, "x"), rc::kInhibited);
    Result r = CallWith(session, fn::kCopyPresentationSpaceToString, "########", 8, 2);
    EXPECT_EQ(r.rc, rc::kInhibited);
    EXPECT_EQ(r.data, "SIMHOST ");
}

TEST_F(CopyOia, WritesExactly103Bytes) {
    Result r = CallWith(session, fn::kCopyOia, std::string(110, '#'), 110, 0);
    ASSERT_EQ(r.rc, rc::kOk);
    EXPECT_EQ(r.data.substr(103), std::string(7, '#'));
    EXPECT_EQ(r.data[0], 1) << "a 3270 OIA";
    const std::string image = r.data.substr(1, 80);
    EXPECT_EQ(image.substr(0, 8), "4     A ");
    EXPECT_EQ(image.substr(8, 8), std::string(8, ' ')) << "nothing inhibits input";
    EXPECT_EQ(image.substr(73), "009/016") << "the cursor, row and column";
    EXPECT_EQ(r.data[81], 0x14);
    EXPECT_EQ(r.data[82], 0x10);
    EXPECT_EQ(r.data.substr(83, 20), std::string(20, '\0'));
    EXPECT_EQ(r.data.substr(1, 102), session.Oia().substr(1, 102));
}

TEST_F(CopyOia, ShowsAnOperatorError) {
    ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, 1).rc, rc::kOk);
    ASSERT_EQ(SendKeys(session, "x"), rc::kInhibited);
    Result r = CallWith(session, fn::kCopyOia, std::string(103, '#'), 103, 0);
    EXPECT_EQ(r.rc, rc::kInhibited);
    EXPECT_EQ(r.data.substr(9, 6), "X PROT");
    EXPECT_EQ(r.data.substr(74, 7), "001/001");
    EXPECT_EQ(r.data[90], 0x08) << "input inhibited: wrong place";
    EXPECT_EQ(r.data[91], 0) << "no system wait";
    ASSERT_EQ(SendKeys(session, "@R"), rc::kOk);
    EXPECT_EQ(CallWith(session, fn::kCopyOia, std::string(103, '#'), 103, 0).data[90], 0);
}

TEST_F(CopyOia, RefusesAShortBuffer) {
    for (std::int32_t length : {102, 1, 0, -103}) {
        std::size_t n = static_cast<std::size_t>(length > 0 ? length : 1);
        Result r = CallWith(session, fn::kCopyOia, std::string(n, '#'), length, 0);
        EXPECT_EQ(r.rc, rc::kParameterError) << length;
        EXPECT_EQ(r.data, std::string(n, '#')) << length;
    }
}

TEST(QuerySessions, OneRecordForEachStandardModelConnectedOrNot) {
    // A 24 x 80, B 32 x 80, C 43 x 80, D 27 x 132: their positions low byte first.
    const std::string expected = "ASIMHOST H" + Z("\x80\x07", 2) + "BSIMHOST H" + Z("\x00\x0A", 2) +
                                 "CSIMHOST H" + Z("\x70\x0D", 2) + "DSIMHOST H" + Z("\xEC\x0D", 2);
    for (const char* connected : {"", "A", "D"}) {
        sim::Session session;
        if (*connected) {
            ASSERT_EQ(CallWith(session, fn::kConnect, connected, 1, 0).rc, rc::kOk);
        }
        Result r = CallWith(session, fn::kQuerySessions, std::string(50, '#'), 48, 0);
        EXPECT_EQ(r.rc, rc::kOk) << connected;
        EXPECT_EQ(r.length, 4) << "the number of sessions";
        EXPECT_EQ(r.data, expected + "##") << connected;
    }
}

TEST(QuerySessions, ABufferTooSmallGetsTheCountOnly) {
    sim::Session session;
    for (std::int32_t length : {47, 12, 0, -12}) {
        Result r = CallWith(session, fn::kQuerySessions, std::string(47, '#'), length, 0);
        EXPECT_EQ(r.rc, rc::kParameterError) << length;
        EXPECT_EQ(r.length, 4) << length;
        EXPECT_EQ(r.data, std::string(47, '#')) << length;
    }
}

TEST(QuerySystem, Writes35BytesWhateverTheLength) {
    sim::Session session;
    for (std::int32_t length : {35, 0, -1, 1000}) {
        Result r = CallWith(session, fn::kQuerySystem, std::string(37, '#'), length, 0);
        EXPECT_EQ(r.rc, rc::kOk);
        EXPECT_EQ(r.length, length);
        EXPECT_EQ(r.data, "111000000" + Z("\0\0\0", 3) + "UE0100" + std::string(17, '\0') + "##");
    }
}

TEST_F(QuerySessionStatus, DescribesTheSessionNamedOrConnected) {
    const std::string status = "ASIMHOST D" + Z("\0\x18\0\x50\0\x25\0\0", 8);
    for (char name : {'A', ' ', '\0'}) {
        Result r = CallWith(session, fn::kQuerySessionStatus,
                            std::string(1, name) + std::string(19, '#'), 18, 0);
        EXPECT_EQ(r.rc, rc::kOk) << int(name);
        EXPECT_EQ(r.data, status + "##") << int(name);
    }
}

TEST(QuerySessionStatusUnconnected, NamesAreCheckedAfterTheLength) {
    sim::Session session;
    struct Case {
        std::string data;
        std::int32_t length;
        std::int32_t rc;
    } cases[] = {
        {"A" + std::string(17, '#'), 18, rc::kOk},
        {" " + std::string(17, '#'), 18, rc::kNotConnected},  // none connected
        {Z("\0", 1) + std::string(17, '#'), 18, rc::kNotConnected},
        {"E" + std::string(17, '#'), 18, rc::kNotConnected},
        {"a" + std::string(17, '#'), 18, rc::kNotConnected},
        {"A" + std::string(16, '#'), 17, rc::kParameterError},
        {"E" + std::string(16, '#'), 17, rc::kParameterError},
        {"A" + std::string(17, '#'), -18, rc::kParameterError},
    };
    for (const auto& c : cases) {
        Result r = CallWith(session, fn::kQuerySessionStatus, c.data, c.length, 0);
        EXPECT_EQ(r.rc, c.rc) << c.data << " " << c.length;
        if (c.rc != rc::kOk) {
            EXPECT_EQ(r.data, c.data) << "nothing written";
        }
    }
}

TEST(ResetSystem, DisconnectsAndRestoresTheDefaults) {
    sim::Session session;
    ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, 0);
    ASSERT_EQ(
        CallWith(session, fn::kSetSessionParameters, "STREOT,EOT=!,ATTRB,IPAUSE,NWAIT", 31, 0).rc,
        0);
    ASSERT_EQ(CallWith(session, fn::kStartHostNotification, "AP", 2, 0).rc, 0);
    ASSERT_EQ(CallWith(session, fn::kCopyStringToField, "kept!", 5, welcome::kUseridField).rc, 0);
    EXPECT_EQ(CallWith(session, fn::kResetSystem, "", 0, 0).rc, rc::kOk);
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.Notifying());
    EXPECT_EQ(session.SessionParameters(), sim::Parameters{});
    EXPECT_EQ(TextAt(session, welcome::kUseridField, 4), "kept") << "the screen is the host's";
    EXPECT_EQ(CallWith(session, fn::kQueryHostUpdate, "A", 1, 0).rc, rc::kNotStarted);
    EXPECT_EQ(CallWith(session, fn::kResetSystem, "", 0, 0).rc, rc::kOk) << "again, unconnected";
}

TEST(ConvertPositionOrRowCol, BothWaysAtTheScreensEdges) {
    struct Case {
        const char* data;
        std::int32_t length;
        std::int32_t position;
        std::int32_t code;
        std::int32_t lengthAfter;
    } cases[] = {
        {"AP", 0, 1, 1, 1},
        {"AP", 0, 80, 80, 1},
        {"AP", 0, 81, 1, 2},
        {"AP", 0, 1860, 20, 24},
        {"AP", 0, 1920, 80, 24},
        {"AP", 5, 0, 0, 0},
        {"AP", 5, 1921, 0, 0},
        {"AP", 5, -1, 0, 0},
        {"AR", 1, 1, 1, 1},
        {"AR", 24, 80, 1920, 24},
        {"AR", 9, 16, welcome::kUseridField, 9},
        {"AR", 0, 1, 0, 0},
        {"AR", 25, 1, 0, 0},
        {"AR", 24, 0, 0, 24},
        {"AR", 24, 81, 0, 24},
        {"EP", 0, 1, rc::kInvalidSessionId, 0},
        {" P", 0, 1, rc::kInvalidSessionId, 0},  // nothing connected to stand for
        {"AX", 3, 1, rc::kInvalidConversion, 3},
        {"Ap", 3, 1, rc::kInvalidConversion, 3},
    };
    sim::Session session;
    for (const Case& c : cases) {
        Result r = CallWith(session, fn::kConvertPositionOrRowCol, c.data, c.length, c.position);
        EXPECT_EQ(r.rc, c.code) << c.data << " " << c.length << " " << c.position;
        EXPECT_EQ(r.length, c.lengthAfter) << c.data << " " << c.length << " " << c.position;
    }
    ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, 0);
    EXPECT_EQ(CallWith(session, fn::kConvertPositionOrRowCol, " P", 0, 81).rc, 1);
    EXPECT_EQ(CallWith(session, fn::kConvertPositionOrRowCol, Z("\0R", 2), 2, 1).rc, 81);
}

}  // namespace
