// Turns the calls a program makes into trace lines as they happen, so that the trace replays at
// the pace of the host it recorded: a poll (the same call made again while the host answers
// "not yet") becomes one line with `within`, and a program's own wait between two calls a
// `pause`. Portable; the library feeds it each call with its thread and clock, and writes the
// lines it is given.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "emulators/trace/TraceLine.h"

namespace trace {

// Where the lines go. Each Write is whole lines, to go out in one piece.
class LineWriter {
  public:
    virtual ~LineWriter() = default;
    virtual void Write(std::string_view lines) = 0;
};

// An answer that says "not yet", after which a program calls again: the host is busy, the
// keyboard locked, or a search has not found its text yet.
bool IsWaitingAnswer(std::int32_t function, std::int32_t returnCode);

// The shortest gap between two calls of one thread that is the program's own wait, written as
// a pause.
inline constexpr std::int64_t kPauseFromUs = 20'000;

// The within of a poll that the recording saw take spanUs: twice that and a second more,
// rounded up to a tenth of a second.
std::int32_t WithinFor(std::int64_t spanUs);

// A call with a waiting answer is written at once as a comment ("# trace: waiting: ..."), and
// its line follows when the poll ends: at the thread's first call that is not the same call
// again, or at the same call's first other answer, which is the line's answer. So a replay never
// makes a waiting call twice, and a program that crashes in the middle of a poll leaves the
// poll's first answer in the file, as a comment, and nothing that would replay a poll it never
// finished.
class Recorder {
  public:
    Recorder(LineWriter& writer, Secrets secrets);

    // "# trace: TEXT", now.
    void Comment(std::string_view text);

    // One call that has returned. Calls of one thread come in their order.
    void Record(const CallRecord& record, const Stamp& stamp);

    // A line of its own (an entry point beside WinHLLAPI) from the thread of stamp, in its place
    // among that thread's calls: the thread's poll ends before it, and a wait before it is a
    // pause, as before a call.
    void Line(std::string_view line, const Stamp& stamp);

    // The values the lines write as variables.
    const Secrets& Masked() const { return secrets_; }

    // The line of every poll still waiting, as at the end of the process: the answer the
    // program last got is what it moved on with. Writes nothing when another thread holds the
    // recorder (one that the end of the process stopped in the middle of a call).
    void Finish();

  private:
    struct Poll {
        Stamp first;  // the poll's first call
        CallRecord last;
        Stamp lastStamp;
        std::int32_t calls = 0;
    };
    struct Thread {
        std::optional<std::int64_t> lastEndUs;  // when its last call returned
        std::optional<Poll> poll;               // while its calls wait
    };

    std::string LineOf(const Poll& poll) const;
    // What goes before a new line of the thread: the line of its poll, and the pause since its
    // last call; the poll is over.
    std::string EndOfWait(Thread& thread, const Stamp& stamp);

    LineWriter& writer_;
    const Secrets secrets_;
    std::mutex lock_;
    std::unordered_map<std::uint32_t, Thread> threads_;
};

}  // namespace trace
