// A transport to the fake s3270 that can also misbehave: refuse the connection, say nothing,
// close mid-reply, answer with raw bytes, or answer without end. Replies come in small pieces,
// as s3270's do, so the parser must put them together.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include "emulators/s3270/Transport.h"
#include "tests/native/s3270/FakeS3270.h"

namespace testing_support {

struct Fault {
    enum Kind { Refuse, Silent, CloseAfter, Raw, Endless, Dribble };
    Kind kind = Raw;
    std::string bytes;  // Raw: the whole reply; CloseAfter: what comes before the close
};

class FakeTransport final : public s3270::Transport {
public:
    explicit FakeTransport(FakeS3270& model) : model_(model) {}

    std::deque<Fault> faults;  // one per connection, front first; none: the model answers
    std::size_t piece = 7;
    int connects = 0;
    int opened = 0;  // connections open now
    s3270::Address lastAddress;

    bool Connect(const s3270::Address& address, std::chrono::milliseconds) override {
        ++connects;
        lastAddress = address;
        hasFault_ = !faults.empty();
        if (hasFault_) {
            fault_ = faults.front();
            faults.pop_front();
            if (fault_.kind == Fault::Refuse) return false;
        }
        ++opened;
        pending_.clear();
        return true;
    }

    bool Send(std::string_view bytes, std::chrono::milliseconds) override {
        std::string line(bytes);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!hasFault_) {
            pending_ = model_.Script(line);
        } else if (fault_.kind == Fault::Raw || fault_.kind == Fault::CloseAfter) {
            model_.actions.push_back(line);
            pending_ = fault_.bytes;
        } else {
            model_.actions.push_back(line);
        }
        return true;
    }

    s3270::ReceiveResult Receive(std::string& out, std::size_t maxBytes,
                                 std::chrono::milliseconds) override {
        if (hasFault_ && fault_.kind == Fault::Endless && pending_.empty()) {
            pending_ = "data: " + std::string(200, 'x') + "\n";
        }
        if (hasFault_ && fault_.kind == Fault::Dribble) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            out.push_back('x');
            return s3270::ReceiveResult::Data;
        }
        if (pending_.empty()) {
            if (hasFault_ && fault_.kind == Fault::CloseAfter) return s3270::ReceiveResult::Closed;
            return s3270::ReceiveResult::TimedOut;
        }
        std::size_t n = std::min({piece, maxBytes, pending_.size()});
        out.append(pending_, 0, n);
        pending_.erase(0, n);
        return s3270::ReceiveResult::Data;
    }

    void Close() override {
        if (opened > 0) --opened;
        hasFault_ = false;
        pending_.clear();
    }

private:
    FakeS3270& model_;
    bool hasFault_ = false;
    Fault fault_;
    std::string pending_;
};

}  // namespace testing_support
