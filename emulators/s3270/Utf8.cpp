// A strict UTF-8 codec: the emulator's bytes are never trusted to be well formed.
#include "emulators/s3270/Utf8.h"

#include <cstdint>

namespace s3270 {

namespace {

// The number of continuation bytes a lead byte announces, and the bits it carries; -1 for a
// byte that cannot start a sequence.
int Continuations(unsigned char lead, std::uint32_t* bits) {
    if (lead < 0x80) {
        *bits = lead;
        return 0;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        *bits = lead & 0x1Fu;
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        *bits = lead & 0x0Fu;
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        *bits = lead & 0x07u;
        return 3;
    }
    return -1;
}

bool FitsOneUnit(std::uint32_t c) { return sizeof(wchar_t) >= 4 || c <= 0xFFFF; }

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::wstring DecodeUtf8(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint32_t c = 0;
        int more = Continuations(static_cast<unsigned char>(bytes[i]), &c);
        bool good = more >= 0 && i + static_cast<std::size_t>(more) < bytes.size();
        for (int k = 1; good && k <= more; ++k) {
            unsigned char next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                good = false;
            } else {
                c = (c << 6) | (next & 0x3Fu);
            }
        }
        // Shortest form only, no surrogates, nothing above U+10FFFF.
        if (good && ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
                     (c >= 0xD800 && c <= 0xDFFF))) {
            good = false;
        }
        if (!good) {
            out.push_back(L'?');
            ++i;
            continue;
        }
        out.push_back(FitsOneUnit(c) ? static_cast<wchar_t>(c) : L'?');
        i += static_cast<std::size_t>(more) + 1;
    }
    return out;
}

std::string EncodeUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            out.push_back('?');
            continue;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace s3270
