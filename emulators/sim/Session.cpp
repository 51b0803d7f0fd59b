// The simulated session: a 3270 presentation space with field attributes, the cursor and the
// keyboard lock, and a small host that answers AID keys with new screens.
#include "emulators/sim/Session.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace sim {

namespace rc = hllapi::rc;
using hllapi::Key;
using hllapi::KeyToken;

namespace {

int Offset(int row, int column) {
    return (row - 1) * kColumns + (column - 1);
}

int Wrap(int offset) {
    return ((offset % kScreenSize) + kScreenSize) % kScreenSize;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The name a host shows for an AID key: "ENTER", "CLEAR", "PF7", "PA2".
std::string AidName(const KeyToken& key) {
    switch (key.key) {
        case Key::Enter:
            return "ENTER";
        case Key::Clear:
            return "CLEAR";
        case Key::Pf:
            return "PF" + std::to_string(key.number);
        case Key::Pa:
            return "PA" + std::to_string(key.number);
        default:
            return "";
    }
}

constexpr std::string_view kHelpMessage =
    "Type into the input fields, then press ENTER to send them; PF3 comes back here.";

constexpr std::int64_t kHalfSecond = 500;
// TWAIT waits a minute for the host; an interruptible Pause of 0 waits up to 20 minutes.
constexpr std::int64_t kTimedWait = 120 * kHalfSecond;
constexpr std::int32_t kLongestInterruptiblePause = 2400;

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void PutWord(char* at, std::uint16_t value) {
    // Binary numbers go out as the caller's 16-bit word: low byte first.
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

// The half seconds a command line of "SLOW" or "SLOW n" asks the host to take, or 0.
int SlowCommand(std::string_view command) {
    while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
    if (command.size() < 4) return 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (Upper(command[i]) != "SLOW"[i]) return 0;
    }
    command.remove_prefix(4);
    while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
    if (command.empty()) return kSlowDefault;
    int halfSeconds = 0;
    for (char c : command) {
        if (c < '0' || c > '9') return 0;
        halfSeconds = std::min(halfSeconds * 10 + (c - '0'), kSlowLongest);
    }
    return halfSeconds;
}

}  // namespace

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Session::Session(Clock clock) : clock_(clock) {
    ShowWelcome("");
}

std::int32_t Session::Call(std::int32_t* function, char* data, std::int32_t* length,
                           std::int32_t* position) {
    return hllapi::Dispatch(*this, function, data, length, position);
}

std::span<const hllapi::Handler<Session>> Session::Handlers() {
    using hllapi::Call;
    namespace fn = hllapi::fn;
    static constexpr hllapi::Handler<Session> kHandlers[] = {
        {fn::kConnect, [](Session& s, const Call& c) { return s.Connect(c.data, *c.length); }},
        {fn::kDisconnect, [](Session& s, const Call&) { return s.Disconnect(); }},
        {fn::kSendKey, [](Session& s, const Call& c) { return s.SendKey(c); }},
        {fn::kWait, [](Session& s, const Call&) { return s.Wait(); }},
        {fn::kCopyPresentationSpace,
         [](Session& s, const Call& c) { return s.CopyPresentationSpace(c.data); }},
        {fn::kSearchPresentationSpace,
         [](Session& s, const Call& c) { return s.SearchPresentationSpace(c); }},
        {fn::kQueryCursorLocation,
         [](Session& s, const Call& c) { return s.QueryCursorLocation(c.length); }},
        {fn::kCopyPresentationSpaceToString,
         [](Session& s, const Call& c) { return s.CopyPresentationSpaceToString(c); }},
        {fn::kSetSessionParameters,
         [](Session& s, const Call& c) { return s.SetSessionParameters(c.data, c.length); }},
        {fn::kQuerySessions,
         [](Session& s, const Call& c) { return s.QuerySessions(c.data, c.length); }},
        {fn::kCopyOia, [](Session& s, const Call& c) { return s.CopyOia(c.data, *c.length); }},
        {fn::kQueryFieldAttribute,
         [](Session& s, const Call& c) { return s.QueryFieldAttribute(c.length, c.position); }},
        {fn::kCopyStringToPresentationSpace,
         [](Session& s, const Call& c) { return s.CopyStringToPresentationSpace(c); }},
        {fn::kPause, [](Session& s, const Call& c) { return s.Pause(*c.length); }},
        {fn::kQuerySystem, [](Session& s, const Call& c) { return s.QuerySystem(c.data); }},
        {fn::kResetSystem, [](Session& s, const Call&) { return s.ResetSystem(); }},
        {fn::kQuerySessionStatus,
         [](Session& s, const Call& c) { return s.QuerySessionStatus(c.data, *c.length); }},
        {fn::kStartHostNotification,
         [](Session& s, const Call& c) { return s.StartHostNotification(c.data); }},
        {fn::kQueryHostUpdate, [](Session& s, const Call& c) { return s.QueryHostUpdate(c.data); }},
        {fn::kStopHostNotification,
         [](Session& s, const Call& c) { return s.StopHostNotification(c.data); }},
        {fn::kSearchField, [](Session& s, const Call& c) { return s.SearchField(c); }},
        {fn::kFindFieldPosition, [](Session& s, const Call& c) { return s.FindField(c, false); }},
        {fn::kFindFieldLength, [](Session& s, const Call& c) { return s.FindField(c, true); }},
        {fn::kCopyStringToField, [](Session& s, const Call& c) { return s.CopyStringToField(c); }},
        {fn::kCopyFieldToString, [](Session& s, const Call& c) { return s.CopyFieldToString(c); }},
        {fn::kSetCursor, [](Session& s, const Call& c) { return s.SetCursor(c.position); }},
        {fn::kConvertPositionOrRowCol,
         [](Session& s, const Call& c) {
             return s.ConvertPositionOrRowCol(c.data, c.length, c.position);
         }},
    };
    return kHandlers;
}

bool Session::Answers(std::int32_t function) const {
    return hllapi::FindHandler(Handlers(), function) != nullptr;
}

std::int32_t Session::Answer(const hllapi::Call& call) {
    const hllapi::Handler<Session>* handler = hllapi::FindHandler(Handlers(), call.info.number);
    if (!handler) return rc::kNotSupported;
    // A slow host whose time has come has answered by the time the next call looks.
    CatchUp();
    return handler->answer(*this, call);
}

std::int32_t Session::ReadText(const hllapi::Call& call, std::int32_t most,
                               std::string_view& text) const {
    if (!parameters_.endOfText) {
        if (*call.length <= 0) return rc::kParameterError;
        text = std::string_view(call.data, static_cast<std::size_t>(*call.length));
        return rc::kOk;
    }
    // Under STREOT the dispatch has not seen a length to vouch for the buffer: the string ends
    // at its EOT character, which must come within the longest string the function takes.
    if (!call.data) return rc::kParameterError;
    for (std::int32_t i = 0; i <= most; ++i) {
        if (call.data[i] != parameters_.eot) continue;
        if (i == 0) return rc::kParameterError;
        text = std::string_view(call.data, static_cast<std::size_t>(i));
        return rc::kOk;
    }
    return rc::kParameterError;
}

bool Session::Names(char name) const {
    return name == 'A' || ((name == ' ' || name == '\0') && connected_);
}

std::int32_t Session::Connect(const char* data, std::int32_t length) {
    if (length < 1) return rc::kParameterError;
    if (data[0] != 'A') return rc::kNotConnected;
    // Connecting again to the session already connected is harmless: it stays connected.
    connected_ = true;
    return rc::kOk;
}

std::int32_t Session::Disconnect() {
    connected_ = false;
    return rc::kOk;
}

bool Session::Presses(const KeyToken& token) {
    switch (token.key) {
        case Key::Character:
        case Key::Enter:
        case Key::Clear:
        case Key::Pf:
        case Key::Pa:
        case Key::Tab:
        case Key::Backtab:
        case Key::Home:
        case Key::EraseEof:
        case Key::Reset:
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down:
            return true;
        default:
            return false;
    }
}

std::int32_t Session::SendKey(const hllapi::Call& call) {
    std::string_view keys;
    if (std::int32_t code = ReadText(call, hllapi::kMaxSendKeyLength, keys); code != rc::kOk) {
        return code;
    }
    if (keys.size() > static_cast<std::size_t>(hllapi::kMaxSendKeyLength)) {
        return rc::kParameterError;
    }
    hllapi::KeyTokens parsed = hllapi::TokenizeKeys(keys);
    if (!parsed.ok) return rc::kInhibited;
    // A key this session does not have refuses the string as a fault does: before any key runs.
    for (const KeyToken& key : parsed.tokens) {
        if (!Presses(key)) return rc::kInhibited;
    }
    for (const KeyToken& key : parsed.tokens) {
        // While the host has not answered, no key reaches it (X SYSTEM).
        if (busy_) return rc::kBusy;
        // A locked keyboard takes nothing but Reset, the way an operator error is cleared.
        if (locked_ && key.key != Key::Reset) return rc::kInhibited;
        if (hllapi::IsAid(key.key)) {
            HostAnswers(key);
            continue;
        }
        switch (key.key) {
            case Key::Character:
                if (!Type(key.character)) return rc::kInhibited;
                break;
            case Key::EraseEof:
                if (!EraseToEndOfField()) return rc::kInhibited;
                break;
            case Key::Reset:
                if (locked_) Updated(false, true);
                locked_ = false;
                break;
            case Key::Tab:
                Tab();
                break;
            case Key::Backtab:
                Backtab();
                break;
            case Key::Home:
                cursor_ = FirstInputField();
                break;
            case Key::Left:
                MoveCursor(-1);
                break;
            case Key::Right:
                MoveCursor(1);
                break;
            case Key::Up:
                MoveCursor(-kColumns);
                break;
            case Key::Down:
                MoveCursor(kColumns);
                break;
            default:
                break;
        }
    }
    return rc::kOk;
}

std::int32_t Session::Wait() {
    if (busy_) {
        const std::int64_t left = std::max<std::int64_t>(answerAt_ - Now(), 0);
        switch (parameters_.wait) {
            case Parameters::Wait::None:
                return rc::kBusy;
            case Parameters::Wait::Timed:
                if (left > kTimedWait) {
                    Skip(kTimedWait);
                    return rc::kBusy;
                }
                Skip(left);
                break;
            case Parameters::Wait::Long:
                // Bounded all the same: a slow host answers within kSlowLongest half seconds.
                Skip(left);
                break;
        }
    }
    // An operator error does not clear by waiting: only Reset does.
    return locked_ ? rc::kInhibited : rc::kOk;
}

std::int32_t Session::CopyPresentationSpace(char* data) {
    for (int i = 0; i < kScreenSize; ++i) data[i] = Shown(i);
    // The screen is copied also while the host is busy or the keyboard is locked; the code
    // tells the caller so.
    return busy_ ? rc::kBusy : locked_ ? rc::kInhibited : rc::kOk;
}

int Session::Find(std::string_view text, int first, int last, int from) const {
    // Occurrences that start at from or later and end by last; the first, or searching
    // backward the last of them.
    const std::string screen = Screen();
    const int size = static_cast<int>(text.size());
    int found = -1;
    for (int start = std::max(first, from); start + size - 1 <= last; ++start) {
        if (std::string_view(screen).substr(static_cast<std::size_t>(start), text.size()) != text) {
            continue;
        }
        found = start;
        if (!parameters_.searchBackward) break;
    }
    return found;
}

std::int32_t Session::SearchPresentationSpace(const hllapi::Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, kScreenSize, text); code != rc::kOk) return code;
    int from = 0;
    if (parameters_.searchFrom) {
        if (call.position < 1 || call.position > kScreenSize) return rc::kInvalidPosition;
        from = call.position - 1;
    }
    int found = text.size() > static_cast<std::size_t>(kScreenSize)
                    ? -1
                    : Find(text, 0, kScreenSize - 1, from);
    // The emulator writes the found position into the length argument.
    *call.length = found + 1;
    return found < 0 ? rc::kNotFound : rc::kOk;
}

std::int32_t Session::QueryCursorLocation(std::int32_t* length) {
    *length = cursor_ + 1;
    return rc::kOk;
}

std::int32_t Session::CopyPresentationSpaceToString(const hllapi::Call& call) {
    const std::int32_t length = *call.length;
    if (length <= 0) return rc::kParameterError;
    if (call.position < 1 || call.position > kScreenSize) return rc::kInvalidPosition;
    if (length > kScreenSize - call.position + 1) return rc::kParameterError;
    for (int i = 0; i < length; ++i) call.data[i] = Shown(call.position - 1 + i);
    return busy_ ? rc::kBusy : locked_ ? rc::kInhibited : rc::kOk;
}

std::int32_t Session::SetSessionParameters(const char* data, std::int32_t* length) {
    // No list of options is longer than a screen: a longer length is refused unread.
    if (*length <= 0 || *length > kScreenSize) {
        *length = 0;
        return rc::kParameterError;
    }
    const std::string_view text(data, static_cast<std::size_t>(*length));
    std::int32_t valid = 0;
    bool anyInvalid = false;
    std::size_t at = 0;
    auto separator = [](char c) { return c == ' ' || c == ','; };
    while (at < text.size()) {
        if (separator(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        std::string word;
        // EOT= takes the next byte as it is, a blank or a comma included.
        bool eot = false;
        while (end < text.size() && !separator(text[end])) {
            word.push_back(Upper(text[end++]));
            if (word == "EOT=" && end < text.size()) {
                word.push_back(text[end++]);
                eot = true;
                break;
            }
        }
        if (eot && end < text.size() && !separator(text[end])) {
            while (end < text.size() && !separator(text[end])) ++end;
            eot = false;
            word.clear();
        }
        at = end;
        Parameters& p = parameters_;
        bool ok = true;
        if (eot) {
            p.eot = word.back();
        } else if (word == "STRLEN") {
            p.endOfText = false;
        } else if (word == "STREOT") {
            p.endOfText = true;
        } else if (word == "SRCHALL") {
            p.searchFrom = false;
        } else if (word == "SRCHFROM") {
            p.searchFrom = true;
        } else if (word == "SRCHFRWD") {
            p.searchBackward = false;
        } else if (word == "SRCHBKWD") {
            p.searchBackward = true;
        } else if (word == "ATTRB") {
            p.attributes = true;
        } else if (word == "NOATTRB") {
            p.attributes = false;
        } else if (word == "TWAIT") {
            p.wait = Parameters::Wait::Timed;
        } else if (word == "LWAIT") {
            p.wait = Parameters::Wait::Long;
        } else if (word == "NWAIT" || word == "NOWAIT") {
            p.wait = Parameters::Wait::None;
        } else if (word == "FPAUSE") {
            p.interruptiblePause = false;
        } else if (word == "IPAUSE") {
            p.interruptiblePause = true;
        } else {
            ok = false;
        }
        if (ok) {
            ++valid;
        } else {
            anyInvalid = true;
        }
    }
    // The valid options are set; the length tells how many there were when one was not.
    if (!anyInvalid && valid > 0) return rc::kOk;
    *length = valid;
    return rc::kParameterError;
}

std::int32_t Session::QuerySessions(char* data, std::int32_t* length) {
    // One session; the length comes back as the number of sessions, also when the buffer is
    // too small for them, so the caller can size it.
    const bool fits = *length >= hllapi::kSessionRecordBytes;
    *length = 1;
    if (!fits) return rc::kParameterError;
    data[0] = 'A';
    std::memcpy(data + 1, kLongName.data(), kLongName.size());
    data[9] = 'H';
    PutWord(data + 10, kScreenSize);
    return rc::kOk;
}

std::int32_t Session::CopyOia(char* data, std::int32_t length) {
    if (length < hllapi::kOiaBytes) return rc::kParameterError;
    std::string oia = Oia();
    std::memcpy(data, oia.data(), oia.size());
    return busy_ ? rc::kBusy : locked_ ? rc::kInhibited : rc::kOk;
}

std::int32_t Session::QueryFieldAttribute(std::int32_t* length, std::int32_t position) {
    if (position < 1 || position > kScreenSize) return rc::kInvalidPosition;
    if (!Formatted()) {
        *length = 0;
        return rc::kNotFound;
    }
    *length = AttributeByte(AttributeOf(position - 1));
    return rc::kOk;
}

std::int32_t Session::CopyStringToPresentationSpace(const hllapi::Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, kScreenSize, text); code != rc::kOk) return code;
    const std::int32_t position = call.position;
    if (position < 1 || position > kScreenSize) return rc::kInvalidPosition;
    int start = position - 1;
    if (busy_ || locked_ || ProtectedAt(start)) return rc::kInhibited;
    int end = FieldEnd(start);
    int room = Formatted() ? Wrap(end - start) + 1 : kScreenSize - start;
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), kScreenSize + 1));
    int count = std::min(length, room);
    // Only the bytes that fit are read: the rest of the string is never looked at.
    for (int i = 0; i < count; ++i) cells_[Wrap(start + i)].character = text[i];
    MarkModified(start);
    return length > room ? rc::kTruncated : rc::kOk;
}

std::int32_t Session::Pause(std::int32_t halfSeconds) {
    if (halfSeconds < 0) return rc::kParameterError;
    const bool interruptible = parameters_.interruptiblePause && notifying_;
    if (parameters_.interruptiblePause && halfSeconds == 0) {
        halfSeconds = kLongestInterruptiblePause;
    }
    auto pending = [this] {
        return (psUpdated_ && notifyMode_ != 'O') || (oiaUpdated_ && notifyMode_ != 'P');
    };
    // Nothing here changes while the caller waits but a slow host's answer, so the pause skips
    // its time at once: to the answer when that ends it, or to its end.
    if (interruptible && pending()) return rc::kHostUpdated;
    const std::int64_t duration = halfSeconds * kHalfSecond;
    if (interruptible && busy_ && answerAt_ - Now() <= duration) {
        Skip(std::max<std::int64_t>(answerAt_ - Now(), 0));
        return rc::kHostUpdated;
    }
    Skip(duration);
    return rc::kOk;
}

std::int32_t Session::QuerySystem(char* data) {
    std::string system(hllapi::kQuerySystemBytes, '\0');
    // WinHLLAPI 1.1; product version 1.0; the reserved bytes are zero.
    system.replace(0, 3, "111");
    system.replace(3, 6, "000000");
    system[12] = 'U';
    system[13] = 'E';
    system.replace(14, 4, "0100");
    std::memcpy(data, system.data(), system.size());
    return rc::kOk;
}

std::int32_t Session::ResetSystem() {
    parameters_ = Parameters{};
    notifying_ = false;
    psUpdated_ = oiaUpdated_ = false;
    connected_ = false;
    return rc::kOk;
}

std::int32_t Session::QuerySessionStatus(char* data, std::int32_t length) {
    if (length < hllapi::kSessionStatusBytes) return rc::kParameterError;
    if (!Names(data[0])) return rc::kNotConnected;
    data[0] = 'A';
    std::memcpy(data + 1, kLongName.data(), kLongName.size());
    data[9] = 'D';  // a 3270 display
    data[10] = 0;   // base attributes, no programmed symbols
    PutWord(data + 11, kRows);
    PutWord(data + 13, kColumns);
    PutWord(data + 15, kHostCodePage);
    data[17] = 0;
    return rc::kOk;
}

std::int32_t Session::StartHostNotification(const char* data) {
    if (!Names(data[0])) return rc::kNotConnected;
    const char mode = data[1];
    if (mode != 'P' && mode != 'O' && mode != 'B') return rc::kParameterError;
    // Starting again starts afresh, with the new mode and nothing pending.
    notifying_ = true;
    notifyMode_ = mode;
    psUpdated_ = oiaUpdated_ = false;
    return rc::kOk;
}

std::int32_t Session::QueryHostUpdate(const char* data) {
    if (!Names(data[0])) return rc::kNotConnected;
    if (!notifying_) return rc::kNotStarted;
    const bool ps = psUpdated_ && notifyMode_ != 'O';
    const bool oia = oiaUpdated_ && notifyMode_ != 'P';
    // Each update is reported once: the next query sees only what came after this one.
    psUpdated_ = oiaUpdated_ = false;
    return ps && oia ? rc::kBothUpdated : ps ? rc::kPsUpdated : oia ? rc::kOiaUpdated : rc::kOk;
}

std::int32_t Session::StopHostNotification(const char* data) {
    if (!Names(data[0])) return rc::kNotConnected;
    if (!notifying_) return rc::kNotStarted;
    notifying_ = false;
    psUpdated_ = oiaUpdated_ = false;
    return rc::kOk;
}

std::int32_t Session::SearchField(const hllapi::Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, kScreenSize, text); code != rc::kOk) return code;
    if (call.position < 1 || call.position > kScreenSize) return rc::kInvalidPosition;
    const int attribute = AttributeOf(call.position - 1);
    if (attribute < 0) {
        *call.length = 0;
        return rc::kNotFound;
    }
    // The field as one run of text from its first position, also where it wraps around the
    // screen's end; a position on the attribute searches the field the attribute starts.
    const int first = Wrap(attribute + 1);
    const int size = FieldLength(attribute);
    const std::string screen = Screen();
    std::string field;
    for (int i = 0; i < size; ++i)
        field.push_back(screen[static_cast<std::size_t>(Wrap(first + i))]);
    int from = 0;
    if (parameters_.searchFrom && call.position - 1 != attribute) {
        from = Wrap(call.position - 1 - first);
    }
    int found = -1;
    const int n = static_cast<int>(text.size());
    for (int start = from; start + n <= size; ++start) {
        if (std::string_view(field).substr(static_cast<std::size_t>(start), text.size()) != text) {
            continue;
        }
        found = start;
        if (!parameters_.searchBackward) break;
    }
    *call.length = found < 0 ? 0 : Wrap(first + found) + 1;
    return found < 0 ? rc::kNotFound : rc::kOk;
}

std::int32_t Session::FindField(const hllapi::Call& call, bool wantLength) {
    const std::string_view code(call.data, 2);
    static constexpr std::string_view kCodes[] = {"  ", "T ", "P ", "N ", "NP", "NU", "PP", "PU"};
    if (std::find(std::begin(kCodes), std::end(kCodes), code) == std::end(kCodes)) {
        return rc::kParameterError;
    }
    if (call.position < 1 || call.position > kScreenSize) return rc::kInvalidPosition;
    *call.length = 0;
    const int current = AttributeOf(call.position - 1);
    if (current < 0) return rc::kNotFound;
    int target = current;
    if (code[0] == 'N' || code[0] == 'P') {
        const int step = code[0] == 'N' ? 1 : -1;
        target = -1;
        // The next (or previous) attribute of the kind asked for, around the screen; the field
        // the search started from is not one of them.
        for (int k = 1; k < kScreenSize; ++k) {
            const Cell& cell = cells_[Wrap(current + step * k)];
            if (!cell.attribute) continue;
            if ((code[1] == 'P' && !cell.isProtected) || (code[1] == 'U' && cell.isProtected)) {
                continue;
            }
            target = Wrap(current + step * k);
            break;
        }
        if (target < 0) return rc::kNotFound;
    }
    const int size = FieldLength(target);
    if (size == 0) return rc::kZeroLengthField;
    *call.length = wantLength ? size : Wrap(target + 1) + 1;
    return rc::kOk;
}

std::int32_t Session::CopyStringToField(const hllapi::Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, kScreenSize, text); code != rc::kOk) return code;
    if (call.position < 1 || call.position > kScreenSize) return rc::kInvalidPosition;
    const int attribute = AttributeOf(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    const int size = FieldLength(attribute);
    if (size == 0) return rc::kZeroLengthField;
    if (busy_ || locked_ || cells_[attribute].isProtected) return rc::kInhibited;
    // The string goes to the start of the field, wherever in it the position points.
    const int count = static_cast<int>(std::min<std::size_t>(text.size(), size));
    for (int i = 0; i < count; ++i) cells_[Wrap(attribute + 1 + i)].character = text[i];
    cells_[attribute].modified = true;
    return text.size() > static_cast<std::size_t>(size) ? rc::kTruncated : rc::kOk;
}

std::int32_t Session::CopyFieldToString(const hllapi::Call& call) {
    const std::int32_t length = *call.length;
    if (length <= 0) return rc::kParameterError;
    if (call.position < 1 || call.position > kScreenSize) return rc::kInvalidPosition;
    const int attribute = AttributeOf(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    const int size = FieldLength(attribute);
    if (size == 0) return rc::kZeroLengthField;
    const int count = std::min(size, length);
    for (int i = 0; i < count; ++i) call.data[i] = Shown(Wrap(attribute + 1 + i));
    return size > length ? rc::kTruncated : rc::kOk;
}

std::int32_t Session::SetCursor(std::int32_t position) {
    if (position < 1 || position > kScreenSize) return rc::kInvalidPosition;
    cursor_ = position - 1;
    return rc::kOk;
}

std::int32_t Session::ConvertPositionOrRowCol(const char* data, std::int32_t* length,
                                              std::int32_t position) {
    // The code carries the answer here: a column or a position, 0 for a bad one.
    if (!Names(data[0])) return rc::kInvalidSessionId;
    if (data[1] == 'P') {
        if (position < 1 || position > kScreenSize) {
            *length = 0;
            return 0;
        }
        *length = (position - 1) / kColumns + 1;
        return (position - 1) % kColumns + 1;
    }
    if (data[1] != 'R') return rc::kInvalidConversion;
    const std::int32_t row = *length;
    if (row < 1 || row > kRows) {
        *length = 0;
        return 0;
    }
    if (position < 1 || position > kColumns) return 0;
    return (row - 1) * kColumns + position;
}

void Session::Skip(std::int64_t milliseconds) {
    skipped_ += milliseconds;
    CatchUp();
}

void Session::CatchUp() {
    if (!busy_ || Now() < answerAt_) return;
    busy_ = false;
    ShowAnswer(pendingInputs_);
    pendingInputs_.clear();
    Updated(true, true);
}

void Session::Updated(bool presentationSpace, bool oia) {
    if (!notifying_) return;
    psUpdated_ = psUpdated_ || presentationSpace;
    oiaUpdated_ = oiaUpdated_ || oia;
}

std::string Session::Oia() const {
    std::string oia(hllapi::kOiaBytes, '\0');
    oia[0] = 1;  // a 3270 OIA
    // The image in plain characters, one per column: online, the session, what inhibits input,
    // the cursor's row and column.
    std::string image(kColumns, ' ');
    image[0] = '4';
    image[6] = 'A';
    std::string_view inhibited = busy_ ? "X SYSTEM" : locked_ ? "X PROT" : "";
    image.replace(8, inhibited.size(), inhibited);
    auto threeDigits = [](int n) {
        std::string digits = std::to_string(n);
        return std::string(3 - digits.size(), '0') + digits;
    };
    image.replace(73, 7,
                  threeDigits(cursor_ / kColumns + 1) + "/" + threeDigits(cursor_ % kColumns + 1));
    oia.replace(1, kColumns, image);
    // Group indicators, bit 0 the high bit: the LU-LU session owns the screen and the
    // subsystem is ready; alphanumeric input; input inhibited by a wrong place or system wait.
    oia[81] = 0x14;
    oia[82] = 0x10;
    if (locked_) oia[90] = 0x08;
    if (busy_) oia[91] = 0x20;
    return oia;
}

char Session::Shown(int offset) const {
    const Cell& cell = cells_[offset];
    if (!cell.attribute) return cell.character;
    return parameters_.attributes ? static_cast<char>(AttributeByte(offset)) : ' ';
}

std::uint8_t Session::AttributeByte(int offset) const {
    const Cell& cell = cells_[offset];
    return static_cast<std::uint8_t>(attribute::kBase |
                                     (cell.isProtected ? attribute::kProtected : 0) |
                                     (cell.modified ? attribute::kModified : 0));
}

std::string Session::Screen() const {
    std::string screen(kScreenSize, ' ');
    for (int i = 0; i < kScreenSize; ++i) {
        if (!cells_[i].attribute) screen[i] = cells_[i].character;
    }
    return screen;
}

std::string Session::Row(int row) const {
    if (row < 1 || row > kRows) return {};
    return Screen().substr(static_cast<std::size_t>(Offset(row, 1)), kColumns);
}

bool Session::IsProtected(int position) const {
    return position >= 1 && position <= kScreenSize && ProtectedAt(position - 1);
}

bool Session::IsFieldAttribute(int position) const {
    return position >= 1 && position <= kScreenSize && cells_[position - 1].attribute;
}

bool Session::Formatted() const {
    return std::any_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.attribute; });
}

int Session::AttributeOf(int offset) const {
    for (int step = 0; step < kScreenSize; ++step) {
        int at = Wrap(offset - step);
        if (cells_[at].attribute) return at;
    }
    return -1;
}

bool Session::ProtectedAt(int offset) const {
    if (cells_[offset].attribute) return true;
    int attribute = AttributeOf(offset);
    return attribute >= 0 && cells_[attribute].isProtected;
}

int Session::FieldEnd(int offset) const {
    // A field runs up to the next attribute, wrapping from the last position to the first; an
    // unformatted screen is one field that ends with the screen.
    if (!Formatted()) return kScreenSize - 1;
    for (int step = 1; step < kScreenSize; ++step) {
        if (cells_[Wrap(offset + step)].attribute) return Wrap(offset + step - 1);
    }
    return Wrap(offset - 1);
}

int Session::FieldLength(int attribute) const {
    for (int step = 1; step < kScreenSize; ++step) {
        if (cells_[Wrap(attribute + step)].attribute) return step - 1;
    }
    return kScreenSize - 1;
}

void Session::MarkModified(int offset) {
    int attribute = AttributeOf(offset);
    if (attribute >= 0) cells_[attribute].modified = true;
}

std::vector<int> Session::InputFieldStarts() const {
    std::vector<int> starts;
    for (int i = 0; i < kScreenSize; ++i) {
        if (!cells_[i].attribute || cells_[i].isProtected) continue;
        int first = Wrap(i + 1);
        if (!cells_[first].attribute)
            starts.push_back(first);  // a field of no positions is skipped
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

int Session::FirstInputField() const {
    std::vector<int> starts = InputFieldStarts();
    return starts.empty() ? 0 : starts.front();
}

bool Session::Type(char character) {
    if (ProtectedAt(cursor_)) {
        locked_ = true;
        Updated(false, true);
        return false;
    }
    cells_[cursor_].character = character;
    MarkModified(cursor_);
    int next = Wrap(cursor_ + 1);
    // Past the last position of a field the cursor skips to the next input field, so typing runs
    // on from one field into the next as on a terminal whose protected fields skip.
    if (cells_[next].attribute) {
        Tab();
    } else {
        cursor_ = next;
    }
    return true;
}

bool Session::EraseToEndOfField() {
    if (ProtectedAt(cursor_)) {
        locked_ = true;
        Updated(false, true);
        return false;
    }
    MarkModified(cursor_);
    int end = FieldEnd(cursor_);
    for (int at = cursor_;; at = Wrap(at + 1)) {
        cells_[at].character = 0;
        if (at == end) break;
    }
    return true;
}

void Session::Tab() {
    std::vector<int> starts = InputFieldStarts();
    if (starts.empty()) {
        cursor_ = 0;
        return;
    }
    auto next = std::upper_bound(starts.begin(), starts.end(), Wrap(cursor_));
    cursor_ = next == starts.end() ? starts.front() : *next;
}

void Session::Backtab() {
    std::vector<int> starts = InputFieldStarts();
    if (starts.empty()) {
        cursor_ = 0;
        return;
    }
    if (!ProtectedAt(cursor_)) {
        int first = Wrap(AttributeOf(cursor_) + 1);
        if (first != cursor_) {
            cursor_ = first;
            return;
        }
    }
    auto previous = std::lower_bound(starts.begin(), starts.end(), cursor_);
    cursor_ = previous == starts.begin() ? starts.back() : *(previous - 1);
}

void Session::MoveCursor(int delta) {
    cursor_ = Wrap(cursor_ + delta);
}

void Session::HostAnswers(const KeyToken& aid) {
    // The input-inhibited indicator goes on as the key is sent and off with the answer: the OIA
    // and the screen are both host updates.
    if (aid.key == Key::Enter) {
        std::vector<std::pair<std::string, std::string>> inputs = ReadInputs();
        for (const auto& [name, value] : inputs) {
            int halfSeconds = name == "Command" ? SlowCommand(value) : 0;
            if (halfSeconds == 0) continue;
            busy_ = true;
            answerAt_ = Now() + halfSeconds * kHalfSecond;
            pendingInputs_ = std::move(inputs);
            Updated(false, true);
            return;
        }
    }
    Updated(true, true);
    switch (aid.key) {
        case Key::Enter:
            ShowAnswer(ReadInputs());
            break;
        case Key::Clear:
            ClearScreen();
            panel_ = Panel::Cleared;
            break;
        case Key::Pf:
            if (aid.number == 3) {
                ShowWelcome("");
            } else if (aid.number == 1) {
                ShowMessage(kHelpMessage);
            } else {
                ShowMessage(AidName(aid) + " is not assigned on this panel.");
            }
            break;
        default:
            ShowMessage(AidName(aid) + " is not assigned on this panel.");
            break;
    }
    // The host answers at once and restores the keyboard, with the cursor in the first input field.
    locked_ = false;
    cursor_ = FirstInputField();
}

void Session::ClearScreen() {
    cells_.fill(Cell{});
    inputNames_.clear();
    cursor_ = 0;
}

void Session::Put(int row, int column, std::string_view text) {
    int at = Offset(row, column);
    for (char c : text) {
        if (at >= kScreenSize) break;
        if (!cells_[at].attribute) cells_[at].character = c;
        ++at;
    }
}

void Session::AddField(int row, int column, bool isProtected) {
    Cell& cell = cells_[Offset(row, column)];
    cell.attribute = true;
    cell.isProtected = isProtected;
    cell.character = 0;
}

void Session::BlankProtectedText() {
    // Protected text the host writes fills its whole field with blanks; input fields keep nulls.
    // One pass, carrying the attribute in force from position to position: looking it up for
    // each position made every host answer cost millions of steps. The screen wraps, so the
    // last attribute governs the positions before the first one.
    int last = AttributeOf(kScreenSize - 1);
    bool isProtected = last >= 0 && cells_[last].isProtected;
    for (int i = 0; i < kScreenSize; ++i) {
        if (cells_[i].attribute) {
            isProtected = cells_[i].isProtected;
        } else if (isProtected) {
            cells_[i].character = ' ';
        }
    }
}

void Session::PutTitle() {
    Put(1, 2, "SIMHOST");
    Put(1, 31, "SIMULATED 3270 HOST");
    Put(1, 71, "SESSION A");
}

void Session::ShowWelcome(std::string_view message) {
    ClearScreen();
    panel_ = Panel::Welcome;
    AddField(1, 1, true);
    AddField(9, 15, false);
    AddField(9, 24, true);
    AddField(10, 15, false);
    AddField(10, 24, true);
    AddField(24, 19, false);
    inputNames_ = {"Userid", "Account", "Command"};
    BlankProtectedText();
    PutTitle();
    Put(3, 22, "Welcome to the simulated 3270 session");
    Put(5, 3, "This is a simulated session: no real host is connected. It answers your");
    Put(6, 3, "keys and HLLAPI calls the way a 3270 host application would.");
    Put(9, 3, "Userid  ===>");
    Put(9, 26, "(any name)");
    Put(10, 3, "Account ===>");
    Put(10, 26, "(optional)");
    Put(12, 3, "Type a command on the command line and press ENTER to send your input;");
    Put(13, 3, "the host shows what it received.");
    Put(22, 2, "ENTER=Send  PF1=Help  PF3=Start panel  PA1=Attention  CLEAR=Clear screen");
    Put(24, 6, "Command ===>");
    Put(welcome::kMessageRow, 2, message);
    cursor_ = FirstInputField();
}

void Session::ShowAnswer(const std::vector<std::pair<std::string, std::string>>& inputs) {
    bool fromClearedScreen = panel_ == Panel::Cleared;
    ClearScreen();
    panel_ = Panel::Answer;
    AddField(1, 1, true);
    // A rule under the title made of two attributes: the first starts a field of no positions.
    AddField(2, 1, true);
    AddField(2, 2, true);
    AddField(24, 19, false);
    inputNames_ = {"Command"};
    BlankProtectedText();
    PutTitle();
    Put(3, 22, "Input received by the simulated host");
    int row = 5;
    for (const auto& [name, value] : inputs) {
        if (row > 20) break;
        std::string label = name;
        label.resize(10, ' ');
        std::string line = label + ": " + (value.empty() ? "(nothing typed)" : value);
        line.resize(std::min<std::size_t>(line.size(), kColumns - 3 + 1));
        Put(row++, 3, line);
    }
    Put(22, 2, "ENTER=Send again  PF3=Start panel  CLEAR=Clear screen");
    std::string message;
    if (fromClearedScreen) {
        message = "ENTER received: the host read the cleared screen.";
    } else {
        message = "ENTER received: the host read " + std::to_string(inputs.size()) +
                  (inputs.size() == 1 ? " input field." : " input fields.");
    }
    Put(welcome::kMessageRow, 2, message);
    Put(24, 6, "Command ===>");
    cursor_ = FirstInputField();
}

void Session::ShowMessage(std::string_view message) {
    // The host rewrites the message line of the screen shown; on a cleared screen it lands
    // among the nulls like any text the host sends.
    for (int column = 2; column <= kColumns; ++column) {
        Cell& cell = cells_[Offset(welcome::kMessageRow, column)];
        if (!cell.attribute) cell.character = ' ';
    }
    Put(welcome::kMessageRow, 2, message.substr(0, kColumns - 1));
    cursor_ = FirstInputField();
}

std::vector<std::pair<std::string, std::string>> Session::ReadInputs() const {
    std::vector<std::pair<std::string, std::string>> inputs;
    // Nulls are not sent to the host: a field reads as the characters typed into it.
    auto withoutNulls = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        return TrimRight(std::move(text));
    };
    if (!Formatted()) {
        std::string all;
        for (const Cell& cell : cells_) all.push_back(cell.character);
        inputs.emplace_back("Screen", withoutNulls(all));
        return inputs;
    }
    std::vector<int> starts = InputFieldStarts();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::string value;
        int end = FieldEnd(starts[i]);
        for (int at = starts[i];; at = Wrap(at + 1)) {
            value.push_back(cells_[at].character);
            if (at == end) break;
        }
        std::string name =
            i < inputNames_.size() ? inputNames_[i] : "Field " + std::to_string(i + 1);
        inputs.emplace_back(name, withoutNulls(value));
    }
    return inputs;
}

}  // namespace sim
