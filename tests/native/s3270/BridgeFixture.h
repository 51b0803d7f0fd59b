// The bridge over a fake s3270 behind a fake transport, and one call through it with buffers
// exactly as long as the caller's, for the native tests of the bridge.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "emulators/s3270/Bridge.h"
#include "tests/native/s3270/FakeS3270.h"
#include "tests/native/s3270/FakeTransport.h"
#include "tests/native/support/Fakes.h"

namespace testing_support {

struct Outcome {
    std::int32_t code = -1;
    std::int32_t length = 0;
    std::string data;  // the caller's bytes after the call
};

class S3270Bridge : public ::testing::Test {
  protected:
    S3270Bridge() : transport(model), bridge(transport, codePage, [this] { return settings; }) {
        settings.valid = true;
        settings.address = {"127.0.0.1", 4000};
        settings.timeout = std::chrono::milliseconds(500);
    }

    // The data goes in a heap block of exactly max(length, 1) bytes, with no zero after it, so
    // that reading past length is a fault under AddressSanitizer.
    Outcome Call(std::int32_t function, const std::string& data, std::int32_t length,
                 std::int32_t position = 0) {
        std::size_t size = std::max<std::size_t>(data.size(), 1);
        auto buffer = std::make_unique<char[]>(size);
        std::memset(buffer.get(), 0, size);
        std::memcpy(buffer.get(), data.data(), data.size());
        std::int32_t fn = function, len = length, pos = position;
        bridge.Call(&fn, buffer.get(), &len, &pos);
        return {pos, len, std::string(buffer.get(), size)};
    }

    // Copy PS into the console's 4000-byte buffer.
    Outcome CopyScreen() { return Call(5, std::string(4000, ' '), 0); }

    void Connect() {
        ASSERT_EQ(Call(1, "A", 1).code, hllapi::rc::kOk);
        model.actions.clear();
    }

    std::wstring Screen(int from, int count) const {
        return model.screen.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    }

    FakeS3270 model;
    FakeTransport transport;
    FakeCodePage codePage;
    s3270::Settings settings;
    s3270::Bridge bridge;
};

}  // namespace testing_support
