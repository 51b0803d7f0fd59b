// Native figures for the core's hot paths: reading a number from a field text, and building
// both views of a copied screen.
#include <benchmark/benchmark.h>

#include <string>

#include "console/FieldText.h"
#include "tests/native/support/Fakes.h"
#include "viewer/ScreenViews.h"

namespace {

void NumericValue(benchmark::State& state, const wchar_t* text) {
    std::wstring field(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(console::NumericValue(field));
    }
}
BENCHMARK_CAPTURE(NumericValue, short_integer, L"1862");
BENCHMARK_CAPTURE(NumericValue, decimal_exponent, L" -12.5D+3 ");
BENCHMARK_CAPTURE(NumericValue, hex, L"&H7FFFFFFF");

void NumericValueLong(benchmark::State& state) {
    std::wstring field(100, L'9');  // beyond any 32-bit value: read to an exact double anyway
    for (auto _ : state) benchmark::DoNotOptimize(console::NumericValue(field));
}
BENCHMARK(NumericValueLong);

void RoundToInt32(benchmark::State& state) {
    double value = 2.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(console::RoundToInt32(value));
        value += 1.0;
        if (value > 1e9) value = 2.5;
    }
}
BENCHMARK(RoundToInt32);

// A screen as Copy PS leaves it: printable text with nulls in the input fields.
std::wstring Screen() {
    std::wstring s(4000, L' ');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = i % 7 == 0 ? L'\0' : static_cast<wchar_t>(L'A' + i % 26);
    return s;
}

void ScreenAsText(benchmark::State& state) {
    std::wstring s = Screen();
    for (auto _ : state) benchmark::DoNotOptimize(viewer::ScreenAsText(s));
}
BENCHMARK(ScreenAsText);

void ScreenAsHex(benchmark::State& state) {
    std::wstring s = Screen();
    testing_support::FakeCodePage codes;
    for (auto _ : state) benchmark::DoNotOptimize(viewer::ScreenAsHex(s, codes));
}
BENCHMARK(ScreenAsHex);

}  // namespace

BENCHMARK_MAIN();
