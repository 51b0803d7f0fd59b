// Reading Set Session Parameters' option string.
#include "session/Parameters.h"

#include <string>

namespace session {

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Separator(char c) {
    return c == ' ' || c == ',';
}

using Wait = Parameters::Wait;

// Each option word (upper case) and what it sets.
struct Option {
    std::string_view word;
    void (*set)(Parameters&);
};
constexpr Option kOptions[] = {
    {"STRLEN", [](Parameters& p) { p.endOfText = false; }},
    {"STREOT", [](Parameters& p) { p.endOfText = true; }},
    {"SRCHALL", [](Parameters& p) { p.searchFrom = false; }},
    {"SRCHFROM", [](Parameters& p) { p.searchFrom = true; }},
    {"SRCHFRWD", [](Parameters& p) { p.searchBackward = false; }},
    {"SRCHBKWD", [](Parameters& p) { p.searchBackward = true; }},
    {"NOATTRB", [](Parameters& p) { p.attributes = false; }},
    {"ATTRB", [](Parameters& p) { p.attributes = true; }},
    {"TWAIT", [](Parameters& p) { p.wait = Wait::Timed; }},
    {"LWAIT", [](Parameters& p) { p.wait = Wait::Long; }},
    {"NWAIT", [](Parameters& p) { p.wait = Wait::None; }},
    {"NOWAIT", [](Parameters& p) { p.wait = Wait::None; }},
    {"FPAUSE", [](Parameters& p) { p.interruptiblePause = false; }},
    {"IPAUSE", [](Parameters& p) { p.interruptiblePause = true; }},
};

// Sets one option word; false when it is none.
bool Set(std::string_view word, Parameters& parameters) {
    for (const Option& option : kOptions) {
        if (option.word == word) {
            option.set(parameters);
            return true;
        }
    }
    return false;
}

}  // namespace

ParameterCount ApplyParameters(std::string_view text, Parameters& parameters) {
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
                // The character is the byte after the =, a comma too; a word that goes on after
                // it is no option. A blank is no EOT character: it ends the option, which is
                // then not valid.
                word.clear();
                if (text[at] == ' ') break;
                const char eot = text[at++];
                valid = at == text.size() || Separator(text[at]);
                if (valid) parameters.eot = eot;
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

}  // namespace session
