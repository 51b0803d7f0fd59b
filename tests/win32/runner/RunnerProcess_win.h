// Starts hllapi-run.exe from outside as a CI job would, and gives back its exit status and both
// output streams; scripts for it are written into a folder of the test's own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32/support/Fixtures_win.h"

namespace runner_test {

using testing_support::FileExists;
using testing_support::Lines;
using testing_support::ReadTextFile;
using testing_support::WriteTextFile;

struct Run {
    DWORD exitCode = 0xFFFFFFFF;  // 0xFFFFFFFF when it did not end within the limit
    std::string out;
    std::string err;
};

// Runs exe with the arguments (each quoted) in folder, standard input from input; waits at most
// limitMs and ends it after that.
Run RunProgram(const std::wstring& exe, const std::vector<std::wstring>& arguments,
               const std::wstring& folder, const std::string& input = "", DWORD limitMs = 60000);

// A fresh, empty folder under the test's own folder.
std::wstring FreshFolder(const std::wstring& name);

// The last of them (a run's summary), or empty.
std::string LastLine(const std::string& text);

// hllapi-run.exe in the build's bin folder.
std::wstring RunnerExe();

// The calls logged by a fixture through HC_FIXTURE_LOG, one line each.
std::vector<std::string> LoggedCalls(const std::wstring& log);

}  // namespace runner_test
