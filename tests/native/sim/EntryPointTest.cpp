// The entry point's rules that hold for every function: the session name, the connection,
// unknown function numbers, and null pointers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/native/sim/SessionTestSupport.h"

using namespace sim_testing;
namespace fn = hllapi::fn;

namespace {

TEST(Connection, ConnectAndDisconnectCodes) {
    struct Step {
        std::int32_t function;
        std::string data;
        std::int32_t length;
        std::int32_t rc;
        bool connectedAfter;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"connect A", {{fn::kConnect, "A", 1, 0, true}}},
        {"other letters",
         {{fn::kConnect, "E", 1, 1, false},
          {fn::kConnect, "a", 1, 1, false},
          {fn::kConnect, "Z", 1, 1, false}}},
        {"only the first byte counts", {{fn::kConnect, "AB", 2, 0, true}}},
        {"connect twice", {{fn::kConnect, "A", 1, 0, true}, {fn::kConnect, "A", 1, 0, true}}},
        {"wrong letter keeps A",
         {{fn::kConnect, "A", 1, 0, true}, {fn::kConnect, "E", 1, 1, true}}},
        {"no length", {{fn::kConnect, "A", 0, 2, false}, {fn::kConnect, "A", -1, 2, false}}},
        {"disconnect",
         {{fn::kConnect, "A", 1, 0, true},
          {fn::kDisconnect, "A", 1, 0, false},
          {fn::kDisconnect, "A", 1, 1, false}}},
        {"disconnect never connected", {{fn::kDisconnect, "A", 1, 1, false}}},
        {"disconnect ignores its data",
         {{fn::kConnect, "A", 1, 0, true}, {fn::kDisconnect, "", -5, 0, false}}},
        {"reconnect",
         {{fn::kConnect, "A", 1, 0, true},
          {fn::kDisconnect, "A", 1, 0, false},
          {fn::kConnect, "A", 1, 0, true}}},
    };
    for (const auto& c : cases) {
        sim::Session session;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(CallWith(session, s.function, s.data, s.length, 0).rc, s.rc)
                << c.name << ", step " << i;
            EXPECT_EQ(session.Connected(), s.connectedAfter) << c.name << ", step " << i;
        }
    }
}

TEST(Connection, EveryFunctionButConnectAnswersOneAndWritesNothingWhenNotConnected) {
    struct Case {
        std::int32_t function;
        std::string data;
        std::int32_t length;
        std::int32_t position;
    } cases[] = {
        {fn::kSendKey, "abc", 3, 0},
        {fn::kSendKey, "", 0, 0},  // not connected comes before the parameters
        {fn::kCopyPresentationSpace, std::string(4000, '#'), 0, 0},
        {fn::kSearchPresentationSpace, "Welcome", 7, 1},
        {fn::kQueryCursorLocation, "", 0, 0},
        {fn::kCopyStringToPresentationSpace, "Sample string", 13, 1860},
        {fn::kSetCursor, "", 0, 1862},
        {fn::kSetCursor, "", 0, 5000},
        {fn::kDisconnect, "A", 1, 0},
    };
    for (const auto& c : cases) {
        sim::Session session;
        std::string screen = session.Screen();
        int cursor = session.Cursor();
        Result r = CallWith(session, c.function, c.data, c.length, c.position);
        EXPECT_EQ(r.rc, 1) << "function " << c.function;
        EXPECT_EQ(r.data, c.data) << "function " << c.function;
        EXPECT_EQ(r.length, c.length) << "function " << c.function;
        EXPECT_EQ(session.Screen(), screen) << "function " << c.function;
        EXPECT_EQ(session.Cursor(), cursor) << "function " << c.function;
    }
}

TEST(Connection, TheScreenBelongsToTheSessionAndOutlivesTheConnection) {
    sim::Session session;
    ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, 0);
    ASSERT_EQ(SendKeys(session, "ALICE"), 0);
    ASSERT_EQ(CallWith(session, fn::kDisconnect, "A", 1, 0).rc, 0);
    ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, 0);
    EXPECT_EQ(TextAt(session, sim::welcome::kUseridField, 5), "ALICE");
    EXPECT_EQ(session.Cursor(), sim::welcome::kUseridField + 5);
}

TEST(EntryPoint, UnknownFunctionNumbersAreNotSupported) {
    for (std::int32_t function : {0, 11, 12, 16, 39, 41, 98, 100, -1, 2147483647}) {
        for (bool connected : {false, true}) {
            sim::Session session;
            if (connected) CallWith(session, fn::kConnect, "A", 1, 0);
            Result r = CallWith(session, function, "abc", 3, 5);
            EXPECT_EQ(r.rc, 10) << function << (connected ? " connected" : " not connected");
            EXPECT_EQ(r.data, "abc");
            EXPECT_EQ(r.length, 3);
        }
    }
}

TEST(EntryPoint, NullPointersGetInvalidParameterAndNeverCrash) {
    struct Case {
        std::int32_t function;
        bool nullData;
        bool nullLength;
    } cases[] = {
        {fn::kConnect, true, false},
        {fn::kConnect, false, true},
        {fn::kSendKey, true, false},
        {fn::kSendKey, false, true},
        {fn::kCopyPresentationSpace, true, false},
        {fn::kSearchPresentationSpace, true, false},
        {fn::kSearchPresentationSpace, false, true},
        {fn::kQueryCursorLocation, false, true},
        {fn::kCopyStringToPresentationSpace, true, false},
        {fn::kCopyStringToPresentationSpace, false, true},
    };
    for (const auto& c : cases) {
        sim::Session session;
        if (c.function != fn::kConnect) CallWith(session, fn::kConnect, "A", 1, 0);
        std::string screen = session.Screen();
        std::int32_t function = c.function;
        char data[] = "Welcome";
        std::int32_t length = 7;
        std::int32_t position = 1860;
        std::int32_t rc = session.Call(&function, c.nullData ? nullptr : data,
                                       c.nullLength ? nullptr : &length, &position);
        EXPECT_EQ(rc, 2) << "function " << c.function;
        EXPECT_EQ(position, 2) << "function " << c.function;
        EXPECT_EQ(length, 7) << "function " << c.function;
        EXPECT_EQ(session.Screen(), screen) << "function " << c.function;
    }
    // Functions that take neither data nor length do not need them.
    sim::Session session;
    CallWith(session, fn::kConnect, "A", 1, 0);
    for (std::int32_t function : {fn::kSetCursor, fn::kDisconnect}) {
        std::int32_t f = function;
        std::int32_t position = 1862;
        EXPECT_EQ(session.Call(&f, nullptr, nullptr, &position), 0) << "function " << function;
    }
    EXPECT_FALSE(session.Connected());
}

TEST(EntryPoint, NullFunctionOrPositionPointer) {
    sim::Session session;
    std::int32_t position = 77;
    std::int32_t length = 1;
    char data[] = "A";
    EXPECT_EQ(session.Call(nullptr, data, &length, &position), 2);
    EXPECT_EQ(position, 2);
    // With nowhere to put the code, nothing is done, not even a Connect.
    std::int32_t connect = fn::kConnect;
    EXPECT_EQ(session.Call(&connect, data, &length, nullptr), 2);
    EXPECT_FALSE(session.Connected());
}

}  // namespace
