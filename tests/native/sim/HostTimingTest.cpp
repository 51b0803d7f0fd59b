// Wait, Pause and host notification over the simulated host: an AID key is a host update that
// Query Host Update reports once, a SLOW command keeps the host busy for simulated time, and
// Wait and Pause skip that time at once. The clock is frozen, so only they move it.
#include <gtest/gtest.h>

#include "tests/native/sim/SessionTestSupport.h"

using namespace sim_testing;
namespace fn = hllapi::fn;
namespace rc = hllapi::rc;
namespace welcome = sim::welcome;

namespace {

std::int64_t Frozen() {
    return 1000;
}

struct Host : ::testing::Test {
    void SetUp() override { ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, 0); }
    std::int32_t Call(std::int32_t function, std::string data = "", std::int32_t length = 0,
                      std::int32_t position = 0) {
        if (length == 0) length = static_cast<std::int32_t>(data.size());
        return CallWith(session, function, data, length, position).rc;
    }
    std::int32_t Set(const std::string& options) {
        return Call(fn::kSetSessionParameters, options);
    }
    // Types a command on the command line and presses Enter.
    std::int32_t Command(const std::string& text) {
        std::int32_t copied = Call(fn::kCopyStringToField, text, 0, welcome::kCommandField);
        return copied != rc::kOk ? copied : SendKeys(session, "@E");
    }
    std::int32_t Pause(std::int32_t halfSeconds) {
        return CallWith(session, fn::kPause, "", halfSeconds, 0).rc;
    }
    sim::Session session{Frozen};
};

TEST_F(Host, QueryHostUpdateReportsEachUpdateOnceAndOnlyItsKind) {
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A"), rc::kNotStarted);
    EXPECT_EQ(Call(fn::kStopHostNotification, "A"), rc::kNotStarted);
    struct Case {
        const char* mode;
        const char* keys;
        std::int32_t rc;
    } cases[] =
        {
            {"AB", "@E", rc::kBothUpdated}, {"AP", "@E", rc::kPsUpdated},
            {"AO", "@E", rc::kOiaUpdated},  {"AB", "@8", rc::kBothUpdated},
            {"AB", "abc", rc::kOk},          // typing is the caller's own change
            {"AB", "@Lx", rc::kOiaUpdated},  // an operator error lights the OIA
            {"AP", "@Lx", rc::kOk},
        };
    for (const auto& c : cases) {
        sim::Session fresh{Frozen};
        ASSERT_EQ(CallWith(fresh, fn::kConnect, "A", 1, 0).rc, 0);
        ASSERT_EQ(CallWith(fresh, fn::kStartHostNotification, c.mode, 2, 0).rc, rc::kOk);
        EXPECT_EQ(CallWith(fresh, fn::kQueryHostUpdate, "A", 1, 0).rc, rc::kOk) << "nothing yet";
        SendKeys(fresh, c.keys);
        EXPECT_EQ(CallWith(fresh, fn::kQueryHostUpdate, "A", 1, 0).rc, c.rc) << c.mode << c.keys;
        EXPECT_EQ(CallWith(fresh, fn::kQueryHostUpdate, "A", 1, 0).rc, rc::kOk)
            << c.mode << c.keys << ": reported once";
    }
}

TEST_F(Host, NotificationStartsAfreshAndStops) {
    ASSERT_EQ(Call(fn::kStartHostNotification, "AB"), rc::kOk);
    ASSERT_EQ(SendKeys(session, "@E"), rc::kOk);
    // Starting again forgets what was pending.
    ASSERT_EQ(Call(fn::kStartHostNotification, " P", 256), rc::kOk);
    EXPECT_EQ(Call(fn::kQueryHostUpdate, " "), rc::kOk);
    ASSERT_EQ(SendKeys(session, "@3"), rc::kOk);
    EXPECT_EQ(Call(fn::kStopHostNotification, std::string(1, '\0')), rc::kOk);
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A"), rc::kNotStarted);
    EXPECT_EQ(Call(fn::kStopHostNotification, "A"), rc::kNotStarted);
    // A name that is no session, or a blank with nothing connected.
    EXPECT_EQ(Call(fn::kStartHostNotification, "EB"), rc::kNotConnected);
    ASSERT_EQ(Call(fn::kDisconnect, "A"), rc::kOk);
    EXPECT_EQ(Call(fn::kStartHostNotification, " B"), rc::kNotConnected);
    EXPECT_EQ(Call(fn::kStartHostNotification, "AB"), rc::kOk) << "no connection needed";
    for (const char* mode : {"A", "AX", "Ab"}) {
        EXPECT_EQ(Call(fn::kStartHostNotification, std::string(mode, 2), 2), rc::kParameterError)
            << mode;
    }
}

TEST_F(Host, AnInterruptiblePauseEndsOnAPendingUpdate) {
    ASSERT_EQ(Set("IPAUSE"), rc::kOk);
    // Without notification a pause is a pause.
    EXPECT_EQ(Pause(4), rc::kOk);
    ASSERT_EQ(Call(fn::kStartHostNotification, "AB"), rc::kOk);
    EXPECT_EQ(Pause(4), rc::kOk) << "nothing pending";
    ASSERT_EQ(SendKeys(session, "@E"), rc::kOk);
    EXPECT_EQ(Pause(4), rc::kHostUpdated);
    EXPECT_EQ(Pause(0), rc::kHostUpdated) << "until Query Host Update takes it";
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A"), rc::kBothUpdated);
    EXPECT_EQ(Pause(4), rc::kOk);
    // An update of a kind not notified does not end it.
    ASSERT_EQ(Call(fn::kStartHostNotification, "AP"), rc::kOk);
    ASSERT_EQ(SendKeys(session, "@Lx"), rc::kInhibited);
    EXPECT_EQ(Pause(2), rc::kOk);
}

TEST_F(Host, AFullPauseIgnoresUpdates) {
    ASSERT_EQ(Call(fn::kStartHostNotification, "AB"), rc::kOk);
    ASSERT_EQ(SendKeys(session, "@E"), rc::kOk);
    EXPECT_EQ(Pause(4), rc::kOk);
    EXPECT_EQ(Pause(0), rc::kOk);
    EXPECT_EQ(Pause(-1), rc::kParameterError);
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A"), rc::kBothUpdated) << "still pending";
    EXPECT_EQ(CallWith(session, fn::kPause, "", 0, 0).length, 0);
}

TEST_F(Host, ASlowHostIsBusyUntilItsTimeHasCome) {
    ASSERT_EQ(Command("SLOW 10"), rc::kOk);
    ASSERT_TRUE(session.HostBusy());
    EXPECT_EQ(session.CurrentPanel(), sim::Panel::Welcome) << "no answer yet";
    Result copy = CallWith(session, fn::kCopyPresentationSpace, std::string(1920, '#'), 0, 0);
    EXPECT_EQ(copy.rc, rc::kBusy);
    EXPECT_EQ(copy.data, session.Screen());
    EXPECT_EQ(CallWith(session, fn::kCopyPresentationSpaceToString, "##", 2, 1).rc, rc::kBusy);
    Result oia = CallWith(session, fn::kCopyOia, std::string(103, '#'), 103, 0);
    EXPECT_EQ(oia.rc, rc::kBusy);
    EXPECT_EQ(oia.data.substr(9, 8), "X SYSTEM");
    EXPECT_EQ(oia.data[91], 0x20) << "system wait";
    EXPECT_EQ(SendKeys(session, "@R"), rc::kBusy) << "X SYSTEM is not reset";
    EXPECT_EQ(SendKeys(session, "abc"), rc::kBusy);
    EXPECT_EQ(Call(fn::kCopyStringToPresentationSpace, "x", 0, welcome::kUseridField),
              rc::kInhibited);
    EXPECT_EQ(Call(fn::kCopyStringToField, "x", 0, welcome::kUseridField), rc::kInhibited);
    const int cursor = session.Cursor();
    EXPECT_EQ(Call(fn::kSetCursor, "", 0, 100), rc::kBusy) << "no move reaches a busy host";
    EXPECT_EQ(session.Cursor(), cursor) << "the cursor stays";
    EXPECT_EQ(Pause(9), rc::kOk);
    EXPECT_TRUE(session.HostBusy()) << "half a second short";
    EXPECT_EQ(Pause(1), rc::kOk);
    EXPECT_FALSE(session.HostBusy());
    EXPECT_EQ(session.CurrentPanel(), sim::Panel::Answer);
    EXPECT_NE(session.Screen().find("Command   : SLOW 10"), std::string::npos);
    EXPECT_EQ(session.Cursor(), welcome::kCommandField);
}

TEST_F(Host, WaitByItsMode) {
    struct Case {
        const char* mode;
        const char* command;
        std::int32_t rc;
        bool busyAfter;
    } cases[] = {
        {"TWAIT", "SLOW", rc::kOk, false},       // 3 s, within the minute
        {"TWAIT", "SLOW 120", rc::kOk, false},   // exactly the minute
        {"TWAIT", "SLOW 121", rc::kBusy, true},  // half a second past it
        {"LWAIT", "SLOW 2400", rc::kOk, false},
        {"NWAIT", "SLOW 1", rc::kBusy, true},
        {"NOWAIT", "slow 1", rc::kBusy, true},
        {"NWAIT", "LIST", rc::kOk, false},         // answered at once
        {"TWAIT", "SLOW 99999", rc::kBusy, true},  // held to 2400 half seconds
        {"LWAIT", "SLOW 99999", rc::kOk, false},
    };
    for (const auto& c : cases) {
        sim::Session fresh{Frozen};
        ASSERT_EQ(CallWith(fresh, fn::kConnect, "A", 1, 0).rc, 0);
        ASSERT_EQ(CallWith(fresh, fn::kSetSessionParameters, c.mode,
                           static_cast<std::int32_t>(std::string(c.mode).size()), 0)
                      .rc,
                  rc::kOk);
        ASSERT_EQ(CallWith(fresh, fn::kCopyStringToField, c.command,
                           static_cast<std::int32_t>(std::string(c.command).size()),
                           welcome::kCommandField)
                      .rc,
                  rc::kOk);
        ASSERT_EQ(SendKeys(fresh, "@E"), rc::kOk);
        EXPECT_EQ(CallWith(fresh, fn::kWait, "", 0, 0).rc, c.rc) << c.mode << " " << c.command;
        EXPECT_EQ(fresh.HostBusy(), c.busyAfter) << c.mode << " " << c.command;
    }
}

TEST_F(Host, WaitDoesNotClearAnOperatorError) {
    EXPECT_EQ(Call(fn::kWait), rc::kOk);
    ASSERT_EQ(SendKeys(session, "@Lx"), rc::kInhibited);
    for (const char* mode : {"TWAIT", "LWAIT", "NWAIT"}) {
        ASSERT_EQ(Set(mode), rc::kOk);
        EXPECT_EQ(Call(fn::kWait), rc::kInhibited) << mode;
    }
    ASSERT_EQ(SendKeys(session, "@R"), rc::kOk);
    EXPECT_EQ(Call(fn::kWait), rc::kOk);
}

TEST_F(Host, AnInterruptiblePauseEndsWithASlowAnswer) {
    ASSERT_EQ(Set("IPAUSE"), rc::kOk);
    ASSERT_EQ(Call(fn::kStartHostNotification, "AP"), rc::kOk);
    ASSERT_EQ(Command("SLOW 30"), rc::kOk);
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A"), rc::kOk) << "only the OIA changed, not notified";
    EXPECT_EQ(Pause(20), rc::kOk) << "the answer comes later";
    EXPECT_TRUE(session.HostBusy());
    EXPECT_EQ(Pause(2400), rc::kHostUpdated) << "ends with the answer";
    EXPECT_FALSE(session.HostBusy());
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A"), rc::kPsUpdated);
}

TEST(HostClock, ASlowHostAnswersOnceTheClockPassesItsTime) {
    // A program that polls instead of waiting sees the answer when the time has passed.
    static std::int64_t now = 0;
    sim::Session session{[] { return now; }};
    ASSERT_EQ(CallWith(session, fn::kConnect, "A", 1, 0).rc, 0);
    ASSERT_EQ(CallWith(session, fn::kCopyStringToField, "SLOW 2", 6, welcome::kCommandField).rc,
              rc::kOk);
    ASSERT_EQ(SendKeys(session, "@E"), rc::kOk);
    now = 999;
    EXPECT_EQ(CallWith(session, fn::kCopyPresentationSpace, std::string(1920, ' '), 0, 0).rc,
              rc::kBusy);
    now = 1000;
    EXPECT_EQ(CallWith(session, fn::kCopyPresentationSpace, std::string(1920, ' '), 0, 0).rc,
              rc::kOk);
    EXPECT_EQ(session.CurrentPanel(), sim::Panel::Answer);
}

}  // namespace
