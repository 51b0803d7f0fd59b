// One argument of a Windows command line, quoted so that the program started reads it back as
// it was: the host's own command line, and every program the tests start from outside.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The argument in double quotes, with its quotes and the backslashes before them escaped the
// way CommandLineToArgvW and the C runtime read them back.
std::wstring QuoteArgument(std::wstring_view argument);

}  // namespace host
