// The keystroke notation of Send Key as tokens: plain bytes typed at the cursor, and the @
// mnemonics of the 3270 keys. Each library maps the tokens to its own actions, so a string is
// read the same way everywhere and a fault refuses it before any key runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hllapi {

// The keys of a 3270 keyboard that the notation names; after each, its mnemonic.
enum class Key : std::uint8_t {
    Character,  // a byte typed at the cursor; @@ types '@'
    // @ and one character.
    Backtab,    // @B (left tab)
    Clear,      // @C
    Delete,     // @D
    Enter,      // @E
    EraseEof,   // @F
    Insert,     // @I
    Jump,       // @J
    Left,       // @L
    NewLine,    // @N
    Space,      // @O
    Print,      // @P
    Reset,      // @R
    Tab,        // @T (right tab)
    Up,         // @U
    Down,       // @V
    Right,      // @Z
    Home,       // @0
    Pf,         // @1-@9 PF1-PF9, @a-@o PF10-PF24
    End,        // @q
    Pa,         // @x @y @z PA1-PA3
    AltCursor,  // @$
    Backspace,  // @<
    // @A@ and one character.
    WordDelete,       // @A@D
    FieldExit,        // @A@E
    EraseInput,       // @A@F
    SysReq,           // @A@H
    InsertToggle,     // @A@I
    CursorSelect,     // @A@J
    FastLeft,         // @A@L
    Attention,        // @A@Q
    DeviceCancel,     // @A@R
    PrintScreen,      // @A@T (print the presentation space)
    FastUp,           // @A@U
    FastDown,         // @A@V
    FastRight,        // @A@Z
    ForwardWordTab,   // @A@y
    BackwardWordTab,  // @A@z
    // @S@ and one character.
    Dup,        // @S@x
    FieldMark,  // @S@y
};

struct KeyToken {
    Key key = Key::Character;
    char character = 0;      // for Key::Character: the byte, as the caller gave it
    int number = 0;          // for Key::Pf (1-24) and Key::Pa (1-3)
    std::size_t offset = 0;  // where the token starts in the string

    bool operator==(const KeyToken&) const = default;
};

// An attention identifier key (Enter, Clear, PF, PA): it sends the screen to the host.
bool IsAid(Key key);

struct KeyTokens {
    bool ok = false;
    std::vector<KeyToken> tokens;  // every token, in order, when ok; empty otherwise
    std::size_t faultAt = 0;       // when !ok: the offset of the byte that starts no token
};

// Reads exactly keys.size() bytes. A fault is an @ that starts no mnemonic of the notation (an
// unknown character after it, an @A or @S not followed by @ and a key, or the string's end), or a
// control byte (below 0x20, or 0x7F), which no keyboard types.
KeyTokens TokenizeKeys(std::string_view keys);

// The notation of one token ("a", "@@", "@E", "@7", "@A@F"); tokenizing it gives the token back.
std::string Notation(const KeyToken& token);

}  // namespace hllapi
