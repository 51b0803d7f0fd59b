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

// Sets one option word (upper case); false when it is none.
bool Set(const std::string& word, SessionParameters& p) {
    using Wait = SessionParameters::Wait;
    if (word == "STRLEN") p.endOfText = false;
    else if (word == "STREOT") p.endOfText = true;
    else if (word == "SRCHALL") p.searchFrom = false;
    else if (word == "SRCHFROM") p.searchFrom = true;
    else if (word == "SRCHFRWD") p.searchBackward = false;
    else if (word == "SRCHBKWD") p.searchBackward = true;
    else if (word == "NOATTRB") p.attributes = false;
    else if (word == "ATTRB") p.attributes = true;
    else if (word == "TWAIT") p.wait = Wait::Timed;
    else if (word == "LWAIT") p.wait = Wait::Long;
    else if (word == "NWAIT" || word == "NOWAIT") p.wait = Wait::None;
    else if (word == "FPAUSE") p.interruptiblePause = false;
    else if (word == "IPAUSE") p.interruptiblePause = true;
    else return false;
    return true;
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
