// A fake s3270 script port on loopback, served from a thread of the test: one action per
// connection, answered by the fake s3270, or withheld, garbled or endless as the test asks.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/native/s3270/FakeS3270.h"

namespace testing_support {

class FakeScriptServer {
public:
    enum class Mode { Answer, Hang, Endless, Raw };

    FakeScriptServer();
    ~FakeScriptServer();
    FakeScriptServer(const FakeScriptServer&) = delete;
    FakeScriptServer& operator=(const FakeScriptServer&) = delete;

    int Port() const { return port_; }
    bool Listening() const { return listener_ != INVALID_SOCKET; }

    void SetMode(Mode mode, std::string raw = {});
    // Runs f on the fake s3270 while no action is being answered.
    template <typename F>
    void With(F f) {
        std::lock_guard<std::mutex> guard(lock_);
        f(model_);
    }

private:
    void Serve();
    void Answer(SOCKET client);

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    FakeS3270 model_;
    Mode mode_ = Mode::Answer;
    std::string raw_;
    std::thread thread_;
};

// A loopback port with nothing listening on it.
int UnusedPort();

}  // namespace testing_support
