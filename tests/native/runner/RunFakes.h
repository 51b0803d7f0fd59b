// The run's fakes: hosts that log each call by host number and answer by function, and a
// system of files, environment, hosts and standard streams. Both lock what they share, so a
// parallel run may use them from its workers.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/Run.h"
#include "script/CallPort.h"

namespace run_fakes {

struct Logged {
    int host;
    std::int32_t function;
};

// What the hosts of one system share: the log of calls, and how often 903 has been called.
struct HostLog {
    std::mutex mutex;
    std::vector<Logged> calls;
    int unsteadyCalls = 0;
};

// A session that is always connected: Copy PS gives a screen with "Welcome" and the last keys
// sent, Query Cursor 656, function 900 crashes its host, 901 hangs, 902 returns 9, 903 returns
// 9 the first time any host calls it and 0 after, and 904 takes a while.
class FakeHost final : public script::CallPort {
  public:
    FakeHost(int number, HostLog& log, std::pair<char, char> size = {0, 0}, std::string refusal = {})
        : number_(number), log_(log), size_(size), refusal_(std::move(refusal)) {}
    std::string StartupRefusal() const override { return refusal_; }
    script::CallResult Call(const script::CallRequest& request, std::int32_t) override {
        script::CallResult result;
        if (dead_) {
            result.outcome = script::CallOutcome::LostHost;
            return result;
        }
        {
            std::lock_guard<std::mutex> lock(log_.mutex);
            log_.calls.push_back({number_, request.function});
            if (request.function == 903) result.position = log_.unsteadyCalls++ == 0 ? 9 : 0;
        }
        result.buffer = request.buffer;
        result.length = request.length;
        result.outcome = script::CallOutcome::Done;
        if (request.function == 3) {
            keys_ = request.buffer.substr(0, static_cast<std::size_t>(request.length));
        } else if (request.function == 5) {
            std::string screen = "Welcome to the fake host " + keys_;
            screen.resize(1920, ' ');
            result.buffer.replace(0, screen.size(), screen);
        } else if (request.function == 7) {
            result.length = 656;
        } else if (request.function == 22) {
            result.buffer[11] = size_.first;
            result.buffer[13] = size_.second;
        } else if (request.function == 900) {
            dead_ = true;
            result.outcome = script::CallOutcome::Crash;
            result.exceptionCode = 0xC0000005;
            result.detail = "access violation writing 0x00000000";
        } else if (request.function == 901) {
            dead_ = true;
            result.outcome = script::CallOutcome::Timeout;
            result.detail = "no answer within 100 ms";
        } else if (request.function == 902) {
            result.position = 9;
        } else if (request.function == 904) {
            // Long enough that a parallel run's later scripts end first.
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return result;
    }

  private:
    int number_;
    HostLog& log_;
    std::pair<char, char> size_;  // rows and columns Query Session Status gives; 0 says nothing
    std::string refusal_;
    bool dead_ = false;
    std::string keys_;
};

class FakeSystem final : public runner::RunnerSystem {
  public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> environment;
    std::deque<bool> startFails;  // per start, in order; a start past the list succeeds
    std::deque<std::string> input;
    bool junitFails = false;
    std::map<std::string, std::string> written;
    HostLog log;
    std::vector<Logged>& calls = log.calls;
    int starts = 0;
    std::vector<std::string> libraries;  // the library each start was for
    std::pair<char, char> sessionSize{0, 0};
    std::string refusal;                 // what each host's library said to its Startup
    std::string out, err;

    bool ReadScript(const std::string& name, std::string& bytes, std::string& error) override {
        auto found = files.find(name);
        if (found == files.end()) {
            error = "no such file";
            return false;
        }
        bytes = found->second;
        return true;
    }
    std::unique_ptr<script::CallPort> StartHost(const std::string& library, std::string& failure) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++starts;
        libraries.push_back(library);
        bool fails = !startFails.empty() && startFails.front();
        if (!startFails.empty()) startFails.pop_front();
        if (fails) {
            failure = "library not found: C:\\nowhere\\whllapi.dll";
            return nullptr;
        }
        return std::make_unique<FakeHost>(starts, log, sessionSize, refusal);
    }
    bool ReadInputLine(std::string& line) override {
        if (input.empty()) return false;
        line = input.front();
        input.pop_front();
        return true;
    }
    void Out(std::string_view text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        out += text;
    }
    void Err(std::string_view text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        err += text;
    }
    bool WriteWholeFile(const std::string& name, const std::string& bytes, std::string& error) override {
        if (junitFails) {
            error = "access denied";
            return false;
        }
        written[name] = bytes;
        return true;
    }
    std::optional<std::string> Environment(const std::string& name) override {
        auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }
    // "./a.hls" and "a.hls" are one file here.
    std::string FullPath(const std::string& name) override {
        return name.rfind("./", 0) == 0 ? name.substr(2) : name;
    }

  private:
    std::mutex mutex_;
};

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline bool HasLineStarting(const std::string& text, const std::string& prefix) {
    for (const std::string& line : Lines(text)) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace run_fakes
