// The keystroke notation of Send Key: plain characters, and @ followed by one character for a
// special key (@E Enter, @@ a literal @, ...). Parsing is separate from the session so that a
// string with a fault is refused before any of its keys reaches the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class KeyKind {
    Character,  // a character typed at the cursor (@@ gives '@')
    Enter,      // @E
    Clear,      // @C
    Pf,         // @1-@9 PF1-PF9, @a-@o PF10-PF24
    Pa,         // @x @y @z PA1-PA3
    Tab,        // @T
    Backtab,    // @B
    Home,       // @0
    EraseEof,   // @F
    Reset,      // @R
    Left,       // @L
    Right,      // @Z
    Up,         // @U
    Down,       // @V
};

struct Key {
    KeyKind kind = KeyKind::Character;
    char character = 0;  // for Character
    int number = 0;      // for Pf (1-24) and Pa (1-3)

    bool IsAid() const {
        return kind == KeyKind::Enter || kind == KeyKind::Clear || kind == KeyKind::Pf ||
               kind == KeyKind::Pa;
    }
    bool operator==(const Key&) const = default;
};

struct ParsedKeys {
    bool ok = false;
    std::vector<Key> keys;    // every key, in order, when ok; empty otherwise
    std::size_t faultAt = 0;  // when !ok: the offset of the byte that is not a key
};

// Reads exactly keys.size() bytes. A fault is an @ followed by a character that names no key, an
// @ as the last byte, or a control byte (below 0x20, or 0x7F), which no keyboard types.
ParsedKeys ParseKeys(std::string_view keys);

// The name a host shows for an AID key: "ENTER", "CLEAR", "PF7", "PA2"; empty for other keys.
std::string AidName(const Key& key);

}  // namespace sim
