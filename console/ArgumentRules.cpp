// Count and position rules. Only a value above 0 is rounded, so only a value beyond the top of
// the range can be refused; anything at or below 0 takes the default.
#include "console/ArgumentRules.h"

#include "console/FieldText.h"

namespace console {

Argument CountRule(std::wstring_view lengthText, std::wstring_view dataSent) {
    double value = NumericValue(lengthText);
    if (value > 0) {
        std::optional<std::int32_t> rounded = RoundToInt32(value);
        if (!rounded || *rounded > kMaxCount) return {0, Refusal::CountOutOfRange};
        return {*rounded, Refusal::None};
    }
    if (dataSent.size() > static_cast<std::size_t>(kMaxCount)) return {0, Refusal::DataTooLong};
    return {static_cast<std::int32_t>(dataSent.size()), Refusal::None};
}

Argument PositionRule(std::wstring_view codeText, std::int32_t defaultPosition) {
    double value = NumericValue(codeText);
    if (value > 0) {
        std::optional<std::int32_t> rounded = RoundToInt32(value);
        if (!rounded) return {0, Refusal::PositionOutOfRange};
        return {*rounded, Refusal::None};
    }
    return {defaultPosition, Refusal::None};
}

}  // namespace console
