// The functions about the session rather than its screen: Wait, Pause, the session parameters,
// Query Sessions, System and Session Status, Copy OIA, Reset System, host notification and
// Convert Position or RowCol. Every wait on s3270 is one of its Wait() actions, bounded so that
// its answer comes by the call's deadline.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "emulators/s3270/Bridge.h"

namespace s3270 {

namespace rc = hllapi::rc;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kHalfSecond{500};
// TWAIT waits a minute for the host; an interruptible Pause of 0 waits up to 20 minutes.
constexpr milliseconds kTimedWait{60000};
constexpr std::int32_t kLongestInterruptiblePause = 2400;
// What the bridge's session calls itself in Query Sessions and Query Session Status.
constexpr std::string_view kLongName = "S3270   ";
// The code page s3270 uses unless told otherwise.
constexpr std::uint16_t kDefaultCodePage = 37;

void PutWord(char* at, std::uint16_t value) {
    // Binary numbers go out as the caller's 16-bit word: low byte first.
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

// A Wait() action for at most the time given, in the seconds s3270 reads.
std::string WaitAction(milliseconds limit, std::string_view condition) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(limit.count()) / 1000.0);
    return "Wait(" + std::string(seconds) + "," + std::string(condition) + ")";
}

std::string FirstLine(const Reply& reply) {
    return reply.data.empty() ? std::string() : reply.data.front();
}

// The host code page from Query(CodePage): "bracket sbcs gcsgid 697 cpgid 37".
std::uint16_t CodePageNumber(const Reply& reply) {
    const std::string line = FirstLine(reply);
    const std::size_t at = line.find("cpgid ");
    if (at == std::string::npos) return kDefaultCodePage;
    unsigned value = 0;
    const char* begin = line.data() + at + 6;
    auto [end, error] = std::from_chars(begin, line.data() + line.size(), value);
    if (error != std::errc() || end == begin || value > 0xFFFF) return kDefaultCodePage;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

milliseconds Bridge::WaitBudget() const {
    auto left = std::chrono::duration_cast<milliseconds>(deadline_ - ScriptSession::Clock::now());
    if (left.count() <= 0) return milliseconds(0);
    // The answer to the wait, and the action after it, still have to come by the deadline.
    return left - std::min(milliseconds(250), left / 2);
}

std::int32_t Bridge::Wait() {
    auto reply = Ask("Query(ConnectionState)");
    if (!reply) return rc::kSystemError;
    if (reply->status.KeyboardUnlocked()) return rc::kOk;
    // An operator error does not clear by waiting: only Reset does.
    if (operatorError_) return rc::kInhibited;
    // The keyboard waits for the host's answer to an AID key (X SYSTEM).
    if (parameters_.wait == SessionParameters::Wait::None) return rc::kBusy;
    milliseconds limit = WaitBudget();
    if (parameters_.wait == SessionParameters::Wait::Timed) limit = std::min(limit, kTimedWait);
    ActionResult r = Run(WaitAction(limit, "Unlock"));
    if (r.outcome == ActionOutcome::Failed || !r.reply.status.connected) return rc::kSystemError;
    if (r.reply.status.KeyboardUnlocked()) return rc::kOk;
    // Still waiting when the time was up: as TWAIT after its minute, and LWAIT after the
    // bridge's timeout, the longest any call may take.
    return operatorError_ ? rc::kInhibited : rc::kBusy;
}

std::int32_t Bridge::SetSessionParameters(const char* data, std::int32_t* length) {
    if (*length <= 0) return rc::kParameterError;
    // Read for its length whatever STREOT says; a zero byte ends it, as every caller's text here.
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(*length) && data[n] != '\0') ++n;
    ParameterCount count = ApplyParameters(std::string_view(data, n), parameters_);
    // The valid options are set; the length tells how many there were when one was not.
    if (!count.anyInvalid && count.valid > 0) return rc::kOk;
    *length = count.valid;
    return rc::kParameterError;
}

std::int32_t Bridge::QuerySessions(char* data, std::int32_t* length) {
    // The one session's size is s3270's screen, which it knows with or without a host.
    ActionResult r = Run("Query(ScreenSizeCurrent)");
    if (r.outcome != ActionOutcome::Ok) return rc::kSystemError;
    // The length comes back as the number of sessions, also when the buffer is too small for
    // them, so the caller can size it.
    const bool fits = *length >= hllapi::kSessionRecordBytes;
    *length = 1;
    if (!fits) return rc::kParameterError;
    data[0] = kSessionId;
    std::memcpy(data + 1, kLongName.data(), kLongName.size());
    data[9] = 'H';
    PutWord(data + 10, static_cast<std::uint16_t>(r.reply.status.Size()));
    return rc::kOk;
}

std::string Bridge::Oia(const Status& status) const {
    std::string oia(hllapi::kOiaBytes, '\0');
    oia[0] = 1;  // a 3270 OIA
    // s3270 shows no OIA of its own: the image is made of what its status line says, in plain
    // characters, one per column: online, the session, what inhibits input, the cursor's row
    // and column.
    std::string image(80, ' ');
    image[0] = '4';
    image[6] = kSessionId;
    const bool busy = HostBusy(status);
    std::string_view inhibited = busy ? "X SYSTEM" : status.KeyboardUnlocked() ? "" : "X PROT";
    image.replace(8, inhibited.size(), inhibited);
    auto threeDigits = [](int n) {
        std::string digits = std::to_string(n);
        return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
    };
    image.replace(73, 7,
                  threeDigits(status.cursorRow + 1) + "/" + threeDigits(status.cursorColumn + 1));
    oia.replace(1, image.size(), image);
    // Group indicators, bit 0 the high bit: the LU-LU session owns the screen and the
    // subsystem is ready; alphanumeric input; input inhibited by a wrong place or system wait.
    oia[81] = 0x14;
    oia[82] = 0x10;
    if (!status.KeyboardUnlocked() && !busy) oia[90] = 0x08;
    if (busy) oia[91] = 0x20;
    return oia;
}

std::int32_t Bridge::CopyOia(char* data, std::int32_t length) {
    if (length < hllapi::kOiaBytes) return rc::kParameterError;
    auto reply = Ask("Query(ConnectionState)");
    if (!reply) return rc::kSystemError;
    std::string oia = Oia(reply->status);
    std::memcpy(data, oia.data(), oia.size());
    // As Copy PS: 5 while the keyboard is locked, whatever locked it; the OIA tells which.
    return reply->status.KeyboardUnlocked() ? rc::kOk : rc::kInhibited;
}

std::int32_t Bridge::Pause(std::int32_t halfSeconds) {
    if (halfSeconds < 0) return rc::kParameterError;
    const bool interruptible = parameters_.interruptiblePause && notifying_;
    if (parameters_.interruptiblePause && halfSeconds == 0) {
        halfSeconds = kLongestInterruptiblePause;
    }
    const auto start = ScriptSession::Clock::now();
    const auto end = start + halfSeconds * kHalfSecond;
    if (!interruptible) {
        // A pause that outlasts the bridge's timeout ends at the deadline with 9, as every call
        // that cannot end in time does.
        if (end <= deadline_) {
            std::this_thread::sleep_until(end);
            return rc::kOk;
        }
        std::this_thread::sleep_until(deadline_);
        return rc::kSystemError;
    }
    // s3270 waits for the host's output; the bridge then looks whether an update of the kind
    // notified came, and waits again until the pause is over.
    for (;;) {
        auto pending = PendingUpdates();
        if (!pending) return rc::kSystemError;
        if (pending->first || pending->second) return rc::kHostUpdated;
        const auto now = ScriptSession::Clock::now();
        if (now >= end) return rc::kOk;
        const milliseconds budget = WaitBudget();
        if (budget.count() == 0) return rc::kSystemError;
        const milliseconds left = std::chrono::ceil<milliseconds>(end - now);
        ActionResult r = Run(WaitAction(std::min(left, budget), "Output"));
        if (r.outcome == ActionOutcome::Failed) return rc::kSystemError;
    }
}

std::int32_t Bridge::QuerySystem(char* data) {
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

std::int32_t Bridge::ResetSystem() {
    parameters_ = SessionParameters{};
    notifying_ = false;
    oiaUpdated_ = false;
    connected_ = false;
    return rc::kOk;
}

std::int32_t Bridge::QuerySessionStatus(char* data, std::int32_t length) {
    if (length < hllapi::kSessionStatusBytes) return rc::kParameterError;
    if (!Names(data[0])) return rc::kNotConnected;
    ActionResult page = Run("Query(CodePage)");
    if (page.outcome != ActionOutcome::Ok) return rc::kSystemError;
    ActionResult terminal = Run("Query(TerminalName)");
    if (terminal.outcome != ActionOutcome::Ok) return rc::kSystemError;
    const std::string name = FirstLine(terminal.reply);
    // A terminal name ending in -E (IBM-3279-2-E) has the extended attributes.
    const bool extended = name.size() > 2 && name.compare(name.size() - 2, 2, "-E") == 0;
    const Status& status = page.reply.status;
    data[0] = kSessionId;
    std::memcpy(data + 1, kLongName.data(), kLongName.size());
    data[9] = 'D';  // a 3270 display
    data[10] = static_cast<char>(extended ? 0x80 : 0);
    PutWord(data + 11, static_cast<std::uint16_t>(status.rows));
    PutWord(data + 13, static_cast<std::uint16_t>(status.columns));
    PutWord(data + 15, CodePageNumber(page.reply));
    data[17] = 0;
    return rc::kOk;
}

std::optional<std::pair<bool, bool>> Bridge::PendingUpdates() {
    ActionResult r = Run("Query(StatsRx)");
    if (r.outcome == ActionOutcome::Failed) return std::nullopt;
    const bool ps = FirstLine(r.reply) != hostRecords_;
    return std::make_pair(ps && notifyMode_ != 'O', oiaUpdated_ && notifyMode_ != 'P');
}

std::int32_t Bridge::StartHostNotification(const char* data) {
    if (!Names(data[0])) return rc::kNotConnected;
    const char mode = data[1];
    if (mode != 'P' && mode != 'O' && mode != 'B') return rc::kParameterError;
    ActionResult r = Run("Query(StatsRx)");
    if (r.outcome == ActionOutcome::Failed) return rc::kSystemError;
    // Starting again starts afresh, with the new mode and nothing pending.
    notifying_ = true;
    notifyMode_ = mode;
    oiaUpdated_ = false;
    hostRecords_ = FirstLine(r.reply);
    return rc::kOk;
}

std::int32_t Bridge::QueryHostUpdate(const char* data) {
    if (!Names(data[0])) return rc::kNotConnected;
    if (!notifying_) return rc::kNotStarted;
    ActionResult r = Run("Query(StatsRx)");
    if (r.outcome == ActionOutcome::Failed) return rc::kSystemError;
    const bool ps = FirstLine(r.reply) != hostRecords_ && notifyMode_ != 'O';
    const bool oia = oiaUpdated_ && notifyMode_ != 'P';
    // Each update is reported once: the next query sees only what came after this one.
    hostRecords_ = FirstLine(r.reply);
    oiaUpdated_ = false;
    return ps && oia ? rc::kBothUpdated : ps ? rc::kPsUpdated : oia ? rc::kOiaUpdated : rc::kOk;
}

std::int32_t Bridge::StopHostNotification(const char* data) {
    if (!Names(data[0])) return rc::kNotConnected;
    if (!notifying_) return rc::kNotStarted;
    notifying_ = false;
    oiaUpdated_ = false;
    return rc::kOk;
}

std::int32_t Bridge::ConvertPositionOrRowCol(const char* data, std::int32_t* length,
                                             std::int32_t position) {
    // The code carries the answer here: a column or a position, 0 for a bad one.
    if (!Names(data[0])) return rc::kInvalidSessionId;
    if (data[1] != 'P' && data[1] != 'R') return rc::kInvalidConversion;
    // The screen's shape is s3270's, host or not; without s3270 there is no session to convert
    // for, and the code has no room for a system error.
    ActionResult r = Run("Query(ScreenSizeCurrent)");
    if (r.outcome != ActionOutcome::Ok) return rc::kInvalidSessionId;
    const int rows = r.reply.status.rows;
    const int columns = r.reply.status.columns;
    if (data[1] == 'P') {
        if (position < 1 || position > rows * columns) {
            *length = 0;
            return 0;
        }
        *length = (position - 1) / columns + 1;
        return (position - 1) % columns + 1;
    }
    const std::int32_t row = *length;
    if (row < 1 || row > rows) {
        *length = 0;
        return 0;
    }
    if (position < 1 || position > columns) return 0;
    return (row - 1) * columns + position;
}

}  // namespace s3270
