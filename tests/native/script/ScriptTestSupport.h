// What the script tests share: one line parsed as a statement, a fake port and a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/CallPort.h"
#include "script/Engine.h"
#include "script/Parser.h"
#include "tests/native/support/Fakes.h"

namespace script_testing {

// One line of a script, which the test expects to be a statement.
inline script::Statement Line(const std::string& text, std::int32_t line = 1) {
    testing_support::FakeCodePage codePage;
    script::ParseResult parsed = script::ParseScript("t.hls", std::string(line - 1, '\n') + text, codePage);
    EXPECT_FALSE(parsed.error) << text << ": " << parsed.error->Text();
    EXPECT_EQ(parsed.script.statements.size(), 1u) << text;
    return parsed.script.statements.empty() ? script::Statement{} : parsed.script.statements.front();
}

// A clock that moves only when slept on, or when the port says a call took time.
class FakeClock final : public script::Clock {
public:
    std::int64_t now = 1000;
    std::vector<std::int32_t> sleeps;
    std::int64_t NowMs() override { return now; }
    void SleepMs(std::int32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
};

// A port that records each request and answers as the test says; by default every call
// returns rc 0 with the buffer untouched.
class FakePort final : public script::CallPort {
public:
    using Answer = std::function<script::CallResult(const script::CallRequest&, int call)>;
    explicit FakePort(FakeClock* clock = nullptr) : clock_(clock) {}

    std::vector<script::CallRequest> requests;
    std::vector<std::int32_t> timeouts;
    Answer answer;
    std::int64_t callMs = 0;  // how long each call takes on the fake clock

    script::CallResult Call(const script::CallRequest& request, std::int32_t timeoutMs) override {
        requests.push_back(request);
        timeouts.push_back(timeoutMs);
        if (clock_ != nullptr) clock_->now += callMs;
        if (answer) return answer(request, static_cast<int>(requests.size()));
        return Done(request, 0);
    }

    static script::CallResult Done(const script::CallRequest& request, std::int32_t rc,
                                   std::int32_t length = 0) {
        script::CallResult result;
        result.outcome = script::CallOutcome::Done;
        result.buffer = request.buffer;
        result.length = length;
        result.position = rc;
        return result;
    }

private:
    FakeClock* clock_;
};

// Writes text into a Done result's buffer from its first byte.
inline script::CallResult Wrote(const script::CallRequest& request, const std::string& text,
                                std::int32_t rc = 0, std::int32_t length = 0) {
    script::CallResult result = FakePort::Done(request, rc, length);
    result.buffer.replace(0, std::min(text.size(), result.buffer.size()), text.substr(0, result.buffer.size()));
    return result;
}

}  // namespace script_testing
