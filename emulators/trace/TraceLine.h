// One traced call as a script line: what the trace library reads of a call's buffer, and the
// line it appends for it. Portable; the DLL only gathers the bytes and the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trace {

// How much of a call's data buffer the trace reads, by the function table.
struct BufferExtents {
    // The bytes the library reads (the length argument's worth, or the row's fixed count): the
    // call's data in the line.
    std::int32_t sent = 0;
    // The bytes the library may write: copied before and after the call and compared.
    std::int32_t watched = 0;
};

// The presentation space the trace watches for a function that writes the screen: the smallest
// standard one (model 2, 24 x 80). The trace cannot see how big the caller's buffer or the
// session's screen is; every caller that sized its buffer for any standard screen holds this
// many bytes, so no byte past such a buffer is read, before the call or after it. On a bigger
// screen the line records its first 24 rows, a weaker expectation but a true one.
inline constexpr std::int32_t kWatchedPresentationSpace = 24 * 80;

// For a function in the table, what its row says, the screen being kWatchedPresentationSpace;
// for any other, the length argument's worth both ways. Never more than a script's largest
// buffer.
BufferExtents ExtentsOf(std::int32_t function, std::int32_t length);

// One call as the trace saw it.
struct CallRecord {
    std::int32_t function = 0;
    bool nullData = false;
    bool nullLength = false;
    std::string sent;           // the bytes of the data read before the call
    std::int32_t length = 0;    // the length argument as passed
    std::int32_t position = 0;  // the position argument as passed
    std::int32_t returnCode = 0;   // the position argument after the call
    std::int32_t lengthAfter = 0;  // the length argument after the call
    std::string before;  // the watched bytes before the call
    std::string after;   // the same bytes after it
    std::int32_t result = 0;  // what the entry point returned
};

// When and where the call was made.
struct Stamp {
    std::string wallTime;  // e.g. "2025-03-01 14:02:11.271"
    std::uint32_t threadId = 0;
    std::int64_t microseconds = 0;  // how long the call took
};

// The bytes the call changed, as the buffer's beginning up to the last changed byte; empty
// when it changed none.
std::string ChangedPrefix(std::string_view before, std::string_view after);

// "CALL -> rc N length N [data S]  # TIME thread T D us[, notes]" and CR LF; a call with a
// length no script may give is the same line made a comment.
std::string TraceLine(const CallRecord& record, const Stamp& stamp);

// "# trace: TEXT" and CR LF, with any line break in text made a blank.
std::string CommentLine(std::string_view text);

}  // namespace trace
