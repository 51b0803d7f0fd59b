// The files a suite is run with besides its scripts: --vars (NAME=VALUE lines) and --data (a
// CSV table whose first row names the variables). Portable; each error names its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runner {

// NAME=VALUE lines; blank lines and lines whose first non-blank is # are skipped; a CR before
// the line end and a UTF-8 BOM are dropped; the value is everything after the first =. False,
// with error "line N: what", at the first line that is neither.
bool ReadVarsFile(std::string_view bytes, std::vector<std::pair<std::string, std::string>>& vars,
                  std::string& error);

struct DataTable {
    std::vector<std::string> names;               // the first row
    std::vector<std::vector<std::string>> rows;   // each further row, as many fields as names
};

// Comma-separated fields, a field in double quotes holding commas, line ends and "" for a
// quote; CR LF or LF between rows; a UTF-8 BOM dropped; a row with no field at all skipped.
// False, with error "line N: what", when a name is not a variable name or is repeated, a row
// has another number of fields than the first, a quote is not closed, or there is no row of
// values.
bool ReadDataTable(std::string_view bytes, DataTable& table, std::string& error);

// A name of letters, digits and _ that does not begin with a digit.
bool IsVariableName(std::string_view name);

}  // namespace runner
