// A call script as a standalone C++17 program: the same calls with the same buffers, the same
// checks, one report line per statement and the same summary as hllapi-run, exit 0 or 1.
#pragma once

#include <string>
#include <string_view>

#include "script/Script.h"

namespace script {

// The program's source: pure ASCII, only <windows.h> and the standard library, one block per
// statement with the statement as its comment. It loads whllapi.dll as the console finds it, or
// the file named by its first argument.
std::string EmitCpp(const Script& script);

// bytes as a C++ string literal, pure ASCII: printable characters as they are and escapes for
// the rest, in pieces of 72 bytes on lines of their own, indented by indent, and split where
// an escape would swallow the next character.
std::string CppString(std::string_view bytes, std::string_view indent = "        ");

// Judging.h as the build read it, which every program carries at its top: the program judges
// and words each statement with the engine's own code.
extern const std::string_view kJudgingSource;

}  // namespace script
