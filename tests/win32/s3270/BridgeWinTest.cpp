// The s3270 bridge's whllapi.dll under Wine, through the console's own binding, against a fake
// s3270 script port that this test serves on loopback: the functions end to end over Winsock,
// and a hung, absent, endless or garbled s3270.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "hllapi/Win32Binding_win.h"
#include "platform/CodePage_win.h"
#include "platform/ModulePath_win.h"
#include "tests/win32/s3270/FakeScriptServer_win.h"
#include "tests/win32/support/Fixtures_win.h"

using hllapi::Binding;
using hllapi::CallFailure;
using hllapi::HllapiArgs;
using testing_support::FakeS3270;
using testing_support::FakeScriptServer;

namespace {

// The bridge is built into <build>\bin-s3270; test exes live in <build>\tests\<name>.
std::wstring BridgeLibrary() {
    // Two steps up from <build>\tests\<name>, past the test's own folder and then past tests,
    // reach <build>.
    return platform::FolderOf(platform::FolderOf(testing_support::ExeFolder())) +
           L"\\bin-s3270\\whllapi.dll";
}

// Each test has its own fake server and binding, but the bridge's settings are environment
// variables of the whole process. They outlive a test, so SetUp writes both again; otherwise a
// test would start with the port or the short timeout that an earlier one left.
class S3270BridgeWin : public ::testing::Test {
protected:
    // Runs once, before the first test's binding exists. The FALSE lets the copy replace a DLL
    // left by an earlier build, so the tests do not run against a stale bridge.
    static void SetUpTestSuite() {
        std::wstring to = testing_support::ExeFolder() + L"\\whllapi.dll";
        ASSERT_TRUE(CopyFileW(BridgeLibrary().c_str(), to.c_str(), FALSE));
    }

    // The port is asked for after the check that the server listens, since PointAt writes that
    // number into the bridge's address.
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        PointAt(server.Port());
        Deadline(kAnswered);
    }

    // The bridge's timeout from the next Connect on. A call that the fake s3270 answers has long
    // enough for the fake's thread to answer, however busy the processor; only the calls made
    // to wait for an s3270 that never answers whole are given a short one.
    static constexpr const char* kAnswered = "20000";
    // Far below the 3000 ms that the hung test allows for a call, so the bridge's own timeout is
    // what has to end the wait.
    static constexpr const char* kUnanswered = "400";
    static void Deadline(const char* ms) { SetEnvironmentVariableA("HLLAPI_S3270_TIMEOUT", ms); }

    // Connects with the timeout for what the fake s3270 is to do next, then has it do that.
    void ConnectFor(FakeScriptServer::Mode mode, const std::string& raw) {
        // The previous case may have left the server hanging, and Connect needs a whole answer. So
        // the server answers first, the timeout is set before the Connect that reads it, and the
        // wanted mode comes last, to meet the caller's next function.
        server.SetMode(FakeScriptServer::Mode::Answer);
        const bool answered = mode != FakeScriptServer::Mode::Hang &&
                              mode != FakeScriptServer::Mode::Endless;
        // Raw counts as answered although its bytes may be no whole reply: the fake sends them and
        // the bridge sees the connection close, so no timeout has to run out.
        Deadline(answered ? kAnswered : kUnanswered);
        EXPECT_EQ(Call(1, L"A", 1).position, 0);
        server.SetMode(mode, raw);
    }

    static void PointAt(int port) {
        std::string address = "127.0.0.1:" + std::to_string(port);
        SetEnvironmentVariableA("HLLAPI_S3270", address.c_str());
    }

    // The position argument works both ways: it carries a screen position in and the return code
    // out, while many results come back in length. Call(40, L"", 0, 1862) gives position 0, and
    // Call(7, L"", 0) then gives length 1862. CallFailure::None says that the DLL was reached, not
    // that the function succeeded; that is for the caller to check.
    HllapiArgs Call(std::int32_t function, std::wstring data, std::int32_t length,
                    std::int32_t position = 0) {
        HllapiArgs args{function, std::move(data), length, position};
        EXPECT_EQ(binding.Call(args), CallFailure::None);
        return args;
    }

    // 4000 positions hold the largest screen copied here, 27 x 132 = 3564. The blanks show
    // afterwards which part the bridge left untouched.
    HllapiArgs CopyScreen() { return Call(5, std::wstring(4000, L' '), 0); }

    FakeScriptServer server;
    hllapi::Win32LibraryLoader loader;
    platform::Win32CodePage codePage;
    // Built from loader and codePage, so it must stay declared after them: members are initialised
    // in the order of their declaration.
    Binding binding{loader, codePage};
};

// One session from Connect to Disconnect. The steps build on each other: the cursor set by
// function 40 is checked again after the copy, and the lock from Enter lasts until Reset.
TEST_F(S3270BridgeWin, TheEightFunctionsOverTheScriptPort) {
    EXPECT_EQ(Call(1, L"A", 1).position, 0);

    HllapiArgs screen = CopyScreen();
    EXPECT_EQ(screen.position, 0);
    ASSERT_EQ(screen.data.size(), 4000u);
    EXPECT_EQ(screen.data.substr(0, 26), L" Welcome to the test host ");
    // The screen's UTF-8 reaches the caller through the ANSI code page, one byte a position.
    std::wstring cafe = codePage.FromAnsi(codePage.ToAnsi(L"Caf\u00e9"));
    // Offset 161 is 2 * 80 + 1, so row 3, column 2. The expected text makes the same trip through
    // the ANSI code page, because a code page without the accented letter would put another
    // character there.
    EXPECT_EQ(screen.data.substr(161, 4), cafe);
    EXPECT_EQ(screen.data.substr(1920), std::wstring(2080, L' '));

    HllapiArgs found = Call(6, L"Welcome", 7, 1);
    EXPECT_EQ(found.position, 0);
    // Positions count from 1 and offsets from 0: the screen begins with a blank, so the W at
    // offset 1 is position 2.
    EXPECT_EQ(found.length, 2);
    HllapiArgs missing = Call(6, L"Goodbye", 7, 1);
    EXPECT_EQ(missing.position, 24);
    EXPECT_EQ(missing.length, 0);

    // 1862 is 23 * 80 + 22, row 24 and column 22. The 1921 tried below is one past the last
    // position, 24 * 80 = 1920, and gives code 7.
    EXPECT_EQ(Call(40, L"", 0, 1862).position, 0);
    HllapiArgs cursor = Call(7, L"", 0);
    EXPECT_EQ(cursor.position, 0);
    EXPECT_EQ(cursor.length, 1862);
    EXPECT_EQ(Call(40, L"", 0, 1921).position, 7);

    EXPECT_EQ(Call(15, L"Sample string", 13, 1860).position, 0);
    EXPECT_EQ(CopyScreen().data.substr(1859, 13), L"Sample string");
    EXPECT_EQ(Call(7, L"", 0).length, 1862) << "copying a string leaves the cursor";
    // Position 2 lies in the protected text, hence code 5 and not the 7 of a position off the
    // screen.
    EXPECT_EQ(Call(15, L"x", 1, 2).position, 5);

    EXPECT_EQ(Call(3, L"@E", 2).position, 0);
    EXPECT_EQ(CopyScreen().position, 4) << "the host never answers, so the session stays busy";
    // Keys are refused with 4 while the session is busy, yet Reset in the next call is accepted,
    // as it is the way out of the lock. The fake's typedWhileLocked count confirms that abc was
    // not typed.
    EXPECT_EQ(Call(3, L"abc", 3).position, 4);
    EXPECT_EQ(Call(3, L"@R", 2).position, 0);
    EXPECT_EQ(CopyScreen().position, 0);
    server.With([](FakeS3270& m) { EXPECT_EQ(m.typedWhileLocked, 0); });

    EXPECT_EQ(Call(2, L"A", 1).position, 0);
    // Without a session, code 1 answers both the copy and a second Disconnect.
    EXPECT_EQ(CopyScreen().position, 1);
    EXPECT_EQ(Call(2, L"A", 1).position, 1);
}

// The session is connected once and the fake's screen then changes size under it, so the bridge
// has to go by the size at each copy and not by the one it met at Connect.
TEST_F(S3270BridgeWin, CopyScreenGivesEachModelsScreenAndRefusesABiggerOne) {
    ASSERT_EQ(Call(1, L"A", 1).position, 0);
    struct Case {
        int rows, columns;
        std::int32_t code;
    } cases[] = {
        {24, 80, 0}, {32, 80, 0}, {43, 80, 0}, {27, 132, 0},
        {62, 160, 9},  // a script port that reports it would have run past the console's buffer
    };
    for (const auto& c : cases) {
        server.With([&](FakeS3270& m) { m.SetSize(c.rows, c.columns); });
        HllapiArgs screen = CopyScreen();
        EXPECT_EQ(screen.position, c.code) << c.rows << " x " << c.columns;
        ASSERT_EQ(screen.data.size(), 4000u);
        // A refused copy must leave the caller's buffer as it was: 62 x 160 is 9920 positions, and
        // not even the first 4000 are written.
        if (c.code != 0) {
            EXPECT_EQ(screen.data, std::wstring(4000, L' ')) << "nothing is written";
            continue;
        }
        // For 27 x 132 this is 3564: the Z stands at offset 3563 and the 436 positions after it
        // stay blank.
        const std::size_t size = static_cast<std::size_t>(c.rows * c.columns);
        EXPECT_EQ(screen.data.substr(0, 6), L"First ") << c.rows << " x " << c.columns;
        EXPECT_EQ(screen.data[size - 1], L'Z') << c.rows << " x " << c.columns;
        EXPECT_EQ(screen.data.substr(size), std::wstring(4000 - size, L' '))
            << c.rows << " x " << c.columns;
    }
}

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

// Calls the export directly, since the test has to pass null pointers and look at the return value
// and the code argument separately.
TEST_F(S3270BridgeWin, TheExportsPointerChecksAndUnknownFunctions) {
    HMODULE module = LoadLibraryW((testing_support::ExeFolder() + L"\\whllapi.dll").c_str());
    ASSERT_NE(module, nullptr);
    // The pointer type must match the export in its __stdcall convention and its four pointers; on
    // 32-bit x86 a mismatch would upset the stack.
    auto entry =
        reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")));
    ASSERT_NE(entry, nullptr);
    char a[] = "A";
    int length = 1;
    int function = 1;
    int rc = -1;
    // With nowhere to put the code nothing is done: s3270 is not even asked.
    server.With([](FakeS3270& m) { m.actions.clear(); });
    EXPECT_EQ(entry(&function, a, &length, nullptr), 2);
    server.With([](FakeS3270& m) { EXPECT_TRUE(m.actions.empty()); });
    // Here the function number is missing but the code has a place to go, so the 2 arrives both as
    // the return value and in rc.
    EXPECT_EQ(entry(nullptr, a, &length, &rc), 2);
    EXPECT_EQ(rc, 2);
    for (int unknown : {11, 98, 0, -1}) {
        function = unknown;
        // Back to -1 each time, so that the 10 must have been written by this call and is not left
        // from the one before.
        rc = -1;
        EXPECT_EQ(entry(&function, a, &length, &rc), 10) << unknown;
        EXPECT_EQ(rc, 10) << unknown;
    }
    // Disconnect needs neither data nor length.
    function = 1;
    // The session has to exist, or the Disconnect below would give 1 whatever it made of its null
    // pointers.
    ASSERT_EQ(entry(&function, a, &length, &rc), 0);
    function = 2;
    EXPECT_EQ(entry(&function, nullptr, nullptr, &rc), 0);
    EXPECT_EQ(rc, 0);
    FreeLibrary(module);
}

// One call of the export with a buffer of exactly the data's bytes.
struct RawCall {
    int code;
    int length;
    std::string data;
};
// length and position are this function's own copies; the export writes its results into them
// through their addresses. The added NUL ends the buffer for the call and is dropped again, so the
// data returned has the size passed in. The code comes back twice, and the two must agree.
RawCall Raw(WinHllapiFn entry, int function, std::string data, int length, int position = 0) {
    data.push_back('\0');
    int returned = entry(&function, data.data(), &length, &position);
    EXPECT_EQ(returned, position);
    data.pop_back();
    return {position, length, data};
}

TEST_F(S3270BridgeWin, TheFurtherFunctionsThroughTheDll) {
    HMODULE module = LoadLibraryW((testing_support::ExeFolder() + L"\\whllapi.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto entry =
        reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(Raw(entry, 1, "A", 1).code, 0);

    EXPECT_EQ(Raw(entry, 8, "#######", 7, 2).data, "Welcome");
    EXPECT_EQ(Raw(entry, 14, "", 0, 1860).length, 0xC1);
    // NU looks from position 1 for the next unprotected field, which is the input field at 1860.
    EXPECT_EQ(Raw(entry, 31, "NU", 2, 1).length, 1860);
    EXPECT_EQ(Raw(entry, 32, "T ", 2, 1860).length, 60);
    // The position merely picks the field: text given for 1900 goes to the field's start at 1860,
    // and the read below, for 1870, starts there too.
    EXPECT_EQ(Raw(entry, 33, "abc", 3, 1900).code, 0);
    RawCall field = Raw(entry, 34, "#####", 5, 1870);
    EXPECT_EQ(field.code, 6) << "the field is longer than the buffer";
    EXPECT_EQ(field.data, "abc  ");

    RawCall sessions = Raw(entry, 10, std::string(12, '#'), 12);
    EXPECT_EQ(sessions.length, 1);
    // Twelve bytes describe one session: the letter, an eight-character name, a type, and the
    // screen size with the low byte first, 0x0780 = 1920.
    EXPECT_EQ(sessions.data, std::string("AS3270   H\x80\x07", 12));
    RawCall status = Raw(entry, 22, "A" + std::string(17, '#'), 18);
    // Rows, columns and code page as two-byte numbers, low byte first: 24, 80 and 37. The explicit
    // 6 is needed because the text would otherwise end at its first zero byte.
    EXPECT_EQ(status.data.substr(11, 6), std::string("\x18\0\x50\0\x25\0", 6));
    RawCall converted = Raw(entry, 99, "AP", 0, 1862);
    // Not an error code: this function returns the column where others return their code, and the
    // row in length. 1862 is 23 * 80 + 22, so row 24, column 22.
    EXPECT_EQ(converted.code, 22);
    EXPECT_EQ(converted.length, 24);
    RawCall oia = Raw(entry, 13, std::string(103, '#'), 103);
    EXPECT_EQ(oia.code, 0);
    // The literal is in two parts because a hex escape takes all the hex digits that follow, and
    // would swallow the 4.
    EXPECT_EQ(oia.data.substr(0, 8), "\x01" "4     A");

    // These parameters hold for later calls too. A forward search from position 1 would stop at
    // the e of Welcome, position 3.
    ASSERT_EQ(Raw(entry, 9, "SRCHFROM,SRCHBKWD", 17).code, 0);
    EXPECT_EQ(Raw(entry, 6, "e", 1, 1).length, 168) << "the last e";

    // Host notification: Enter locks the keyboard (the OIA), the host's answer writes the screen
    // and unlocks it (both).
    ASSERT_EQ(Raw(entry, 23, "AB", 2).code, 0);
    EXPECT_EQ(Raw(entry, 24, "A", 1).code, 0);
    ASSERT_EQ(Raw(entry, 3, "@E", 2).code, 0);
    EXPECT_EQ(Raw(entry, 24, "A", 1).code, 21);
    server.With([](FakeS3270& m) { m.Receive({1841, L"Answered"}); });
    EXPECT_EQ(Raw(entry, 24, "A", 1).code, 23);

    // Wait and an interruptible Pause end when the host answers while s3270 waits.
    ASSERT_EQ(Raw(entry, 3, "@E", 2).code, 0);
    server.With([](FakeS3270& m) { m.pendingHostWrite = FakeS3270::HostWrite{1841, L"Again"}; });
    EXPECT_EQ(Raw(entry, 4, "", 0).code, 0);
    EXPECT_EQ(Raw(entry, 4, "", 0).code, 0);
    ASSERT_EQ(Raw(entry, 9, "IPAUSE", 6).code, 0);
    // The pause may last 20 half seconds, but the update from the answer "Again" has not been
    // queried yet and ends it.
    EXPECT_EQ(Raw(entry, 18, "", 20).code, 26) << "the answer is still pending";
    EXPECT_EQ(Raw(entry, 24, "A", 1).code, 23);
    ASSERT_EQ(Raw(entry, 3, "@E", 2).code, 0);
    // 21 and not 23 shows that the query above took the earlier update away. This query takes the
    // lock's update as well, so the 26 below can come only from the host's new answer.
    EXPECT_EQ(Raw(entry, 24, "A", 1).code, 21);
    server.With([](FakeS3270& m) { m.pendingHostWrite = FakeS3270::HostWrite{1841, L"Third"}; });
    EXPECT_EQ(Raw(entry, 18, "", 20).code, 26);
    EXPECT_EQ(Raw(entry, 24, "A", 1).code, 23);
    server.With([](FakeS3270& m) { EXPECT_EQ(m.typedWhileLocked, 0); });

    EXPECT_EQ(Raw(entry, 21, "", 0).code, 0);
    EXPECT_EQ(Raw(entry, 5, std::string(4000, ' '), 0).code, 1) << "Reset System disconnects";
    FreeLibrary(module);
}

TEST_F(S3270BridgeWin, AHungS3270GivesSystemErrorWithinTheTimeout) {
    struct Case {
        const char* what;
        FakeScriptServer::Mode mode;
        std::string raw;
    } cases[] = {
        {"no answer", FakeScriptServer::Mode::Hang, ""},
        {"an endless answer", FakeScriptServer::Mode::Endless, ""},
        {"a cut answer", FakeScriptServer::Mode::Raw, "data: Welcome\n"},
    };
    for (const auto& c : cases) {
        ConnectFor(c.mode, c.raw);
        // Started after ConnectFor, so that just the copy is timed.
        auto start = std::chrono::steady_clock::now();
        HllapiArgs screen = CopyScreen();
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(screen.position, 9) << c.what;
        EXPECT_EQ(screen.data, std::wstring(4000, L' ')) << c.what;
        // The cut answer runs under the 20000 ms timeout, so for that case the limit shows that
        // the closed connection ends the call, not the clock.
        EXPECT_LT(took, std::chrono::milliseconds(3000)) << c.what;
    }
    // No new Connect follows: code 9 does not end the session. The last case was a Raw one, so the
    // long timeout is in force again.
    server.SetMode(FakeScriptServer::Mode::Answer);
    EXPECT_EQ(CopyScreen().position, 0) << "the next call finds s3270 well again";
}

TEST_F(S3270BridgeWin, ConnectWithoutAUsableS3270) {
    // A failed Connect() in s3270 can answer without the "data: " prefix and with bytes that
    // are not UTF-8.
    server.SetMode(FakeScriptServer::Mode::Raw,
                   "\xff\xfe Connection failed\nL U U N N 2 24 80 0 0 0x0 0.000\nok\n");
    // s3270 replied but has no host connection, the first N of its status line, hence 11. The 9s
    // below are for an s3270 that cannot be reached at all. Either way no session is left.
    EXPECT_EQ(Call(1, L"A", 1).position, 11);
    EXPECT_EQ(CopyScreen().position, 1);
    server.SetMode(FakeScriptServer::Mode::Answer);

    PointAt(testing_support::UnusedPort());
    EXPECT_EQ(Call(1, L"A", 1).position, 9);
    SetEnvironmentVariableA("HLLAPI_S3270", "not an address");
    EXPECT_EQ(Call(1, L"A", 1).position, 9);
    PointAt(server.Port());
    EXPECT_EQ(Call(1, L"A", 1).position, 0) << "each Connect reads the setting again";
    EXPECT_EQ(Call(1, L"B", 1).position, 1);
}

// What the bridge writes on the process's standard error during the calls of f.
template <typename F>
std::string StandardErrorOf(F f) {
    HANDLE read = nullptr, write = nullptr;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The pipe is read only after f returns, so what f writes has to fit into the pipe's buffer,
    // for which 65536 bytes are asked; a fuller pipe would block the writer for good.
    if (!CreatePipe(&read, &write, &inherit, 1 << 16)) return "(no pipe)";
    HANDLE before = GetStdHandle(STD_ERROR_HANDLE);
    // Replaces what GetStdHandle returns from now on. A C runtime stream that is already open
    // keeps its old handle and is not captured.
    SetStdHandle(STD_ERROR_HANDLE, write);
    f();
    // The old handle goes back before the pipe's write end is closed, and that end must be closed
    // before reading, or ReadToEnd would wait for an end that never comes.
    SetStdHandle(STD_ERROR_HANDLE, before);
    CloseHandle(write);
    std::string text = testing_support::ReadToEnd(read);
    CloseHandle(read);
    return text;
}

TEST_F(S3270BridgeWin, AnS3270ThatCannotBeReachedOrReadIsNamedOnStandardErrorOnce) {
    const std::string here = "127.0.0.1:" + std::to_string(server.Port());
    struct Case {
        const char* what;
        FakeScriptServer::Mode mode;
        std::string raw;
        std::string said;
    } cases[] = {
        {"no answer", FakeScriptServer::Mode::Hang, "", "(timed out)"},
        {"a cut answer", FakeScriptServer::Mode::Raw, "data: Welcome\n",
         "the connection was closed before the reply ended"},
        {"a reply that is none", FakeScriptServer::Mode::Raw, "ok\n", "a reply the bridge cannot read"},
    };
    // The third reply does end with ok but lacks the status line before it, so it counts as
    // unreadable and not as cut off.
    for (const auto& c : cases) {
        ConnectFor(c.mode, c.raw);
        HllapiArgs screen;
        // ConnectFor ran before the capture, so the text is that of the copy alone.
        std::string said = StandardErrorOf([&] { screen = CopyScreen(); });
        EXPECT_EQ(screen.position, 9) << c.what;
        // rfind with start 0 can match only at the very beginning, which makes this a test of the
        // prefix.
        EXPECT_EQ(said.rfind("s3270 bridge: s3270 at " + here + ": ", 0), 0u) << c.what << ": " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        // The first line break must be the last character, so a second message would fail here.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
    server.SetMode(FakeScriptServer::Mode::Answer);
    EXPECT_EQ(StandardErrorOf([&] { EXPECT_EQ(CopyScreen().position, 0); }), "")
        << "a call that works says nothing";

    // Kept in a variable because the expected message has to name the same port.
    const int unused = testing_support::UnusedPort();
    PointAt(unused);
    HllapiArgs connect;
    std::string said = StandardErrorOf([&] { connect = Call(1, L"A", 1); });
    EXPECT_EQ(connect.position, 9);
    EXPECT_EQ(said, "s3270 bridge: s3270 at 127.0.0.1:" + std::to_string(unused) +
                        ": cannot be reached: connection refused\r\n");
}

}  // namespace
