// The s3270 bridge: one session, A, whose terminal is s3270 behind its script port, under the
// session engine, which answers every WinHLLAPI function of the function table
// (session/Engine.h says how). Portable: the caller's bytes go through the ANSI code page
// interface, the emulator's through the UTF-8 codec, and s3270 through the transport interface.
//
// What the bridge adds to the engine's answers:
// - Every call ends by its deadline (HLLAPI_S3270_TIMEOUT, read with HLLAPI_S3270 at each
//   Connect, and at each call while not connected): a timeout, an s3270 that cannot be reached,
//   a reply that is not one, or s3270 without its host gives 9, and nothing of such a reply
//   reaches the caller's buffer. Every wait is one s3270 Wait() action whose time leaves room
//   for its answer by the deadline; a Pause that outlasts the timeout ends at the deadline with
//   9. Calls from several threads take turns.
// - Connect gives 11 while s3270 has no host. Disconnect is the bridge's own state: s3270 stays
//   connected to its host, which may hand out a new terminal for every connection.
// - What s3270 cannot do, said once in the bridge's traits: it shows nulls as blanks and types no
//   zero byte, so a zero byte ends the caller's text (the option string of 9 too) and the copies
//   give blanks for nulls; its String() would take a control character for a key, so Copy String
//   and Copy String to Field refuse one with 2; it drops or queues cursor moves while its
//   keyboard is locked, so Set Cursor then gives 4. The long name is "S3270   ".
// - Keys: s3270 presses typed characters, @E @C @T @B @0 @L @Z @U @V @N @D @F @R, @I
//   (ToggleInsert) @q (FieldEnd) @1-@9 @a-@o (PF1-24) @x-@z (PA1-3) @@, and @A@F (EraseInput)
//   @A@D (DeleteWord) @A@H (SysReq); no other key of the notation. No key is sent while its
//   keyboard is locked; @R sends Reset() until it unlocks, twice at most (the first may only drop
//   queued keys).
// - The keyboard: s3270's status line says only locked or not. The bridge tells an operator
//   error (s3270 answered "Operator error" to its typing) from a keyboard that waits for the
//   host's answer to an AID key, which is busy.
// - Copy PS: a screen larger than the largest standard model is refused with 9. Query Session
//   Status: extended attributes when s3270's terminal name ends in -E, and s3270's host code page.
// - Host notification: s3270 tells a script client nothing by itself, so the bridge counts what
//   it sees. The screen was updated when s3270's count of records from the host
//   (Query(StatsRx)) changed; the OIA when a reply's keyboard or connection state differs from
//   the one before it. It sees every record the host sends and every lock and unlock, also
//   between calls; it cannot see which part of the screen a record changed, nor a record that
//   leaves the count as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "emulators/s3270/ScriptReply.h"
#include "emulators/s3270/Settings.h"
#include "emulators/s3270/Transport.h"
#include "hllapi/Dispatch.h"
#include "platform/CodePage.h"
#include "session/Engine.h"
#include "session/Terminal.h"

namespace s3270 {

// The one session the bridge offers, and what s3270 cannot do (see above).
inline constexpr char kSessionId = 'A';
inline constexpr session::Traits kTraits{"S3270   ", false, false, false};

enum class ActionOutcome { Ok, Error, Failed };

struct ActionResult {
    ActionOutcome outcome = ActionOutcome::Failed;
    Reply reply;  // meaningful unless Failed
};

// Runs one action per connection: s3270 answers a fresh connection at once, while on a kept
// connection its reply comes in pieces that the client's delayed ACK holds back for tens of
// milliseconds.
class ScriptSession {
  public:
    using Clock = std::chrono::steady_clock;
    ScriptSession(Transport& transport, ReplyLimits limits = {});
    // Failed when the script port cannot be reached, does not answer completely before the
    // deadline, or answers with something that is not a reply.
    ActionResult Run(const Address& address, std::string_view action, Clock::time_point deadline);

  private:
    Transport& transport_;
    ReplyLimits limits_;
};

class Bridge final : public hllapi::Library,
                     public session::Terminals,
                     public session::Terminal {
  public:
    using SettingsSource = std::function<Settings()>;

    // settings is asked at each Connect, so a changed environment takes effect then.
    Bridge(Transport& transport, const platform::CodePage& codePage, SettingsSource settings);

    // One WinHLLAPI call, the four arguments as passed, any of them possibly null. Reads at most
    // what the function reads and writes only what the function returns, and *position, the
    // return code, always.
    std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position);

    bool Connected() const override { return engine_.Connected(); }
    bool Answers(std::int32_t function) const override { return session::Engine::Answers(function); }
    std::int32_t Answer(const hllapi::Call& call) override;

    const session::Parameters& Parameters() const { return engine_.SessionParameters(); }
    bool Notifying() const { return engine_.Notifying(); }

    // The bridge's one session.
    const session::Traits& Library() const override;
    std::string_view Names() const override { return "A"; }
    session::Terminal* Find(char name) override { return name == kSessionId ? this : nullptr; }

    // Its terminal: s3270.
    bool Presses(const hllapi::KeyToken& key) const override;
    // s3270's screen is not known without asking: strings as long as the largest.
    int LongestText() const override { return hllapi::kLargestPresentationSpace; }
    std::optional<session::State> Look() override;
    session::State Last() const override { return StateOf(lastStatus_.value_or(Status{})); }
    std::optional<session::View> Read(bool withAttributes) override;
    std::optional<std::pair<int, int>> Shape() override;
    std::optional<session::Description> Describe() override;
    std::optional<session::Updates> HostUpdates() override;
    session::Done Type(std::string_view bytes) override;
    session::Done Press(const hllapi::KeyToken& key) override;
    session::Done Reset() override;
    session::Done Write(int offset, std::string_view bytes) override;
    session::Done MoveCursor(int offset) override;
    std::int64_t Now() const override;
    bool Await(session::Until until, std::int64_t milliseconds) override;

  private:
    // Runs one action by the call's deadline, and notes what its status line shows.
    ActionResult Run(std::string_view action);
    // Runs an action whose reply must be ok from a connected s3270; nothing otherwise.
    std::optional<Reply> Ask(std::string_view action);
    session::State StateOf(const Status& status) const;
    // One byte per position through the code page: a character it holds only as two bytes, or
    // not at all, becomes '?'; nulls as blanks, as s3270 shows them.
    std::string ToCaller(std::wstring_view screen) const;
    // An action's outcome as a terminal's.
    static session::Done DoneOf(const ActionResult& result);
    // How long a wait on s3270 may take and still leave time for its answer by the deadline.
    std::chrono::milliseconds WaitBudget() const;

    Transport& transport_;
    const platform::CodePage& codePage_;
    SettingsSource settingsSource_;
    ScriptSession session_;
    Settings settings_;
    ScriptSession::Clock::time_point deadline_;
    session::Engine engine_;
    // The keyboard was locked by typing where no typing goes (s3270 said "Operator error"), not by
    // an AID key waiting for the host; cleared whenever the keyboard shows unlocked.
    bool operatorError_ = false;
    std::optional<Status> lastStatus_;
    // Host updates as the bridge sees them: the records s3270 counted at the last look, and the
    // changes of the OIA so far.
    std::string hostRecords_;
    session::Updates updates_;
};

}  // namespace s3270
