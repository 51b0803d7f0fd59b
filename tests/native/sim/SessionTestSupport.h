// Helpers for the simulated session's tests: calls through the entry point as a WinHLLAPI
// caller makes them, and a connected session on its welcome screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulators/sim/Session.h"

namespace sim_testing {

// One call through Session::Call; data is copied into a buffer of exactly its own size (no
// terminating zero), so a read past the length runs off the end under the sanitizers.
struct Result {
    std::int32_t rc = -1;
    std::int32_t length = 0;
    std::string data;
};

inline Result CallWith(sim::Session& session, std::int32_t function, std::string data,
                       std::int32_t length, std::int32_t position) {
    Result result;
    std::int32_t fn = function;
    result.length = length;
    std::int32_t pos = position;
    // A vector of exactly the data's size: a std::string keeps a zero byte after its end,
    // which would hide a read one past the length from the sanitizers.
    std::vector<char> buffer(data.begin(), data.end());
    std::int32_t returned =
        session.Call(&fn, buffer.empty() ? nullptr : buffer.data(), &result.length, &pos);
    result.data.assign(buffer.begin(), buffer.end());
    result.rc = pos;
    EXPECT_EQ(returned, pos) << "the entry point's result and the return code differ";
    EXPECT_EQ(fn, function) << "the function number was written";
    return result;
}

inline std::int32_t SendKeys(sim::Session& session, const std::string& keys) {
    return CallWith(session, hllapi::fn::kSendKey, keys, static_cast<std::int32_t>(keys.size()),
                    0)
        .rc;
}

// The text at a 1-based position, as Copy PS shows it.
inline std::string TextAt(const sim::Session& session, int position, std::size_t count) {
    return session.Screen().substr(static_cast<std::size_t>(position - 1), count);
}

struct ConnectedSession : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(CallWith(session, hllapi::fn::kConnect, "A", 1, 0).rc, 0);
    }
    sim::Session session;
};

}  // namespace sim_testing
