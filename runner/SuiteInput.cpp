// Reading --vars and --data files.
#include "runner/SuiteInput.h"

#include <algorithm>

namespace runner {

namespace {

// Reads two text formats from bytes already in memory: NAME=VALUE lines, and a CSV table whose
// first row names the variables. Both skip a leading UTF-8 byte order mark, hold names to
// IsVariableName and stop at the first problem with its line number. The variables reader appends
// pairs as it goes, while the table reader splits, then checks, and only then fills the caller's
// table, so a failed read leaves that table as it was.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string LineError(std::int32_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

// Plain ASCII ranges, so the locale has no say: "_x" and "A1" pass, "1A" and the empty name do
// not.
bool IsVariableName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Adds to vars without clearing it or looking for duplicates; after an error, the pairs from
// earlier lines are still there.
bool ReadVarsFile(std::string_view bytes, std::vector<std::pair<std::string, std::string>>& vars,
                  std::string& error) {
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    std::int32_t number = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        // A # opens a comment only as the first character after blanks; later in a line it is part
        // of the value.
        if (first == std::string_view::npos || line[first] == '#') continue;
        // The first = divides the line, so "A=b=c" gives A the value "b=c".
        const std::size_t eq = line.find('=');
        std::string_view name = line.substr(first, eq == std::string_view::npos ? std::string_view::npos : eq - first);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (eq == std::string_view::npos || !IsVariableName(name)) {
            error = LineError(number, "expected NAME=VALUE, NAME of letters, digits and _");
            return false;
        }
        // Blanks around the name are gone but the value is kept as written: " A = b" gives "A" and
        // " b".
        vars.emplace_back(std::string(name), std::string(line.substr(eq + 1)));
    }
    return true;
}

namespace {

// The rows of a CSV file with the line each begins on: fields split at commas, a quoted field
// with "" for a quote and line ends kept, CR LF or LF between rows, empty lines no rows. False,
// with error, for a quoted field left open.
bool SplitRows(std::string_view bytes, std::vector<std::vector<std::string>>& rows,
               std::vector<std::int32_t>& rowLines, std::string& error) {
    std::vector<std::string> row;
    std::string field;
    // fieldStarted tells a field opened by quotes, even an empty one, from no field at all, and
    // makes a quote inside a begun field an ordinary character.
    bool quoted = false, fieldStarted = false;
    std::int32_t line = 1, rowLine = 1;
    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        // After a comma the row is not empty, so "a,b," ends with a third, empty field.
        if (fieldStarted || !row.empty()) endField();
        // A line with nothing on it is no row.
        if (!row.empty() && !(row.size() == 1 && row[0].empty())) {
            rows.push_back(std::move(row));
            rowLines.push_back(rowLine);
        }
        row.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            // The pair must be tested before the single quote, or "a""b" would close after a
            // instead of giving a"b.
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            if (c == '\r') ++i;
            endRow();
            rowLine = ++line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        // Names the line where the row began, since an open quote takes in everything to the end
        // of the bytes.
        error = LineError(rowLine, "a quoted field is not closed");
        return false;
    }
    // Ends a last row that has no line end; after a final line end it adds nothing.
    endRow();
    return true;
}

// A first row of distinct variable names, and at least one row of values, each as wide.
bool CheckRows(const std::vector<std::vector<std::string>>& rows, const std::vector<std::int32_t>& rowLines,
               std::string& error) {
    if (rows.empty()) {
        error = LineError(1, "no first row naming the variables");
        return false;
    }
    for (const std::string& name : rows[0]) {
        if (!IsVariableName(name)) {
            error = LineError(rowLines[0], "'" + name + "' is not a variable name (letters, digits and _)");
            return false;
        }
        if (std::count(rows[0].begin(), rows[0].end(), name) > 1) {
            error = LineError(rowLines[0], "the variable " + name + " is named twice");
            return false;
        }
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != rows[0].size()) {
            error = LineError(rowLines[r], "this row has " + std::to_string(rows[r].size()) + " fields, the first " +
                                              std::to_string(rows[0].size()));
            return false;
        }
    }
    if (rows.size() < 2) {
        error = LineError(rowLines[0], "no row of values after the names");
        return false;
    }
    return true;
}

}  // namespace

bool ReadDataTable(std::string_view bytes, DataTable& table, std::string& error) {
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    std::vector<std::vector<std::string>> rows;
    std::vector<std::int32_t> rowLines;
    if (!SplitRows(bytes, rows, rowLines, error) || !CheckRows(rows, rowLines, error)) return false;
    table.names = std::move(rows[0]);
    // CheckRows has made sure of at least two rows, so begin() + 1 is valid and the table gets at
    // least one row of values.
    table.rows.assign(std::make_move_iterator(rows.begin() + 1), std::make_move_iterator(rows.end()));
    return true;
}

}  // namespace runner
