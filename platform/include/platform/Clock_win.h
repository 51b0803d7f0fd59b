// Microseconds on the performance counter: the clock of the host's short spins and of the
// benchmarks, one reading each.
#pragma once

#include <windows.h>

namespace platform {

inline double Microseconds() {
    static const double perMicrosecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1e6;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / perMicrosecond;
}

}  // namespace platform
