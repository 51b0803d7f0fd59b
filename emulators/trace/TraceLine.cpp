// The trace line of a call, written with the script writer so that a trace replays as a script.
#include "emulators/trace/TraceLine.h"

#include <algorithm>

#include "hllapi/Functions.h"
#include "script/Script.h"
#include "script/Writer.h"

namespace trace {

namespace {

bool Reads(hllapi::Use use) {
    return use == hllapi::Use::In || use == hllapi::Use::InOut;
}

}  // namespace

BufferExtents ExtentsOf(std::int32_t function, std::int32_t length) {
    const std::int32_t asked = std::clamp(length, 0, script::kMaxBufferArgument);
    const hllapi::FunctionInfo* info = hllapi::FindFunction(function);
    // A function the table does not know may read and write its buffer; the length argument is
    // the only size its caller vouched for.
    if (!info) return {asked, asked};
    BufferExtents extents;
    // Some functions read a fixed number of bytes whatever the length says (a session name, a
    // two-letter code); the others read the length argument's worth.
    if (info->dataBytes > 0) {
        extents.sent = info->dataBytes;
    } else if (Reads(info->data) && Reads(info->length)) {
        extents.sent = asked;
    }
    if (info->writes != hllapi::BufferWrite::Nothing) {
        extents.watched = std::min(
            hllapi::MostBytesWritten(*info, length, kWatchedPresentationSpace),
            script::kMaxBufferArgument);
    }
    return extents;
}

std::string ChangedPrefix(std::string_view before, std::string_view after) {
    std::size_t n = std::min(before.size(), after.size());
    while (n > 0 && before[n - 1] == after[n - 1]) --n;
    return std::string(after.substr(0, n));
}

std::string TraceLine(const CallRecord& record, const Stamp& stamp) {
    const hllapi::FunctionInfo* info = hllapi::FindFunction(record.function);
    script::Call call;
    call.function = record.function;
    call.data = record.sent;
    call.length = record.nullLength ? 0 : record.length;
    call.position = record.position;
    // The caller's buffer size cannot be seen; the replay gets the function's own buffer, as
    // the console gives it, which holds whatever the library may write.
    call.buffer = info ? info->bufferBytes : 0;

    script::Observed observed;
    observed.returnCode = record.returnCode;
    if (!record.nullLength) observed.length = record.lengthAfter;
    std::string changed = ChangedPrefix(record.before, record.after);
    if (!changed.empty()) observed.data = std::move(changed);

    std::string line;
    // A length no script may give would make the whole trace a script error: the call is kept,
    // as a comment, so that the rest still replays.
    if (call.length > script::kMaxBufferArgument) {
        line = "# trace: a length above " + std::to_string(script::kMaxBufferArgument) +
               " is not replayed: ";
    }
    line += script::StatementText(call, observed);
    line += "  # ";
    line += stamp.wallTime;
    line += " thread " + std::to_string(stamp.threadId);
    line += ' ' + std::to_string(stamp.microseconds) + " us";
    if (record.nullData) line += ", null data";
    if (record.nullLength) line += ", null length";
    if (record.result != record.returnCode) line += ", returned " + std::to_string(record.result);
    line += "\r\n";
    return line;
}

std::string CommentLine(std::string_view text) {
    std::string line = "# trace: ";
    for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
    line += "\r\n";
    return line;
}

}  // namespace trace
