// The screen as s3270's ReadBuffer(Ascii) shows it: each position's character, nulls kept, and
// the field attributes with their values. The fields' arithmetic is the session engine's.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace s3270 {

struct ScreenBuffer {
    int rows = 0;
    int columns = 0;
    // One character a position: L'\0' for a null, L' ' where a field attribute is.
    std::wstring text;
    // Per position, the field attribute byte that starts a field there, or -1.
    std::vector<int> attribute;
};

// The screen of a ReadBuffer(Ascii) reply of rows x columns; nothing when its lines do not hold
// exactly that many positions or an attribute is not one. A character that is not one UTF-8
// character becomes '?'.
std::optional<ScreenBuffer> ParseScreenBuffer(const std::vector<std::string>& lines, int rows,
                                              int columns);

}  // namespace s3270
