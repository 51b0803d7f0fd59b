// One traced call as a script line: what the trace library reads of a call's buffer, and the
// line it appends for it. Portable; the DLL only gathers the bytes and the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// When and where the call was made, on one clock: microseconds since the process's first call,
// whose wall-clock time the trace's header gives.
struct Stamp {
    std::uint32_t threadId = 0;
    std::int64_t startUs = 0;  // the call was made
    std::int64_t endUs = 0;    // it returned
};

// A value that never goes into the trace as it is: wherever it would, `${name}` stands.
struct Secret {
    std::string value;  // its bytes as the calls carry them
    std::string name;
};
using Secrets = std::vector<Secret>;

// More of a secrets file than this is not read, and a longer one is refused whole.
inline constexpr std::size_t kMostSecretsBytes = 64 * 1024;

// The values of a secrets file, one a line (UTF-8, a BOM allowed, LF or CR LF): SECRET1 the
// first, SECRET2 the next... A line of nothing but blanks is left out, and takes no number: as
// a secret it would hide every blank of every screen.
Secrets ReadSecrets(std::string_view bytes);

// bytes as a script string (as script::ScriptString writes it), each secret's value in it as
// `${NAME}`, the longest where two begin at one byte.
std::string MaskedString(std::string_view bytes, const Secrets& secrets);

// The bytes the call changed, as the buffer's beginning up to the last changed byte; empty
// when it changed none.
std::string ChangedPrefix(std::string_view before, std::string_view after);

// "CALL -> rc N length N [data S]", each secret as its `${NAME}`; empty when a secret is in a
// part of the call that the statement writes as no string (a one-letter session name).
std::string StatementOf(const CallRecord& record, const Secrets& secrets);

// How a line stands for the calls it records: one, or a poll of several identical calls that
// ended with this record's answer, which the replay waits for up to withinMs.
struct Collapsed {
    std::int32_t calls = 1;
    std::int32_t withinMs = -1;  // -1: no within
};

// "CALL -> rc N length N [data S] [within MS]  # +MS ms thread T D us[, notes]" and CR LF, the
// time the stamp's start in whole milliseconds; a poll's comment gives its calls and the
// milliseconds they spanned in place of one call's duration. A call with a length no script
// may give, or a secret that cannot be masked, makes the line a comment.
std::string TraceLine(const CallRecord& record, const Stamp& stamp, const Secrets& secrets = {},
                      const Collapsed& collapsed = {});

// "  # +MS ms thread T", the comment that tells when and where a line of no call stands.
std::string WhenComment(const Stamp& stamp);

// "# trace: TEXT" and CR LF, with any line break in text made a blank.
std::string CommentLine(std::string_view text);

}  // namespace trace
