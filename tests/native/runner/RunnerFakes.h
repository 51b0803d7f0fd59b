// The runner's fakes, for its tests without Wine: libraries as answers to the four arguments
// (the simulated session itself, a host that shows the keys it was sent, one that answers 0 to
// everything), a host over such an answer that logs each call and can crash or hang, and a
// system of files, environment, hosts and standard streams that starts a fresh host per start,
// by library name. What the hosts and the workers of a parallel run share is locked.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "emulators/sim/Session.h"
#include "hllapi/Codes.h"
#include "hllapi/Extensions.h"
#include "runner/Run.h"
#include "script/CallPort.h"
#include "script/Engine.h"
#include "tests/native/support/Fakes.h"

namespace runner_fakes {

using Latin1 = testing_support::Latin1CodePage;

class FakeClock final : public script::Clock {
  public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(std::int32_t ms) override { now_ += ms; }

  private:
    // Workers of a parallel run share it.
    std::atomic<std::int64_t> now_ = 0;
};

// What a library does with one call: the four arguments as the entry point gets them.
using Answer = std::function<void(std::int32_t function, std::string& buffer, std::int32_t& length,
                                  std::int32_t& position)>;
// A library: a fresh answer for each host, as a fresh host loads the library afresh.
using Library = std::function<Answer()>;

// One call as a host was asked it: the host by its start, from 1, and the function.
struct Logged {
    int host;
    std::int32_t function;
};

// The log of the calls every host of one system was asked.
struct HostLog {
    std::mutex mutex;
    std::vector<Logged> calls;
};

// What a host does beside answering: the function whose call crashes it, the one whose call
// it never answers (-1: none), and what its library says to the host's Startup.
struct HostFaults {
    std::int32_t crashFunction = -1;
    std::int32_t hangFunction = -1;
    std::string refusal;
};

// A host over an answer, logging each call of WinHLLAPI. With extensions it has the entry
// points beside WinHLLAPI, their asynchronous calls ending before they return, so a cancel
// finds them done; without, it is a library of WinHLLAPI alone.
class AnswerPort final : public script::CallPort {
  public:
    AnswerPort(Answer answer, int number, HostLog& log, HostFaults faults, bool extensions)
        : answer_(std::move(answer)), number_(number), log_(log), faults_(std::move(faults)),
          extensions_(extensions) {}
    std::string StartupRefusal() const override { return faults_.refusal; }
    script::CallResult Call(const script::CallRequest& request, std::int32_t) override {
        script::CallResult result;
        if (dead_) return result;  // LostHost
        if (request.entry != script::Entry::WinHLLAPI) return Extension(request);
        {
            std::lock_guard<std::mutex> lock(log_.mutex);
            log_.calls.push_back({number_, request.function});
        }
        if (request.function == faults_.crashFunction) {
            dead_ = true;
            result.outcome = script::CallOutcome::Crash;
            result.exceptionCode = 0xC0000005;
            result.detail = "exception 0xC0000005: access violation reading 0x00000000";
            return result;
        }
        if (request.function == faults_.hangFunction) {
            dead_ = true;
            result.outcome = script::CallOutcome::Timeout;
            result.detail = "no answer within 100 ms";
            return result;
        }
        result.outcome = script::CallOutcome::Done;
        result.buffer = request.buffer;
        result.length = request.length;
        result.position = request.position;
        answer_(request.function, result.buffer, result.length, result.position);
        result.result = result.position;
        return result;
    }

  private:
    script::CallResult Extension(const script::CallRequest& request) {
        script::CallResult result;
        result.outcome = script::CallOutcome::Done;
        if (!extensions_) {
            result.entryEnd = script::EntryEnd::NoEntryPoint;
            return result;
        }
        switch (request.entry) {
            case script::Entry::Startup: {
                std::string data(hllapi::ext::kDataBytes, '\0');
                result.result = registration_.Startup(request.version, data.data(), "fake");
                result.position = result.result;
                result.length = static_cast<unsigned char>(data[0]) |
                                static_cast<unsigned char>(data[1]) << 8;
                result.buffer = data.substr(2);
                break;
            }
            case script::Entry::Cleanup:
                result.result = registration_.Cleanup() ? 1 : 0;
                break;
            default: {
                script::CallRequest call = request;
                call.entry = script::Entry::WinHLLAPI;
                if (!hllapi::ext::AnswersAsynchronously(request.function)) {
                    result.entryEnd = script::EntryEnd::NotStarted;
                    result.position = hllapi::rc::kNotSupported;
                    return result;
                }
                result = Call(call, 0);
                if (request.entry == script::Entry::AsyncCancel) result.result = hllapi::ext::kAlready;
            }
        }
        return result;
    }

    Answer answer_;
    int number_;
    HostLog& log_;
    HostFaults faults_;
    bool extensions_;
    hllapi::ext::Registration registration_;
    bool dead_ = false;
};

// A fresh simulated session, as a fresh host of the simulated session's DLL has.
inline Answer SimulatedSession() {
    auto session = std::make_shared<sim::Session>();
    return [session](std::int32_t function, std::string& buffer, std::int32_t& length,
                     std::int32_t& position) {
        session->Call(&function, buffer.data(), &length, &position);
    };
}

// The simulated session but for one function, which gives 0 and does nothing.
inline Library SimulatedSessionIgnoring(std::int32_t ignored) {
    return [ignored] {
        Answer session = SimulatedSession();
        return [session, ignored](std::int32_t function, std::string& buffer, std::int32_t& length,
                                  std::int32_t& position) {
            if (function == ignored) {
                position = 0;
            } else {
                session(function, buffer, length, position);
            }
        };
    };
}

// Writes 0 into the position argument and touches nothing else.
inline Answer AnswersZero() {
    return [](std::int32_t, std::string&, std::int32_t&, std::int32_t& position) { position = 0; };
}

// A session that is always connected and answers every call with 0: Copy PS gives a screen
// with "Welcome" and the last keys sent, Query Cursor 656, Query Session Status the rows and
// columns of size (0 says nothing); 902 returns 9, 903 returns 9 the first time any host of
// the library calls it and 0 after, and 904 takes a while.
inline Library WelcomeHost(std::pair<char, char> size = {0, 0}) {
    auto unsteadyCalls = std::make_shared<std::atomic<int>>(0);
    return [unsteadyCalls, size] {
        auto keys = std::make_shared<std::string>();
        return [unsteadyCalls, size, keys](std::int32_t function, std::string& buffer,
                                           std::int32_t& length, std::int32_t& position) {
            position = 0;
            if (function == 3) {
                *keys = buffer.substr(0, static_cast<std::size_t>(length));
            } else if (function == 5) {
                std::string screen = "Welcome to the fake host " + *keys;
                screen.resize(1920, ' ');
                buffer.replace(0, screen.size(), screen);
            } else if (function == 7) {
                length = 656;
            } else if (function == 22) {
                buffer[11] = size.first;
                buffer[13] = size.second;
            } else if (function == 902) {
                position = 9;
            } else if (function == 903) {
                position = (*unsteadyCalls)++ == 0 ? 9 : 0;
            } else if (function == 904) {
                // Long enough that a parallel run's later scripts end first.
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        };
    };
}

class FakeSystem final : public runner::RunnerSystem {
  public:
    // Each library name (empty: the default library) makes a fresh answer per host; a start
    // for any other name fails.
    std::map<std::string, Library> libraries;
    std::set<std::string> extensions;  // the libraries with the entry points beside WinHLLAPI
    HostFaults faults;                 // of every host
    std::deque<bool> startFails;  // per start, in order; a start past the list succeeds
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> environment;
    std::deque<std::string> input;
    bool junitFails = false;
    std::map<std::string, std::string> written;
    HostLog log;
    std::vector<Logged>& calls = log.calls;
    std::vector<std::string> started;  // the library of each start, in order
    std::string out, err;

    bool ReadScript(const std::string& name, std::string& bytes, std::string& error) override {
        return testing_support::ReadFakeFile(files, name, bytes, error);
    }
    std::unique_ptr<script::CallPort> StartHost(const std::string& library,
                                                std::string& failure) override {
        std::lock_guard<std::mutex> lock(mutex_);
        started.push_back(library);
        bool fails = !startFails.empty() && startFails.front();
        if (!startFails.empty()) startFails.pop_front();
        auto found = libraries.find(library);
        if (fails || found == libraries.end()) {
            // The default search finds no whllapi.dll anywhere.
            failure = "library not found: " + (library.empty() ? "C:\\nowhere\\whllapi.dll" : library);
            return nullptr;
        }
        return std::make_unique<AnswerPort>(found->second(), static_cast<int>(started.size()), log,
                                            faults, extensions.count(library) > 0);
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

}  // namespace runner_fakes
