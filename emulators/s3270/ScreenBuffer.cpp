// Reading ReadBuffer(Ascii) rows.
#include "emulators/s3270/ScreenBuffer.h"

#include <string_view>

#include "platform/Utf8.h"

namespace s3270 {

namespace {

int HexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Two hex digits at text[at]; -1 when there are none.
int HexByte(std::string_view text, std::size_t at) {
    if (at + 2 > text.size()) return -1;
    int high = HexDigit(text[at]), low = HexDigit(text[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A character token: the hex digits of its UTF-8 bytes ("41", "c3a9"), "00" for a null.
wchar_t Character(std::string_view token) {
    if (token.empty() || token.size() % 2 != 0) return L'?';
    std::string bytes;
    for (std::size_t k = 0; k < token.size(); k += 2) {
        int b = HexByte(token, k);
        if (b < 0) return L'?';
        bytes.push_back(static_cast<char>(b));
    }
    if (bytes == std::string(1, '\0')) return L'\0';
    std::wstring decoded = platform::utf8::ToWideUnits(bytes, L'?');
    return decoded.size() == 1 ? decoded[0] : L'?';
}

}  // namespace

std::optional<ScreenBuffer> ParseScreenBuffer(const std::vector<std::string>& lines, int rows,
                                              int columns) {
    if (rows <= 0 || columns <= 0 || lines.size() != static_cast<std::size_t>(rows)) {
        return std::nullopt;
    }
    ScreenBuffer screen;
    screen.rows = rows;
    screen.columns = columns;
    const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    screen.text.reserve(size);
    screen.attribute.reserve(size);
    for (const auto& line : lines) {
        std::size_t count = 0;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            std::size_t begin = i;
            while (i < line.size() && line[i] != ' ') ++i;
            if (i == begin) break;
            std::string_view token(line.data() + begin, i - begin);
            if (token.substr(0, 3) == "SA(") {
                // A character attribute, on its own or glued to the character it sets.
                std::size_t close = token.find(')');
                if (close == std::string_view::npos) return std::nullopt;
                token.remove_prefix(close + 1);
                if (token.empty()) continue;
            }
            if (++count > static_cast<std::size_t>(columns)) return std::nullopt;
            if (token.substr(0, 3) == "SF(") {
                // The basic field attribute is c0=; a field with only extended attributes is an
                // unprotected, normal one.
                int value = 0xC0;
                std::size_t at = token.find("c0=");
                if (at != std::string_view::npos) {
                    value = HexByte(token, at + 3);
                    if (value < 0) return std::nullopt;
                }
                screen.attribute.push_back(value);
                screen.text.push_back(L' ');
                continue;
            }
            screen.attribute.push_back(-1);
            screen.text.push_back(Character(token));
        }
        if (count != static_cast<std::size_t>(columns)) return std::nullopt;
    }
    return screen;
}

}  // namespace s3270
