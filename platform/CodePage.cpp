// What the code page cannot hold, found by a round trip of each character: a character is held
// when it comes back as itself, so a best-fit substitute (an accent dropped) counts as lost too.
#include "platform/CodePage.h"

namespace platform {

std::wstring CodePage::CharactersNotHeld(std::wstring_view text) const {
    std::wstring lost;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = 1;
        wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            n = 2;
        }
        std::wstring_view one = text.substr(i, n);
        if (FromAnsi(ToAnsi(one)) != one && lost.find(one) == std::wstring::npos) lost += one;
        i += n;
    }
    return lost;
}

}  // namespace platform
