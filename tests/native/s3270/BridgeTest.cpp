// The eight functions through the bridge against a fake s3270: what each sends, what it writes
// back, its return codes, and what a broken, silent or endless s3270 makes of them.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/native/s3270/BridgeFixture.h"

using namespace s3270;
namespace rc = hllapi::rc;
using testing_support::FakeS3270;
using testing_support::Fault;
using testing_support::Outcome;
using testing_support::S3270Bridge;

namespace {

TEST_F(S3270Bridge, ConnectOutcomes) {
    struct Case {
        const char* what;
        std::string data;
        bool hostConnected;
        char keyboard;
        bool refuse;
        bool validSettings;
        std::int32_t code;
        bool connected;
    } cases[] = {
        {"session A", "A", true, 'U', false, true, rc::kOk, true},
        {"another session", "B", true, 'U', false, true, rc::kNotConnected, false},
        {"lower case", "a", true, 'U', false, true, rc::kNotConnected, false},
        {"s3270 without a host", "A", false, 'U', false, true, rc::kUnavailable, false},
        {"waiting for the host", "A", true, 'L', false, true, rc::kBusy, true},
        {"no s3270 at the address", "A", true, 'U', true, true, rc::kSystemError, false},
        {"a setting that does not parse", "A", true, 'U', false, false, rc::kSystemError, false},
    };
    for (const auto& c : cases) {
        Call(2, "A", 1);
        model.hostConnected = c.hostConnected;
        model.keyboard = c.keyboard;
        settings.valid = c.validSettings;
        if (c.refuse) transport.faults.push_back({Fault::Refuse, ""});
        EXPECT_EQ(Call(1, c.data, 1).code, c.code) << c.what;
        EXPECT_EQ(bridge.Connected(), c.connected) << c.what;
        EXPECT_EQ(transport.opened, 0) << c.what;
    }
    settings.valid = true;
    settings.address = {"10.1.2.3", 5555};
    model.hostConnected = true;
    Call(1, "A", 1);
    EXPECT_EQ(transport.lastAddress, settings.address) << "the settings are read at Connect";
    // A session that does not exist leaves the connection as it was.
    EXPECT_EQ(Call(1, "B", 1).code, rc::kNotConnected);
    EXPECT_TRUE(bridge.Connected());
}

TEST_F(S3270Bridge, FunctionsThatNeedAConnectionSendNothingWithoutOne) {
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) {
        if (!info.needsConnection) continue;
        Outcome o = Call(info.number, "@E", 2, 1860);
        EXPECT_EQ(o.code, rc::kNotConnected) << info.name;
        EXPECT_EQ(o.length, 2) << info.name;
    }
    EXPECT_TRUE(model.actions.empty());
    EXPECT_EQ(Call(11, "", 0).code, rc::kNotSupported);
    EXPECT_EQ(Call(98, "", 0).code, rc::kNotSupported);
}

TEST_F(S3270Bridge, DisconnectIsTheBridgesOwnState) {
    Connect();
    EXPECT_EQ(Call(2, "A", 1).code, rc::kOk);
    EXPECT_FALSE(bridge.Connected());
    EXPECT_EQ(Call(2, "A", 1).code, rc::kNotConnected);
    EXPECT_EQ(CopyScreen().code, rc::kNotConnected);
    // s3270 keeps its host connection: a host may never hand the terminal back.
    EXPECT_TRUE(model.actions.empty());
    EXPECT_EQ(Call(1, "A", 1).code, rc::kOk);
}

TEST_F(S3270Bridge, CopyScreenWritesOneBytePerPositionAndNothingBeyond) {
    Connect();
    Outcome o = CopyScreen();
    EXPECT_EQ(o.code, rc::kOk);
    EXPECT_EQ(model.actions, std::vector<std::string>{"Ascii()"});
    EXPECT_EQ(o.data.substr(0, 26), " Welcome to the test host ");
    EXPECT_EQ(o.data.substr(160, 11), " Caf\xe9 ready");  // UTF-8 in, code page out
    EXPECT_EQ(o.data.substr(1840, 19), " Command ==>       ");
    EXPECT_EQ(o.data.substr(1920), std::string(4000 - 1920, ' '));

    model.keyboard = 'L';
    Outcome locked = CopyScreen();
    EXPECT_EQ(locked.code, rc::kBusy) << "a keyboard locked by no operator error waits for the host";
    EXPECT_EQ(locked.data, o.data) << "the screen is copied while locked as well";
}

TEST_F(S3270Bridge, CopyScreenFillsABufferOfExactlyTheStandardModelsPresentationSpace) {
    // Each buffer is a heap block of exactly rows x columns bytes: a byte more is a fault under
    // AddressSanitizer.
    struct Model {
        int rows, columns;
    } models[] = {{24, 80}, {32, 80}, {43, 80}, {27, 132}};
    Connect();
    for (const auto& m : models) {
        model.SetSize(m.rows, m.columns);
        const std::size_t size = static_cast<std::size_t>(m.rows * m.columns);
        Outcome o = Call(5, std::string(size, '#'), 0);
        EXPECT_EQ(o.code, rc::kOk) << m.rows << " x " << m.columns;
        ASSERT_EQ(o.data.size(), size);
        EXPECT_EQ(o.data.substr(0, 8), "First \xe9 ") << m.rows << " x " << m.columns;
        EXPECT_EQ(o.data.substr(8, size - 9), std::string(size - 9, ' '))
            << m.rows << " x " << m.columns;
        EXPECT_EQ(o.data.back(), 'Z') << m.rows << " x " << m.columns;
    }
}

TEST_F(S3270Bridge, CopyScreenRefusesAScreenBiggerThanTheLargestModelAndWritesNothing) {
    struct Model {
        int rows, columns;
    } models[] = {{28, 132}, {24, 160}, {62, 160}, {128, 128}};
    Connect();
    for (const auto& m : models) {
        model.SetSize(m.rows, m.columns);
        // The console's buffer: 4000 bytes and a zero, none of which may change.
        Outcome o = Call(5, std::string(4001, '#'), 0);
        EXPECT_EQ(o.code, rc::kSystemError) << m.rows << " x " << m.columns;
        EXPECT_EQ(o.data, std::string(4001, '#')) << m.rows << " x " << m.columns;
        EXPECT_EQ(model.actions.back(), "Ascii()") << "the screen was read, then refused";
    }
    // Searching a big screen writes only the length: it is answered.
    model.SetSize(62, 160);
    model.screen[9000] = L'Q';
    Outcome found = Call(6, "Q", 1, 1);
    EXPECT_EQ(found.code, rc::kOk);
    EXPECT_EQ(found.length, 9001);
}

TEST_F(S3270Bridge, ACharacterTheCodePageLacksIsOnePosition) {
    Connect();
    model.screen[5] = L'\u4e2d';  // the fake code page has no such character
    Outcome o = CopyScreen();
    EXPECT_EQ(o.data.substr(0, 8), " Welc?me");
    EXPECT_EQ(o.data.substr(1840, 4), " Com");
}

std::string Rows(int count, const std::string& row) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "data: " + row + "\n";
    return out;
}

TEST_F(S3270Bridge, MalformedRepliesGiveSystemErrorAndWriteNothing) {
    const std::string status = "U F P C(127.0.0.1) I 2 24 80 0 0 0x0 0.000\n";
    const std::string row(80, 'r');
    struct Case {
        const char* what;
        Fault fault;
    } cases[] = {
        {"connection refused", {Fault::Refuse, ""}},
        {"no answer", {Fault::Silent, ""}},
        {"closed mid-reply", {Fault::CloseAfter, Rows(10, row)}},
        {"one row short", {Fault::Raw, Rows(23, row) + status + "ok\n"}},
        {"a row too many", {Fault::Raw, Rows(25, row) + status + "ok\n"}},
        {"no status line", {Fault::Raw, Rows(24, row) + "ok\n"}},
        {"a status line for a huge screen",
         {Fault::Raw, Rows(24, row) + "U F P C(h) I 2 200 200 0 0 0x0 0.000\nok\n"}},
        {"a screen bigger than any model, as s3270 can report it",
         {Fault::Raw,
          Rows(62, std::string(160, 'r')) + "U F P C(h) I 2 62 160 0 0 0x0 0.000\nok\n"}},
        {"error", {Fault::Raw, "data: broken\n" + status + "error\n"}},
        {"host gone", {Fault::Raw, Rows(24, row) + "U F P N I 2 24 80 0 0 0x0 0.000\nok\n"}},
        {"endless", {Fault::Endless, ""}},
        {"a line without end", {Fault::Raw, std::string(200000, 'x')}},
    };
    Connect();
    for (const auto& c : cases) {
        transport.faults.push_back(c.fault);
        Outcome o = CopyScreen();
        EXPECT_EQ(o.code, rc::kSystemError) << c.what;
        EXPECT_EQ(o.data, std::string(4000, ' ')) << c.what;
        EXPECT_EQ(transport.opened, 0) << c.what;
    }
    EXPECT_EQ(CopyScreen().code, rc::kOk) << "the next call finds s3270 well again";
}

TEST_F(S3270Bridge, RowsOfAnyShapeStillGiveEightyPositions) {
    const std::string status = "U F P C(127.0.0.1) I 2 24 80 0 0 0x0 0.000\n";
    std::string reply = "no prefix \xc3\n";  // a row without "data: " and a cut character
    reply += "data: " + std::string(100, 'L') + "\n";  // too long
    reply += "data: short\n";
    reply += Rows(21, std::string(80, '.')) + status + "ok\n";
    Connect();
    transport.faults.push_back({Fault::Raw, reply});
    Outcome o = CopyScreen();
    EXPECT_EQ(o.code, rc::kOk);
    EXPECT_EQ(o.data.substr(0, 80), "no prefix ?" + std::string(69, ' '));
    EXPECT_EQ(o.data.substr(80, 80), std::string(80, 'L'));
    EXPECT_EQ(o.data.substr(160, 80), "short" + std::string(75, ' '));
    EXPECT_EQ(o.data.substr(1920), std::string(2080, ' '));
}

TEST_F(S3270Bridge, EveryCallEndsByItsDeadline) {
    settings.timeout = std::chrono::milliseconds(60);
    Connect();
    for (std::int32_t fn : {3, 5, 6, 7, 15, 40}) {
        transport.faults.push_back({Fault::Dribble, ""});
        auto start = std::chrono::steady_clock::now();
        Outcome o = Call(fn, "abc", 3, 1860);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(o.code, rc::kSystemError) << fn;
        EXPECT_LT(took, std::chrono::milliseconds(1000)) << fn;
    }
}

TEST_F(S3270Bridge, SearchFindsTheFirstPositionOrReports24) {
    Connect();
    struct Case {
        std::string data;
        std::int32_t length;
        std::int32_t code;
        std::int32_t found;
    } cases[] = {
        {"Welcome", 7, rc::kOk, 2},
        {"Welcome to nowhere", 7, rc::kOk, 2},  // only length bytes count
        {"Caf\xe9", 4, rc::kOk, 162},           // code page bytes against the screen
        {"Command", 7, rc::kOk, 1842},
        {"Goodbye", 7, rc::kNotFound, 0},
        {"Welcome", 0, rc::kParameterError, 0},
        {"Welcome", -3, rc::kParameterError, -3},
    };
    for (const auto& c : cases) {
        Outcome o = Call(6, c.data, c.length, 1500);
        EXPECT_EQ(o.code, c.code) << c.data;
        EXPECT_EQ(o.length, c.found) << c.data;
    }
}

TEST_F(S3270Bridge, QueryCursorGivesTheOneBasedPosition) {
    Connect();
    for (int offset : {0, 1861, 1919}) {
        model.cursor = offset;
        Outcome o = Call(7, "", 0);
        EXPECT_EQ(o.code, rc::kOk);
        EXPECT_EQ(o.length, offset + 1);
    }
}

TEST_F(S3270Bridge, SetCursorChecksTheRangeItselfAndNeverMovesWhileLocked) {
    Connect();
    struct Case {
        std::int32_t position;
        char keyboard;
        std::int32_t code;
        int cursor;
    } cases[] = {
        {1862, 'U', rc::kOk, 1861},   {1, 'U', rc::kOk, 0},
        {1920, 'U', rc::kOk, 1919},   {0, 'U', rc::kInvalidPosition, 1919},
        {1921, 'U', rc::kInvalidPosition, 1919}, {-5, 'U', rc::kInvalidPosition, 1919},
        {100, 'L', rc::kBusy, 1919},
    };
    for (const auto& c : cases) {
        model.keyboard = c.keyboard;
        model.actions.clear();
        EXPECT_EQ(Call(40, "", 0, c.position).code, c.code) << c.position;
        EXPECT_EQ(model.cursor, c.cursor) << c.position;
        if (c.code != rc::kOk) {
            EXPECT_EQ(model.actions, std::vector<std::string>{"Query(ConnectionState)"})
                << c.position;
        }
    }
}

TEST_F(S3270Bridge, CopyStringWritesIntoItsFieldAndLeavesTheCursor) {
    Connect();
    model.cursor = 5;
    Outcome o = Call(15, "Sample string", 13, 1860);
    EXPECT_EQ(o.code, rc::kOk);
    EXPECT_EQ(Screen(1859, 13), L"Sample string");
    EXPECT_EQ(model.cursor, 5);
    EXPECT_EQ(model.actions, (std::vector<std::string>{"ReadBuffer(Ascii)", "MoveCursor(1859)",
                                                       "String(\"Sample string\")", "MoveCursor(5)"}));
    // Only length bytes are read.
    EXPECT_EQ(Call(15, "XYZ", 2, 1900).code, rc::kOk);
    EXPECT_EQ(Screen(1899, 3), std::wstring(L"XY") + L'\0');
}

TEST_F(S3270Bridge, CopyStringOutcomes) {
    struct Case {
        const char* what;
        std::string data;
        std::int32_t length;
        std::int32_t position;
        char keyboard;
        std::int32_t code;
    } cases[] = {
        {"protected text", "x", 1, 2, 'U', rc::kInhibited},
        {"onto the field's attribute", "x", 1, 1859, 'U', rc::kInhibited},
        {"keyboard locked", "x", 1, 1860, 'L', rc::kInhibited},
        {"position 0", "x", 1, 0, 'U', rc::kInvalidPosition},
        {"past the screen", "x", 1, 1921, 'U', rc::kInvalidPosition},
        {"length 0", "x", 0, 1860, 'U', rc::kParameterError},
        {"a zero byte first", std::string(1, '\0') + "x", 2, 1860, 'U', rc::kParameterError},
        {"a control character", "a\tb", 3, 1860, 'U', rc::kParameterError},
    };
    Connect();
    for (const auto& c : cases) {
        model.keyboard = c.keyboard;
        EXPECT_EQ(Call(15, c.data, c.length, c.position).code, c.code) << c.what;
        EXPECT_EQ(Screen(1859, 60), std::wstring(60, L'\0')) << c.what;
        EXPECT_EQ(model.typedWhileLocked, 0) << c.what;
    }
}

TEST_F(S3270Bridge, CopyStringPastItsFieldIsTruncatedWithoutLockingTheKeyboard) {
    Connect();
    std::string text(70, 'x');
    EXPECT_EQ(Call(15, text, 70, 1860).code, rc::kTruncated);
    EXPECT_EQ(Screen(1859, 60), std::wstring(60, L'x'));
    EXPECT_EQ(model.keyboard, 'U');
    EXPECT_EQ(Call(15, "end", 3, 1918).code, rc::kTruncated);
    EXPECT_EQ(Screen(1917, 2), L"en");
}

TEST_F(S3270Bridge, SendKeyTurnsTheNotationIntoActions) {
    Connect();
    model.cursor = FakeS3270::kInputStart;
    EXPECT_EQ(Call(3, "say \"hi\"@@\\@L@Z", 15).code, rc::kOk);
    EXPECT_EQ(model.actions, (std::vector<std::string>{"Query(ConnectionState)",
                                                       "String(\"say \\\"hi\\\"@\\\\\")", "Left()",
                                                       "Right()"}));
    EXPECT_EQ(Screen(1859, 10), L"say \"hi\"@\\");
    model.actions.clear();
    EXPECT_EQ(Call(3, "@E", 2).code, rc::kOk);
    EXPECT_EQ(model.actions.back(), "Enter()");
    EXPECT_EQ(model.keyboard, 'L') << "the host never answers";
}

TEST_F(S3270Bridge, SendKeyNeverTypesWhileLocked) {
    Connect();
    struct Case {
        const char* what;
        std::string keys;
        char keyboardBefore;
        std::int32_t code;
        char keyboardAfter;
    } cases[] = {
        // A keyboard locked by no operator error waits for the host: busy.
        {"keys after an AID key", "@Eabc", 'U', rc::kBusy, 'L'},
        {"a locked keyboard", "abc", 'L', rc::kBusy, 'L'},
        {"a move while locked", "@Z", 'L', rc::kBusy, 'L'},
        {"Reset unlocks", "@R", 'L', rc::kOk, 'U'},
        {"Reset, then typing", "@Rabc", 'L', rc::kOk, 'U'},
        {"typing into protected text", "@0@Uxyz", 'U', rc::kInhibited, 'L'},
    };
    for (const auto& c : cases) {
        model.keyboard = c.keyboardBefore;
        model.cursor = FakeS3270::kInputStart;
        EXPECT_EQ(Call(3, c.keys, static_cast<std::int32_t>(c.keys.size())).code, c.code) << c.what;
        EXPECT_EQ(model.keyboard, c.keyboardAfter) << c.what;
        EXPECT_EQ(model.typedWhileLocked, 0) << c.what;
    }
}

TEST_F(S3270Bridge, SendKeyRefusesBeforeSendingAnything) {
    Connect();
    struct Case {
        const char* what;
        std::string keys;
        std::int32_t length;
        std::int32_t code;
    } cases[] = {
        {"an unknown mnemonic", "ab@p", 4, rc::kInhibited},
        {"an @ at the end", "ab@", 3, rc::kInhibited},
        {"an @ cut by the length", "ab@E", 3, rc::kInhibited},
        {"length 0", "@E", 0, rc::kParameterError},
        {"nothing before a zero byte", std::string(1, '\0') + "@E", 3, rc::kParameterError},
    };
    for (const auto& c : cases) {
        model.actions.clear();
        EXPECT_EQ(Call(3, c.keys, c.length).code, c.code) << c.what;
        EXPECT_TRUE(model.actions.empty()) << c.what;
    }
}

TEST_F(S3270Bridge, SendKeyWithTheHostGoneSendsNoKey) {
    Connect();
    model.hostConnected = false;
    EXPECT_EQ(Call(3, "@E", 2).code, rc::kSystemError);
    EXPECT_EQ(model.actions, std::vector<std::string>{"Query(ConnectionState)"});
}

TEST_F(S3270Bridge, ASendKeyThatStopsMidwayGivesSystemError) {
    Connect();
    model.cursor = FakeS3270::kInputStart;
    // The status check answers, typing does not.
    transport.faults.push_back({Fault::Raw,
                                "data: connected-3270\nU F U C(127.0.0.1) I 2 24 80 23 19 0x0 0.000\nok\n"});
    transport.faults.push_back({Fault::Silent, ""});
    EXPECT_EQ(Call(3, "abc", 3).code, rc::kSystemError);
}

}  // namespace
