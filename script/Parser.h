// Reads call scripts: a whole file before any call is made, or one line at a time for standard
// input. Both take the same grammar and give the same errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
};

// Parses bytes (UTF-8, a BOM allowed, LF or CR LF line ends) as the script fileName, converting
// strings to the ANSI code page of codePage.
ParseResult ParseScript(std::string_view fileName, std::string_view bytes,
                        const platform::CodePage& codePage);

struct LineResult {
    std::optional<Statement> statement;  // empty for a blank line, a comment or an error
    std::optional<ParseError> error;
};

// Parses a script one line at a time, counting lines from 1; a line that fails still counts.
class LineParser {
public:
    LineParser(std::string fileName, const platform::CodePage& codePage);
    // line is one line of UTF-8 without its LF; a trailing CR, and a BOM on line 1, are dropped.
    LineResult Next(std::string_view line);
    std::int32_t LinesRead() const { return line_; }

private:
    std::string fileName_;
    const platform::CodePage& codePage_;
    std::int32_t line_ = 0;
};

}  // namespace script
