// What the robustness cases share: a console started in a folder of its own with a chosen
// library and environment, its rows, its one message box, and the call log read whole (the
// driver's reader stops at a screen's worth of bytes; these cases send up to 65535).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/Boxes_win.h"
#include "tests/e2e/Driver_win.h"
#include "tests/win32/support/Fixtures_win.h"

namespace robustness {

constexpr int kData = 0, kLength = 1, kCode = 2;

// The report of a return code, as the user reads it in its box.
inline std::wstring Report(const std::wstring& code, const std::wstring& meaning) {
    return L"The function returned error code" + code + L"\r\n\r\nThe return code is defined as: \r\n" +
           meaning;
}

// The processes that loaded the library, in the order they did: the misbehaving library logs
// "attach pid=<n>" as it is loaded.
inline std::vector<DWORD> Attachments(const std::wstring& path) {
    std::vector<DWORD> pids;
    std::ifstream file(path.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        unsigned long pid = 0;
        if (std::sscanf(line.c_str(), "attach pid=%lu", &pid) == 1) pids.push_back(pid);
    }
    return pids;
}

inline std::vector<e2e::LoggedCall> ReadWholeLog(const std::wstring& path) {
    std::vector<e2e::LoggedCall> calls;
    std::ifstream file(path.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        e2e::LoggedCall call;
        std::size_t data = line.find(" data=");
        if (std::sscanf(line.c_str(), "fn=%d len=%d pos=%d", &call.function, &call.length,
                        &call.position) != 3 || data == std::string::npos) {
            continue;
        }
        for (std::size_t i = data + 6; i + 1 < line.size(); i += 2) {
            call.data.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

class RobustnessE2e : public ::testing::Test {
protected:
    // Starts a console beside fixture library `fixture`, with HC_MISBEHAVE and
    // HC_FIXTURE_REPLY set for it (the library reads them when it is loaded), and the console's
    // own arguments.
    void Launch(const wchar_t* fixture, const std::wstring& misbehave,
                const std::wstring& reply = L"rc=0", const std::wstring& arguments = L"") {
        std::wstring folder = testing_support::ExeFolder() + L"\\" + fixture;
        exe = e2e::PrepareConsole(folder, fixture);
        ASSERT_FALSE(exe.empty());
        library = folder + L"\\whllapi.dll";
        log = folder + L"\\calls.log";
        DeleteFileW(log.c_str());
        SetEnvironmentVariableW(L"HC_FIXTURE_LOG", log.c_str());
        SetEnvironmentVariableW(L"HC_MISBEHAVE", misbehave.c_str());
        SetEnvironmentVariableW(L"HC_FIXTURE_REPLY", reply.c_str());
        ASSERT_TRUE(console.Start(exe, arguments)) << "the main window did not appear";
        c = console.Controls();
    }

    std::wstring Row(int row) const { return e2e::LongTextOf(c.boxes[row]); }

    // The one box the last action opened, captioned with the application title by default.
    std::wstring TakeBox(const std::wstring& caption = L"RAVURO_ROZ_UDIVUD") {
        return e2e::TakeBox(console, caption);
    }

    bool NoBoxOpen() const { return console.FindWindowOfClass(L"#32770") == nullptr; }

    // Still there and still answering.
    void ExpectAlive() {
        EXPECT_TRUE(console.Running());
        EXPECT_TRUE(IsWindow(console.Main()));
        DWORD_PTR ignored = 0;
        EXPECT_NE(SendMessageTimeoutW(console.Main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000,
                                      &ignored),
                  0);
    }

    std::wstring exe, log, library;
    e2e::ConsoleProcess console;
    e2e::MainControls c;
};

}  // namespace robustness
