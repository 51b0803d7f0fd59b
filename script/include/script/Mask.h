// Keeps secrets out of what is printed: every place a secret's value would show, in a buffer, a
// screen or a line of text, shows *** instead. Portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

namespace script {

class Masker {
public:
    Masker() = default;
    // values are the secrets as the library gets them, in the ANSI code page; empty ones are
    // left out, as an empty value cannot be told apart from no text.
    Masker(const std::vector<std::string>& values, const platform::CodePage& codePage);

    bool Empty() const { return ansi_.empty(); }
    // Bytes in the ANSI code page with each secret replaced by *** and blanks up to its length,
    // so a screen keeps its rows and columns.
    std::string Bytes(std::string_view ansi) const;
    // UTF-8 text with each secret, as its characters or as a script string writes it, replaced
    // by ***.
    std::string Text(std::string_view utf8) const;

private:
    std::vector<std::string> ansi_;   // longest first, so a secret inside another goes with it
    std::vector<std::string> texts_;  // the printed forms, longest first
};

}  // namespace script
