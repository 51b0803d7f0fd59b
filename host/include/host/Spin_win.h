// The short spin each side of the host's shared block makes on the other's number before it
// sleeps on an event.
#pragma once

#include <intrin.h>
#include <windows.h>

#include "platform/Clock_win.h"

namespace host {

// Asks ready() until it holds or about microseconds have passed; whether it held. The clock is
// read once every 64 pauses, so the spin costs the other side's cache line and nothing else.
template <typename Ready>
bool SpinFor(double microseconds, Ready ready) {
    const double until = platform::Microseconds() + microseconds;
    for (int i = 1;; ++i) {
        if (ready()) return true;
        _mm_pause();
        if (i % 64 == 0 && platform::Microseconds() > until) return false;
    }
}

}  // namespace host
