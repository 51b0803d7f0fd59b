// Timing for the Win32 benchmarks: a monotonic clock in microseconds, medians, and the one
// output format bench/run gathers into its table.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Clock_win.h"

namespace bench {

inline double NowMicroseconds() {
    return platform::Microseconds();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One row of the table: what was measured, ours, the baseline, unit, and ours / baseline.
inline void Row(const char* measure, double ours, double baseline, const char* unit,
                const char* note) {
    std::printf("ROW|%s|%.2f %s|%.2f %s|%.2f|%s\n", measure, ours, unit, baseline, unit,
                baseline > 0 ? ours / baseline : 0.0, note);
    std::fflush(stdout);
}

}  // namespace bench
