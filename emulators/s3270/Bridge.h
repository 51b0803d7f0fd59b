// The WinHLLAPI functions of the function table on top of s3270's script port. Portable: the
// caller's bytes go through the ANSI code page interface, the emulator's through the UTF-8 codec,
// and s3270 through the transport interface.
//
// How it answers, where a caller could wonder:
// - The entry point's rules are the shared dispatch's (hllapi/Dispatch.h), in this order, the first
//   that fails giving the code: a function number not in the table returns 10 (not supported),
//   connected or not; a function that needs a connection returns 1 without one and sends nothing
//   to s3270; a null length where the function reads or writes it, or a null buffer where it
//   writes it, reads it with a positive length or reads a fixed number of its bytes, returns 2.
//   Then each function's own checks. A null function pointer gives 2; with a null position
//   pointer nothing is done (2 is returned). Anything thrown inside becomes 9. The code goes into
//   the position argument and is also the entry point's result. Calls from several threads take
//   turns. The functions that need no connection (9, 10, 18, 20-25, 99) read the settings, as
//   Connect does, when none is there.
// - Every call ends by its deadline (HLLAPI_S3270_TIMEOUT): a timeout, an s3270 that cannot be
//   reached, a reply that is not one, or s3270 without its host gives 9 (system error), and
//   nothing of such a reply reaches the caller's buffer. Every wait is one s3270 Wait() action
//   whose time leaves room for its answer by the deadline.
// - Strings (3, 6, 15, 30, 33): the bytes before the first zero byte within the length (none: 2);
//   under STREOT the bytes before the EOT character or a zero byte among the first 256 (Send Key)
//   or 3565 (the others), the length not used; an empty string or no end within them gives 2.
// - Connect (1): reads one byte of the data (length >= 1, else 2) and the settings. "A" asks s3270
//   and gives 0, 5 when s3270's keyboard is locked (connected all the same), 11 while s3270 has no
//   host (Connect can be tried again), 9 for settings that do not parse or an s3270 that does not
//   answer. Any other letter gives 1 and a connection to A stays as it was.
// - Disconnect (2): the bridge's own state (s3270 stays connected to its host); it ignores its data
//   and length, null pointers included: 0, or 1 when not connected.
// - Send Key (3): length 1-255 (under STRLEN), else 2; read with the shared key notation
//   (hllapi/KeyNotation.h); a fault gives 5 and nothing is sent. The bridge presses typed
//   characters, @E @C @T @B @0 @L @Z @U @V @N @D @F @R, @I (ToggleInsert) @q (FieldEnd) @1-@9 @a-@o
//   (PF1-24) @x-@z (PA1-3) @@, and @A@F (EraseInput) @A@D (DeleteWord) @A@H (SysReq); a string
//   holding any other key of the notation (@J @O @P @$ @< @A@Q @A@J @S@x ...) is refused the same
//   way with 5 before anything is sent. Keys are never sent while s3270's keyboard is locked: 5,
//   unless the key is @R, which resets it. An AID key locks the keyboard until the host answers.
//   A key s3270 refuses gives 5, the keys before it stay done.
// - Keyboard states: s3270's status line says only locked or not. The bridge tells an operator
//   error (s3270 answered "Operator error" to its typing; only Reset clears it) from a keyboard
//   that waits for the host's answer to an AID key (X SYSTEM). The copies (5, 8, 13) give 5
//   whenever the keyboard is locked, data copied all the same.
// - Wait (4): 0 when the keyboard is free, 5 after an operator error, in every mode. Waiting for
//   the host: NWAIT gives 4 at once; TWAIT (the default) waits up to 60 s and LWAIT without a
//   limit of its own, both as Wait(seconds,Unlock) bounded by the timeout: 0 once the host has
//   answered, 4 when it has not.
// - Copy PS (5): writes exactly rows x columns bytes of s3270's current screen, one per position
//   through the code page (a character it lacks becomes '?'), and nothing beyond; the length is not
//   used. The standard models 2 to 5 (24 x 80, 32 x 80, 43 x 80, 27 x 132) give at most 3564 bytes.
//   A larger screen is refused with 9 and no byte written: no caller can have sized a buffer for
//   it, and a screen that cannot be given is a system error. Attributes are blanks, or under ATTRB
//   their byte (then read from ReadBuffer(Ascii) rather than Ascii()). 0, or 5 when locked.
// - Search PS (6): under SRCHALL (the default) the whole screen, the position not used; under
//   SRCHFROM from the position on (7 off the screen). SRCHBKWD finds the last occurrence. Found: 0
//   and the length becomes the 1-based position; not found: 24 and length 0.
// - Query Cursor (7): the length becomes the cursor position.
// - Copy PS to String (8): length bytes from the position, as Copy PS shows them. 2 for length <= 0
//   or a string past the screen's end, 7 for a position off the screen; 5 when locked, with data.
// - Set Session Parameters (9): options separated by blanks or commas, in any case
//   (SessionParameters.h); the valid ones are set; one not valid, or none at all, gives 2 and the
//   length becomes the count of valid ones. Read for its length up to a zero byte, whatever STREOT
//   says.
// - Query Sessions (10): 12 bytes: "A", "S3270   ", "H" and the screen's positions as a 16-bit
//   number, low byte first; the length becomes 1; below 12 bytes 2, nothing written.
// - Copy OIA (13): length >= 103, else 2; 103 bytes: the format byte 1, an 80-column image made of
//   what the status line says ("4", "A" in column 7, "X SYSTEM" or "X PROT" from column 9, the
//   cursor as rrr/ccc in columns 74-80; s3270 shows no OIA of its own) and the group bytes, bit 0
//   the high bit: group 1 0x14, group 2 0x10, group 8 byte 3 0x08 (an operator error), byte 4 0x20
//   (waiting for the host).
// - Query Field Attribute (14): the length becomes the attribute byte of the field holding the
//   position (an attribute's own position is its field's), as s3270 shows it: 0xC0 and above, 0x20
//   protected, 0x01 modified, and s3270's intensity and numeric bits. 7 off the screen; 24 and
//   length 0 on an unformatted screen.
// - Copy String (15): as they are (no mnemonics). 2 for a control character; 7 for a position off
//   the screen; 5 when the keyboard is locked or the position is protected or an attribute; 6
//   when the string runs past its field (the part that fits is written, the keyboard stays
//   unlocked). The cursor stays where it was.
// - Pause (18): the length is half seconds (2 when negative). Without IPAUSE and a notification
//   started the bridge sleeps and gives 0. With both, 26 at once while an update of the kind
//   notified is pending (until Query Host Update takes it), else s3270 waits for host output with
//   Wait(seconds,Output) until an update comes (26) or the pause is over (0); IPAUSE with 0 means
//   20 minutes. A pause that outlasts the timeout ends at the deadline with 9.
// - Query System (20): 35 bytes: "111", "000000", three zero bytes, "U", "E", "0100", the rest
//   zero. Reset System (21): the parameters back to their defaults, notification stopped,
//   disconnected; 0.
// - Query Session Status (22): length >= 18, else 2; the first byte names the session: "A", or a
//   blank or zero byte for the one connected (else 1, as for 23-25). 18 bytes: "A", "S3270   ",
//   "D", 0x80 when s3270's terminal name has extended attributes (-E), rows, columns and
//   s3270's host code page (cpgid) as 16-bit numbers, 0.
// - Host notification (23-25): s3270 tells a script client nothing by itself, so the bridge
//   compares what it sees. The presentation space was updated by the host when s3270's count of
//   records received from the host (Query(StatsRx)) differs from the count at the start or the
//   last query; the OIA changed when a reply's keyboard or connection state differs from the one
//   before it. It sees every record the host sends and every lock and unlock, also between calls
//   (the AID key that locks is the bridge's own); it cannot see a record that leaves the screen
//   as it was apart from the count, nor tell which part of the screen changed. The caller's own
//   typing is no host update. Start (23): P, O or B, else 2. Query (24): 8 without a start, else
//   0, 21, 22 or 23, each update reported once. Stop (25): 0, or 8 without a start.
// - Search Field (30), Find Field Position (31) and Length (32), Copy String to Field (33), Copy
//   Field to String (34): the field holding the position (7 off the screen), from
//   ReadBuffer(Ascii); fields wrap around the screen's end; 24 (and length 0 where the length
//   answers) on an unformatted screen. 30: as Search PS within the field. 31, 32: "T " or two
//   blanks, "N " "P " "NP" "NU" "PP" "PU", else 2; the length becomes the field's first position or
//   its length; 24 when no other field of the kind exists, 28 for a field of no positions. 33: from
//   the field's start, 28 for no positions, 5 for a protected field or a locked keyboard, 6 when
//   longer than the field. 34: at most length bytes from the field's start (2 for length <= 0), 6
//   when the field is longer.
// - Set Cursor (40): 0; 7 for a position off the screen (s3270 itself would clamp it); 4 (busy)
//   while the keyboard is locked, when s3270 would drop or queue the move.
// - Convert Position or RowCol (99): the code is the answer: with "AP" the length becomes the row
//   and the code is the column; with "AR" the code is the position of the row (length) and
//   column (position); 0 for one off the screen (a bad position or row also sets length 0); 9998
//   for another session, or no s3270 to ask for the screen's shape; 9999 for neither P nor R.
// - Where the simulated session answers otherwise (the contract table marks each): s3270 shows
//   nulls as blanks, so the copies (5, 8, 34) give spaces where the session gives zero bytes; a
//   zero byte ends the caller's text here (the session reads it as a byte), also in the option
//   string of 9; Copy String and Copy String to Field refuse control characters, which s3270's
//   String() would take for keys; @D @N @I @q @A@F @A@D @A@H are pressed here and refused by the
//   session; the session is "S3270   " with extended attributes, not "SIMHOST " without.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulators/s3270/ScreenBuffer.h"
#include "emulators/s3270/ScriptReply.h"
#include "emulators/s3270/SessionParameters.h"
#include "emulators/s3270/Settings.h"
#include "emulators/s3270/Transport.h"
#include "hllapi/Dispatch.h"
#include "platform/CodePage.h"

namespace s3270 {

// The one session the bridge offers.
inline constexpr char kSessionId = 'A';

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

class Bridge final : public hllapi::Library {
  public:
    using SettingsSource = std::function<Settings()>;

    // settings is asked at each Connect, so a changed environment takes effect then.
    Bridge(Transport& transport, const platform::CodePage& codePage, SettingsSource settings);

    // One WinHLLAPI call, the four arguments as passed, any of them possibly null. Reads at most
    // what the function reads and writes only what the function returns, and *position, the
    // return code, always.
    std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position);

    bool Connected() const override { return connected_; }
    bool Answers(std::int32_t function) const override;
    std::int32_t Answer(const hllapi::Call& call) override;

    const SessionParameters& Parameters() const { return parameters_; }
    bool Notifying() const { return notifying_; }

  private:
    static std::span<const hllapi::Handler<Bridge>> Handlers();

    std::int32_t Connect(const char* data, std::int32_t length);
    std::int32_t Disconnect();
    std::int32_t SendKey(const hllapi::Call& call);
    std::int32_t Wait();
    std::int32_t CopyPresentationSpace(const hllapi::Call& call);
    std::int32_t SearchPresentationSpace(const hllapi::Call& call);
    std::int32_t QueryCursor(std::int32_t* length);
    std::int32_t CopyPresentationSpaceToString(const hllapi::Call& call);
    std::int32_t SetSessionParameters(const char* data, std::int32_t* length);
    std::int32_t QuerySessions(char* data, std::int32_t* length);
    std::int32_t CopyOia(char* data, std::int32_t length);
    std::int32_t QueryFieldAttribute(std::int32_t* length, std::int32_t position);
    std::int32_t CopyString(const hllapi::Call& call);
    std::int32_t Pause(std::int32_t halfSeconds);
    std::int32_t QuerySystem(char* data);
    std::int32_t ResetSystem();
    std::int32_t QuerySessionStatus(char* data, std::int32_t length);
    std::int32_t StartHostNotification(const char* data);
    std::int32_t QueryHostUpdate(const char* data);
    std::int32_t StopHostNotification(const char* data);
    std::int32_t SearchField(const hllapi::Call& call);
    std::int32_t FindField(const hllapi::Call& call, bool wantLength);
    std::int32_t CopyStringToField(const hllapi::Call& call);
    std::int32_t CopyFieldToString(const hllapi::Call& call);
    std::int32_t SetCursor(std::int32_t position);
    std::int32_t ConvertPositionOrRowCol(const char* data, std::int32_t* length,
                                         std::int32_t position);

    // Runs one action by the call's deadline, and notes what its status line shows.
    ActionResult Run(std::string_view action);
    // Runs an action whose reply must be ok from a connected s3270; nothing otherwise.
    std::optional<Reply> Ask(std::string_view action);
    // The screen with its fields, from ReadBuffer(Ascii); nothing when s3270 does not give one.
    std::optional<std::pair<ScreenBuffer, Status>> ReadScreen();
    // The screen as ANSI bytes, one per position; nothing when the reply is not a screen.
    std::optional<std::string> ScreenBytes(const Reply& reply) const;
    // Positions [first, first + count) of a screen as the copy functions give them: nulls as
    // blanks, attributes as blanks or, under ATTRB, as their byte; through the code page.
    std::string ShownBytes(const ScreenBuffer& screen, int first, int count) const;
    // Copies a whole screen into the caller's buffer when the function may write that many bytes;
    // false, with nothing written, for a screen larger than any standard model.
    bool WriteScreen(const hllapi::Call& call, const std::string& screen) const;
    // The caller's string: the bytes before the first zero byte within the length, or under
    // STREOT before the EOT character (or a zero byte) among the first most + 1. kOk with text
    // set, or the code of a bad one.
    std::int32_t ReadText(const hllapi::Call& call, std::int32_t most,
                          std::string_view& text) const;
    std::wstring FromCaller(std::string_view bytes) const { return codePage_.FromAnsi(bytes); }
    // Whether String() takes text as characters: no control character, which it reads as a key.
    static bool Typeable(std::wstring_view text);
    // Types text at offset and puts the cursor back where it was; the code of the typing.
    std::int32_t TypeAt(int offset, std::wstring_view text, int cursor);
    // Whether a session name byte names the bridge's session: A, or blank or zero for the one
    // connected.
    bool Names(char name) const {
        return name == kSessionId || ((name == ' ' || name == '\0') && connected_);
    }
    // Keyboard states as the functions report them: waiting for the host, or locked by an
    // operator error that only Reset clears.
    bool HostBusy(const Status& status) const {
        return !status.KeyboardUnlocked() && !operatorError_;
    }
    std::string Oia(const Status& status) const;
    // How long a wait on s3270 may take and still leave time for its answer by the deadline.
    std::chrono::milliseconds WaitBudget() const;
    // The notified host updates pending since the start or the last query; reads s3270's count
    // of records from the host. Nothing when s3270 does not answer.
    std::optional<std::pair<bool, bool>> PendingUpdates();

    Transport& transport_;
    const platform::CodePage& codePage_;
    SettingsSource settingsSource_;
    ScriptSession session_;
    Settings settings_;
    bool connected_ = false;
    ScriptSession::Clock::time_point deadline_;
    SessionParameters parameters_;
    // The keyboard was locked by typing where no typing goes (s3270 said "Operator error"), not by
    // an AID key waiting for the host; cleared whenever the keyboard shows unlocked.
    bool operatorError_ = false;

    // Host notification: s3270 tells a script nothing by itself, so the bridge compares what it
    // sees. The OIA changed when a reply's keyboard or connection state differs from the one
    // before; the screen was updated by the host when s3270's count of records received from
    // the host differs from the count at the last look.
    bool notifying_ = false;
    char notifyMode_ = 'B';  // P, O or B
    bool oiaUpdated_ = false;
    std::string hostRecords_;  // Query(StatsRx) at the last look
    std::optional<Status> lastStatus_;
};

}  // namespace s3270
