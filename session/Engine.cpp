// The functions' rules, each written once: the checks in their order, the codes, and what goes
// into the caller's buffer and length.
#include "session/Engine.h"

#include <algorithm>
#include <cstring>

#include "session/Records.h"

namespace session {

namespace rc = hllapi::rc;
using hllapi::Call;
using hllapi::Key;
using hllapi::KeyToken;

namespace {

constexpr std::int64_t kHalfSecond = 500;
// TWAIT waits a minute for the host; an interruptible Pause of 0 waits up to 20 minutes.
constexpr std::int64_t kTimedWait = 120 * kHalfSecond;
constexpr std::int32_t kLongestInterruptiblePause = 2400;

bool HasControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool InScreen(std::int32_t position, const View& view) {
    return position >= 1 && position <= view.Size();
}

}  // namespace

bool View::Formatted() const {
    return std::any_of(attributes.begin(), attributes.end(), [](int a) { return a >= 0; });
}

int View::AttributeOf(int offset) const {
    for (int step = 0; step < Size(); ++step) {
        const int at = Wrap(offset - step);
        if (IsAttribute(at)) return at;
    }
    return -1;
}

int View::FieldLength(int attribute) const {
    int length = 0;
    while (length < Size() - 1 && !IsAttribute(Wrap(attribute + 1 + length))) ++length;
    return length;
}

bool View::Refuses(int offset) const {
    const int attribute = AttributeOf(offset);
    if (attribute < 0) return false;
    return attribute == offset || ProtectedField(attribute);
}

std::span<const hllapi::Handler<Engine>> Engine::Handlers() {
    namespace fn = hllapi::fn;
    using E = Engine;
    static constexpr hllapi::Handler<Engine> kHandlers[] = {
        {fn::kConnect, [](E& e, const Call& c) { return e.Connect(c); }},
        {fn::kDisconnect, [](E& e, const Call&) { return e.Disconnect(); }},
        {fn::kSendKey, [](E& e, const Call& c) { return e.SendKey(c); }},
        {fn::kWait, [](E& e, const Call&) { return e.Wait(); }},
        {fn::kCopyPresentationSpace, [](E& e, const Call& c) { return e.CopyPresentationSpace(c); }},
        {fn::kSearchPresentationSpace,
         [](E& e, const Call& c) { return e.SearchPresentationSpace(c); }},
        {fn::kQueryCursorLocation, [](E& e, const Call& c) { return e.QueryCursorLocation(c); }},
        {fn::kCopyPresentationSpaceToString,
         [](E& e, const Call& c) { return e.CopyPresentationSpaceToString(c); }},
        {fn::kSetSessionParameters, [](E& e, const Call& c) { return e.SetSessionParameters(c); }},
        {fn::kQuerySessions, [](E& e, const Call& c) { return e.QuerySessions(c); }},
        {fn::kCopyOia, [](E& e, const Call& c) { return e.CopyOia(c); }},
        {fn::kQueryFieldAttribute, [](E& e, const Call& c) { return e.QueryFieldAttribute(c); }},
        {fn::kCopyStringToPresentationSpace,
         [](E& e, const Call& c) { return e.CopyStringToPresentationSpace(c); }},
        {fn::kPause, [](E& e, const Call& c) { return e.Pause(c); }},
        {fn::kQuerySystem, [](E& e, const Call& c) { return e.QuerySystem(c); }},
        {fn::kResetSystem, [](E& e, const Call&) { return e.ResetSystem(); }},
        {fn::kQuerySessionStatus, [](E& e, const Call& c) { return e.QuerySessionStatus(c); }},
        {fn::kStartHostNotification,
         [](E& e, const Call& c) { return e.StartHostNotification(c); }},
        {fn::kQueryHostUpdate, [](E& e, const Call& c) { return e.QueryHostUpdate(c); }},
        {fn::kStopHostNotification, [](E& e, const Call& c) { return e.StopHostNotification(c); }},
        {fn::kSearchField, [](E& e, const Call& c) { return e.SearchField(c); }},
        {fn::kFindFieldPosition, [](E& e, const Call& c) { return e.FindField(c, false); }},
        {fn::kFindFieldLength, [](E& e, const Call& c) { return e.FindField(c, true); }},
        {fn::kCopyStringToField, [](E& e, const Call& c) { return e.CopyStringToField(c); }},
        {fn::kCopyFieldToString, [](E& e, const Call& c) { return e.CopyFieldToString(c); }},
        {fn::kSetCursor, [](E& e, const Call& c) { return e.SetCursor(c); }},
        {fn::kConvertPositionOrRowCol,
         [](E& e, const Call& c) { return e.ConvertPositionOrRowCol(c); }},
    };
    return kHandlers;
}

bool Engine::Answers(std::int32_t function) {
    return hllapi::FindHandler(Handlers(), function) != nullptr;
}

std::int32_t Engine::Answer(const Call& call, Terminals& terminals) {
    const hllapi::Handler<Engine>* handler = hllapi::FindHandler(Handlers(), call.info.number);
    if (!handler) return rc::kNotSupported;
    // A session that has gone away since Connect is no longer connected.
    if (connected_ && !terminals.Find(connected_)) connected_ = 0;
    terminals_ = &terminals;
    const std::int32_t code = handler->answer(*this, call);
    terminals_ = nullptr;
    return code;
}

Terminal& Engine::Current() const {
    return *terminals_->Find(connected_);
}

char Engine::Resolve(char name) const {
    if (name == ' ' || name == '\0') return connected_;
    return terminals_->Find(name) ? name : 0;
}

std::int32_t Engine::ReadText(const Call& call, int most, std::string_view& text) const {
    const bool zeroEnds = !terminals_->Library().zeroBytesAreText;
    std::size_t n = 0;
    if (!parameters_.endOfText) {
        if (*call.length <= 0) return rc::kParameterError;
        n = static_cast<std::size_t>(*call.length);
        if (zeroEnds) n = std::find(call.data, call.data + n, '\0') - call.data;
    } else {
        // Under STREOT no length vouches for the buffer: the string ends at its EOT character,
        // which must come within the longest string the function takes.
        if (!call.data) return rc::kParameterError;
        while (n <= static_cast<std::size_t>(most) && call.data[n] != parameters_.eot &&
               !(zeroEnds && call.data[n] == '\0')) {
            ++n;
        }
        if (n > static_cast<std::size_t>(most)) return rc::kParameterError;
    }
    if (n == 0) return rc::kParameterError;
    text = std::string_view(call.data, n);
    return rc::kOk;
}

std::optional<View> Engine::ReadScreen(bool withAttributes) const {
    std::optional<View> view = Current().Read(withAttributes || parameters_.attributes);
    if (!view || !view->state.online || view->Size() <= 0 ||
        view->text.size() != static_cast<std::size_t>(view->Size())) {
        return std::nullopt;
    }
    return view;
}

std::string Engine::Shown(const View& view, int first, int count) const {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int at = view.Wrap(first + i);
        if (parameters_.attributes && !view.attributes.empty() && view.IsAttribute(at)) {
            bytes.push_back(static_cast<char>(view.attributes[static_cast<std::size_t>(at)]));
        } else {
            bytes.push_back(view.text[static_cast<std::size_t>(at)]);
        }
    }
    return bytes;
}

std::int32_t Engine::CopyCode(const State& state) {
    // The data is copied also while the host is busy or the keyboard is locked; the code tells
    // the caller so.
    switch (state.keyboard) {
        case Keyboard::Busy:
            return rc::kBusy;
        case Keyboard::OperatorError:
            return rc::kInhibited;
        default:
            return rc::kOk;
    }
}

std::size_t Engine::Find(std::string_view haystack, std::string_view text,
                         std::size_t from) const {
    if (!parameters_.searchBackward) return haystack.find(text, from);
    const std::size_t found = haystack.rfind(text);
    return found != std::string_view::npos && found >= from ? found : std::string_view::npos;
}

std::int32_t Engine::Connect(const Call& call) {
    if (*call.length < 1) return rc::kParameterError;
    const char name = call.data[0];
    Terminal* terminal = terminals_->Find(name);
    if (!terminal) return rc::kNotConnected;
    // Connecting to a session gives up the one connected before, whatever its terminal says.
    connected_ = 0;
    std::optional<State> state = terminal->Look();
    if (!state) return rc::kSystemError;
    // A terminal without its host has no session to offer yet; Connect can be tried again.
    if (!state->online) return rc::kUnavailable;
    connected_ = name;
    // Connected either way; the code says whether the session takes input now.
    return CopyCode(*state);
}

std::int32_t Engine::Disconnect() {
    connected_ = 0;
    return rc::kOk;
}

std::int32_t Engine::SendKey(const Call& call) {
    // A string longer than one call takes is refused unread.
    if (!parameters_.endOfText && *call.length > hllapi::kMaxSendKeyLength) {
        return rc::kParameterError;
    }
    std::string_view keys;
    if (std::int32_t code = ReadText(call, hllapi::kMaxSendKeyLength, keys); code != rc::kOk) {
        return code;
    }
    const hllapi::KeyTokens parsed = hllapi::TokenizeKeys(keys);
    if (!parsed.ok) return rc::kInhibited;
    Terminal& terminal = Current();
    // A key the terminal does not have refuses the string as a fault does: before any key runs.
    for (const KeyToken& key : parsed.tokens) {
        if (!terminal.Presses(key)) return rc::kInhibited;
    }
    std::optional<State> state = terminal.Look();
    if (!state || !state->online) return rc::kSystemError;
    const std::vector<KeyToken>& tokens = parsed.tokens;
    for (std::size_t i = 0; i < tokens.size();) {
        Done done = Done::Ok;
        if (tokens[i].key == Key::Reset) {
            done = terminal.Reset();
            ++i;
            if (done == Done::Refused) {
                return terminal.Last().keyboard == Keyboard::Busy ? rc::kBusy : rc::kInhibited;
            }
        } else {
            // While the host has not answered no key reaches it; a locked keyboard takes nothing
            // but Reset, the way an operator error is cleared.
            const State now = terminal.Last();
            if (now.keyboard == Keyboard::Busy) return rc::kBusy;
            if (now.keyboard == Keyboard::OperatorError) return rc::kInhibited;
            if (tokens[i].key == Key::Character) {
                std::string run;
                while (i < tokens.size() && tokens[i].key == Key::Character) {
                    run.push_back(tokens[i++].character);
                }
                done = terminal.Type(run);
            } else {
                done = terminal.Press(tokens[i++]);
            }
            if (done == Done::Refused) return rc::kInhibited;
        }
        if (done == Done::Failed || !terminal.Last().online) return rc::kSystemError;
    }
    return rc::kOk;
}

std::int32_t Engine::Wait() {
    Terminal& terminal = Current();
    std::optional<State> state = terminal.Look();
    if (!state || !state->online) return rc::kSystemError;
    // An operator error does not clear by waiting: only Reset does.
    if (state->keyboard != Keyboard::Busy) return CopyCode(*state);
    if (parameters_.wait == Parameters::Wait::None) return rc::kBusy;
    const std::int64_t limit = parameters_.wait == Parameters::Wait::Timed ? kTimedWait : -1;
    if (!terminal.Await(Until::Unlock, limit)) return rc::kSystemError;
    const State after = terminal.Last();
    if (!after.online) return rc::kSystemError;
    // Still waiting when the time was up: as TWAIT after its minute, and LWAIT after the longest
    // the terminal may wait.
    return CopyCode(after);
}

std::int32_t Engine::CopyPresentationSpace(const Call& call) {
    std::optional<View> view = ReadScreen(false);
    if (!view) return rc::kSystemError;
    // The caller's buffer holds the largest standard presentation space at most: a bigger screen
    // would run past it, so none of it is written.
    const std::int32_t most =
        hllapi::MostBytesWritten(call.info, call.length ? *call.length : 0, view->Size());
    if (view->Size() > most) return rc::kSystemError;
    const std::string bytes = Shown(*view, 0, view->Size());
    std::memcpy(call.data, bytes.data(), bytes.size());
    return CopyCode(view->state);
}

std::int32_t Engine::SearchPresentationSpace(const Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, Current().LongestText(), text); code != rc::kOk) {
        return code;
    }
    std::optional<View> view = ReadScreen(false);
    if (!view) return rc::kSystemError;
    // Under SRCHALL the whole screen is searched and the position is not used.
    std::size_t from = 0;
    if (parameters_.searchFrom) {
        if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
        from = static_cast<std::size_t>(call.position - 1);
    }
    const std::size_t found = Find(view->text, text, from);
    // The emulator writes the found position into the length argument.
    *call.length = found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found) + 1;
    return found == std::string_view::npos ? rc::kNotFound : rc::kOk;
}

std::int32_t Engine::QueryCursorLocation(const Call& call) {
    std::optional<State> state = Current().Look();
    if (!state || !state->online) return rc::kSystemError;
    *call.length = state->cursor + 1;
    return rc::kOk;
}

std::int32_t Engine::CopyPresentationSpaceToString(const Call& call) {
    const std::int32_t length = *call.length;
    if (length <= 0) return rc::kParameterError;
    std::optional<View> view = ReadScreen(false);
    if (!view) return rc::kSystemError;
    if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
    if (length > view->Size() - call.position + 1) return rc::kParameterError;
    const std::string bytes = Shown(*view, call.position - 1, length);
    std::memcpy(call.data, bytes.data(), bytes.size());
    return CopyCode(view->state);
}

std::int32_t Engine::SetSessionParameters(const Call& call) {
    // No list of options is longer than the largest screen: a longer length is refused unread.
    if (*call.length <= 0 || *call.length > hllapi::kLargestPresentationSpace) {
        *call.length = 0;
        return rc::kParameterError;
    }
    // Read for its length whatever STREOT says.
    std::size_t n = static_cast<std::size_t>(*call.length);
    if (!terminals_->Library().zeroBytesAreText) {
        n = std::find(call.data, call.data + n, '\0') - call.data;
    }
    const ParameterCount count = ApplyParameters(std::string_view(call.data, n), parameters_);
    // The valid options are set; the length tells how many there were when one was not.
    if (!count.anyInvalid && count.valid > 0) return rc::kOk;
    *call.length = count.valid;
    return rc::kParameterError;
}

std::int32_t Engine::QuerySessions(const Call& call) {
    const std::string_view names = terminals_->Names();
    const std::int32_t sessions = static_cast<std::int32_t>(names.size());
    // The length comes back as the number of sessions, also when the buffer is too small for
    // them, so the caller can size it.
    const bool fits = *call.length >= sessions * hllapi::kSessionRecordBytes;
    *call.length = sessions;
    if (!fits) return rc::kParameterError;
    std::string records;
    for (char name : names) {
        std::optional<std::pair<int, int>> shape = terminals_->Find(name)->Shape();
        if (!shape) return rc::kSystemError;
        records += SessionRecord(name, terminals_->Library().longName,
                                 shape->first * shape->second);
    }
    std::memcpy(call.data, records.data(), records.size());
    return rc::kOk;
}

std::int32_t Engine::CopyOia(const Call& call) {
    if (*call.length < hllapi::kOiaBytes) return rc::kParameterError;
    std::optional<State> state = Current().Look();
    if (!state || !state->online) return rc::kSystemError;
    const std::string oia = OiaRecord(connected_, *state);
    std::memcpy(call.data, oia.data(), oia.size());
    // As Copy PS: the OIA tells what holds the keyboard, the code says that it is held.
    return CopyCode(*state);
}

std::int32_t Engine::QueryFieldAttribute(const Call& call) {
    std::optional<View> view = ReadScreen(true);
    if (!view) return rc::kSystemError;
    if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
    if (!view->Formatted()) {
        *call.length = 0;
        return rc::kNotFound;
    }
    *call.length = view->attributes[static_cast<std::size_t>(view->AttributeOf(call.position - 1))];
    return rc::kOk;
}

std::int32_t Engine::WriteInto(int start, int room, std::string_view text) {
    // Only the bytes that fit are written: the rest of the string is never looked at.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(room));
    const Done done = Current().Write(start, text.substr(0, count));
    if (done == Done::Failed) return rc::kSystemError;
    if (done == Done::Refused) return rc::kInhibited;
    return text.size() > count ? rc::kTruncated : rc::kOk;
}

std::int32_t Engine::CopyStringToPresentationSpace(const Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, Current().LongestText(), text); code != rc::kOk) {
        return code;
    }
    if (!terminals_->Library().writesControlBytes && HasControlBytes(text)) {
        return rc::kParameterError;
    }
    std::optional<View> view = ReadScreen(true);
    if (!view) return rc::kSystemError;
    if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
    const int start = call.position - 1;
    if (view->state.keyboard != Keyboard::Free || view->Refuses(start)) return rc::kInhibited;
    // The string goes into the field holding the position, up to its end (wrapping at the end of
    // the screen as the buffer does); an unformatted screen is one field to the screen's end.
    int room = view->Size() - start;
    if (view->Formatted()) {
        const int attribute = view->AttributeOf(start);
        room = view->FieldLength(attribute) - view->Wrap(start - view->FieldStart(attribute));
    }
    return WriteInto(start, room, text);
}

std::int32_t Engine::Pause(const Call& call) {
    std::int32_t halfSeconds = *call.length;
    if (halfSeconds < 0) return rc::kParameterError;
    const bool interruptible = parameters_.interruptiblePause && notifying_;
    if (parameters_.interruptiblePause && halfSeconds == 0) {
        halfSeconds = kLongestInterruptiblePause;
    }
    const std::int64_t duration = halfSeconds * kHalfSecond;
    // Pause needs no connection: it keeps the time of the session notified, the one connected,
    // or the first.
    Terminal* terminal = notifying_ ? terminals_->Find(notified_)
                         : connected_ ? &Current()
                                      : terminals_->Find(terminals_->Names().front());
    if (!interruptible) {
        return terminal->Await(Until::Time, duration) ? rc::kOk : rc::kSystemError;
    }
    // The terminal waits for the host's output; then the engine looks whether an update of the
    // kind notified came, and waits again until the pause is over.
    const std::int64_t end = terminal->Now() + duration;
    for (;;) {
        std::optional<std::pair<bool, bool>> pending = Pending();
        if (!pending) return rc::kSystemError;
        if (pending->first || pending->second) return rc::kHostUpdated;
        const std::int64_t now = terminal->Now();
        if (now >= end) return rc::kOk;
        if (!terminal->Await(Until::Output, end - now)) return rc::kSystemError;
    }
}

std::int32_t Engine::QuerySystem(const Call& call) {
    const std::string system = SystemRecord();
    std::memcpy(call.data, system.data(), system.size());
    return rc::kOk;
}

std::int32_t Engine::ResetSystem() {
    parameters_ = Parameters{};
    notifying_ = false;
    connected_ = 0;
    return rc::kOk;
}

std::int32_t Engine::QuerySessionStatus(const Call& call) {
    if (*call.length < hllapi::kSessionStatusBytes) return rc::kParameterError;
    const char name = Resolve(call.data[0]);
    if (!name) return rc::kNotConnected;
    std::optional<Description> description = terminals_->Find(name)->Describe();
    if (!description) return rc::kSystemError;
    const std::string status = StatusRecord(name, terminals_->Library().longName, *description);
    std::memcpy(call.data, status.data(), status.size());
    return rc::kOk;
}

std::optional<std::pair<bool, bool>> Engine::Pending() {
    std::optional<Updates> updates = terminals_->Find(notified_)->HostUpdates();
    if (!updates) return std::nullopt;
    return std::make_pair(updates->screen != seen_.screen && notifyMode_ != 'O',
                          updates->oia != seen_.oia && notifyMode_ != 'P');
}

std::int32_t Engine::StartHostNotification(const Call& call) {
    const char name = Resolve(call.data[0]);
    if (!name) return rc::kNotConnected;
    const char mode = call.data[1];
    if (mode != 'P' && mode != 'O' && mode != 'B') return rc::kParameterError;
    std::optional<Updates> updates = terminals_->Find(name)->HostUpdates();
    if (!updates) return rc::kSystemError;
    // Starting again starts afresh, with the new mode and nothing pending.
    notifying_ = true;
    notified_ = name;
    notifyMode_ = mode;
    seen_ = *updates;
    return rc::kOk;
}

std::int32_t Engine::QueryHostUpdate(const Call& call) {
    const char name = Resolve(call.data[0]);
    if (!name) return rc::kNotConnected;
    if (!notifying_ || name != notified_) return rc::kNotStarted;
    std::optional<Updates> updates = terminals_->Find(name)->HostUpdates();
    if (!updates) return rc::kSystemError;
    const bool ps = updates->screen != seen_.screen && notifyMode_ != 'O';
    const bool oia = updates->oia != seen_.oia && notifyMode_ != 'P';
    // Each update is reported once: the next query sees only what came after this one.
    seen_ = *updates;
    return ps && oia ? rc::kBothUpdated : ps ? rc::kPsUpdated : oia ? rc::kOiaUpdated : rc::kOk;
}

std::int32_t Engine::StopHostNotification(const Call& call) {
    const char name = Resolve(call.data[0]);
    if (!name) return rc::kNotConnected;
    if (!notifying_ || name != notified_) return rc::kNotStarted;
    notifying_ = false;
    return rc::kOk;
}

std::int32_t Engine::SearchField(const Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, Current().LongestText(), text); code != rc::kOk) {
        return code;
    }
    std::optional<View> view = ReadScreen(true);
    if (!view) return rc::kSystemError;
    if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
    *call.length = 0;
    const int attribute = view->AttributeOf(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    // The field as one run of text from its first position, also where it wraps around the
    // screen's end; a position on the attribute searches the field the attribute starts.
    const int first = view->FieldStart(attribute);
    const std::string field = Shown(*view, first, view->FieldLength(attribute));
    std::size_t from = 0;
    if (parameters_.searchFrom && call.position - 1 != attribute) {
        from = static_cast<std::size_t>(view->Wrap(call.position - 1 - first));
    }
    const std::size_t found = Find(field, text, from);
    if (found == std::string_view::npos) return rc::kNotFound;
    *call.length = view->Wrap(first + static_cast<int>(found)) + 1;
    return rc::kOk;
}

std::int32_t Engine::FindField(const Call& call, bool wantLength) {
    const std::string_view code(call.data, 2);
    static constexpr std::string_view kCodes[] = {"  ", "T ", "P ", "N ", "NP", "NU", "PP", "PU"};
    if (std::find(std::begin(kCodes), std::end(kCodes), code) == std::end(kCodes)) {
        return rc::kParameterError;
    }
    std::optional<View> view = ReadScreen(true);
    if (!view) return rc::kSystemError;
    if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
    *call.length = 0;
    const int current = view->AttributeOf(call.position - 1);
    if (current < 0) return rc::kNotFound;
    int target = current;
    if (code[0] == 'N' || code[0] == 'P') {
        const int step = code[0] == 'N' ? 1 : -1;
        target = -1;
        // The next (or previous) attribute of the kind asked for, around the screen; the field
        // the search started from is not one of them.
        for (int k = 1; k < view->Size(); ++k) {
            const int at = view->Wrap(current + step * k);
            if (!view->IsAttribute(at)) continue;
            const bool isProtected = view->ProtectedField(at);
            if ((code[1] == 'P' && !isProtected) || (code[1] == 'U' && isProtected)) continue;
            target = at;
            break;
        }
        if (target < 0) return rc::kNotFound;
    }
    const int length = view->FieldLength(target);
    if (length == 0) return rc::kZeroLengthField;
    *call.length = wantLength ? length : view->FieldStart(target) + 1;
    return rc::kOk;
}

std::int32_t Engine::CopyStringToField(const Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, Current().LongestText(), text); code != rc::kOk) {
        return code;
    }
    if (!terminals_->Library().writesControlBytes && HasControlBytes(text)) {
        return rc::kParameterError;
    }
    std::optional<View> view = ReadScreen(true);
    if (!view) return rc::kSystemError;
    if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
    const int attribute = view->AttributeOf(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    const int length = view->FieldLength(attribute);
    if (length == 0) return rc::kZeroLengthField;
    if (view->state.keyboard != Keyboard::Free || view->ProtectedField(attribute)) {
        return rc::kInhibited;
    }
    // The string goes to the start of the field, wherever in it the position points.
    return WriteInto(view->FieldStart(attribute), length, text);
}

std::int32_t Engine::CopyFieldToString(const Call& call) {
    const std::int32_t length = *call.length;
    if (length <= 0) return rc::kParameterError;
    std::optional<View> view = ReadScreen(true);
    if (!view) return rc::kSystemError;
    if (!InScreen(call.position, *view)) return rc::kInvalidPosition;
    const int attribute = view->AttributeOf(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    const int size = view->FieldLength(attribute);
    if (size == 0) return rc::kZeroLengthField;
    const int count = std::min(size, length);
    const std::string bytes = Shown(*view, view->FieldStart(attribute), count);
    std::memcpy(call.data, bytes.data(), bytes.size());
    // The length becomes the bytes copied; the code says when field and buffer differ.
    *call.length = count;
    return size != length ? rc::kTruncated : rc::kOk;
}

std::int32_t Engine::SetCursor(const Call& call) {
    Terminal& terminal = Current();
    std::optional<State> state = terminal.Look();
    if (!state || !state->online) return rc::kSystemError;
    if (call.position < 1 || call.position > state->Size()) return rc::kInvalidPosition;
    // No move reaches a host that has not answered; a terminal that drops moves while an
    // operator error holds the keyboard is as busy for them.
    if (state->keyboard == Keyboard::Busy ||
        (state->keyboard == Keyboard::OperatorError &&
         !terminals_->Library().movesCursorWhileLocked)) {
        return rc::kBusy;
    }
    const Done done = terminal.MoveCursor(call.position - 1);
    if (done == Done::Failed) return rc::kSystemError;
    return done == Done::Refused ? rc::kBusy : rc::kOk;
}

std::int32_t Engine::ConvertPositionOrRowCol(const Call& call) {
    // The code carries the answer here: a column or a position, 0 for a bad one.
    const char name = Resolve(call.data[0]);
    if (!name) return rc::kInvalidSessionId;
    const char kind = call.data[1];
    if (kind != 'P' && kind != 'R') return rc::kInvalidConversion;
    // The code has no room for a system error: a terminal that cannot say its shape has no
    // session to convert for.
    std::optional<std::pair<int, int>> shape = terminals_->Find(name)->Shape();
    if (!shape) return rc::kInvalidSessionId;
    const auto [rows, columns] = *shape;
    if (kind == 'P') {
        if (call.position < 1 || call.position > rows * columns) {
            *call.length = 0;
            return 0;
        }
        *call.length = (call.position - 1) / columns + 1;
        return (call.position - 1) % columns + 1;
    }
    const std::int32_t row = *call.length;
    if (row < 1 || row > rows) {
        *call.length = 0;
        return 0;
    }
    if (call.position < 1 || call.position > columns) return 0;
    return (row - 1) * columns + call.position;
}

}  // namespace session
