// The s3270 action of each key the bridge presses, and String() quoting.
#include "emulators/s3270/KeyActions.h"

#include <cstdio>

namespace s3270 {

namespace {

using hllapi::Key;

struct KeyAction {
    Key key;
    const char* action;
    bool aid;
};

// The keys s3270 is driven to press, and what s3270 calls them; PF and PA keys are computed below.
constexpr KeyAction kActions[] = {
    {Key::Enter, "Enter()", true},
    {Key::Clear, "Clear()", true},
    {Key::Tab, "Tab()", false},
    {Key::Backtab, "BackTab()", false},
    {Key::Home, "Home()", false},
    {Key::Left, "Left()", false},
    {Key::Right, "Right()", false},
    {Key::Up, "Up()", false},
    {Key::Down, "Down()", false},
    {Key::NewLine, "Newline()", false},
    {Key::Delete, "Delete()", false},
    {Key::EraseEof, "EraseEOF()", false},
    {Key::Insert, "ToggleInsert()", false},
    {Key::Reset, "Reset()", false},
    {Key::End, "FieldEnd()", false},
    {Key::EraseInput, "EraseInput()", false},
    {Key::WordDelete, "DeleteWord()", false},
    {Key::SysReq, "SysReq()", true},
};

}  // namespace

std::optional<KeyStep> StepFor(const hllapi::KeyToken& token) {
    KeyStep step;
    if (token.key == Key::Pf || token.key == Key::Pa) {
        step.action = (token.key == Key::Pf ? "PF(" : "PA(") + std::to_string(token.number) + ")";
        step.aid = true;
        return step;
    }
    for (const KeyAction& key : kActions) {
        if (key.key == token.key) {
            step.action = key.action;
            step.aid = key.aid;
            step.reset = token.key == Key::Reset;
            return step;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<KeyStep>> ParseKeyString(std::string_view keys,
                                                   const platform::CodePage& codePage) {
    hllapi::KeyTokens parsed = hllapi::TokenizeKeys(keys);
    if (!parsed.ok) return std::nullopt;
    std::vector<KeyStep> steps;
    // Typed bytes are gathered and converted together, so a character of two bytes stays one.
    std::string typed;
    auto flush = [&] {
        if (typed.empty()) return;
        KeyStep step;
        step.text = codePage.FromAnsi(typed);
        steps.push_back(std::move(step));
        typed.clear();
    };
    for (const hllapi::KeyToken& token : parsed.tokens) {
        if (token.key == Key::Character) {
            typed.push_back(token.character);
            continue;
        }
        auto step = StepFor(token);
        if (!step) return std::nullopt;
        flush();
        steps.push_back(*step);
    }
    flush();
    return steps;
}

std::string StringAction(std::wstring_view text) {
    std::string out = "String(\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            unsigned code = static_cast<unsigned>(c);
            if (code > 0xFFFF) code = '?';
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            out += escape;
        }
    }
    out += "\")";
    return out;
}

}  // namespace s3270
