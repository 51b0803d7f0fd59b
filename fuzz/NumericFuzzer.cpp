// The number reader of the field texts and the rounding to the emulator's 32-bit arguments.
// Any text must read without a fault; a plain decimal must read as the C library reads it; the
// rounding must never convert out of range and must agree with the FPU's own half-to-even.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "console/FieldText.h"
#include "fuzz/FuzzSupport.h"

namespace {

using console::NumericValue;
using console::RoundToInt32;

// The slow way: the nearest integer in the default rounding mode (halves to even), then the
// range test on the exact integral double.
std::optional<std::int32_t> ReferenceRound(double value) {
    if (std::isnan(value)) return std::nullopt;
    double r = std::nearbyint(value);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

void CheckRounding(double value) {
    std::optional<std::int32_t> got = RoundToInt32(value);
    FUZZ_CHECK(got == ReferenceRound(value));
    if (got) {
        double diff = std::fabs(static_cast<double>(*got) - value);
        FUZZ_CHECK(diff <= 0.5);
        if (diff == 0.5) FUZZ_CHECK(*got % 2 == 0);
    }
}

// Any text at all: a number or 0, never a NaN, and the rounding holds for it.
void AnyText(FuzzedDataProvider& in) {
    std::wstring text = fuzzing::WideText(in, 4096);
    double value = NumericValue(text);
    FUZZ_CHECK(!std::isnan(value));
    CheckRounding(value);
}

// A plain decimal (sign, digits, point, exponent with E or D) with blanks, tabs and line feeds
// strewn through it: the same double as strtod gives for it without them, D read as E.
void PlainDecimal(FuzzedDataProvider& in) {
    static constexpr char kAlphabet[] = "0123456789012345678901234567890123456789.+-eEdD";
    std::wstring text;
    std::string reference;
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 400);
    for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
        if (b >= 0xF0) {
            static constexpr wchar_t kSkipped[] = {L' ', L'\t', L'\n'};
            text.push_back(kSkipped[b % 3]);
            continue;
        }
        char c = kAlphabet[b % (sizeof kAlphabet - 1)];
        text.push_back(static_cast<wchar_t>(c));
        reference.push_back(c == 'd' || c == 'D' ? 'e' : c);
    }
    errno = 0;
    double expected = std::strtod(reference.c_str(), nullptr);
    double got = NumericValue(text);
    if (got != expected) {
        std::fprintf(stderr, "text \"%s\": got %.17g, strtod %.17g\n", reference.c_str(), got,
                     expected);
    }
    FUZZ_CHECK(got == expected);
    CheckRounding(got);
}

// &H and &O: exactly the integer while it fits a double's 53 bits, and never a NaN beyond.
void Radix(FuzzedDataProvider& in) {
    bool hex = in.ConsumeBool();
    int radix = hex ? 16 : 8;
    static constexpr char kHexDigits[] = "0123456789abcdefABCDEF";
    std::wstring text = hex ? (in.ConsumeBool() ? L"&H" : L"&h") : (in.ConsumeBool() ? L"&O" : L"&o");
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 300);
    long double exact = 0;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
        char c = hex ? kHexDigits[b % (sizeof kHexDigits - 1)] : static_cast<char>('0' + b % 8);
        text.push_back(static_cast<wchar_t>(c));
        int d = (c >= '0' && c <= '9') ? c - '0' : (c | 0x20) - 'a' + 10;
        exact = exact * radix + d;
        ++digits;
    }
    double got = NumericValue(text);
    FUZZ_CHECK(!std::isnan(got));
    FUZZ_CHECK(got >= 0);
    std::size_t bitsPerDigit = hex ? 4 : 3;
    if (digits * bitsPerDigit <= 53) FUZZ_CHECK(got == static_cast<double>(exact));
    CheckRounding(got);
}

// Any double, NaNs, infinities and subnormals included.
void AnyDouble(FuzzedDataProvider& in) {
    std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    CheckRounding(value);
    // Near the edges of the range, where the halves decide.
    double near = std::ldexp(1.0, 31) + static_cast<double>(in.ConsumeIntegralInRange<int>(-8, 8)) / 4;
    CheckRounding(near);
    CheckRounding(-near);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: AnyText(in); break;
        case 1: PlainDecimal(in); break;
        case 2: Radix(in); break;
        default: AnyDouble(in); break;
    }
    return 0;
}
