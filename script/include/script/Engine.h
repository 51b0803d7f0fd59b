// Runs statements of a call script through a CallPort and judges what each call gave back. All
// waiting goes through a Clock, so within and pause run on a fake clock in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "script/CallPort.h"
#include "script/Judging.h"
#include "script/Mask.h"
#include "script/Script.h"

namespace script {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from any fixed start, never going back.
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int32_t ms) = 0;
};

using judging::Verdict;

// "ok", "FAIL", "CRASH", "TIMEOUT", "skip"
using judging::VerdictWord;

using judging::Mismatch;

// The most of what a library writes during one statement that a report keeps; the rest is
// counted.
inline constexpr std::size_t kLibraryOutputKept = 65536;

// A copy of the screen as the library wrote it, for a report that draws it as the terminal does.
struct ScreenImage {
    std::string bytes;         // in the ANSI code page; empty when there is no screen
    std::int32_t rows = 0;     // the session's size; 0 when the library did not say
    std::int32_t columns = 0;
    bool attributes = false;   // field attribute bytes stand in the copy (the ATTRB parameter)
};

struct StatementResult {
    Verdict verdict = Verdict::Skip;
    std::string details;               // one line, UTF-8: what held, or what did not and why
    std::vector<Mismatch> mismatches;  // Fail: each expectation that failed, an overrun first
    std::vector<std::string> screen;   // Fail, Timeout: the numbered screen rows; empty if none
    std::int32_t calls = 0;            // calls made for the statement, the screen copy not counted
    std::int64_t elapsedMs = 0;
    CallResult last;                   // what the last call gave back
    // UTF-8: what the library wrote to its standard output and error during every call of the
    // statement (each try of a within, the screen copy), control bytes but tab and LF as \xHH;
    // at most kLibraryOutputKept bytes of it, and how many more it wrote.
    std::string libraryOutput;
    std::int64_t libraryOutputDropped = 0;
    // With EngineOptions::screens: the screen of a failure or timeout, and with copies also that
    // of a passing Copy PS, as bytes with the session's size.
    ScreenImage image;
};

struct EngineOptions {
    // Keep each screen shown as a ScreenImage, with the session's size from one Query Session
    // Status per connection: what a report that draws screens needs.
    bool screens = false;
    bool copies = false;  // with screens: also the screen of every Copy PS that passed
};

class Engine {
public:
    // callTimeoutMs is the longest one call may take before the port gives it up.
    Engine(CallPort& port, Clock& clock, const platform::CodePage& codePage,
           std::int32_t callTimeoutMs, EngineOptions options = {});

    // Runs one statement; once a call crashed, timed out or lost its host, every later
    // statement is Skip and makes no call.
    StatementResult Run(const Statement& statement);

    // The line whose call ended the host; 0 while it lives.
    std::int32_t EndedAtLine() const { return endedAtLine_; }

    // Goes on with a fresh host, as if none had ended.
    void Restart(CallPort& port);

    // Every buffer, screen and library output that results show goes through masker (which must
    // outlive the engine); what is judged is the library's own bytes.
    void SetMasker(const Masker* masker) { masker_ = masker; }

private:
    StatementResult RunCall(const Statement& statement);
    // timeoutMs below 0: the engine's own.
    CallResult CallPortFor(StatementResult& result, const CallRequest& request, std::int32_t timeoutMs = -1);
    std::vector<std::string> CopyScreen(std::int32_t line, StatementResult& result);
    void KeepImage(std::int32_t line, StatementResult& result, const std::string& bytes);
    void Follow(const Statement& statement, const CallResult& got);
    std::string Shown(std::string_view bytes) const;
    StatementResult RunEntry(const Statement& statement);

    CallPort* port_;
    const Masker* masker_ = nullptr;
    Clock& clock_;
    const platform::CodePage& codePage_;
    std::int32_t callTimeoutMs_;
    EngineOptions options_;
    std::int32_t endedAtLine_ = 0;
    // What the screens of this session need: its name from the last Connect, its size once
    // asked (0 until then), and whether Copy PS gives attribute bytes.
    char session_ = 'A';
    std::int32_t rows_ = 0;
    std::int32_t columns_ = 0;
    bool sizeAsked_ = false;
    bool attributes_ = false;
};

// A script's statements with their results, in order.
struct ScriptRecord {
    std::string fileName;
    std::vector<Statement> statements;
    std::vector<StatementResult> results;  // one per statement
    std::int32_t requiredFailedAt = 0;     // the first required line that did not pass; 0: none
    std::int32_t dataRow = 0;              // the row of --data it ran with, from 1; 0: none
};

// How a script goes on after a line that does not pass.
struct RunRules {
    bool failFast = false;  // the rest before the teardown is skipped after the first such line
    // A fresh host for the teardown once a call has ended the script's host; null, or a null
    // answer, and the teardown is skipped.
    std::function<CallPort*()> freshPort;
};

// Runs the statements of script through engine, handing each result to onResult (when set) as
// soon as it is known. A required line that does not pass, or with failFast any such line,
// skips the rest before the teardown; the teardown's statements always run, in a fresh host
// when the script's own has ended.
ScriptRecord RunScript(const Script& script, Engine& engine,
                       const std::function<void(const Statement&, const StatementResult&)>&
                           onResult = {},
                       const RunRules& rules = {});

// Whether a result stops a script: anything but ok, a skip included.
inline bool Passed(const StatementResult& result) { return result.verdict == Verdict::Ok; }

// A return code with its meaning from the project's return-code texts:
// "rc 24 (Field or String not found)", "rc 0".
std::string ReturnCodeWords(std::int32_t code);

// A string of bytes as a script would write it: quoted, with \\ \" \t \r \n \0 and \xHH for
// the other bytes below 0x20 and 0x7F; bytes of 0x80 and above go through codePage to UTF-8.
// Cut after about maxChars characters, with ... after the closing quote.
std::string QuoteBytes(std::string_view bytes, const platform::CodePage& codePage,
                       std::size_t maxChars = judging::kMostShownCharacters);

}  // namespace script
