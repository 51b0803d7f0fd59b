// The one escape of the reports' markup: the five markup characters as entities, and what XML
// 1.0 cannot hold at all (most control characters, bytes that are not UTF-8) as visible \xHH.
#include "script/Markup.h"

#include <cstdio>

#include "platform/Utf8.h"

namespace script {

namespace {

std::string ByteCode(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", b);
    return text;
}

}  // namespace

// inAttribute: tab, CR and LF as character references, which attribute normalisation keeps.
std::string MarkupText(std::string_view text, bool inAttribute) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            char32_t c = 0;
            const std::size_t n = platform::utf8::DecodeAt(text, i, c);
            if (n > 0 && c != 0xFFFE && c != 0xFFFF) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                out += ByteCode(b);
                ++i;
            }
            continue;
        }
        switch (b) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
                out += inAttribute ? "&#9;" : "\t";
                break;
            case '\n':
                out += inAttribute ? "&#10;" : "\n";
                break;
            case '\r':
                out += "&#13;";
                break;  // a parser would read a bare CR as LF
            default:
                if (b < 0x20) {
                    out += ByteCode(b);
                } else {
                    out.push_back(static_cast<char>(b));
                }
        }
        ++i;
    }
    return out;
}

}  // namespace script
