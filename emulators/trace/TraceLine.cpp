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

bool HoldsSecret(std::string_view bytes, const Secrets& secrets) {
    for (const Secret& secret : secrets) {
        if (!secret.value.empty() && bytes.find(secret.value) != std::string_view::npos) {
            return true;
        }
    }
    return false;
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

Secrets ReadSecrets(std::string_view bytes) {
    Secrets secrets;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        secrets.push_back({std::string(line), "SECRET" + std::to_string(secrets.size() + 1)});
    }
    return secrets;
}

std::string MaskedString(std::string_view bytes, const Secrets& secrets) {
    if (!HoldsSecret(bytes, secrets)) return script::ScriptString(bytes);
    std::string out = "\"";
    std::size_t plain = 0;  // the start of the bytes not yet written
    auto writePlain = [&](std::size_t end) {
        if (end == plain) return;
        const std::string quoted = script::ScriptString(bytes.substr(plain, end - plain));
        // The writer's escapes stand each for its own bytes, so the inside of two strings
        // written one after the other is the inside of the string of both.
        out.append(quoted, 1, quoted.size() - 2);
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Secret* found = nullptr;
        for (const Secret& secret : secrets) {
            if (!secret.value.empty() && bytes.substr(i).starts_with(secret.value) &&
                (!found || secret.value.size() > found->value.size())) {
                found = &secret;
            }
        }
        if (!found) {
            ++i;
            continue;
        }
        writePlain(i);
        out += "${" + found->name + "}";
        i += found->value.size();
        plain = i;
    }
    writePlain(bytes.size());
    out += '"';
    return out;
}

// The changed bytes end where the buffer matches what it held before, which may be inside a
// secret the call wrote (its last byte was there already): cut there, the value would go out
// without its end, unmasked. The prefix grows to the end of every secret it ends inside.
static std::string SecretsWhole(std::string changed, std::string_view after,
                                const Secrets& secrets) {
    for (bool grown = true; grown && !changed.empty();) {
        grown = false;
        for (const Secret& secret : secrets) {
            if (secret.value.empty()) continue;
            const std::size_t n = changed.size();
            // An occurrence that starts before the cut and ends after it.
            const std::size_t from = n > secret.value.size() ? n - secret.value.size() + 1 : 0;
            for (std::size_t at = after.find(secret.value, from);
                 at != std::string_view::npos && at < n; at = after.find(secret.value, at + 1)) {
                if (at + secret.value.size() > n) {
                    changed = std::string(after.substr(0, at + secret.value.size()));
                    grown = true;
                    break;
                }
            }
        }
    }
    return changed;
}

std::string StatementOf(const CallRecord& record, const Secrets& secrets) {
    const hllapi::FunctionInfo* info = hllapi::FindFunction(record.function);
    script::Call call;
    call.function = record.function;
    call.data = record.sent;
    call.length = record.nullLength ? 0 : record.length;
    call.position = record.position;
    // The caller's buffer size cannot be seen; the replay gets the function's own buffer, as
    // the console gives it, which holds whatever the library may write.
    call.buffer = info ? info->bufferBytes : 0;

    std::string text = script::CallText(call);
    if (HoldsSecret(call.data, secrets)) {
        // The data is the call's one string, and its first: no keyword or number of a call
        // holds a double quote.
        const std::string literal = script::ScriptString(call.data);
        const std::size_t at = text.find('"');
        if (at == std::string::npos || text.compare(at, literal.size(), literal) != 0) return {};
        text.replace(at, literal.size(), MaskedString(call.data, secrets));
    }

    script::Observed observed;
    observed.returnCode = record.returnCode;
    if (!record.nullLength) observed.length = record.lengthAfter;
    text += " -> " + script::ExpectationText(observed);
    const std::string changed = SecretsWhole(ChangedPrefix(record.before, record.after),
                                             record.after, secrets);
    if (!changed.empty()) text += " data " + MaskedString(changed, secrets);
    return text;
}

std::string WhenComment(const Stamp& stamp) {
    return "  # +" + std::to_string(stamp.startUs / 1000) + " ms thread " +
           std::to_string(stamp.threadId);
}

std::string TraceLine(const CallRecord& record, const Stamp& stamp, const Secrets& secrets,
                      const Collapsed& collapsed) {
    std::string statement = StatementOf(record, secrets);
    std::string line;
    if (statement.empty()) {
        // Better a call left out of the replay than a password in the file.
        line = "# trace: function " + std::to_string(record.function) +
               " is not replayed: a secret is in its data, which the line writes as no string";
    } else {
        // A length no script may give would make the whole trace a script error: the call is
        // kept, as a comment, so that the rest still replays.
        if (record.length > script::kMaxBufferArgument && !record.nullLength) {
            line = "# trace: a length above " + std::to_string(script::kMaxBufferArgument) +
                   " is not replayed: ";
        }
        line += statement;
        if (collapsed.withinMs >= 0) line += " within " + std::to_string(collapsed.withinMs);
    }
    line += WhenComment(stamp);
    const std::int64_t span = stamp.endUs - stamp.startUs;
    if (collapsed.calls > 1) {
        line += ", " + std::to_string(collapsed.calls) + " calls in " +
                std::to_string((span + 999) / 1000) + " ms";
    } else {
        line += ' ' + std::to_string(span) + " us";
    }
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
