// Record and replay: a program's session through the trace library becomes a script that
// hllapi-run replays line for line against the simulated session, and that fails at exactly the
// one line where a library answers differently.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ModulePath_win.h"
#include "tests/win32/support/Fixtures_win.h"
#include "tests/win32/trace/TraceSupport_win.h"

namespace {

using namespace trace_testing;
using testing_support::BinFolder;
using testing_support::FixtureFolder;

std::vector<std::string> Report(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST(TraceRoundTrip, ARecordedSessionReplaysAndFailsOnlyWhereALibraryDiffers) {
    // The program's folder: the driver and the trace library as its whllapi.dll.
    std::wstring target = WorkFolder(L"roundtrip-sim") + L"\\whllapi.dll";
    ASSERT_TRUE(CopyFileW((BinFolder() + L"\\whllapi.dll").c_str(), target.c_str(), FALSE));
    std::wstring program = WorkFolder(L"roundtrip-program");
    std::wstring log = program + L"\\session.hls";
    std::string ini = "target=" + Utf8(target) + "\r\nlog=" + Utf8(log) + "\r\n";
    HANDLE file = CreateFileW((program + L"\\trace.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &wrote, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(CopyFileW((TraceFolder() + L"\\whllapi.dll").c_str(),
                          (program + L"\\whllapi.dll").c_str(), FALSE));
    const std::wstring driver = program + L"\\trace_driver.exe";
    ASSERT_TRUE(CopyFileW((testing_support::ExeFolder() + L"\\trace_driver.exe").c_str(),
                          driver.c_str(), FALSE));

    Ran recorded = RunProgram(driver, L"", program);
    ASSERT_EQ(recorded.exitCode, 0u) << recorded.out;
    std::vector<std::string> trace = Lines(ReadFileBytes(log));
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
    std::vector<std::string> report = Report(replayed.out);
    EXPECT_EQ(replayed.exitCode, 0u) << replayed.out;
    ASSERT_EQ(report.size(), 15u) << replayed.out;
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(report[i].rfind("session.hls:" + std::to_string(i + 2) + ": ok  ", 0), 0u)
            << report[i];
    }
    EXPECT_EQ(report[14], "14 passed, 0 failed");

    // A library that reports the cursor one position further on: only the querycursor line.
    const std::wstring other = FixtureFolder() + L"\\cursorplusone\\whllapi.dll";
    Ran differing = RunProgram(run, L"--library \"" + other + L"\" session.hls", program);
    EXPECT_EQ(differing.exitCode, 1u) << differing.out;
    std::vector<std::string> failures;
    for (const std::string& line : Report(differing.out)) {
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
