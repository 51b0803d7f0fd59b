// The keystroke notation table and String() quoting.
#include "emulators/s3270/KeyActions.h"

#include <cstdio>

namespace s3270 {

namespace {

struct KeyName {
    wchar_t letter;
    const char* action;
    bool aid;
};

// The letters after @ and what s3270 calls the key; PF and PA keys are computed below.
constexpr KeyName kKeys[] = {
    {L'E', "Enter()", true},      {L'C', "Clear()", true},      {L'T', "Tab()", false},
    {L'B', "BackTab()", false},   {L'0', "Home()", false},      {L'L', "Left()", false},
    {L'Z', "Right()", false},     {L'U', "Up()", false},        {L'V', "Down()", false},
    {L'N', "Newline()", false},   {L'D', "Delete()", false},    {L'F', "EraseEOF()", false},
    {L'I', "ToggleInsert()", false}, {L'R', "Reset()", false},  {L'q', "FieldEnd()", false},
};

// @A introduces a second table: @A@F, @A@D, @A@H.
constexpr KeyName kAltKeys[] = {
    {L'F', "EraseInput()", false},
    {L'D', "DeleteWord()", false},
    {L'H', "SysReq()", true},
};

std::optional<KeyStep> KeyFor(wchar_t letter) {
    KeyStep step;
    if (letter >= L'1' && letter <= L'9') {
        step.action = "PF(" + std::to_string(letter - L'0') + ")";
        step.aid = true;
        return step;
    }
    if (letter >= L'a' && letter <= L'o') {
        step.action = "PF(" + std::to_string(letter - L'a' + 10) + ")";
        step.aid = true;
        return step;
    }
    if (letter >= L'x' && letter <= L'z') {
        step.action = "PA(" + std::to_string(letter - L'x' + 1) + ")";
        step.aid = true;
        return step;
    }
    for (const auto& key : kKeys) {
        if (key.letter == letter) {
            step.action = key.action;
            step.aid = key.aid;
            step.reset = letter == L'R';
            return step;
        }
    }
    return std::nullopt;
}

bool IsControl(wchar_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::optional<std::vector<KeyStep>> ParseKeyString(std::wstring_view keys) {
    std::vector<KeyStep> steps;
    auto type = [&](wchar_t c) {
        if (steps.empty() || !steps.back().IsTyping()) steps.emplace_back();
        steps.back().text.push_back(c);
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        wchar_t c = keys[i];
        if (IsControl(c)) return std::nullopt;
        if (c != L'@') {
            type(c);
            continue;
        }
        if (i + 1 >= keys.size()) return std::nullopt;
        wchar_t letter = keys[++i];
        if (letter == L'@') {
            type(L'@');
            continue;
        }
        if (letter == L'A') {
            if (i + 2 >= keys.size() || keys[i + 1] != L'@') return std::nullopt;
            wchar_t second = keys[i + 2];
            i += 2;
            bool found = false;
            for (const auto& key : kAltKeys) {
                if (key.letter == second) {
                    KeyStep step;
                    step.action = key.action;
                    step.aid = key.aid;
                    steps.push_back(step);
                    found = true;
                    break;
                }
            }
            if (!found) return std::nullopt;
            continue;
        }
        auto step = KeyFor(letter);
        if (!step) return std::nullopt;
        steps.push_back(*step);
    }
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
