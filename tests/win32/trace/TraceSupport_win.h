// What the trace library's Win32 tests share: copies of whllapi.dll files loaded by full path
// (each copy a module with a state of its own), a trace library with its trace.ini, one call,
// and the trace file read back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "script/Parser.h"
#include "tests/win32/support/Fixtures_win.h"

namespace trace_testing {

using testing_support::ReadTextFile;

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

// The build's folder of the trace library (bin-trace, beside bin).
std::wstring TraceFolder();

// ExeFolder()\work\name, made if missing and emptied of files.
std::wstring WorkFolder(const std::wstring& name);

struct Loaded {
    HMODULE module = nullptr;
    WinHllapiFn entry = nullptr;
    std::wstring path;
};

// Copies the library file to folder\whllapi.dll and loads that copy; entry is null on failure.
Loaded CopyAndLoad(const std::wstring& libraryFile, const std::wstring& folder);

struct Traced {
    Loaded library;    // the trace library
    std::wstring log;  // its trace file
};

// A trace library of its own in WorkFolder(name) whose trace.ini holds iniText; with an empty
// iniText, "target=TARGET" and "log=FOLDER\trace.hls".
Traced MakeTrace(const std::wstring& name, const std::wstring& target,
                 const std::string& iniText = {});

struct Outcome {
    std::string buffer;
    int length = 0;
    int position = 0;
    int result = 0;
};

// One call with a buffer of its own (the bytes given, not padded).
Outcome Invoke(WinHllapiFn entry, int function, std::string buffer, int length, int position);

// The file's lines without their CR LF; a last line without one is kept as it is.
std::vector<std::string> Lines(const std::string& bytes);

// The trace file read as a script, in the system's code page.
script::ParseResult ParseTrace(const std::wstring& log);

struct Ran {
    DWORD exitCode = 0xFFFFFFFF;  // 0xFFFFFFFF when it did not end within the limit
    std::string out;              // standard output and standard error, as written
};

// Runs exe with the command line tail arguments in folder and gathers what it writes; ends it
// after limitMs.
Ran RunProgram(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder,
               DWORD limitMs = 60000);

}  // namespace trace_testing
