// Reads call scripts: a whole file before any call is made, or one line at a time for standard
// input. Both take the same grammar and give the same errors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "script/Script.h"

namespace script {

struct ParseError {
    std::string file;
    std::int32_t line = 0;    // 1-based
    std::int32_t column = 0;  // 1-based, in characters of the line
    std::string what;         // what was expected or wrong, UTF-8

    // "file:line:column: error: what"
    std::string Text() const;
};

struct ParseResult {
    Script script;                    // every statement; empty after an error
    std::optional<ParseError> error;  // the first error of the file
    std::vector<ParseError> errors;   // every error, of the file and of what it includes, in order
};

// The width of a row, for positions written as row and column, unless `columns N` says otherwise.
inline constexpr std::int32_t kDefaultColumns = 80;

// What a script is read with besides its own bytes. Every text is UTF-8.
struct ParseContext {
    // ${NAME} defined before the script's first line (--var, --vars, a row of --data).
    std::map<std::string, std::string> variables;
    // ${NAME} of a secret: its value, which is never printed; a generated program reads the
    // environment variable NAME itself.
    std::map<std::string, std::string> secrets;
    // The environment variable's value, or empty when it is not set; null: none is set.
    std::function<std::optional<std::string>(const std::string& name)> environment;
    // Reads a file that a script includes; false, with error in words, when it cannot. Null:
    // include is refused.
    std::function<bool(const std::string& name, std::string& bytes, std::string& error)> readFile;
    std::int32_t columns = kDefaultColumns;
};

// Parses bytes (UTF-8, a BOM allowed, LF or CR LF line ends) as the script fileName, converting
// strings to the ANSI code page of codePage. Every line is read, so every error is named.
ParseResult ParseScript(std::string_view fileName, std::string_view bytes,
                        const platform::CodePage& codePage, const ParseContext& context = {});

// The name of a file that `include "name"` in the script from names: name itself when it is
// absolute, else name in from's folder.
std::string IncludedName(std::string_view from, std::string_view name);

struct LineResult {
    std::optional<Statement> statement;  // empty for a blank line, a comment or an error
    std::optional<ParseError> error;
};

// Parses a script one line at a time, counting lines from 1; a line that fails still counts.
// Variables and `columns` carry from one line to the next; include and teardown, which need a
// whole file, are refused.
class LineParser {
public:
    LineParser(std::string fileName, const platform::CodePage& codePage,
               const ParseContext& context = {});
    ~LineParser();
    // line is one line of UTF-8 without its LF; a trailing CR, and a BOM on line 1, are dropped.
    LineResult Next(std::string_view line);
    std::int32_t LinesRead() const { return line_; }

private:
    struct State;
    std::string fileName_;
    const platform::CodePage& codePage_;
    std::int32_t line_ = 0;
    std::unique_ptr<State> state_;
};

}  // namespace script
