// Reading numbers from field texts. A field holds whatever the user typed, so the reading
// takes the longest number it can find at the start and ignores the rest.
#include "console/FieldText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace console {

namespace {

bool IsSkipped(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n';
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
wchar_t Upper(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

int DigitValue(wchar_t c) {
    if (IsDigit(c)) return c - L'0';
    wchar_t u = Upper(c);
    if (u >= L'A' && u <= L'F') return u - L'A' + 10;
    return -1;
}

// &H... or &O...: digits of the radix until the first one that does not fit.
double RadixValue(std::wstring_view s, std::size_t i, int radix) {
    double value = 0;
    for (; i < s.size(); ++i) {
        int d = DigitValue(s[i]);
        if (d < 0 || d >= radix) break;
        value = value * radix + d;  // grows to infinity at worst, never wraps
    }
    return value;
}

// Sign, digits, point and exponent (E or D), handed to from_chars in its own notation so the
// result is correctly rounded and independent of the locale.
double DecimalValue(std::wstring_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) {
        negative = s[i] == L'-';
        ++i;
    }
    std::string intDigits;
    std::string fracDigits;
    while (i < s.size() && IsDigit(s[i])) intDigits.push_back(static_cast<char>(s[i++]));
    if (i < s.size() && s[i] == L'.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) fracDigits.push_back(static_cast<char>(s[i++]));
    }
    if (intDigits.empty() && fracDigits.empty()) return 0;

    // An exponent letter without digits after it is not part of the number.
    long long exponent = 0;
    if (i < s.size() && (Upper(s[i]) == L'E' || Upper(s[i]) == L'D')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) {
            expNegative = s[j] == L'-';
            ++j;
        }
        if (j < s.size() && IsDigit(s[j])) {
            // Far past where a double overflows or underflows; the cap keeps the sum below safe.
            constexpr long long kCap = 100000000;
            for (; j < s.size() && IsDigit(s[j]); ++j) {
                if (exponent < kCap) exponent = exponent * 10 + (s[j] - L'0');
            }
            if (expNegative) exponent = -exponent;
        }
    }

    std::string text = (intDigits.empty() ? std::string("0") : intDigits) + "." +
                       (fracDigits.empty() ? std::string("0") : fracDigits) + "e" +
                       std::to_string(exponent);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone at the extremes: decide overflow or underflow from
        // the magnitude, the place of the first significant digit.
        std::size_t lead = intDigits.find_first_not_of('0');
        long long magnitude;
        if (lead != std::string::npos) {
            magnitude = static_cast<long long>(intDigits.size() - lead) + exponent;
        } else {
            std::size_t fracLead = fracDigits.find_first_not_of('0');
            if (fracLead == std::string::npos) return 0;
            magnitude = exponent - static_cast<long long>(fracLead);
        }
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

}  // namespace

bool IsNonBlank(std::wstring_view text) {
    return text.find_first_not_of(L' ') != std::wstring_view::npos;
}

bool IsNonEmpty(std::wstring_view text) {
    return !text.empty();
}

double NumericValue(std::wstring_view text) {
    std::wstring s;
    s.reserve(text.size());
    for (wchar_t c : text) {
        if (!IsSkipped(c)) s.push_back(c);
    }
    if (s.size() >= 2 && s[0] == L'&') {
        if (Upper(s[1]) == L'H') return RadixValue(s, 2, 16);
        if (Upper(s[1]) == L'O') return RadixValue(s, 2, 8);
        return 0;
    }
    return DecimalValue(s);
}

std::optional<std::int32_t> RoundToInt32(double value) {
    // Checked before any arithmetic, so a NaN, an infinity or a huge value never reaches a
    // conversion whose result would be undefined.
    if (!(value >= -2147483648.5 && value <= 2147483647.5)) return std::nullopt;
    double floor = std::floor(value);
    double rest = value - floor;
    double rounded = floor;
    if (rest > 0.5) {
        rounded = floor + 1;
    } else if (rest == 0.5) {
        rounded = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    }
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

}  // namespace console
