// Conversion between UI text (UTF-16) and the system's ANSI code page, the bytes an emulator
// library reads and writes. Portable interface; the Win32 shell implements it with CP_ACP.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class CodePage {
public:
    virtual ~CodePage() = default;
    // Characters the code page cannot hold become its default character; never fails.
    virtual std::string ToAnsi(std::wstring_view text) const = 0;
    // Converts exactly bytes.size() bytes, zero bytes included.
    virtual std::wstring FromAnsi(std::string_view bytes) const = 0;

    // The characters of text that the code page cannot hold, each once, in the order they first
    // appear (a surrogate pair stays one character); empty when the whole text converts.
    std::wstring CharactersNotHeld(std::wstring_view text) const;
};

}  // namespace platform
