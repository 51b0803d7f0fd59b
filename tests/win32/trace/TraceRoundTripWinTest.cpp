// Record and replay: a program's session through the trace library becomes a script that
// hllapi-run replays line for line against the simulated session, and that fails at exactly the
// one line where a library answers differently.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ModulePath_win.h"
#include "platform/WideText_win.h"
#include "tests/win32/support/Fixtures_win.h"
#include "tests/win32/trace/TraceSupport_win.h"

namespace {

using namespace trace_testing;
using platform::Utf8FromWide;
using testing_support::BinFolder;
using testing_support::FixtureLibrary;

// A program's folder: the driver, and the trace library as its whllapi.dll with a trace.ini
// naming a copy of the simulated session, the folder's session.hls, and any further lines.
struct Program {
    std::wstring target;  // the simulated session the trace calls
    std::wstring folder;
    std::wstring log;
    std::wstring driver;
};

Program MakeProgram(const std::wstring& name, const std::string& moreIni = {}) {
    Program p;
    p.target = WorkFolder(name + L"-sim") + L"\\whllapi.dll";
    EXPECT_TRUE(CopyFileW((BinFolder() + L"\\whllapi.dll").c_str(), p.target.c_str(), FALSE));
    p.folder = WorkFolder(name + L"-program");
    p.log = p.folder + L"\\session.hls";
    std::string ini =
        "target=" + Utf8FromWide(p.target) + "\r\nlog=" + Utf8FromWide(p.log) + "\r\n" + moreIni;
    HANDLE file = CreateFileW((p.folder + L"\\trace.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &wrote, nullptr);
    CloseHandle(file);
    EXPECT_TRUE(CopyFileW((TraceFolder() + L"\\whllapi.dll").c_str(),
                          (p.folder + L"\\whllapi.dll").c_str(), FALSE));
    p.driver = p.folder + L"\\trace_driver.exe";
    EXPECT_TRUE(CopyFileW((testing_support::ExeFolder() + L"\\trace_driver.exe").c_str(),
                          p.driver.c_str(), FALSE));
    return p;
}

TEST(TraceRoundTrip, ARecordedSessionReplaysAndFailsOnlyWhereALibraryDiffers) {
    const Program p = MakeProgram(L"roundtrip");
    const std::wstring& target = p.target;
    const std::wstring& program = p.folder;
    const std::wstring& log = p.log;
    const std::wstring& driver = p.driver;

    Ran recorded = RunProgram(driver, L"", program);
    ASSERT_EQ(recorded.exitCode, 0u) << recorded.out;
    std::vector<std::string> trace = Lines(ReadTextFile(log));
    ASSERT_EQ(trace.size(), 15u);  // the header and fourteen calls
    EXPECT_EQ(trace[0].rfind("# trace: process ", 0), 0u) << trace[0];
    // The calls as a script names them, the buffers the program gave among them.
    const char* starts[] = {
        "connect A -> rc 0 length 1  # ",
        "copyps -> rc 0 length 0 data \"",
        "sendkey \"user1@Tacct42@E\" -> rc 0 length 15  # ",
        "copyps -> rc 0 length 0 data \"",
        "search \"ENTER received\" -> rc 0 length 1762  # ",
        "search \"Userid\" from 7 -> rc 0 length ",
        "sendkey \"@3\" -> rc 0 length 2  # ",
        "copystring \"abc\" at 1860 -> rc 0 length 3  # ",
        "setcursor 1862 -> rc 0 length 0  # ",
        "querycursor -> rc 0 length 1862  # ",
        "sendkey \"@E\" -> rc 0 length 2  # ",
        "call 999 data \"anything\" position 3 -> rc 10 length 8  # ",
        "copyps -> rc 0 length 0 data \"",
        "disconnect -> rc 0 length 1  # ",
    };
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        EXPECT_EQ(trace[i + 1].rfind(starts[i], 0), 0u) << trace[i + 1];
    }

    const std::wstring run = BinFolder() + L"\\hllapi-run.exe";
    Ran replayed = RunProgram(run, L"--library \"" + target + L"\" session.hls", program);
    std::vector<std::string> report = testing_support::Lines(replayed.out);
    EXPECT_EQ(replayed.exitCode, 0u) << replayed.out;
    ASSERT_EQ(report.size(), 15u) << replayed.out;
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(report[i].rfind("session.hls:" + std::to_string(i + 2) + ": ok  ", 0), 0u)
            << report[i];
    }
    EXPECT_EQ(report[14], "14 passed, 0 failed");

    // A library that reports the cursor one position further on: only the querycursor line.
    const std::wstring other = FixtureLibrary(L"cursorplusone");
    Ran differing = RunProgram(run, L"--library \"" + other + L"\" session.hls", program);
    EXPECT_EQ(differing.exitCode, 1u) << differing.out;
    std::vector<std::string> failures;
    for (const std::string& line : testing_support::Lines(differing.out)) {
        if (line.rfind("session.hls:", 0) == 0 && line.find(": ok  ") == std::string::npos) {
            failures.push_back(line);
        }
    }
    ASSERT_EQ(failures.size(), 1u) << differing.out;
    EXPECT_EQ(failures[0].rfind("session.hls:11: FAIL  querycursor -> rc 0 length 1862  ", 0), 0u)
        << failures[0];
    EXPECT_NE(failures[0].find("expected length 1862, got length 1863"), std::string::npos)
        << failures[0];
    EXPECT_NE(differing.out.find("\n13 passed, 1 failed"), std::string::npos) << differing.out;
}

}  // namespace

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A program that polls a slow host: the trace holds one line for the poll, with a within that
// the host's second fits in, and a pause for the program's own wait, so that the replay against
// a host as slow passes where the calls run back to back would not.
TEST(TraceRoundTrip, APollOfASlowHostReplaysAsOneLineThatWaits) {
    const Program p = MakeProgram(L"poll");
    Ran recorded = RunProgram(p.driver, L"poll", p.folder);
    ASSERT_EQ(recorded.exitCode, 0u) << recorded.out;
    const std::string bytes = ReadTextFile(p.log);
    std::vector<std::string> trace = Lines(bytes);
    ASSERT_EQ(trace.size(), 8u) << bytes;
    EXPECT_EQ(trace[0].rfind("# trace: process ", 0), 0u) << trace[0];
    EXPECT_NE(trace[0].find(", first call "), std::string::npos) << trace[0];
    const char* starts[] = {
        "connect A -> rc 0 length 1  # +",
        "sendkey \"user1@Tacct42@TSLOW 2@E\" -> rc 0 length 23  # +",
        "# trace: waiting: copyps -> rc 4 length 0 data \" SIMHOST",
        "copyps -> rc 0 length 0 data \" SIMHOST",
        "pause ",
        "search \"ENTER received\" -> rc 0 length 1762  # +",
        "disconnect -> rc 0 length 1  # +",
    };
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        EXPECT_EQ(trace[i + 1].rfind(starts[i], 0), 0u) << trace[i + 1];
    }
    EXPECT_NE(trace[4].find(" calls in "), std::string::npos) << trace[4];
    EXPECT_NE(trace[4].find("ENTER received"), std::string::npos) << trace[4];

    script::ParseResult parsed = ParseTrace(p.log);
    ASSERT_FALSE(parsed.error) << parsed.error->Text();
    ASSERT_EQ(parsed.script.statements.size(), 6u);
    // The host answered after a second; the within allows for twice that and a second more.
    EXPECT_GE(parsed.script.statements[2].withinMs, 3000) << trace[4];
    EXPECT_EQ(parsed.script.statements[3].kind, script::StatementKind::Pause);

    Ran replayed = RunProgram(BinFolder() + L"\\hllapi-run.exe",
                              L"--library \"" + p.target + L"\" session.hls", p.folder);
    EXPECT_EQ(replayed.exitCode, 0u) << replayed.out;
    EXPECT_NE(replayed.out.find("session.hls:5: ok  copyps -> rc 0 length 0 data "),
              std::string::npos)
        << replayed.out;
    EXPECT_NE(replayed.out.find(" passed, 0 failed"), std::string::npos) << replayed.out;
}

// A program that ends while it polls: what it got before is in the file. A crash leaves the
// poll's first answer as a comment; a program that quits gets the poll's line as it last saw
// it. The file replays either way.
TEST(TraceRoundTrip, AProgramThatEndsInThePollLeavesWhatItGot) {
    struct Case {
        const wchar_t* mode;
        bool crashes;
        std::size_t lines, statements;
    };
    const Case cases[] = {{L"crash", true, 4, 2}, {L"quit", false, 5, 3}};
    for (const Case& c : cases) {
        const Program p = MakeProgram(std::wstring(L"end-") + c.mode);
        Ran recorded = RunProgram(p.driver, c.mode, p.folder);
        EXPECT_NE(recorded.exitCode, 0xFFFFFFFFu) << recorded.out;
        EXPECT_EQ(recorded.exitCode != 0, c.crashes) << recorded.exitCode;
        const std::string bytes = ReadTextFile(p.log);
        std::vector<std::string> trace = Lines(bytes);
        ASSERT_EQ(trace.size(), c.lines) << bytes;
        EXPECT_EQ(trace[1].rfind("connect A -> rc 0 length 1  # +", 0), 0u) << trace[1];
        EXPECT_EQ(trace[2].rfind("sendkey \"user1@Tacct42@TSLOW 2@E\" -> rc 0 length 23  # +", 0),
                  0u)
            << trace[2];
        EXPECT_EQ(trace[3].rfind("# trace: waiting: copyps -> rc 4 length 0 data \" SIMHOST", 0),
                  0u)
            << trace[3];
        if (!c.crashes) {
            // The answer the program gave up on, waited for as long as it waited.
            EXPECT_EQ(trace[4].rfind("copyps -> rc 4 length 0 data \" SIMHOST", 0), 0u) << trace[4];
            EXPECT_NE(trace[4].find(" within "), std::string::npos) << trace[4];
            EXPECT_NE(trace[4].find(", 3 calls in "), std::string::npos) << trace[4];
        }
        EXPECT_TRUE(bytes.ends_with("\r\n"));
        script::ParseResult parsed = ParseTrace(p.log);
        ASSERT_FALSE(parsed.error) << parsed.error->Text();
        EXPECT_EQ(parsed.script.statements.size(), c.statements);
    }
}

// A value of the secrets file never reaches the trace, in the keys typed or in the screens that
// show them; a secrets file that cannot be read lets no call be recorded.
TEST(TraceRoundTrip, ASecretTypedAndShownIsWrittenAsItsName) {
    const Program p = MakeProgram(L"secrets", "secrets=secrets.txt\r\n");
    const std::wstring secrets = p.folder + L"\\secrets.txt";
    HANDLE file = CreateFileW(secrets.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string values = "\xEF\xBB\xBF" "acct42\r\n";
    DWORD wrote = 0;
    WriteFile(file, values.data(), static_cast<DWORD>(values.size()), &wrote, nullptr);
    CloseHandle(file);

    Ran recorded = RunProgram(p.driver, L"poll", p.folder);
    ASSERT_EQ(recorded.exitCode, 0u) << recorded.out;
    const std::string bytes = ReadTextFile(p.log);
    EXPECT_EQ(bytes.find("acct42"), std::string::npos) << bytes;
    std::vector<std::string> trace = Lines(bytes);
    ASSERT_EQ(trace.size(), 8u) << bytes;
    EXPECT_TRUE(
        trace[0].ends_with(", secrets from " + Utf8FromWide(secrets) + " written as ${SECRET1}"))
        << trace[0];
    EXPECT_EQ(trace[2].rfind("sendkey \"user1@T${SECRET1}@TSLOW 2@E\" -> rc 0 length 23  # ", 0), 0u)
        << trace[2];
    // Typed into the screen while the host is busy, and shown in its answer.
    EXPECT_EQ(Count(trace[3], "${SECRET1}"), 1u) << trace[3];
    EXPECT_EQ(Count(trace[4], "${SECRET1}"), 1u) << trace[4];
    EXPECT_NE(trace[4].find("Account   : ${SECRET1}"), std::string::npos) << trace[4];

    // The replay takes the value from the environment, and shows it nowhere.
    SetEnvironmentVariableW(L"SECRET1", L"acct42");
    Ran replayed = RunProgram(BinFolder() + L"\\hllapi-run.exe",
                              L"--secret SECRET1 --library \"" + p.target + L"\" session.hls",
                              p.folder);
    SetEnvironmentVariableW(L"SECRET1", nullptr);
    EXPECT_EQ(replayed.exitCode, 0u) << replayed.out;
    EXPECT_NE(replayed.out.find(" passed, 0 failed"), std::string::npos) << replayed.out;
    EXPECT_EQ(replayed.out.find("acct42"), std::string::npos) << replayed.out;
    // Without the value the secret's name is undefined: the script does not run.
    Ran without = RunProgram(BinFolder() + L"\\hllapi-run.exe",
                             L"--library \"" + p.target + L"\" session.hls", p.folder);
    EXPECT_EQ(without.exitCode, 2u) << without.out;

    // The variable wins over the ini.
    DeleteFileW(p.log.c_str());
    SetEnvironmentVariableW(L"HLLAPI_TRACE_SECRETS", (p.folder + L"\\nothere.txt").c_str());
    recorded = RunProgram(p.driver, L"poll", p.folder);
    SetEnvironmentVariableW(L"HLLAPI_TRACE_SECRETS", nullptr);
    EXPECT_EQ(recorded.exitCode, 0u) << recorded.out;
    trace = Lines(ReadTextFile(p.log));
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1], "# trace: the secrets file " + Utf8FromWide(p.folder) +
                            "\\nothere.txt cannot be read (error 2); no call is recorded, so "
                            "that none of its values reaches this file");
}
