// What the fuzz targets share: a failed invariant stops the run with a message, and field texts
// are made from the raw input so that both plain ASCII and any UTF-16 unit can turn up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

namespace fuzzing {

// Aborts with the failed condition, so libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "invariant failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::fuzzing::Fail(#condition, __FILE__, __LINE__))

// A field text: most bytes stand for themselves (the user types ASCII), 0xFF introduces one
// UTF-16 unit taken from the next two bytes (a Windows wchar_t holds 16 bits).
inline std::wstring WideText(FuzzedDataProvider& in, std::size_t maxChars) {
    std::wstring text;
    while (text.size() < maxChars && in.remaining_bytes() > 0) {
        std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
        if (b == 0xFE) break;  // ends this text, so several texts can follow in one input
        if (b == 0xFF) {
            text.push_back(static_cast<wchar_t>(in.ConsumeIntegral<std::uint16_t>()));
        } else {
            text.push_back(static_cast<wchar_t>(b));
        }
    }
    return text;
}

// A 32-bit value that is often one of the edges a misbehaving caller or emulator would give.
inline std::int32_t EdgyInt32(FuzzedDataProvider& in) {
    static constexpr std::int32_t kEdges[] = {0,       1,      -1,         2,          255,
                                              256,     1919,   1920,       1921,       3840,
                                              4000,    65535,  65536,      INT32_MAX,  INT32_MIN,
                                              -65536,  -1920,  0x7FFFFFFE, INT32_MIN + 1};
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return kEdges[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)];
        case 1:
            return in.ConsumeIntegralInRange<std::int32_t>(-8, 300);
        case 2:
            return in.ConsumeIntegralInRange<std::int32_t>(0, 4100);
        default:
            return in.ConsumeIntegral<std::int32_t>();
    }
}

}  // namespace fuzzing
