// The functions as s3270 actions. Every reply is checked before anything of it reaches the
// caller's buffer, and every call ends by its deadline.
#include "emulators/s3270/Bridge.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

#include "emulators/s3270/KeyActions.h"
#include "emulators/s3270/ScreenBuffer.h"
#include "platform/Utf8.h"

namespace s3270 {

using session::Done;
using std::chrono::milliseconds;

namespace {

// The code page s3270 uses unless told otherwise.
constexpr std::uint16_t kDefaultCodePage = 37;

// A Wait() action for at most the time given, in the seconds s3270 reads.
std::string WaitAction(milliseconds limit, std::string_view condition) {
    char seconds[32];
    // Whole milliseconds become seconds with three decimals: 1500 ms with Unlock gives
    // Wait(1.500,Unlock).
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(limit.count()) / 1000.0);
    return "Wait(" + std::string(seconds) + "," + std::string(condition) + ")";
}

// A reply without data lines gives an empty string, which CodePageNumber then answers with its
// default of 37.
std::string FirstLine(const Reply& reply) {
    return reply.data.empty() ? std::string() : reply.data.front();
}

// The host code page from Query(CodePage): "bracket sbcs gcsgid 697 cpgid 37".
std::uint16_t CodePageNumber(const Reply& reply) {
    const std::string line = FirstLine(reply);
    const std::size_t at = line.find("cpgid ");
    if (at == std::string::npos) return kDefaultCodePage;
    unsigned value = 0;
    // Six is the length of "cpgid ", so parsing starts at the digits and stops at the first
    // character that is not one. No digits, or a value above 65535, falls back to the default
    // instead of being cut to 16 bits.
    const char* begin = line.data() + at + 6;
    auto [end, error] = std::from_chars(begin, line.data() + line.size(), value);
    if (error != std::errc() || end == begin || value > 0xFFFF) return kDefaultCodePage;
    return static_cast<std::uint16_t>(value);
}

std::string MoveAction(int offset) {
    return "MoveCursor(" + std::to_string(offset) + ")";
}

}  // namespace

ScriptSession::ScriptSession(Transport& transport, ReplyLimits limits)
    : transport_(transport), limits_(limits) {}

// One action is one connection: connect, send the line, feed what arrives to the parser until the
// reply is complete, close. The steps share a single deadline, so time spent connecting is taken
// from sending and receiving.
ActionResult ScriptSession::Run(const Address& address, std::string_view action,
                                Clock::time_point deadline) {
    // Worked out afresh for each step and never negative; less than a whole millisecond counts as
    // nothing left.
    auto remaining = [&] {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        return left.count() > 0 ? left : milliseconds(0);
    };
    ActionResult result;
    // The exit for each failure. The reply is copied into the result only after the parser reports
    // it complete, so a partial reply never reaches the caller.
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
        // Checked on each turn, so a peer that sends a few bytes at a time cannot stretch the call
        // past its deadline.
        if (left.count() == 0) return fail();
        chunk.clear();
        if (transport_.Receive(chunk, 1 << 16, left) != ReceiveResult::Data) return fail();
        ReplyParser::State state = parser.Feed(chunk);
        if (state == ReplyParser::State::Malformed) {
            // The transport is told before fail() closes the connection.
            transport_.ReplyUnreadable();
            return fail();
        }
        if (state == ReplyParser::State::Complete) break;
    }
    transport_.Close();
    result.reply = parser.Result();
    // An Error result still carries a complete reply with its status line, which Reset and
    // HostUpdates make use of; only Failed means there is no reply to read.
    result.outcome = result.reply.ok ? ActionOutcome::Ok : ActionOutcome::Error;
    return result;
}

// Nothing is read or sent here: the settings source is first asked in Answer, and the session
// works with its default reply limits.
Bridge::Bridge(Transport& transport, const platform::CodePage& codePage, SettingsSource settings)
    : transport_(transport),
      codePage_(codePage),
      settingsSource_(std::move(settings)),
      session_(transport) {}

std::int32_t Bridge::Call(std::int32_t* function, char* data, std::int32_t* length,
                          std::int32_t* position) {
    return hllapi::Dispatch(*this, function, data, length, position);
}

std::int32_t Bridge::Answer(const hllapi::Call& call) {
    // Connect reads the settings, and so does a function that needs no connection when it comes
    // before any Connect or after a Disconnect.
    if (!engine_.Connected() || call.info.number == hllapi::fn::kConnect) {
        settings_ = settingsSource_();
    }
    // Set once per call, after the settings that supply the timeout. All actions the call leads to
    // draw on it, so the three actions of Write together get one timeout, not three.
    deadline_ = ScriptSession::Clock::now() + settings_.timeout;
    return engine_.Answer(call, *this);
}

const session::Traits& Bridge::Library() const {
    return kTraits;
}

// The bridge's actions all pass through here, so this is where the state kept between them is
// updated: the operator-error flag, the last status and the count of OIA changes. With invalid
// settings nothing is sent, and a failed action leaves that state as it was.
ActionResult Bridge::Run(std::string_view action) {
    if (!settings_.valid) return {};
    ActionResult r = session_.Run(settings_.address, action, deadline_);
    if (r.outcome == ActionOutcome::Failed) return r;
    const Status& status = r.reply.status;
    // The flag outlives the reply that set it, because later statuses show only that the keyboard
    // is locked, not why. The unlock test has to come after this loop so that an unlocked keyboard
    // wins over an error line in the same reply.
    for (const auto& line : r.reply.data) {
        if (line == "Operator error") operatorError_ = true;
    }
    if (status.KeyboardUnlocked()) operatorError_ = false;
    // The first status has nothing to be compared with and counts as no change; keyboard and
    // connection changing together count once.
    if (lastStatus_ &&
        (lastStatus_->keyboard != status.keyboard || lastStatus_->connected != status.connected)) {
        ++updates_.oia;
    }
    lastStatus_ = status;
    return r;
}

// For actions that make sense only with a host: an error reply or a status without a connection
// gives nothing, even if data came with it.
std::optional<Reply> Bridge::Ask(std::string_view action) {
    ActionResult r = Run(action);
    if (r.outcome != ActionOutcome::Ok || !r.reply.status.connected) return std::nullopt;
    return std::move(r.reply);
}

// Reads operatorError_, so the status must be one that Run has already processed; otherwise a
// locked keyboard could be reported with the reason of an earlier reply.
session::State Bridge::StateOf(const Status& status) const {
    session::State state;
    state.online = status.connected;
    state.keyboard = status.KeyboardUnlocked() ? session::Keyboard::Free
                     : operatorError_          ? session::Keyboard::OperatorError
                                               : session::Keyboard::Busy;
    state.rows = status.rows;
    state.columns = status.columns;
    state.cursor = status.CursorOffset();
    return state;
}

Done Bridge::DoneOf(const ActionResult& result) {
    switch (result.outcome) {
        case ActionOutcome::Ok:
            return Done::Ok;
        case ActionOutcome::Error:
            return Done::Refused;
        default:
            return Done::Failed;
    }
}

std::string Bridge::ToCaller(std::wstring_view screen) const {
    std::wstring shown(screen);
    // s3270 shows a null as a blank; so do all of the bridge's copies.
    std::replace(shown.begin(), shown.end(), L'\0', L' ');
    std::string bytes = codePage_.ToAnsi(shown);
    // The result must have one byte per screen position, or the offsets after a longer character
    // would shift. If one character of an 80-column row converts to two bytes, the total is 81, so
    // the row is converted again character by character and that one becomes '?', giving 80.
    if (bytes.size() == shown.size()) return bytes;
    bytes.clear();
    for (wchar_t c : shown) {
        std::string one = codePage_.ToAnsi(std::wstring_view(&c, 1));
        bytes.push_back(one.size() == 1 ? one[0] : '?');
    }
    return bytes;
}

// Character and Reset keys are accepted without a step of their own; Press refuses a key for which
// StepFor has none.
bool Bridge::Presses(const hllapi::KeyToken& key) const {
    return key.key == hllapi::Key::Character || key.key == hllapi::Key::Reset ||
           StepFor(key).has_value();
}

// The answer's text is ignored, as the state comes from the status line. It uses Run and not Ask,
// so a missing host is reported as offline instead of as a failure.
std::optional<session::State> Bridge::Look() {
    ActionResult r = Run("Query(ConnectionState)");
    if (r.outcome != ActionOutcome::Ok) return std::nullopt;
    return StateOf(r.reply.status);
}

std::optional<session::View> Bridge::Read(bool withAttributes) {
    session::View view;
    if (withAttributes) {
        // Only ReadBuffer shows where the attributes are.
        auto reply = Ask("ReadBuffer(Ascii)");
        if (!reply) return std::nullopt;
        auto screen = ParseScreenBuffer(reply->data, reply->status.rows, reply->status.columns);
        if (!screen) return std::nullopt;
        // State and text come from the same reply, so the cursor and size belong to the screen
        // that is returned.
        view.state = StateOf(reply->status);
        view.text = ToCaller(screen->text);
        view.attributes = std::move(screen->attribute);
        return view;
    }
    auto reply = Ask("Ascii()");
    // The line count must match the rows in the status exactly; a short or long reply is dropped
    // rather than returned as a misaligned screen.
    if (!reply || reply->data.size() != static_cast<std::size_t>(reply->status.rows)) {
        return std::nullopt;
    }
    std::wstring screen;
    const std::size_t columns = static_cast<std::size_t>(reply->status.columns);
    for (const auto& line : reply->data) {
        std::wstring row = platform::utf8::ToWideUnits(line, L'?');
        // Padded or cut to the full width so that a position is row times columns plus column:
        // with 80 columns, row 2, column 5 (both from 0) is at 165.
        row.resize(columns, L' ');
        screen += row;
    }
    view.state = StateOf(reply->status);
    view.text = ToCaller(screen);
    return view;
}

std::optional<std::pair<int, int>> Bridge::Shape() {
    // s3270 knows its screen with or without a host.
    ActionResult r = Run("Query(ScreenSizeCurrent)");
    // The size is taken from the status line, not from the query's text.
    if (r.outcome != ActionOutcome::Ok) return std::nullopt;
    return std::make_pair(r.reply.status.rows, r.reply.status.columns);
}

std::optional<session::Description> Bridge::Describe() {
    ActionResult page = Run("Query(CodePage)");
    if (page.outcome != ActionOutcome::Ok) return std::nullopt;
    ActionResult terminal = Run("Query(TerminalName)");
    if (terminal.outcome != ActionOutcome::Ok) return std::nullopt;
    const std::string name = FirstLine(terminal.reply);
    session::Description description;
    description.rows = page.reply.status.rows;
    description.columns = page.reply.status.columns;
    // A terminal name ending in -E (IBM-3279-2-E) has the extended attributes.
    description.extendedAttributes =
        name.size() > 2 && name.compare(name.size() - 2, 2, "-E") == 0;
    description.codePage = CodePageNumber(page.reply);
    return description;
}

// Returns running totals that are not reset here, so a caller has to compare them with earlier
// ones. The statistics text is only compared with the previous one, never parsed, and its Run may
// itself raise the OIA count.
std::optional<session::Updates> Bridge::HostUpdates() {
    ActionResult r = Run("Query(StatsRx)");
    if (r.outcome == ActionOutcome::Failed) return std::nullopt;
    const std::string records = FirstLine(r.reply);
    if (records != hostRecords_) ++updates_.screen;
    hostRecords_ = records;
    return updates_;
}

Done Bridge::Type(std::string_view bytes) {
    return DoneOf(Run(StringAction(codePage_.FromAnsi(bytes))));
}

Done Bridge::Press(const hllapi::KeyToken& key) {
    std::optional<KeyStep> step = StepFor(key);
    if (!step) return Done::Refused;
    return DoneOf(Run(step->action));
}

// Error replies are tolerated, since only the keyboard status matters. Ok means that s3270
// answered; whether the keyboard is unlocked has to be read from the state.
Done Bridge::Reset() {
    // The first Reset drops any queued keys and may leave the keyboard locked; a second one
    // unlocks it.
    for (int tries = 0; tries < 2; ++tries) {
        ActionResult r = Run("Reset()");
        if (r.outcome == ActionOutcome::Failed) return Done::Failed;
        if (r.reply.status.KeyboardUnlocked()) break;
    }
    return Done::Ok;
}

Done Bridge::Write(int offset, std::string_view bytes) {
    // Typing at offset, then the cursor back where it was.
    const int cursor = Last().cursor;
    ActionResult r = Run(MoveAction(offset));
    if (r.outcome != ActionOutcome::Ok) return Done::Failed;
    r = Run(StringAction(codePage_.FromAnsi(bytes)));
    if (r.outcome != ActionOutcome::Ok) return DoneOf(r);
    r = Run(MoveAction(cursor));
    return r.outcome == ActionOutcome::Ok ? Done::Ok : Done::Failed;
}

Done Bridge::MoveCursor(int offset) {
    ActionResult r = Run(MoveAction(offset));
    if (r.outcome != ActionOutcome::Ok) return Done::Failed;
    // A move s3270 dropped is one that did not happen.
    return r.reply.status.CursorOffset() == offset ? Done::Ok : Done::Failed;
}

std::int64_t Bridge::Now() const {
    return std::chrono::duration_cast<milliseconds>(
               ScriptSession::Clock::now().time_since_epoch())
        .count();
}

milliseconds Bridge::WaitBudget() const {
    auto left = std::chrono::duration_cast<milliseconds>(deadline_ - ScriptSession::Clock::now());
    if (left.count() <= 0) return milliseconds(0);
    // The answer to the wait, and the action after it, still have to come by the deadline.
    return left - std::min(milliseconds(250), left / 2);
}

// A Time wait sleeps here without asking s3270; the others become a Wait action limited by
// WaitBudget and, when most is not negative, by most as well.
bool Bridge::Await(session::Until until, std::int64_t most) {
    if (until == session::Until::Time) {
        // A pause that outlasts the bridge's timeout ends at the deadline, as every call that
        // cannot end in time does.
        const auto end = ScriptSession::Clock::now() + milliseconds(most);
        if (end <= deadline_) {
            std::this_thread::sleep_until(end);
            return true;
        }
        std::this_thread::sleep_until(deadline_);
        return false;
    }
    milliseconds limit = WaitBudget();
    if (until == session::Until::Output && limit.count() == 0) return false;
    if (most >= 0) limit = std::min(limit, milliseconds(most));
    ActionResult r = Run(WaitAction(limit, until == session::Until::Unlock ? "Unlock" : "Output"));
    // A Wait that runs out of time is answered with an error, which still counts as true here, so
    // true does not prove that the unlock or output came.
    return r.outcome != ActionOutcome::Failed;
}

}  // namespace s3270
