// The functions as s3270 actions. Every reply is checked before anything of it reaches the
// caller's buffer, and every call ends by its deadline.
#include "emulators/s3270/Bridge.h"

#include <cstring>

#include "emulators/s3270/KeyActions.h"
#include "emulators/s3270/ScreenBuffer.h"
#include "emulators/s3270/Utf8.h"

namespace s3270 {

namespace rc = hllapi::rc;
using std::chrono::milliseconds;

ScriptSession::ScriptSession(Transport& transport, ReplyLimits limits)
    : transport_(transport), limits_(limits) {}

ActionResult ScriptSession::Run(const Address& address, std::string_view action,
                                Clock::time_point deadline) {
    auto remaining = [&] {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        return left.count() > 0 ? left : milliseconds(0);
    };
    ActionResult result;
    auto fail = [&] {
        transport_.Close();
        result.outcome = ActionOutcome::Failed;
        return result;
    };
    if (remaining().count() == 0 || !transport_.Connect(address, remaining())) return fail();
    std::string line(action);
    line.push_back('\n');
    if (!transport_.Send(line, remaining())) return fail();

    ReplyParser parser(limits_);
    std::string chunk;
    for (;;) {
        milliseconds left = remaining();
        if (left.count() == 0) return fail();
        chunk.clear();
        if (transport_.Receive(chunk, 1 << 16, left) != ReceiveResult::Data) return fail();
        ReplyParser::State state = parser.Feed(chunk);
        if (state == ReplyParser::State::Malformed) {
            transport_.ReplyUnreadable();
            return fail();
        }
        if (state == ReplyParser::State::Complete) break;
    }
    transport_.Close();
    result.reply = parser.Result();
    result.outcome = result.reply.ok ? ActionOutcome::Ok : ActionOutcome::Error;
    return result;
}

Bridge::Bridge(Transport& transport, const platform::CodePage& codePage, SettingsSource settings)
    : transport_(transport),
      codePage_(codePage),
      settingsSource_(std::move(settings)),
      session_(transport) {}

std::int32_t Bridge::Call(std::int32_t* function, char* data, std::int32_t* length,
                          std::int32_t* position) {
    return hllapi::Dispatch(*this, function, data, length, position);
}

std::span<const hllapi::Handler<Bridge>> Bridge::Handlers() {
    using hllapi::Call;
    namespace fn = hllapi::fn;
    static constexpr hllapi::Handler<Bridge> kHandlers[] = {
        {fn::kConnect, [](Bridge& b, const Call& c) { return b.Connect(c.data, *c.length); }},
        {fn::kDisconnect, [](Bridge& b, const Call&) { return b.Disconnect(); }},
        {fn::kSendKey, [](Bridge& b, const Call& c) { return b.SendKey(c); }},
        {fn::kWait, [](Bridge& b, const Call&) { return b.Wait(); }},
        {fn::kCopyPresentationSpace,
         [](Bridge& b, const Call& c) { return b.CopyPresentationSpace(c); }},
        {fn::kSearchPresentationSpace,
         [](Bridge& b, const Call& c) { return b.SearchPresentationSpace(c); }},
        {fn::kQueryCursorLocation,
         [](Bridge& b, const Call& c) { return b.QueryCursor(c.length); }},
        {fn::kCopyPresentationSpaceToString,
         [](Bridge& b, const Call& c) { return b.CopyPresentationSpaceToString(c); }},
        {fn::kSetSessionParameters,
         [](Bridge& b, const Call& c) { return b.SetSessionParameters(c.data, c.length); }},
        {fn::kQuerySessions,
         [](Bridge& b, const Call& c) { return b.QuerySessions(c.data, c.length); }},
        {fn::kCopyOia, [](Bridge& b, const Call& c) { return b.CopyOia(c.data, *c.length); }},
        {fn::kQueryFieldAttribute,
         [](Bridge& b, const Call& c) { return b.QueryFieldAttribute(c.length, c.position); }},
        {fn::kCopyStringToPresentationSpace,
         [](Bridge& b, const Call& c) { return b.CopyString(c); }},
        {fn::kPause, [](Bridge& b, const Call& c) { return b.Pause(*c.length); }},
        {fn::kQuerySystem, [](Bridge& b, const Call& c) { return b.QuerySystem(c.data); }},
        {fn::kResetSystem, [](Bridge& b, const Call&) { return b.ResetSystem(); }},
        {fn::kQuerySessionStatus,
         [](Bridge& b, const Call& c) { return b.QuerySessionStatus(c.data, *c.length); }},
        {fn::kStartHostNotification,
         [](Bridge& b, const Call& c) { return b.StartHostNotification(c.data); }},
        {fn::kQueryHostUpdate, [](Bridge& b, const Call& c) { return b.QueryHostUpdate(c.data); }},
        {fn::kStopHostNotification,
         [](Bridge& b, const Call& c) { return b.StopHostNotification(c.data); }},
        {fn::kSearchField, [](Bridge& b, const Call& c) { return b.SearchField(c); }},
        {fn::kFindFieldPosition, [](Bridge& b, const Call& c) { return b.FindField(c, false); }},
        {fn::kFindFieldLength, [](Bridge& b, const Call& c) { return b.FindField(c, true); }},
        {fn::kCopyStringToField, [](Bridge& b, const Call& c) { return b.CopyStringToField(c); }},
        {fn::kCopyFieldToString, [](Bridge& b, const Call& c) { return b.CopyFieldToString(c); }},
        {fn::kSetCursor, [](Bridge& b, const Call& c) { return b.SetCursor(c.position); }},
        {fn::kConvertPositionOrRowCol,
         [](Bridge& b, const Call& c) {
             return b.ConvertPositionOrRowCol(c.data, c.length, c.position);
         }},
    };
    return kHandlers;
}

bool Bridge::Answers(std::int32_t function) const {
    return hllapi::FindHandler(Handlers(), function) != nullptr;
}

std::int32_t Bridge::Answer(const hllapi::Call& call) {
    const hllapi::Handler<Bridge>* handler = hllapi::FindHandler(Handlers(), call.info.number);
    if (!handler) return rc::kNotSupported;
    // A function that needs no connection may come before any Connect, or after a Disconnect:
    // it reads the settings then, as Connect does.
    if (!connected_ && call.info.number != hllapi::fn::kConnect) settings_ = settingsSource_();
    deadline_ = ScriptSession::Clock::now() + settings_.timeout;
    return handler->answer(*this, call);
}

ActionResult Bridge::Run(std::string_view action) {
    if (!settings_.valid) return {};
    ActionResult r = session_.Run(settings_.address, action, deadline_);
    if (r.outcome == ActionOutcome::Failed) return r;
    const Status& status = r.reply.status;
    for (const auto& line : r.reply.data) {
        if (line == "Operator error") operatorError_ = true;
    }
    if (status.KeyboardUnlocked()) operatorError_ = false;
    if (notifying_ && lastStatus_ &&
        (lastStatus_->keyboard != status.keyboard || lastStatus_->connected != status.connected)) {
        oiaUpdated_ = true;
    }
    lastStatus_ = status;
    return r;
}

std::optional<Reply> Bridge::Ask(std::string_view action) {
    ActionResult r = Run(action);
    if (r.outcome != ActionOutcome::Ok || !r.reply.status.connected) return std::nullopt;
    return std::move(r.reply);
}

std::int32_t Bridge::ReadText(const hllapi::Call& call, std::int32_t most,
                              std::string_view& text) const {
    // A zero byte ends the caller's text: the padding a caller adds beyond it is no part of it.
    std::size_t n = 0;
    if (!parameters_.endOfText) {
        if (*call.length <= 0) return rc::kParameterError;
        while (n < static_cast<std::size_t>(*call.length) && call.data[n] != '\0') ++n;
    } else {
        // Under STREOT no length vouches for the buffer: the string ends at its EOT character,
        // which must come within the longest string the function takes.
        if (!call.data) return rc::kParameterError;
        while (n <= static_cast<std::size_t>(most) && call.data[n] != parameters_.eot &&
               call.data[n] != '\0') {
            ++n;
        }
        if (n > static_cast<std::size_t>(most)) return rc::kParameterError;
    }
    if (n == 0) return rc::kParameterError;
    text = std::string_view(call.data, n);
    return rc::kOk;
}

std::optional<std::string> Bridge::ScreenBytes(const Reply& reply) const {
    const Status& status = reply.status;
    if (reply.data.size() != static_cast<std::size_t>(status.rows)) return std::nullopt;
    std::wstring screen;
    screen.reserve(static_cast<std::size_t>(status.Size()));
    const std::size_t columns = static_cast<std::size_t>(status.columns);
    for (const auto& line : reply.data) {
        std::wstring row = DecodeUtf8(line);
        row.resize(columns, L' ');
        screen += row;
    }
    // One byte per position, whatever the code page: a character it holds only as two bytes,
    // or not at all, becomes '?'.
    std::string bytes = codePage_.ToAnsi(screen);
    if (bytes.size() == screen.size()) return bytes;
    bytes.clear();
    for (wchar_t c : screen) {
        std::string one = codePage_.ToAnsi(std::wstring_view(&c, 1));
        bytes.push_back(one.size() == 1 ? one[0] : '?');
    }
    return bytes;
}

std::int32_t Bridge::Connect(const char* data, std::int32_t length) {
    if (length < 1) return rc::kParameterError;
    settings_ = settingsSource_();
    deadline_ = ScriptSession::Clock::now() + settings_.timeout;
    if (data[0] != kSessionId) return rc::kNotConnected;
    connected_ = false;
    if (!settings_.valid) return rc::kSystemError;
    ActionResult r = Run("Query(ConnectionState)");
    if (r.outcome != ActionOutcome::Ok) return rc::kSystemError;
    // An emulator without a host has no session to offer yet; Connect can be tried again.
    if (!r.reply.status.connected) return rc::kUnavailable;
    connected_ = true;
    return r.reply.status.KeyboardUnlocked() ? rc::kOk : rc::kInhibited;
}

std::int32_t Bridge::Disconnect() {
    // The bridge's own state only: s3270 stays connected to its host, which may hand out a new
    // terminal for every connection and never take one back.
    connected_ = false;
    return rc::kOk;
}

std::int32_t Bridge::SendKey(const hllapi::Call& call) {
    // A string longer than one call takes is refused unread.
    if (!parameters_.endOfText && *call.length > hllapi::kMaxSendKeyLength) {
        return rc::kParameterError;
    }
    std::string_view keys;
    if (std::int32_t code = ReadText(call, hllapi::kMaxSendKeyLength, keys); code != rc::kOk) {
        return code;
    }
    if (keys.size() > static_cast<std::size_t>(hllapi::kMaxSendKeyLength)) {
        return rc::kParameterError;
    }
    auto steps = ParseKeyString(keys, codePage_);
    if (!steps) return rc::kInhibited;

    ActionResult r = Run("Query(ConnectionState)");
    if (r.outcome != ActionOutcome::Ok || !r.reply.status.connected) return rc::kSystemError;
    Status status = r.reply.status;
    for (const KeyStep& step : *steps) {
        if (step.reset) {
            // The first Reset drops any queued keys and may leave the keyboard locked; a
            // second one unlocks it.
            for (int tries = 0; tries < 2; ++tries) {
                r = Run("Reset()");
                if (r.outcome == ActionOutcome::Failed) return rc::kSystemError;
                status = r.reply.status;
                if (status.KeyboardUnlocked()) break;
            }
            continue;
        }
        // Typing while the emulator waits for the host makes s3270 spin; keys wait for Reset.
        if (!status.KeyboardUnlocked()) return rc::kInhibited;
        r = Run(step.IsTyping() ? StringAction(step.text) : step.action);
        if (r.outcome == ActionOutcome::Failed) return rc::kSystemError;
        status = r.reply.status;
        if (!status.connected) return rc::kSystemError;
        if (r.outcome == ActionOutcome::Error) return rc::kInhibited;
    }
    return rc::kOk;
}

bool Bridge::WriteScreen(const hllapi::Call& call, const std::string& screen) const {
    // The caller's buffer holds the largest standard presentation space at most: a bigger screen
    // would run past it, so none of it is written.
    std::int32_t length = call.length ? *call.length : 0;
    std::int32_t most =
        hllapi::MostBytesWritten(call.info, length, static_cast<std::int32_t>(screen.size()));
    if (screen.size() > static_cast<std::size_t>(most)) return false;
    std::memcpy(call.data, screen.data(), screen.size());
    return true;
}

std::int32_t Bridge::CopyPresentationSpace(const hllapi::Call& call) {
    if (parameters_.attributes) {
        // Attribute bytes as they are: only ReadBuffer shows where they are.
        auto read = ReadScreen();
        if (!read) return rc::kSystemError;
        const auto& [screen, status] = *read;
        if (!WriteScreen(call, ShownBytes(screen, 0, screen.Size()))) return rc::kSystemError;
        return status.KeyboardUnlocked() ? rc::kOk : rc::kInhibited;
    }
    ActionResult r = Run("Ascii()");
    if (r.outcome != ActionOutcome::Ok || !r.reply.status.connected) return rc::kSystemError;
    auto bytes = ScreenBytes(r.reply);
    if (!bytes || !WriteScreen(call, *bytes)) return rc::kSystemError;
    return r.reply.status.KeyboardUnlocked() ? rc::kOk : rc::kInhibited;
}

std::int32_t Bridge::SearchPresentationSpace(const hllapi::Call& call) {
    std::string_view needle;
    if (std::int32_t code = ReadText(call, hllapi::kLargestPresentationSpace, needle);
        code != rc::kOk) {
        return code;
    }
    ActionResult r = Run("Ascii()");
    if (r.outcome != ActionOutcome::Ok || !r.reply.status.connected) return rc::kSystemError;
    // The caller's bytes are in the code page already, as is the screen after ScreenBytes.
    auto screen = ScreenBytes(r.reply);
    if (!screen) return rc::kSystemError;
    // Under SRCHALL the whole screen is searched and the position is not used.
    std::size_t from = 0;
    if (parameters_.searchFrom) {
        if (call.position < 1 || call.position > r.reply.status.Size()) {
            return rc::kInvalidPosition;
        }
        from = static_cast<std::size_t>(call.position - 1);
    }
    std::size_t found =
        parameters_.searchBackward ? screen->rfind(needle) : screen->find(needle, from);
    if (found != std::string::npos && found < from) found = std::string::npos;
    // The emulator writes the found position into the length argument.
    *call.length = found == std::string::npos ? 0 : static_cast<std::int32_t>(found) + 1;
    return found == std::string::npos ? rc::kNotFound : rc::kOk;
}

std::int32_t Bridge::QueryCursor(std::int32_t* length) {
    ActionResult r = Run("Query(Cursor)");
    if (r.outcome != ActionOutcome::Ok || !r.reply.status.connected) return rc::kSystemError;
    *length = r.reply.status.CursorOffset() + 1;
    return rc::kOk;
}

std::int32_t Bridge::CopyString(const hllapi::Call& call) {
    std::string_view bytes;
    if (std::int32_t code = ReadText(call, hllapi::kLargestPresentationSpace, bytes);
        code != rc::kOk) {
        return code;
    }
    std::wstring text = FromCaller(bytes);
    if (!Typeable(text)) return rc::kParameterError;
    auto read = ReadScreen();
    if (!read) return rc::kSystemError;
    const auto& [screen, status] = *read;
    const int size = status.Size();
    if (call.position < 1 || call.position > size) return rc::kInvalidPosition;
    if (!status.KeyboardUnlocked()) return rc::kInhibited;
    const int start = call.position - 1;
    if (screen.Refuses(start)) return rc::kInhibited;
    // The field runs to the next attribute, wrapping at the end of the screen as the buffer does;
    // an unformatted screen is one field to its end.
    int room = size - start;
    if (screen.formatted) {
        const int attribute = screen.FieldAttribute(start);
        room = screen.FieldLength(attribute) - (start - screen.FieldStart(attribute) + size) % size;
    }
    std::int32_t code = rc::kOk;
    if (text.size() > static_cast<std::size_t>(room)) {
        // Typing on past the field would lock the keyboard; the part that fits is written.
        text.resize(static_cast<std::size_t>(room));
        code = rc::kTruncated;
    }
    std::int32_t typed = TypeAt(start, text, status.CursorOffset());
    return typed == rc::kOk ? code : typed;
}

bool Bridge::Typeable(std::wstring_view text) {
    // s3270's String() would take a control character for a key.
    for (wchar_t c : text) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::int32_t Bridge::TypeAt(int offset, std::wstring_view text, int cursor) {
    ActionResult r = Run("MoveCursor(" + std::to_string(offset) + ")");
    if (r.outcome != ActionOutcome::Ok) return rc::kSystemError;
    r = Run(StringAction(text));
    if (r.outcome == ActionOutcome::Failed) return rc::kSystemError;
    if (r.outcome == ActionOutcome::Error) return rc::kInhibited;
    // Copying a string leaves the cursor where it was.
    r = Run("MoveCursor(" + std::to_string(cursor) + ")");
    if (r.outcome != ActionOutcome::Ok) return rc::kSystemError;
    return rc::kOk;
}

std::int32_t Bridge::SetCursor(std::int32_t position) {
    ActionResult r = Run("Query(Cursor)");
    if (r.outcome != ActionOutcome::Ok || !r.reply.status.connected) return rc::kSystemError;
    const Status status = r.reply.status;
    // s3270 clamps a position off the screen without a word, so the range is checked here.
    if (position < 1 || position > status.Size()) return rc::kInvalidPosition;
    // A move while locked is dropped or queued behind the host's answer.
    if (!status.KeyboardUnlocked()) return rc::kBusy;
    r = Run("MoveCursor(" + std::to_string(position - 1) + ")");
    if (r.outcome != ActionOutcome::Ok) return rc::kSystemError;
    if (r.reply.status.CursorOffset() != position - 1) return rc::kSystemError;
    return rc::kOk;
}

}  // namespace s3270
