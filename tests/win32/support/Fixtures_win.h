// Helpers for Win32 tests: the test's own folder, copying a fixture whllapi.dll into it, the
// files and folders a test writes and reads back, and the library hosts a process started.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// The folder of the running test exe, without a trailing backslash.
std::wstring ExeFolder();

// The build's fixture folder (where each fixture sits in <name>\whllapi.dll).
std::wstring FixtureFolder();

// The build's bin folder, where the console exe and the simulated session's whllapi.dll are.
std::wstring BinFolder();

// The fixture folder's <name>\whllapi.dll.
std::wstring FixtureLibrary(const std::wstring& name);

// Copies fixture <name> to <folder>\whllapi.dll; returns false when it could not.
bool InstallFixture(const std::wstring& name, const std::wstring& folder = ExeFolder());

// Removes <folder>\whllapi.dll if there is one.
void RemoveLibrary(const std::wstring& folder = ExeFolder());

// The folder, made if missing and emptied of files (its subfolders stay).
std::wstring EmptyFolder(const std::wstring& folder);

// Everything a file or a pipe's read end gives until it ends (a pipe: until every write end
// is closed). The handle stays open.
std::string ReadToEnd(HANDLE handle);

// The whole file, or empty when it cannot be read.
std::string ReadTextFile(const std::wstring& path);

// Writes the bytes as the whole file, replacing one that is there.
void WriteTextFile(const std::wstring& path, const std::string& text);

bool FileExists(const std::wstring& path);

// The lines of text, without their LF or CR LF; a last line without one is kept as it is.
std::vector<std::string> Lines(const std::string& text);

// The library hosts (hllapi-host*.exe) that the process started and that are still running, by
// process id.
std::vector<DWORD> HostsOf(DWORD parentId);

// Waits for the process to end; false when it still runs after limitMs. One that cannot be
// opened has ended.
bool WaitEnded(DWORD processId, DWORD limitMs = 30000);

}  // namespace testing_support
