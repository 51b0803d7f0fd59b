// JUnit XML of a run, as CI servers read it: one testsuite per script, one testcase per
// statement, counts that agree with the summary line.
#pragma once

#include <span>
#include <string>

#include "script/Engine.h"

namespace script {

// The whole document, UTF-8. Control characters that XML 1.0 cannot hold show as \xHH.
std::string JUnitXml(std::span<const ScriptRecord> scripts);

}  // namespace script
