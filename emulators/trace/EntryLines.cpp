// The extension entry points as script lines.
#include "emulators/trace/EntryLines.h"

#include <cstdio>

#include "hllapi/Extensions.h"
#include "script/Writer.h"

namespace trace {

namespace {

// Their own codes in hexadecimal, as a script may write them.
std::string Code(std::int32_t code) {
    if (code < hllapi::ext::kAlready) return std::to_string(code);
    char text[16];
    // At most eight hex digits: with the prefix and terminator that is 11 of the 16 bytes. The
    // cast gives %X the unsigned argument it requires.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

std::string StartupLine(std::uint16_t asked, std::int32_t code, std::uint16_t offered,
                        std::string_view description, const Stamp& stamp) {
    std::string line = "startup " + hllapi::ext::VersionText(asked) + " -> rc " + Code(code);
    if (code == 0) line += " version " + hllapi::ext::VersionText(offered);
    line += WhenComment(stamp);
    // WhenComment has already opened the # comment, so the description must come after it to stay
    // out of the statement.
    if (code == 0) line += ", " + script::ScriptString(description);
    return line + "\r\n";
}

// Result 1 at 2500 us on thread 7 gives "cleanup -> result 1  # +2 ms thread 7".
std::string CleanupLine(std::int32_t result, const Stamp& stamp) {
    return "cleanup -> result " + std::to_string(result) + WhenComment(stamp) + "\r\n";
}

std::string AsyncLine(std::int32_t function, std::string_view sent, std::int32_t length,
                      std::int32_t position, std::uintptr_t task, std::int32_t code,
                      const Stamp& stamp, const Secrets& secrets) {
    // Only the arguments are filled in; StatementOf needs a whole record, and the expectation it
    // derives from the untouched fields is cut off below.
    CallRecord record;
    record.function = function;
    record.sent = std::string(sent);
    record.length = length;
    record.position = position;
    // The call's statement without what it returned, which is not known yet.
    const std::string statement = StatementOf(record, secrets);
    const std::size_t arrow = statement.find(" -> ");
    if (statement.empty() || arrow == std::string::npos) {
        return CommentLine("async function " + std::to_string(function) +
                           " is not replayed: a secret is in its data, which the line writes as no string");
    }
    std::string line = "async " + statement.substr(0, arrow);
    // Task 0 means the call did not start, so its code becomes the expected rc. Otherwise code is
    // ignored and the task number goes into the comment.
    if (task == 0) line += " -> rc " + Code(code);
    line += WhenComment(stamp);
    if (task == 0) {
        line += ", not started";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, ", task 0x%llX", static_cast<unsigned long long>(task));
        line += text;
    }
    return line + "\r\n";
}

}  // namespace trace
