// Libraries for the conformance and compare tests without Wine: the simulated session itself
// behind a port, a library that answers 0 to everything, and a runner system that starts a
// fresh one of them per host, by library name, and can be told to crash or refuse a start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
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

// A host over an answer; a call of crashFunction ends it as a crash would. With extensions it
// has the entry points beside WinHLLAPI, their asynchronous calls ending before they return, so
// a cancel finds them done; without, it is a library of WinHLLAPI alone.
class AnswerPort final : public script::CallPort {
  public:
    AnswerPort(Answer answer, std::int32_t crashFunction, bool extensions = false)
        : answer_(std::move(answer)), crashFunction_(crashFunction), extensions_(extensions) {}
    script::CallResult Call(const script::CallRequest& request, std::int32_t) override {
        script::CallResult result;
        if (dead_) return result;  // LostHost
        if (request.entry != script::Entry::WinHLLAPI) return Extension(request);
        if (request.function == crashFunction_) {
            dead_ = true;
            result.outcome = script::CallOutcome::Crash;
            result.exceptionCode = 0xC0000005;
            result.detail = "exception 0xC0000005: access violation reading 0x00000000";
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
    std::int32_t crashFunction_;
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
inline std::function<Answer()> SimulatedSessionIgnoring(std::int32_t ignored) {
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

class FakeSystem final : public runner::RunnerSystem {
  public:
    // Each library name (empty: the default library) makes a fresh answer per host.
    std::map<std::string, std::function<Answer()>> libraries;
    std::map<std::string, std::string> files;
    std::int32_t crashFunction = -1;   // a function whose call crashes the host
    int failStartsAfter = -1;          // starts that succeed before every later one fails
    std::vector<std::string> started;  // the library of each start, in order
    std::set<std::string> extensions;  // the libraries with the entry points beside WinHLLAPI
    std::map<std::string, std::string> written;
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
    std::unique_ptr<script::CallPort> StartHost(const std::string& library,
                                                std::string& failure) override {
        started.push_back(library);
        auto found = libraries.find(library);
        if (found == libraries.end() ||
            (failStartsAfter >= 0 && static_cast<int>(started.size()) > failStartsAfter)) {
            failure = "library not found: " + (library.empty() ? "whllapi.dll" : library);
            return nullptr;
        }
        return std::make_unique<AnswerPort>(found->second(), crashFunction, extensions.count(library) > 0);
    }
    bool ReadInputLine(std::string&) override { return false; }
    void Out(std::string_view text) override { out += text; }
    void Err(std::string_view text) override { err += text; }
    bool WriteWholeFile(const std::string& name, const std::string& bytes, std::string&) override {
        written[name] = bytes;
        return true;
    }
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

}  // namespace runner_fakes
