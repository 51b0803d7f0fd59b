// The grammar of call scripts.
#include "script/Parser.h"

namespace script {

std::string ParseError::Text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + what;
}

ParseResult ParseScript(std::string_view fileName, std::string_view, const platform::CodePage&) {
    ParseResult result;
    result.script.fileName = fileName;
    return result;
}

LineParser::LineParser(std::string fileName, const platform::CodePage& codePage)
    : fileName_(std::move(fileName)), codePage_(codePage) {}

LineResult LineParser::Next(std::string_view) {
    ++line_;
    return {};
}

}  // namespace script
