// Reading Set Session Parameters' option string.
#include "emulators/s3270/SessionParameters.h"

#include <string>

namespace s3270 {

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Separator(char c) {
    return c == ' ' || c == ',';
}

using Wait = SessionParameters::Wait;

// Each option word (upper case) and what it sets.
struct Option {
    std::string_view word;
    void (*set)(SessionParameters&);
};
constexpr Option kOptions[] = {
    {"STRLEN", [](SessionParameters& p) { p.endOfText = false; }},
    {"STREOT", [](SessionParameters& p) { p.endOfText = true; }},
    {"SRCHALL", [](SessionParameters& p) { p.searchFrom = false; }},
    {"SRCHFROM", [](SessionParameters& p) { p.searchFrom = true; }},
    {"SRCHFRWD", [](SessionParameters& p) { p.searchBackward = false; }},
    {"SRCHBKWD", [](SessionParameters& p) { p.searchBackward = true; }},
    {"NOATTRB", [](SessionParameters& p) { p.attributes = false; }},
    {"ATTRB", [](SessionParameters& p) { p.attributes = true; }},
    {"TWAIT", [](SessionParameters& p) { p.wait = Wait::Timed; }},
    {"LWAIT", [](SessionParameters& p) { p.wait = Wait::Long; }},
    {"NWAIT", [](SessionParameters& p) { p.wait = Wait::None; }},
    {"NOWAIT", [](SessionParameters& p) { p.wait = Wait::None; }},
    {"FPAUSE", [](SessionParameters& p) { p.interruptiblePause = false; }},
    {"IPAUSE", [](SessionParameters& p) { p.interruptiblePause = true; }},
};

// Sets one option word; false when it is none.
bool Set(std::string_view word, SessionParameters& parameters) {
    for (const Option& option : kOptions) {
        if (option.word == word) {
            option.set(parameters);
            return true;
        }
    }
    return false;
}

}  // namespace

ParameterCount ApplyParameters(std::string_view text, SessionParameters& parameters) {
    ParameterCount count;
    std::size_t at = 0;
    while (at < text.size()) {
        if (Separator(text[at])) {
            ++at;
            continue;
        }
        std::string word;
        bool valid = false;
        while (at < text.size() && !Separator(text[at])) {
            word.push_back(Upper(text[at++]));
            if (word == "EOT=" && at < text.size()) {
                // The character is the byte after the =, whatever it is; a word that goes on
                // after it is no option.
                const char eot = text[at++];
                valid = at == text.size() || Separator(text[at]);
                if (valid) parameters.eot = eot;
                word.clear();
                break;
            }
        }
        while (at < text.size() && !Separator(text[at])) ++at;
        if (!word.empty()) valid = Set(word, parameters);
        if (valid) {
            ++count.valid;
        } else {
            count.anyInvalid = true;
        }
    }
    return count;
}

}  // namespace s3270
