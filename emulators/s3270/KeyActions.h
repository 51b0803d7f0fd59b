// The WinHLLAPI keystroke notation as s3270 actions: runs of plain characters become one
// String() action, each @ mnemonic the action of its key. A string with a fault is refused as
// a whole, before any of it reaches the emulator.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace s3270 {

struct KeyStep {
    std::wstring text;   // characters to type; empty for a key
    std::string action;  // the s3270 action of a key, e.g. "PF(7)"; empty for typing
    bool aid = false;    // the key goes to the host and locks the keyboard until it answers
    bool reset = false;  // @R: the one key that works while the keyboard is locked

    bool IsTyping() const { return action.empty(); }
    bool operator==(const KeyStep&) const = default;
};

// The steps of a keystroke string; nothing when it holds an @ that names no key, an @ at its
// end, or a control character, which no keyboard types.
std::optional<std::vector<KeyStep>> ParseKeyString(std::wstring_view keys);

// String("...") for the text: quote and backslash escaped, everything outside printable ASCII
// as \uXXXX, so what s3270 reads does not depend on its locale.
std::string StringAction(std::wstring_view text);

}  // namespace s3270
