// The @ notation of Send Key, read byte by byte against one table of mnemonics.
#include "hllapi/KeyNotation.h"

namespace hllapi {

namespace {

// What follows the @ of a mnemonic: nothing for the one-character keys, A or S and another @
// for the two-key forms.
enum class Shift : char { None = 0, Alt = 'A', Upper = 'S' };

struct Mnemonic {
    Shift shift;
    char letter;
    Key key;
};

constexpr Mnemonic kMnemonics[] = {
    {Shift::None, 'B', Key::Backtab},
    {Shift::None, 'C', Key::Clear},
    {Shift::None, 'D', Key::Delete},
    {Shift::None, 'E', Key::Enter},
    {Shift::None, 'F', Key::EraseEof},
    {Shift::None, 'I', Key::Insert},
    {Shift::None, 'J', Key::Jump},
    {Shift::None, 'L', Key::Left},
    {Shift::None, 'N', Key::NewLine},
    {Shift::None, 'O', Key::Space},
    {Shift::None, 'P', Key::Print},
    {Shift::None, 'R', Key::Reset},
    {Shift::None, 'T', Key::Tab},
    {Shift::None, 'U', Key::Up},
    {Shift::None, 'V', Key::Down},
    {Shift::None, 'Z', Key::Right},
    {Shift::None, '0', Key::Home},
    {Shift::None, 'q', Key::End},
    {Shift::None, '$', Key::AltCursor},
    {Shift::None, '<', Key::Backspace},
    {Shift::Alt, 'D', Key::WordDelete},
    {Shift::Alt, 'E', Key::FieldExit},
    {Shift::Alt, 'F', Key::EraseInput},
    {Shift::Alt, 'H', Key::SysReq},
    {Shift::Alt, 'I', Key::InsertToggle},
    {Shift::Alt, 'J', Key::CursorSelect},
    {Shift::Alt, 'L', Key::FastLeft},
    {Shift::Alt, 'Q', Key::Attention},
    {Shift::Alt, 'R', Key::DeviceCancel},
    {Shift::Alt, 'T', Key::PrintScreen},
    {Shift::Alt, 'U', Key::FastUp},
    {Shift::Alt, 'V', Key::FastDown},
    {Shift::Alt, 'Z', Key::FastRight},
    {Shift::Alt, 'y', Key::ForwardWordTab},
    {Shift::Alt, 'z', Key::BackwardWordTab},
    {Shift::Upper, 'x', Key::Dup},
    {Shift::Upper, 'y', Key::FieldMark},
};

// The key that shift and letter name; false when they name none.
bool Find(Shift shift, char letter, KeyToken* token) {
    if (shift == Shift::None) {
        if (letter >= '1' && letter <= '9') {
            token->key = Key::Pf;
            token->number = letter - '0';
            return true;
        }
        // The lower-case letters a-o continue the PF keys: @a is PF10, @o PF24.
        if (letter >= 'a' && letter <= 'o') {
            token->key = Key::Pf;
            token->number = letter - 'a' + 10;
            return true;
        }
        if (letter >= 'x' && letter <= 'z') {
            token->key = Key::Pa;
            token->number = letter - 'x' + 1;
            return true;
        }
        if (letter == '@') {
            token->key = Key::Character;
            token->character = '@';
            return true;
        }
    }
    for (const Mnemonic& m : kMnemonics) {
        if (m.shift == shift && m.letter == letter) {
            token->key = m.key;
            return true;
        }
    }
    return false;
}

bool IsControl(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// The mnemonic at keys[at], which is an @; its length in bytes, or 0 when it is a fault.
std::size_t ReadMnemonic(std::string_view keys, std::size_t at, KeyToken* token) {
    if (at + 1 >= keys.size()) return 0;
    char letter = keys[at + 1];
    if (letter == 'A' || letter == 'S') {
        // @A and @S only ever start a two-key form; alone they name nothing.
        if (at + 3 >= keys.size() || keys[at + 2] != '@') return 0;
        return Find(static_cast<Shift>(letter), keys[at + 3], token) ? 4 : 0;
    }
    return Find(Shift::None, letter, token) ? 2 : 0;
}

}  // namespace

bool IsAid(Key key) {
    return key == Key::Enter || key == Key::Clear || key == Key::Pf || key == Key::Pa;
}

KeyTokens TokenizeKeys(std::string_view keys) {
    KeyTokens result;
    std::size_t at = 0;
    while (at < keys.size()) {
        KeyToken token;
        token.offset = at;
        char c = keys[at];
        std::size_t used = 1;
        if (c == '@') {
            used = ReadMnemonic(keys, at, &token);
        } else if (IsControl(c)) {
            used = 0;
        } else {
            token.character = c;
        }
        if (used == 0) {
            result.tokens.clear();
            result.faultAt = at;
            return result;
        }
        result.tokens.push_back(token);
        at += used;
    }
    result.ok = true;
    return result;
}

std::string Notation(const KeyToken& token) {
    switch (token.key) {
        case Key::Character:
            return token.character == '@' ? "@@" : std::string(1, token.character);
        case Key::Pf:
            return std::string("@") + static_cast<char>(token.number <= 9
                                                            ? '0' + token.number
                                                            : 'a' + token.number - 10);
        case Key::Pa:
            return std::string("@") + static_cast<char>('x' + token.number - 1);
        default:
            break;
    }
    for (const Mnemonic& m : kMnemonics) {
        if (m.key != token.key) continue;
        if (m.shift == Shift::None) return std::string("@") + m.letter;
        return std::string("@") + static_cast<char>(m.shift) + "@" + m.letter;
    }
    return {};
}

}  // namespace hllapi
