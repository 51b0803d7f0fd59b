// Calls as the trace library sees them, for the tests of its lines and of its recorder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "emulators/trace/TraceLine.h"

namespace trace_testing {

// A call that read sent and returned rc in the position and as its result, its buffer unchanged.
inline trace::CallRecord Record(std::int32_t function, std::string sent, std::int32_t length,
                                std::int32_t position, std::int32_t rc, std::int32_t lengthAfter) {
    trace::CallRecord r;
    r.function = function;
    r.sent = std::move(sent);
    r.length = length;
    r.position = position;
    r.returnCode = rc;
    r.result = rc;
    r.lengthAfter = lengthAfter;
    return r;
}

}  // namespace trace_testing
