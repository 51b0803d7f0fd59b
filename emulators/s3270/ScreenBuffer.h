// The screen as s3270's ReadBuffer(Ascii) shows it: each position's character, nulls kept, and
// the field attributes with their values; the field arithmetic of the field functions.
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
    bool formatted = false;  // at least one field attribute

    int Size() const { return rows * columns; }
    bool IsAttribute(int offset) const;
    // The offset of the attribute whose field holds offset (offset itself when it is one); -1 on
    // an unformatted screen.
    int FieldAttribute(int offset) const;
    // The offset of a field's first position after its attribute, and how many positions it has
    // up to the next attribute, wrapping at the end of the screen as the buffer does.
    int FieldStart(int attributeOffset) const { return (attributeOffset + 1) % Size(); }
    int FieldLength(int attributeOffset) const;
    // Whether typing at offset is refused: an attribute, or a position of a protected field.
    bool Refuses(int offset) const;
};

// The screen of a ReadBuffer(Ascii) reply of rows x columns; nothing when its lines do not hold
// exactly that many positions or an attribute is not one. A character that is not one UTF-8
// character becomes '?'.
std::optional<ScreenBuffer> ParseScreenBuffer(const std::vector<std::string>& lines, int rows,
                                              int columns);

}  // namespace s3270
