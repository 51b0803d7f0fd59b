// hllapi-run --compare: every statement of each script on two libraries side by side, each in a
// host of its own, and every line where their return code, length or data differ. Portable.
#pragma once

#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "runner/Options.h"
#include "runner/Run.h"
#include "script/Engine.h"
#include "script/Script.h"

namespace runner {

// What differs between the first library's result of a statement and the other's, one piece
// each, the first library's value before "against" and the other's after it; empty when they
// agree. Only calls made are compared: a pause agrees with itself.
std::vector<std::string> Differences(const script::Statement& statement,
                                     const script::StatementResult& first,
                                     const script::StatementResult& other,
                                     const platform::CodePage& codePage);

// "file:line: DIFFER  statement  piece; piece", no line end.
std::string DifferenceLine(const script::Statement& statement,
                           const std::vector<std::string>& differences);

// The whole --compare run: every script read and parsed and both libraries (options.library
// and options.compare, each in a host of its own width) loaded before any call; then each script
// on a fresh pair of hosts. Prints the two libraries, each line that
// differs, and "N agree, M differ". Exit status 0 when the libraries agree throughout, 1 when
// they do not, 2 for a script error, 3 when either library cannot be used.
int RunCompare(const Options& options, RunnerSystem& system, script::Clock& clock,
               const platform::CodePage& codePage);

}  // namespace runner
