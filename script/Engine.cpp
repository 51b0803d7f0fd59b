// Runs statements and judges their results. A call is one request through the port; `within`
// repeats it on the clock; a failure brings the screen with it, copied by one more Copy PS.
#include "script/Engine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "hllapi/Extensions.h"
#include "hllapi/Functions.h"
#include "hllapi/ReturnCodes.h"
#include "platform/Utf8.h"
#include "screen/ScreenRows.h"

namespace script {

namespace {

// The codes of the entry points beside WinHLLAPI are their own; the others are the interface's.
std::string ExtensionCodeWords(std::int32_t code) {
    using namespace hllapi::ext;
    // The first match wins, and a code that is none of these five leaves the name null for the
    // check below.
    const char* name = code == kAlready               ? "already completed"
                       : code == kInvalid             ? "no such task or call"
                       : code == kCancelled           ? "cancelled"
                       : code == kSystemNotReady      ? "the subsystem is not ready"
                       : code == kVersionNotSupported ? "version not supported"
                                                      : nullptr;
    // An unnamed code stays a plain decimal number, so hex with words in brackets marks the known
    // ones.
    if (!name) return std::to_string(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
    return std::string(hex) + " (" + name + ")";
}

// Pads to eight hex digits, so 5 becomes 0x00000005. The text takes ten characters and a
// terminating zero, which fits the array.
std::string HexCode(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

// Judges one expectation on the bytes as the port gave them; RunCall and RunEntry ask it once per
// expectation. A return code is compared with `position`, not with `result`, which is the separate
// value of the extension entry points.
bool Holds(const Expectation& expectation, const CallResult& result) {
    switch (expectation.kind) {
        case ExpectationKind::ReturnCode:
            return result.position == expectation.number;
        case ExpectationKind::Length:
            return result.length == expectation.number;
        case ExpectationKind::Data:
            return judging::BeginsWith(result.buffer, expectation.bytes);
        case ExpectationKind::Has:
            return judging::Contains(result.buffer, expectation.bytes);
        case ExpectationKind::At:
            return judging::HoldsAt(result.buffer, static_cast<std::size_t>(expectation.number), expectation.bytes);
        case ExpectationKind::Version:
            // A version comes back in the length field, the same place RunEntry reads it from when
            // it reports a startup.
            return result.length == expectation.number;
        case ExpectationKind::Result:
            return result.result == expectation.number;
    }
    // Reached only by a kind outside the cases above, which then counts as not met.
    return false;
}

// The character a byte of the code page stands for, in UTF-8, when it is one of its own: one
// that converts back to the same byte (not half of a double-byte pair); empty otherwise.
class CharacterOf {
public:
    explicit CharacterOf(const platform::CodePage& codePage) : codePage_(codePage) {}
    std::string operator()(char byte) const {
        const std::string_view ansi(&byte, 1);
        const std::wstring c = codePage_.FromAnsi(ansi);
        if (c.size() != 1 || codePage_.ToAnsi(c) != ansi) return {};
        return platform::utf8::FromWide(c);
    }

private:
    // Held by reference, so the code page must outlive this object; here each one lives only as
    // long as the call that makes it.
    const platform::CodePage& codePage_;
};

// What the call gave for this expectation, as the report shows it.
std::string Got(const Expectation& expectation, const CallResult& result,
                const platform::CodePage& codePage) {
    const std::string& buffer = result.buffer;
    // One converter serves the cases that quote bytes; the judging functions call it for the
    // characters they show.
    const CharacterOf character(codePage);
    switch (expectation.kind) {
        case ExpectationKind::ReturnCode:
            return ReturnCodeWords(result.position);
        case ExpectationKind::Length:
            return judging::LengthWords(result.length);
        case ExpectationKind::Data:
            return judging::DataGot(buffer, expectation.bytes.size(), character);
        case ExpectationKind::Has:
            return judging::HasGot(buffer, character);
        case ExpectationKind::At:
            return judging::AtGot(buffer, static_cast<std::size_t>(expectation.number), expectation.bytes.size(),
                                  character);
        case ExpectationKind::Version:
            // Only the low 16 bits of the length go into the version text, though Holds compares
            // the whole number.
            return "version " + hllapi::ext::VersionText(static_cast<std::uint16_t>(result.length));
        case ExpectationKind::Result:
            return "result " + ExtensionCodeWords(result.result);
    }
    return {};
}

// The expected side: a return code also says what it means.
std::string Expected(const Expectation& expectation) {
    if (expectation.kind == ExpectationKind::ReturnCode) return ReturnCodeWords(expectation.number);
    if (expectation.kind == ExpectationKind::Result) return "result " + ExtensionCodeWords(expectation.number);
    // The other kinds show the expectation's own text unchanged.
    return expectation.text;
}

// A library's own words as text a report can hold: CR LF and lone LF end lines, tab stays, and
// every other control character shows as \xHH, so what it wrote cannot pass for report lines
// or drive a terminal.
std::string OutputText(std::string_view bytes, const platform::CodePage& codePage) {
    const std::wstring wide = codePage.FromAnsi(bytes);
    std::wstring text;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        // Drops the CR of a CR LF pair; the next pass adds the LF. A CR without an LF after it
        // falls through and is shown as \x0D.
        if (c == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') continue;
        if (c == L'\n' || c == L'\t' || (c >= 0x20 && c != 0x7F)) {
            text.push_back(c);
            continue;
        }
        // Only characters below 0x20 and 0x7F get here, so one byte holds the whole value. For
        // 0x1B the high half is 1 and the low half is 11, which gives \x1B.
        const unsigned b = static_cast<unsigned>(c) & 0xFF;
        text += L"\\x";
        text.push_back(L"0123456789ABCDEF"[b >> 4]);
        text.push_back(L"0123456789ABCDEF"[b & 0xF]);
    }
    return platform::utf8::FromWide(text);
}

// Cuts UTF-8 text to at most size bytes without leaving half a character at its end.
void CutToCharacters(std::string& text, std::size_t size) {
    if (text.size() <= size) return;
    // `text[start]` is the first byte to be cut off, and it exists because the text is longer than
    // `size`. While it is a continuation byte (binary 10xxxxxx) the cut would split a character,
    // so it moves left. With the bytes 61 E2 82 AC and size 3 it steps from 3 over 2 to 1, and
    // only the letter "a" stays.
    std::size_t start = size;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    text.resize(start);
}

// Two bytes of a binary number as the interface writes them: low byte first.
std::int32_t Word(const std::string& bytes, std::size_t at) {
    // A number that would run past the end reads as 0, which KeepImage takes as no size known.
    if (at + 1 >= bytes.size()) return 0;
    // The bytes go through unsigned char so that values from 0x80 up do not turn negative. 50 00
    // gives 80, and 00 01 gives 256.
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// The words of a Set Session Parameters string that say whether Copy PS gives attribute bytes:
// the last one of ATTRB and NOATTRB wins; none leaves it as it was.
void ReadAttributeParameter(std::string_view options, bool& attributes) {
    std::size_t start = 0;
    // The bound is inclusive, so an empty string gives one empty word and then stops. At the last
    // word `end` is the size, which puts `start` one past it and ends the loop.
    while (start <= options.size()) {
        std::size_t end = options.find_first_of(", ", start);
        if (end == std::string_view::npos) end = options.size();
        // Words are compared whole, so the ATTRB inside NOATTRB does not count. In "ATTRB,
        // NOATTRB" the comma and the space enclose an empty word that matches nothing, and the
        // last word sets the flag to false.
        const std::string_view word = options.substr(start, end - start);
        if (word == "ATTRB") attributes = true;
        if (word == "NOATTRB") attributes = false;
        start = end + 1;
    }
}

// The rows of a screen shown under a line: at the session's size where the report asked it,
// else as the smallest standard screen of 80 columns that holds the copy.
std::vector<std::string> ScreenRows(const std::string& bytes, const ScreenImage& image,
                                    const platform::CodePage& codePage) {
    std::vector<std::string> rows;
    for (const std::wstring& row : screen::ScreenAsRows(codePage.FromAnsi(bytes), image.rows, image.columns)) {
        rows.push_back(platform::utf8::FromWide(row));
    }
    return rows;
}

}  // namespace

// Codes in the range of the extensions are told apart first, by number alone, and never reach the
// interface's table. A code inside that range without a name of its own is shown as "rc" and its
// decimal number.
std::string ReturnCodeWords(std::int32_t code) {
    if (code >= hllapi::ext::kAlready && code <= hllapi::ext::kVersionNotSupported) {
        return "rc " + ExtensionCodeWords(code);
    }
    // 0 has no text of its own in the table.
    return judging::CodeWords(
        code, code != 0 ? platform::utf8::FromWide(hllapi::ReturnCodeText(code)) : std::string());
}

std::string QuoteBytes(std::string_view bytes, const platform::CodePage& codePage,
                       std::size_t maxChars) {
    return judging::Quote(std::string(bytes), CharacterOf(codePage), maxChars);
}

// The port is kept as a pointer so that Restart can put another in its place. The engine does not
// own it, so the caller must keep it alive while statements run.
Engine::Engine(CallPort& port, Clock& clock, const platform::CodePage& codePage,
               std::int32_t callTimeoutMs, EngineOptions options)
    : port_(&port), clock_(clock), codePage_(codePage), callTimeoutMs_(callTimeoutMs),
      options_(options) {}

// Makes the engine usable again after its host ended. Clearing the line lets Run stop skipping,
// and clearing `sizeAsked_` makes the next kept image ask the new host for the size.
void Engine::Restart(CallPort& port) {
    port_ = &port;
    endedAtLine_ = 0;
    sizeAsked_ = false;
}

// Without a masker the bytes come back as a plain copy.
std::string Engine::Shown(std::string_view bytes) const {
    return masker_ != nullptr ? masker_->Bytes(bytes) : std::string(bytes);
}

// Each request of the engine goes through here, its own size queries and screen copies included,
// so their library output lands in the result of the statement that caused them. A negative
// timeout stands for the default one.
CallResult Engine::CallPortFor(StatementResult& result, const CallRequest& request, std::int32_t timeoutMs) {
    CallResult got = port_->Call(request, timeoutMs >= 0 ? timeoutMs : callTimeoutMs_);
    // What the library said is kept across the calls of the line, up to the bound; the bytes
    // past it are only counted.
    const std::string& said = got.libraryOutput;
    // The inner minimum keeps the unsigned subtraction from wrapping below zero. If the bound were
    // 100 with 90 bytes stored, 25 new bytes would find room for 10, and the other 15 would be
    // added to the dropped count.
    const std::size_t room = kLibraryOutputKept - std::min(kLibraryOutputKept, result.libraryOutput.size());
    const std::size_t kept = std::min(room, said.size());
    if (kept > 0) {
        result.libraryOutput += OutputText(std::string_view(said).substr(0, kept), codePage_);
        if (result.libraryOutput.size() > kLibraryOutputKept) {
            // Escapes and UTF-8 take more bytes than they stand for: the text stays in bounds.
            result.libraryOutputDropped +=
                static_cast<std::int64_t>(result.libraryOutput.size() - kLibraryOutputKept);
            CutToCharacters(result.libraryOutput, kLibraryOutputKept);
        }
    }
    // Adds what found no room here to what the port had already dropped; a negative count from the
    // port is taken as 0.
    result.libraryOutputDropped +=
        static_cast<std::int64_t>(said.size() - kept) + std::max<std::int64_t>(0, got.libraryOutputDropped);
    return got;
}

// Keeps the engine's picture of the session in step with the script: which session, whether its
// size is known, and whether copies carry attribute bytes. Only a completed call with return code
// 0 changes it. RunCall also calls this for a failed statement, since a Connect that was expected
// to fail may still have connected.
void Engine::Follow(const Statement& statement, const CallResult& got) {
    if (got.outcome != CallOutcome::Done || got.position != 0) return;
    switch (statement.call.function) {
        case hllapi::fn::kConnect:
            // A Connect without data is followed as session A. The letter is needed later, when
            // KeepImage asks for the session's status.
            session_ = statement.call.data.empty() ? 'A' : statement.call.data[0];
            // The new session may have another size, so the one asked before no longer holds.
            sizeAsked_ = false;
            break;
        case hllapi::fn::kDisconnect:
            sizeAsked_ = false;
            break;
        case hllapi::fn::kSetSessionParameters:
            ReadAttributeParameter(statement.call.data, attributes_);
            break;
        case hllapi::fn::kResetSystem:
            attributes_ = false;
            break;
        default:
            break;
    }
}

// Stores a masked copy of the screen in the result, with the size and attribute state it needs to
// be read. It may make one call of its own first, and that call can end the host; then the line is
// recorded and the details say so, while the statement's verdict stays as it was.
void Engine::KeepImage(std::int32_t line, StatementResult& result, const std::string& bytes) {
    if (!options_.screens || bytes.empty()) return;
    // A host that has already ended cannot be asked. After a timeout RunCall sets the line before
    // it comes here, so the image is kept without a query.
    if (!sizeAsked_ && endedAtLine_ == 0) {
        // One Query Session Status per connection gives the size; a library that cannot say
        // leaves it to the report.
        sizeAsked_ = true;
        // Clears the size of an earlier connection, so that a query without a usable answer leaves
        // 0 and not a stale size.
        rows_ = columns_ = 0;
        Call query;
        query.function = hllapi::fn::kQuerySessionStatus;
        query.data = std::string(1, session_);
        query.length = hllapi::kSessionStatusBytes;
        query.buffer = hllapi::kSessionStatusBytes;
        const CallResult got = CallPortFor(result, {query.function, CallBuffer(query), query.length, 0});
        if (got.outcome != CallOutcome::Done && got.outcome != CallOutcome::Overrun) {
            endedAtLine_ = line;
            result.details += "; asking the screen's size ";
            result.details += got.outcome == CallOutcome::Timeout ? "timed out" : "ended the library's host";
        } else if (got.outcome == CallOutcome::Done && got.position == 0) {
            // Offsets count from 0. The bytes 18 00 50 00 from offset 11 on give 24 rows and 80
            // columns. A buffer too short for them gives 0, which the next check refuses.
            const std::int32_t rows = Word(got.buffer, 11), columns = Word(got.buffer, 13);
            if (rows > 0 && columns > 0 && rows <= 255 && columns <= 255) {
                rows_ = rows;
                columns_ = columns;
            }
        }
    }
    result.image.bytes = Shown(bytes);
    result.image.rows = rows_;
    result.image.columns = columns_;
    result.image.attributes = attributes_;
}

// Entry for one statement. The ended host is checked before anything else, so even a pause is
// skipped rather than waited out, and no call goes to a port whose host is gone.
StatementResult Engine::Run(const Statement& statement) {
    StatementResult result;
    if (endedAtLine_ != 0) {
        result.verdict = Verdict::Skip;
        result.details = "not run: the library's host ended at line " + std::to_string(endedAtLine_);
        return result;
    }
    if (statement.kind == StatementKind::Pause) {
        const std::int64_t start = clock_.NowMs();
        clock_.SleepMs(statement.pauseMs);
        result.verdict = Verdict::Ok;
        // The time measured on the clock, which can differ from the pause asked for.
        result.elapsedMs = clock_.NowMs() - start;
        return result;
    }
    if (statement.kind != StatementKind::Call) return RunEntry(statement);
    return RunCall(statement);
}

namespace {

// The name of the entry point a statement calls, for what its result says.
std::string EntryName(const Statement& statement) {
    switch (statement.kind) {
        case StatementKind::Startup: return "WinHLLAPIStartup";
        case StatementKind::Cleanup: return "WinHLLAPICleanup";
        default: return statement.cancel ? "WinHLLAPIAsync or WinHLLAPICancelAsyncRequest" : "WinHLLAPIAsync";
    }
}

}  // namespace

// Runs a startup, cleanup or asynchronous statement with exactly one request; nothing is repeated
// here. A lost host or timeout ends the run at once, a missing entry point or message is a failure
// of its own, and only a real answer is held against the expectations.
StatementResult Engine::RunEntry(const Statement& statement) {
    StatementResult result;
    CallRequest request;
    if (statement.kind == StatementKind::Startup) {
        request.entry = Entry::Startup;
        request.version = statement.version;
    } else if (statement.kind == StatementKind::Cleanup) {
        request.entry = Entry::Cleanup;
    } else {
        request = {statement.call.function, CallBuffer(statement.call), statement.call.length,
                   statement.call.position};
        // Must come after the assignment above, which replaces the whole request and with it the
        // entry.
        request.entry = statement.cancel ? Entry::AsyncCancel : Entry::Async;
        // For these statements `within` bounds the wait for the completion message. It does not
        // repeat the call as it does in RunCall.
        request.messageWaitMs = statement.withinMs >= 0 ? statement.withinMs : callTimeoutMs_;
    }
    // A line's own timeout holds for these calls as for any other.
    const std::int32_t timeoutMs = statement.timeoutMs >= 0 ? statement.timeoutMs : callTimeoutMs_;
    const std::int64_t start = clock_.NowMs();
    result.last = CallPortFor(result, request, timeoutMs);
    result.calls = 1;
    result.elapsedMs = clock_.NowMs() - start;
    const CallResult& got = result.last;
    if (got.outcome == CallOutcome::Crash || got.outcome == CallOutcome::LostHost ||
        got.outcome == CallOutcome::Timeout) {
        // From here on Run skips each statement, naming this line, until Restart is called.
        endedAtLine_ = statement.line;
        result.verdict = got.outcome == CallOutcome::Timeout ? Verdict::Timeout : Verdict::Crash;
        result.details = !got.detail.empty() ? got.detail
                         : got.outcome == CallOutcome::Timeout
                             ? judging::NoAnswerWords(timeoutMs)
                             : "the library's host was lost";
        return result;
    }
    // Without an entry point or a message there is no answer to judge, so the expectations are
    // passed over and the one mismatch says why.
    if (got.entryEnd == EntryEnd::NoEntryPoint) {
        result.mismatches.push_back({"", "the library has no " + EntryName(statement)});
    } else if (got.entryEnd == EntryEnd::NoMessage) {
        result.mismatches.push_back({"", "no WinHLLAPIAsync message within " +
                                             std::to_string(request.messageWaitMs) + " ms"});
    } else {
        if (got.outcome == CallOutcome::Overrun) {
            // An overrun fails the statement even if each expectation holds.
            result.mismatches.push_back({"", judging::OverrunWords(got.overrunBytes)});
        }
        // A script that states its own expected result has judged the cancel itself, so the
        // built-in check below stands aside.
        bool resultExpected = false;
        for (const Expectation& expectation : statement.expectations) {
            resultExpected = resultExpected || expectation.kind == ExpectationKind::Result;
            if (!Holds(expectation, got)) {
                result.mismatches.push_back({Expected(expectation), Got(expectation, got, codePage_)});
            }
        }
        // A cancel and the message must tell the same story: cancelled, or already done.
        if (request.entry == Entry::AsyncCancel && got.entryEnd == EntryEnd::Answered && !resultExpected) {
            // A cancel that gave 0 must be followed by a message with the cancelled code; a
            // message with rc 0 is a mismatch. A cancel that says already completed is accepted
            // whatever the message holds, and another nonzero result fails.
            if (got.result == 0 && got.position != hllapi::ext::kCancelled) {
                result.mismatches.push_back({"", "the cancel gave 0, but the message " + ReturnCodeWords(got.position)});
            } else if (got.result != 0 && got.result != hllapi::ext::kAlready) {
                result.mismatches.push_back({"", "the cancel of a running task gave " + ExtensionCodeWords(got.result)});
            }
        }
    }
    if (!result.mismatches.empty()) {
        result.verdict = Verdict::Fail;
        result.details = judging::Joined(result.mismatches);
        return result;
    }
    result.verdict = Verdict::Ok;
    switch (statement.kind) {
        case StatementKind::Startup:
            result.details = ReturnCodeWords(got.position) + ", version " +
                             hllapi::ext::VersionText(static_cast<std::uint16_t>(got.length)) + ", " +
                             QuoteBytes(got.buffer.substr(0, got.buffer.find('\0')), codePage_);
            break;
        case StatementKind::Cleanup:
            result.details = "result " + std::to_string(got.result);
            break;
        default:
            // A task that did not start has no message, so only its code is shown, without a
            // length.
            result.details = got.entryEnd == EntryEnd::NotStarted ? "not started: " + ReturnCodeWords(got.position)
                                                                   : ReturnCodeWords(got.position) + ", length " +
                                                                         std::to_string(got.length);
            if (statement.cancel && got.entryEnd == EntryEnd::Answered) {
                result.details += ", cancel " + ExtensionCodeWords(got.result);
            }
    }
    return result;
}

// Repeats one request until its expectations hold, its time is up, or the host is lost. Both ends
// without a lost host pass through Follow; a failure then also copies the screen. Elapsed time
// includes those extra calls, but `calls` counts only the tries of the statement.
StatementResult Engine::RunCall(const Statement& statement) {
    StatementResult result;
    // Built once, so each repeat sends the same buffer, not what the previous try left in it.
    const CallRequest request{statement.call.function, CallBuffer(statement.call),
                              statement.call.length, statement.call.position};
    const std::int64_t start = clock_.NowMs();
    // A negative `withinMs` means the line has no such clause and gets a single try.
    const bool repeats = statement.withinMs >= 0;
    const std::int32_t timeoutMs = statement.timeoutMs >= 0 ? statement.timeoutMs : callTimeoutMs_;
    // What the results show of the buffer and of what the library wrote, a secret masked; the
    // judging is on the bytes as they came back.
    auto mask = [this](StatementResult& done) {
        if (masker_ == nullptr) return;
        done.last.buffer = masker_->Bytes(done.last.buffer);
        done.last.screen = masker_->Bytes(done.last.screen);
        done.last.libraryOutput = masker_->Bytes(done.last.libraryOutput);
        done.libraryOutput = masker_->Text(done.libraryOutput);
    };
    while (true) {
        result.last = CallPortFor(result, request, timeoutMs);
        ++result.calls;
        const CallResult& got = result.last;
        if (got.outcome == CallOutcome::Crash || got.outcome == CallOutcome::LostHost ||
            got.outcome == CallOutcome::Timeout) {
            // Has to be set before KeepImage below, or that would query the size from a host that
            // no longer answers.
            endedAtLine_ = statement.line;
            result.elapsedMs = clock_.NowMs() - start;
            if (got.outcome == CallOutcome::Timeout) {
                result.verdict = Verdict::Timeout;
                result.details = !got.detail.empty() ? got.detail : judging::NoAnswerWords(timeoutMs);
                // The port may hand over a screen with a timeout. It is used as it is, since a new
                // Copy PS cannot be sent any more.
                if (!got.screen.empty()) {
                    KeepImage(statement.line, result, got.screen);
                    result.screen = ScreenRows(Shown(got.screen), result.image, codePage_);
                }
            } else {
                result.verdict = Verdict::Crash;
                // The port says in words what happened; without them, the code is all there is.
                if (!got.detail.empty()) {
                    result.details = got.detail;
                } else if (got.outcome == CallOutcome::Crash) {
                    result.details = "the library crashed with exception " + HexCode(got.exceptionCode);
                } else {
                    result.details = "the library's host was lost";
                }
            }
            if (repeats) result.details += judging::CallOfWithin(result.calls);
            mask(result);
            return result;
        }

        // Only the last try counts; mismatches of earlier tries would otherwise pile up in the
        // report.
        result.mismatches.clear();
        if (got.outcome == CallOutcome::Overrun) {
            result.mismatches.push_back({"", judging::OverrunWords(got.overrunBytes)});
        }
        for (const Expectation& expectation : statement.expectations) {
            if (Holds(expectation, got)) continue;
            if (masker_ == nullptr) {
                result.mismatches.push_back({Expected(expectation), Got(expectation, got, codePage_)});
            } else {
                // The words for a mismatch quote the buffer, so they are made from a masked copy.
                // Holds has already judged the raw bytes, and a masked secret therefore cannot
                // change the verdict.
                CallResult shown = got;
                shown.buffer = masker_->Bytes(got.buffer);
                result.mismatches.push_back({Expected(expectation), Got(expectation, shown, codePage_)});
            }
        }
        if (result.mismatches.empty()) {
            result.verdict = Verdict::Ok;
            result.details =
                judging::PassedDetails(ReturnCodeWords(got.position), got.length, statement.withinMs, result.calls);
            Follow(statement, got);
            // A Copy PS that passed already holds the screen, so its own buffer is kept and no
            // second copy is made.
            if (options_.copies && statement.call.function == hllapi::fn::kCopyPresentationSpace) {
                KeepImage(statement.line, result, got.buffer);
            }
            result.elapsedMs = clock_.NowMs() - start;
            mask(result);
            return result;
        }
        // An overrun is a fault of the library that another try cannot mend.
        const std::int64_t now = clock_.NowMs();
        if (!repeats || got.outcome == CallOutcome::Overrun) break;
        // A negative wait means the time is used up and the last mismatches stand. Zero means the
        // next try starts at once.
        const std::int64_t waitMs = judging::WithinWaitMs(start, now, result.calls, statement.withinMs);
        if (waitMs < 0) break;
        if (waitMs > 0) clock_.SleepMs(static_cast<std::int32_t>(waitMs));
    }
    result.verdict = Verdict::Fail;
    // Set before CopyScreen, which adds its own remarks to the end of these details.
    result.details = judging::FailedDetails(result.mismatches, statement.withinMs, result.calls);
    // Comes before the copy, so that after a Connect that worked the size query goes to the new
    // session.
    Follow(statement, result.last);
    result.screen = CopyScreen(statement.line, result);
    result.elapsedMs = clock_.NowMs() - start;
    mask(result);
    return result;
}

// Shows what was on the screen when a statement failed. The copy can go wrong in its own way; then
// a remark is added to the details, the rows stay empty and the verdict remains the caller's. A
// copy that loses the host also stops the statements after it.
std::vector<std::string> Engine::CopyScreen(std::int32_t line, StatementResult& result) {
    std::string& details = result.details;
    const hllapi::FunctionInfo* copy = hllapi::FindFunction(hllapi::fn::kCopyPresentationSpace);
    Call call;
    call.function = copy->number;
    call.buffer = copy->bufferBytes;
    const CallResult got = CallPortFor(result, {call.function, CallBuffer(call), 0, 0});
    std::vector<std::string> rows;
    if (got.outcome != CallOutcome::Done && got.outcome != CallOutcome::Overrun) {
        endedAtLine_ = line;
        details += "; the copy of the screen ";
        details += got.outcome == CallOutcome::Timeout ? "timed out" : "ended the library's host";
        return rows;
    }
    // A copy that wrote nothing and gave an error shows no screen, only why.
    if (got.position != 0 && got.buffer.find_first_not_of('\0') == std::string::npos) {
        details += "; no screen: Copy PS gave " + ReturnCodeWords(got.position);
        return rows;
    }
    // Must run before the rows are made, since it fills in the image size that ScreenRows reads.
    KeepImage(line, result, got.buffer);
    return ScreenRows(Shown(got.buffer), result.image, codePage_);
}

// Runs the main part, then the teardown, and returns a record in which each statement has one
// result, skipped ones included. The teardown runs even if the main part stopped early, and gets a
// fresh host only if the old one ended.
ScriptRecord RunScript(const Script& script, Engine& engine,
                       const std::function<void(const Statement&, const StatementResult&)>& onResult,
                       const RunRules& rules) {
    ScriptRecord record;
    record.fileName = script.fileName;
    // Statement and result are added together, so the same index in both lists belongs to the same
    // line. The callback comes after both are stored and receives the stored copies.
    auto keep = [&](const Statement& statement, StatementResult result) {
        record.statements.push_back(statement);
        record.results.push_back(std::move(result));
        if (onResult) onResult(record.statements.back(), record.results.back());
    };
    // Runs statements [from, to) until one stops them; the rest are skipped with the reason.
    auto runPart = [&](std::size_t from, std::size_t to, bool teardown) {
        // Local to one part, so a stop in the main part does not carry over into the teardown.
        std::string stopped;
        for (std::size_t i = from; i < to; ++i) {
            const Statement& statement = script.statements[i];
            if (!stopped.empty()) {
                StatementResult skipped;
                skipped.details = stopped;
                keep(statement, std::move(skipped));
                continue;
            }
            StatementResult result = engine.Run(statement);
            if (!Passed(result) && statement.required) {
                // Keeps the first required line that failed; 0 stands for none so far, and a later
                // failure in the teardown does not replace it.
                if (record.requiredFailedAt == 0) record.requiredFailedAt = statement.line;
                stopped = judging::RequiredStop(statement.line);
                // The note is added only if statements of this part are left to skip.
                if (i + 1 < to) result.details += judging::RequiredNote(teardown);
            } else if (!Passed(result) && rules.failFast && !teardown && result.verdict != Verdict::Skip) {
                stopped = "not run: line " + std::to_string(statement.line) + " did not pass (--fail-fast)";
            }
            keep(statement, std::move(result));
        }
    };
    runPart(0, script.MainEnd(), false);
    // A script without a teardown is finished here, and no fresh host is asked for even if the old
    // one ended.
    if (script.MainEnd() == script.statements.size()) return record;

    if (engine.EndedAtLine() != 0) {
        // Both a missing function and a null answer mean there is no host; the teardown lines are
        // then recorded as not run.
        CallPort* fresh = rules.freshPort ? rules.freshPort() : nullptr;
        if (fresh == nullptr) {
            for (std::size_t i = script.MainEnd(); i < script.statements.size(); ++i) {
                StatementResult skipped;
                skipped.details = "not run: no fresh library host for the teardown";
                keep(script.statements[i], std::move(skipped));
            }
            return record;
        }
        // Without this the engine would still hold the ended line and skip the whole teardown. The
        // new port must stay alive until the teardown is done.
        engine.Restart(*fresh);
    }
    runPart(script.MainEnd(), script.statements.size(), true);
    return record;
}

}  // namespace script
