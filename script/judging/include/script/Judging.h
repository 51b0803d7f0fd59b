// How a call statement is judged and reported: what each expectation accepts, how bytes are
// quoted in a report and a secret masked in them, when a `within` calls again, the guard bytes
// after a call's buffer and the words of a report line. hllapi-run's engine compiles this file,
// and --emit cpp writes it as it is at the top of every program, so the two judge and word a
// call alike. For that it needs the standard library alone (and only what a program includes
// anyway), keeps to C++17 and ASCII, and has an include guard: a pragma once in a program's own
// source is a warning.
#ifndef HC_SCRIPT_JUDGING_H
#define HC_SCRIPT_JUDGING_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace judging {

// The guard bytes after a call's buffer: enough to see a 4 KB overrun whole; past the guard
// nothing is left to write to.
inline constexpr std::size_t kGuardBytes = 8192;

// The pattern byte at offset i past the buffer's end: never a zero, a blank, an ASCII character
// or 0xFF, and not repeating over a short stretch, so no common fill matches it.
inline unsigned char GuardByte(std::size_t i) {
    return static_cast<unsigned char>(0x81 + (i * 37 + i / 125) % 125);
}

// How far past the buffer's end the guard was changed: the offset of the last changed byte plus
// one, or 0 when it is intact.
inline std::size_t OverrunBytes(const unsigned char* guard, std::size_t bytes) {
    for (std::size_t i = bytes; i > 0; --i) {
        if (guard[i - 1] != GuardByte(i - 1)) return i;
    }
    return 0;
}

// The checks, on the buffer as the library left it. data: the buffer begins with bytes.
inline bool BeginsWith(const std::string& buffer, const std::string& bytes) {
    return buffer.size() >= bytes.size() && buffer.compare(0, bytes.size(), bytes) == 0;
}

// has: bytes are somewhere in the buffer.
inline bool Contains(const std::string& buffer, const std::string& bytes) {
    return buffer.find(bytes) != std::string::npos;
}

// at: the buffer holds bytes from its 1-based position on.
inline bool HoldsAt(const std::string& buffer, std::size_t position, const std::string& bytes) {
    const std::size_t from = position - 1;
    return from <= buffer.size() && buffer.size() - from >= bytes.size() &&
           buffer.compare(from, bytes.size(), bytes) == 0;
}

// About this many characters of a buffer show in a report; the rest is cut.
inline constexpr std::size_t kMostShownCharacters = 60;

// Bytes as a script writes them, for a report: quoted, with \\ \" \t \r \n \0, printable ASCII
// as it is, \xHH for the other bytes below 0x20 and 0x7F, and a byte of 0x80 or more as the
// character character(byte) gives in UTF-8 (empty: the byte is no character of its own in the
// code page), unless that is a control character. Cut after about most characters, with ...
// after the closing quote.
template <class Character>
std::string Quote(const std::string& bytes, Character character,
                  std::size_t most = kMostShownCharacters) {
    const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    std::size_t shown = 0;
    for (char byte : bytes) {
        const unsigned char b = static_cast<unsigned char>(byte);
        std::string piece;
        std::size_t width = 0;
        switch (b) {
            case '\\':
                piece = "\\\\";
                break;
            case '"':
                piece = "\\\"";
                break;
            case '\t':
                piece = "\\t";
                break;
            case '\r':
                piece = "\\r";
                break;
            case '\n':
                piece = "\\n";
                break;
            case '\0':
                piece = "\\0";
                break;
            default:
                if (b >= 0x20 && b < 0x7F) {
                    piece.push_back(byte);
                } else if (b >= 0x80) {
                    // Below U+00A0 a character is ASCII (one byte in UTF-8) or a control
                    // (0xC2 and a byte below 0xA0).
                    piece = character(byte);
                    const bool control =
                        piece.size() < 2 || (static_cast<unsigned char>(piece[0]) == 0xC2 &&
                                             static_cast<unsigned char>(piece[1]) < 0xA0);
                    if (control) piece.clear();
                    width = 1;
                }
                if (piece.empty()) {
                    piece = "\\x";
                    piece += hex[b >> 4];
                    piece += hex[b & 0xF];
                    width = 0;
                }
        }
        if (width == 0) width = piece.size();
        if (shown + width > most) return out + "\"...";
        out += piece;
        shown += width;
    }
    return out + "\"";
}

// What a failed check got, each side as the report shows it, from the buffer as it may be
// shown (a secret masked). data: as many bytes as were expected.
template <class Character>
std::string DataGot(const std::string& shown, std::size_t expectedBytes, Character character) {
    return "data " + Quote(shown.substr(0, expectedBytes), character);
}

// has: the buffer.
template <class Character>
std::string HasGot(const std::string& shown, Character character) {
    return Quote(shown, character);
}

// at: what stands at the position, or that the buffer ends before it.
template <class Character>
std::string AtGot(const std::string& shown, std::size_t position, std::size_t expectedBytes,
                  Character character) {
    const std::size_t from = position - 1;
    if (from >= shown.size()) {
        return "nothing at " + std::to_string(position) + ": the buffer holds " +
               std::to_string(shown.size()) + " bytes";
    }
    return "at " + std::to_string(position) + " " +
           Quote(shown.substr(from, expectedBytes), character);
}

// "rc 24 (Field or String not found)", with meaning the code's text; 0 has none: "rc 0".
inline std::string CodeWords(long long rc, const std::string& meaning) {
    std::string words = "rc " + std::to_string(rc);
    if (rc != 0) words += " (" + meaning + ")";
    return words;
}

// "length 1841"
inline std::string LengthWords(long long length) {
    return "length " + std::to_string(length);
}

// A library that wrote past its buffer, which no expectation names.
inline std::string OverrunWords(long long bytes) {
    return "wrote " + std::to_string(bytes) + " bytes past its buffer";
}

// One thing that did not hold, each side as the report shows it.
struct Mismatch {
    std::string expected;  // e.g. `rc 0`; empty for a fault no expectation names (an overrun)
    std::string got;       // e.g. `rc 24 (Field or String not found)`
};

// "expected E, got G; ..." in order; a fault with no expected side is its words alone.
inline std::string Joined(const std::vector<Mismatch>& mismatches) {
    std::string text;
    for (const Mismatch& mismatch : mismatches) {
        text += text.empty() ? "" : "; ";
        text += mismatch.expected.empty()
                    ? mismatch.got
                    : "expected " + mismatch.expected + ", got " + mismatch.got;
    }
    return text;
}

// The interval at which `within` repeats its call.
inline constexpr int kWithinIntervalMs = 50;

// After calls tries of a `within withinMs` line that began at startMs have not held: how long
// to wait from nowMs before the next try, or -1 when the time is up. Tries keep to a 50 ms beat
// from the first, and the last one falls on the deadline.
inline long long WithinWaitMs(long long startMs, long long nowMs, long long calls,
                              long long withinMs) {
    if (nowMs - startMs >= withinMs) return -1;
    const long long next = std::min(startMs + calls * kWithinIntervalMs, startMs + withinMs);
    return next > nowMs ? next - nowMs : 0;
}

// "1 call", "3 calls"
inline std::string Calls(long long calls) {
    return std::to_string(calls) + (calls == 1 ? " call" : " calls");
}

// The details of a line whose checks held; a `within` (withinMs 0 or more) says how many tries.
inline std::string PassedDetails(const std::string& codeWords, long long length, long long withinMs,
                                 long long calls) {
    std::string details = codeWords + ", " + LengthWords(length);
    if (withinMs >= 0) details += ", " + Calls(calls);
    return details;
}

// The details of a line whose checks did not hold, after its last try.
inline std::string FailedDetails(const std::vector<Mismatch>& mismatches, long long withinMs,
                                 long long calls) {
    std::string details = Joined(mismatches);
    if (withinMs >= 0) {
        details += " (within " + std::to_string(withinMs) + " ms, " + Calls(calls) + ")";
    }
    return details;
}

// A call that did not return in time.
inline std::string NoAnswerWords(long long timeoutMs) {
    return "no answer within " + std::to_string(timeoutMs) + " ms";
}

// Which try of a `within` ended the library, after what ended it.
inline std::string CallOfWithin(long long calls) {
    return " (call " + std::to_string(calls) + " of within)";
}

// Why the statements after a required line that did not pass are skipped.
inline std::string RequiredStop(long long line) {
    return "not run: required line " + std::to_string(line) + " did not pass";
}

// What a required line that did not pass says, when statements of its part follow it.
inline std::string RequiredNote(bool teardown) {
    return teardown ? " (required: the rest of the teardown is skipped)"
                    : " (required: the rest before the teardown is skipped)";
}

// What a report shows where a secret's value would be.
inline constexpr const char* kMasked = "***";

// Every value in text replaced by by, from the left.
inline void ReplaceAll(std::string& text, const std::string& value, const std::string& by) {
    if (value.empty()) return;
    for (std::size_t at = text.find(value); at != std::string::npos;
         at = text.find(value, at + by.size())) {
        text.replace(at, value.size(), by);
    }
}

// Secrets' values in the order they are masked in: longest first, so a secret inside another
// goes with it, and each once.
inline void LongestFirst(std::vector<std::string>& values) {
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Bytes with each of values (in LongestFirst's order) replaced by *** and blanks up to its
// length, so a screen keeps its rows and columns.
inline std::string MaskedBytes(std::string bytes, const std::vector<std::string>& values) {
    const std::string masked = kMasked;
    for (const std::string& value : values) {
        std::string by = masked.substr(0, value.size());
        by.resize(value.size(), ' ');
        ReplaceAll(bytes, value, by);
    }
    return bytes;
}

enum class Verdict : unsigned char { Ok, Fail, Crash, Timeout, Skip };

// "ok", "FAIL", "CRASH", "TIMEOUT", "skip"
inline const char* VerdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok:
            return "ok";
        case Verdict::Fail:
            return "FAIL";
        case Verdict::Crash:
            return "CRASH";
        case Verdict::Timeout:
            return "TIMEOUT";
        case Verdict::Skip:
            return "skip";
    }
    return "skip";
}

// "file:line"
inline std::string Where(const std::string& file, long long line) {
    return file + ":" + std::to_string(line);
}

// "where: VERDICT  statement  details", without a line end, and no trailing blanks when details
// are empty.
inline std::string ReportLine(const std::string& where, Verdict verdict,
                              const std::string& statement, const std::string& details) {
    std::string line = where + ": " + VerdictWord(verdict) + "  " + statement;
    if (!details.empty()) line += "  " + details;
    return line;
}

}  // namespace judging

#endif
