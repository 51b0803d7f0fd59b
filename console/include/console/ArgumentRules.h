// The rules that turn the length and code rows into the emulator's length and position
// arguments, and the refusal of numbers the emulator cannot be given.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The largest count the 16-bit WinHLLAPI interface can carry.
inline constexpr std::int32_t kMaxCount = 65535;

enum class Refusal {
    None,
    CountOutOfRange,     // the length row gives a count above kMaxCount
    DataTooLong,         // the data sent has more than kMaxCount characters
    PositionOutOfRange,  // the code row gives a position beyond the 32-bit range
};

// An argument resolved from the rows; when refused, value is meaningless and no call is made.
struct Argument {
    std::int32_t value = 0;
    Refusal refusal = Refusal::None;
    bool Refused() const { return refusal != Refusal::None; }
};

// A length row above 0 gives its value rounded, otherwise the data's character count.
Argument CountRule(std::wstring_view lengthText, std::wstring_view dataSent);

// A code row above 0 gives its value rounded, otherwise defaultPosition.
Argument PositionRule(std::wstring_view codeText, std::int32_t defaultPosition);

}  // namespace console
