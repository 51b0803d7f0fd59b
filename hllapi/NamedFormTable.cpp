// Each named form's syntax and arguments, read off its row of the function table the way the
// script parser reads the form.
#include "hllapi/NamedFormTable.h"

#include <cstdint>
#include <string_view>

#include "hllapi/Functions.h"

namespace hllapi {

namespace {

std::string Code(std::string_view text) {
    return "`" + std::string(text) + "`";
}

// "a 4000-byte buffer", "an 18-byte buffer": an before a number said with a vowel first (eight,
// eleven, eighteen, and their thousands).
std::string Buffer(std::int32_t bytes) {
    const std::string digits = std::to_string(bytes);
    const bool vowel = digits[0] == '8' || ((digits.rfind("11", 0) == 0 || digits.rfind("18", 0) == 0) &&
                                            digits.size() % 3 == 2);
    return (vowel ? "an " : "a ") + digits + "-byte buffer";
}

// The number a keyword takes: L for a length, R for a row; a position is N.
std::string LengthPlaceholder(const FunctionInfo& info) {
    return info.lengthName == "length" ? (info.lengthRequired ? "L" : "N")
                                       : std::string(1, static_cast<char>(info.lengthName[0] - 'a' + 'A'));
}

std::string Statement(const FunctionInfo& info) {
    std::string syntax(info.scriptName);
    switch (info.scriptOperand) {
        case ScriptOperand::None:
            break;
        case ScriptOperand::SessionName:
            syntax += info.fixedData.empty() ? " NAME" : " [NAME]";
            break;
        case ScriptOperand::Text:
            syntax += info.dataBytes > 0 ? " CODE" : " STRING";
            break;
        case ScriptOperand::Position:
        case ScriptOperand::Length:
            syntax += " N";
            break;
        case ScriptOperand::Mode:
            syntax += " ";
            for (std::size_t k = 0; k < info.modes.size(); ++k) {
                // A bar inside a Markdown table cell is escaped.
                syntax += (k > 0 ? "\\|" : "") + std::string(1, info.modes[k]);
            }
            break;
    }
    if (!info.positionWord.empty()) {
        const std::string word = " " + std::string(info.positionWord) + " N";
        syntax += info.positionRequired ? word : " [" + word.substr(1) + "]";
    }
    if (info.lengthWord) {
        const std::string word = std::string(info.lengthName) + " " + LengthPlaceholder(info);
        syntax += info.lengthRequired ? " " + word : " [" + word + "]";
    }
    std::string cell = Code(syntax);
    if (!info.scriptNote.empty()) cell += " " + std::string(info.scriptNote);
    return cell;
}

std::string Data(const FunctionInfo& info) {
    const std::string buffer = info.bufferBytes > 0 ? Buffer(info.bufferBytes) : "";
    switch (info.scriptOperand) {
        case ScriptOperand::SessionName: {
            std::string cell = "NAME";
            if (!info.fixedData.empty()) cell += " (default " + Code(info.fixedData) + ")";
            if (!buffer.empty()) cell += " in " + buffer;
            return cell;
        }
        case ScriptOperand::Text:
            return info.dataBytes > 0 ? "CODE" : "STRING";
        case ScriptOperand::Mode:
            return Code(info.dataPrefix) + " and the letter";
        default:
            break;
    }
    if (!buffer.empty()) return buffer;
    if (info.writes == BufferWrite::UpToLength) return "an L-byte buffer";
    if (!info.fixedData.empty()) return Code(info.fixedData);
    return "none";
}

std::string Length(const FunctionInfo& info) {
    if (info.scriptOperand == ScriptOperand::Length) return "N";
    const bool bytesOfOperand =
        info.scriptOperand == ScriptOperand::Text || info.scriptOperand == ScriptOperand::SessionName;
    // Without a length the form passes the bytes of its data: a mode's prefix and letter, or the
    // data it always sends.
    const std::size_t dataBytes = info.scriptOperand == ScriptOperand::Mode
                                      ? info.dataPrefix.size() + 1
                                      : info.fixedData.size();
    const std::string passed = info.scriptLength >= 0 ? std::to_string(info.scriptLength)
                               : bytesOfOperand       ? "its bytes"
                                                      : std::to_string(dataBytes);
    if (!info.lengthWord) return passed;
    const std::string placeholder = LengthPlaceholder(info);
    return info.lengthRequired ? placeholder : placeholder + " (default " + passed + ")";
}

std::string Position(const FunctionInfo& info) {
    if (info.scriptOperand == ScriptOperand::Position) return "N";
    if (info.positionWord.empty()) return std::to_string(info.defaultPosition);
    return info.positionRequired ? "N" : "N (default " + std::to_string(info.defaultPosition) + ")";
}

}  // namespace

std::string NamedFormTable() {
    std::string table =
        "| statement | function | data | length | position |\n"
        "|---|---|---|---|---|\n";
    for (const FunctionInfo& info : Functions()) {
        if (info.scriptName.empty()) continue;
        table += "| " + Statement(info) + " | " + std::to_string(info.number) + " | " + Data(info) +
                 " | " + Length(info) + " | " + Position(info) + " |\n";
    }
    // The script's own forms: any call by number, and a wait of the runner's that calls nothing.
    table +=
        "| `call F [data STRING] [length N] [position N] [buffer N]` | F | STRING | N (default: "
        "its bytes) | N |\n"
        "| `pause MS` | no call: waits | | | |\n";
    return table;
}

}  // namespace hllapi
