// The @ notation of Send Key, read byte by byte.
#include "emulators/sim/KeyNotation.h"

namespace sim {

namespace {

// The key that @ followed by c names; false when c names none here.
bool Mnemonic(char c, Key* key) {
    // '0' is left out because it means Home in the table below.
    if (c >= '1' && c <= '9') {
        *key = Key{KeyKind::Pf, 0, c - '0'};
        return true;
    }
    // The lower-case letters a-o continue the PF keys: @a is PF10, @o PF24.
    if (c >= 'a' && c <= 'o') {
        *key = Key{KeyKind::Pf, 0, c - 'a' + 10};
        return true;
    }
    // For example, 'y' - 'x' + 1 gives PA2.
    if (c >= 'x' && c <= 'z') {
        *key = Key{KeyKind::Pa, 0, c - 'x' + 1};
        return true;
    }
    if (c == '@') {
        *key = Key{KeyKind::Character, '@', 0};
        return true;
    }
    struct Named {
        char name;
        KeyKind kind;
    };
    static constexpr Named kNamed[] = {
        {'E', KeyKind::Enter},   {'C', KeyKind::Clear}, {'T', KeyKind::Tab},
        {'B', KeyKind::Backtab}, {'0', KeyKind::Home},  {'F', KeyKind::EraseEof},
        {'R', KeyKind::Reset},   {'L', KeyKind::Left},  {'Z', KeyKind::Right},
        {'U', KeyKind::Up},      {'V', KeyKind::Down},
    };
    // Case matters: 'E' is found here as Enter, while 'e' was already taken above as PF14 (4 +
    // 10).
    for (const Named& named : kNamed) {
        if (named.name == c) {
            *key = Key{named.kind};
            return true;
        }
    }
    return false;
}

bool IsControl(char c) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass for a control byte
    // without this cast.
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

}  // namespace

ParsedKeys ParseKeys(std::string_view keys) {
    ParsedKeys parsed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        char c = keys[i];
        Key key;
        if (c == '@') {
            // The end test comes first, so a trailing @ is a fault and no byte past the string is
            // read.
            if (i + 1 == keys.size() || !Mnemonic(keys[i + 1], &key)) {
                parsed.keys.clear();
                // The fault is placed at the @, not at the byte after it: "AB@?" gives 2. Keys
                // already parsed are dropped, so a caller never gets part of a string.
                parsed.faultAt = i;
                return parsed;
            }
            // Skips the byte that Mnemonic used, so "@E" yields one key and the E is not typed as
            // well.
            ++i;
        } else if (IsControl(c)) {
            parsed.keys.clear();
            parsed.faultAt = i;
            return parsed;
        } else {
            key = Key{KeyKind::Character, c, 0};
        }
        parsed.keys.push_back(key);
    }
    parsed.ok = true;
    return parsed;
}

std::string AidName(const Key& key) {
    switch (key.kind) {
        case KeyKind::Enter:
            return "ENTER";
        case KeyKind::Clear:
            return "CLEAR";
        case KeyKind::Pf:
            return "PF" + std::to_string(key.number);
        case KeyKind::Pa:
            return "PA" + std::to_string(key.number);
        // Keys that are not AID keys, matching Key::IsAid, get an empty name.
        default:
            return "";
    }
}

}  // namespace sim
