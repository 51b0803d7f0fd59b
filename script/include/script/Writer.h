// Writes call scripts: a call and what it gave back as a script line, the inverse of the parser.
// The trace library records with it; every line it makes parses back to the same call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/Script.h"

namespace script {

// bytes as a script string: quoted, printable ASCII as it is (but for the dollar of "${"), every
// other byte as an escape, so the line is pure ASCII and reads back to the same bytes whatever
// the code page, never as a variable.
std::string ScriptString(std::string_view bytes);

// The statement that makes exactly call: the function's named form where it passes the same
// data, length, position and buffer, and `call F ...` otherwise.
std::string CallText(const Call& call);

// What one call gave back, as a statement's expectations.
struct Observed {
    std::int32_t returnCode = 0;
    std::optional<std::int32_t> length;  // empty: not expected
    std::optional<std::string> data;     // empty: not expected; else the bytes the buffer begins with
};

// "rc N length N data S", the parts that are there.
std::string ExpectationText(const Observed& observed);

// "CALL -> EXPECTATIONS", without a line end.
std::string StatementText(const Call& call, const Observed& observed);

}  // namespace script
