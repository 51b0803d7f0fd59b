// The WinHLLAPI keystroke notation as s3270 actions: the shared tokens (hllapi/KeyNotation.h),
// runs of typed bytes as one String() action, each key the s3270 action that presses it. A string
// with a fault, or with a key s3270 is not driven to press, is refused as a whole, before any of it
// reaches the emulator.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hllapi/KeyNotation.h"
#include "platform/CodePage.h"

namespace s3270 {

struct KeyStep {
    std::wstring text;   // characters to type; empty for a key
    std::string action;  // the s3270 action of a key, e.g. "PF(7)"; empty for typing
    bool aid = false;    // the key goes to the host and locks the keyboard until it answers
    bool reset = false;  // @R: the one key that works while the keyboard is locked

    bool IsTyping() const { return action.empty(); }
    bool operator==(const KeyStep&) const = default;
};

// The step that presses a key (not a typed character); nothing for a key the bridge has no action
// for.
std::optional<KeyStep> StepFor(const hllapi::KeyToken& token);

// The steps of a keystroke string of ANSI bytes, typed text through the code page; nothing when
// the string holds a fault or a key without an action.
std::optional<std::vector<KeyStep>> ParseKeyString(std::string_view keys,
                                                   const platform::CodePage& codePage);

// String("...") for the text: quote and backslash escaped, everything outside printable ASCII
// as \uXXXX, so what s3270 reads does not depend on its locale.
std::string StringAction(std::wstring_view text);

}  // namespace s3270
