// How the operations read a field's text: blank or not, empty or not, and the number it starts
// with, rounded to the 32-bit integer the emulator takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// Something besides space characters (a tab counts as something).
bool IsNonBlank(std::wstring_view text);
bool IsNonEmpty(std::wstring_view text);

// The number at the start of the text; 0 when there is none. Spaces, tabs and line feeds are
// skipped wherever they stand. Very long inputs may give an infinity, never a fault.
double NumericValue(std::wstring_view text);

// The nearest signed 32-bit integer, halves to the even one; empty when that falls outside
// the range or the value is not a number.
std::optional<std::int32_t> RoundToInt32(double value);

}  // namespace console
