// Helpers for Win32 tests: the test's own folder, and copying a fixture whllapi.dll into it.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

// The folder of the running test exe, without a trailing backslash.
std::wstring ExeFolder();

// The build's fixture folder (where each fixture sits in <name>\whllapi.dll).
std::wstring FixtureFolder();

// The build's bin folder, where the console exe and the simulated session's whllapi.dll are.
std::wstring BinFolder();

// Copies fixture <name> to <folder>\whllapi.dll; returns false when it could not.
bool InstallFixture(const std::wstring& name, const std::wstring& folder = ExeFolder());

// Removes <folder>\whllapi.dll if there is one.
void RemoveLibrary(const std::wstring& folder = ExeFolder());

}  // namespace testing_support
