// The recorder's one rule of which calls are one poll: the same call, from the same thread, one
// right after the other, every one but the last answered "not yet".
#include "emulators/trace/Recorder.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "hllapi/Codes.h"
#include "hllapi/Functions.h"

namespace trace {

namespace {

namespace rc = hllapi::rc;

// The call as the statement writes it: two calls alike in all of these are one line's call.
bool SameCall(const CallRecord& a, const CallRecord& b) {
    return a.function == b.function && a.nullData == b.nullData && a.nullLength == b.nullLength &&
           a.length == b.length && a.position == b.position && a.sent == b.sent;
}

}  // namespace

bool IsWaitingAnswer(std::int32_t function, std::int32_t returnCode) {
    if (returnCode == rc::kBusy || returnCode == rc::kInhibited) return true;
    // A search only looks, so asking again until the text is there is a poll too.
    return returnCode == rc::kNotFound && (function == hllapi::fn::kSearchPresentationSpace ||
                                           function == hllapi::fn::kSearchField);
}

std::int32_t WithinFor(std::int64_t spanUs) {
    // The replay's host may well be slower than the recording's, and a generous within costs
    // nothing when it holds: the line ends at the first answer that meets it.
    const std::int64_t spanMs = (std::max<std::int64_t>(spanUs, 0) + 999) / 1000;
    const std::int64_t ms = (2 * spanMs + 1000 + 99) / 100 * 100;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(ms, std::numeric_limits<std::int32_t>::max()));
}

Recorder::Recorder(LineWriter& writer, Secrets secrets)
    : writer_(writer), secrets_(std::move(secrets)) {}

void Recorder::Comment(std::string_view text) {
    std::lock_guard<std::mutex> guard(lock_);
    writer_.Write(CommentLine(text));
}

std::string Recorder::LineOf(const Poll& poll) const {
    if (poll.calls == 1) return TraceLine(poll.last, poll.lastStamp, secrets_);
    const Stamp whole{poll.first.threadId, poll.first.startUs, poll.lastStamp.endUs};
    return TraceLine(poll.last, whole, secrets_,
                     {poll.calls, WithinFor(whole.endUs - whole.startUs)});
}

void Recorder::Record(const CallRecord& record, const Stamp& stamp) {
    std::lock_guard<std::mutex> guard(lock_);
    Thread& thread = threads_[stamp.threadId];
    const bool waiting = IsWaitingAnswer(record.function, record.returnCode);
    std::string lines;
    if (thread.poll && SameCall(thread.poll->last, record)) {
        // Asked again: the poll goes on, and what the program waited through between its
        // calls is part of the within, not a pause.
        Poll& poll = *thread.poll;
        poll.last = record;
        poll.lastStamp = stamp;
        ++poll.calls;
        if (!waiting) {
            lines = LineOf(poll);
            thread.poll.reset();
        }
    } else {
        lines = EndOfWait(thread, stamp);
        if (waiting) {
            thread.poll = Poll{stamp, record, stamp, 1};
            lines += "# trace: waiting: " + TraceLine(record, stamp, secrets_);
        } else {
            lines += TraceLine(record, stamp, secrets_);
        }
    }
    thread.lastEndUs = stamp.endUs;
    if (!lines.empty()) writer_.Write(lines);
}

std::string Recorder::EndOfWait(Thread& thread, const Stamp& stamp) {
    std::string lines;
    if (thread.poll) {
        lines = LineOf(*thread.poll);
        thread.poll.reset();
    }
    if (thread.lastEndUs && stamp.startUs - *thread.lastEndUs >= kPauseFromUs) {
        const Stamp gap{stamp.threadId, *thread.lastEndUs, stamp.startUs};
        lines += "pause " + std::to_string((gap.endUs - gap.startUs) / 1000) + WhenComment(gap) +
                 "\r\n";
    }
    return lines;
}

void Recorder::Line(std::string_view line, const Stamp& stamp) {
    std::lock_guard<std::mutex> guard(lock_);
    Thread& thread = threads_[stamp.threadId];
    std::string lines = EndOfWait(thread, stamp);
    lines += line;
    thread.lastEndUs = stamp.endUs;
    writer_.Write(lines);
}

void Recorder::Finish() {
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) return;
    std::vector<const Poll*> polls;
    for (const auto& [id, thread] : threads_) {
        if (thread.poll) polls.push_back(&*thread.poll);
    }
    // In the order the polls began, whatever order the threads are kept in.
    std::sort(polls.begin(), polls.end(),
              [](const Poll* a, const Poll* b) { return a->first.startUs < b->first.startUs; });
    std::string lines;
    for (const Poll* poll : polls) lines += LineOf(*poll);
    for (auto& [id, thread] : threads_) thread.poll.reset();
    if (!lines.empty()) writer_.Write(lines);
}

}  // namespace trace
