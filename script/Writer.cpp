// The writer: each named form is tried against the call by the function table's own rules, so a
// function that gains a named form is written with it without a change here.
#include "script/Writer.h"

#include "hllapi/Functions.h"

namespace script {

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Number(std::int32_t n) {
    return std::to_string(n);
}

// The named form of info that makes call, or nothing when that form would pass something else.
std::optional<std::string> NamedForm(const hllapi::FunctionInfo& info, const Call& call) {
    if (info.scriptName.empty() || call.buffer != info.bufferBytes) return std::nullopt;
    std::string text(info.scriptName);
    bool positionIsOperand = false;
    bool lengthIsOperand = false;
    switch (info.scriptOperand) {
        case hllapi::ScriptOperand::None:
            if (call.data != info.fixedData) return std::nullopt;
            break;
        case hllapi::ScriptOperand::SessionName:
            if (call.data.size() == 1 && IsLetter(call.data[0])) {
                text += ' ';
                text += call.data;
                break;
            }
            [[fallthrough]];
        case hllapi::ScriptOperand::Text:
            text += ' ';
            text += ScriptString(call.data);
            break;
        case hllapi::ScriptOperand::Position:
            if (call.data != info.fixedData) return std::nullopt;
            text += ' ';
            text += Number(call.position);
            positionIsOperand = true;
            break;
        case hllapi::ScriptOperand::Length:
            if (call.data != info.fixedData) return std::nullopt;
            text += ' ';
            text += Number(call.length);
            lengthIsOperand = true;
            break;
        case hllapi::ScriptOperand::Mode:
            // The data is the prefix and one letter of the modes.
            if (call.data.size() != info.dataPrefix.size() + 1 ||
                std::string_view(call.data).substr(0, info.dataPrefix.size()) != info.dataPrefix ||
                info.modes.find(call.data.back()) == std::string_view::npos) {
                return std::nullopt;
            }
            text += ' ';
            text += call.data.back();
            break;
    }
    if (!positionIsOperand) {
        if (!info.positionWord.empty()) {
            if (info.positionRequired || call.position != info.defaultPosition) {
                text += ' ';
                text += info.positionWord;
                text += ' ';
                text += Number(call.position);
            }
        } else if (call.position != info.defaultPosition) {
            return std::nullopt;
        }
    }
    const auto passed = info.scriptLength >= 0 ? std::int64_t{info.scriptLength}
                                               : static_cast<std::int64_t>(call.data.size());
    if (!lengthIsOperand && (call.length != passed || info.lengthRequired)) {
        if (!info.lengthWord) return std::nullopt;
        text += ' ';
        text += info.lengthName;
        text += ' ';
        text += Number(call.length);
    }
    return text;
}

std::string GenericForm(const Call& call) {
    std::string text = "call " + Number(call.function);
    if (!call.data.empty()) text += " data " + ScriptString(call.data);
    if (call.length != static_cast<std::int64_t>(call.data.size())) {
        text += " length " + Number(call.length);
    }
    if (call.position != 0) text += " position " + Number(call.position);
    if (call.buffer != 0) text += " buffer " + Number(call.buffer);
    return text;
}

}  // namespace

std::string ScriptString(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4 + 2);
    out += '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        // A run of characters that stand for themselves goes out in one piece: a screen is
        // mostly text, and a trace writes one with every Copy PS.
        std::size_t run = i;
        while (run < bytes.size()) {
            auto u = static_cast<unsigned char>(bytes[run]);
            if (u < 0x20 || u >= 0x7F || u == '"' || u == '\\') break;
            // "${" would read back as a variable's name: its dollar goes out as an escape.
            if (u == '$' && run + 1 < bytes.size() && bytes[run + 1] == '{') break;
            ++run;
        }
        out.append(bytes.substr(i, run - i));
        if (run == bytes.size()) break;
        const char c = bytes[run];
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default:
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 0xF];
        }
        i = run + 1;
    }
    out += '"';
    return out;
}

std::string CallText(const Call& call) {
    if (const hllapi::FunctionInfo* info = hllapi::FindFunction(call.function)) {
        if (std::optional<std::string> named = NamedForm(*info, call)) return *named;
    }
    return GenericForm(call);
}

std::string ExpectationText(const Observed& observed) {
    std::string text = "rc " + Number(observed.returnCode);
    if (observed.length) text += " length " + Number(*observed.length);
    if (observed.data) text += " data " + ScriptString(*observed.data);
    return text;
}

std::string StatementText(const Call& call, const Observed& observed) {
    return CallText(call) + " -> " + ExpectationText(observed);
}

}  // namespace script
