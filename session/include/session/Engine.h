// The WinHLLAPI functions of the function table, answered once for every emulator library over
// the terminals it offers (session/Terminal.h). A library is its terminals, its traits and one
// Engine; the dispatch (hllapi/Dispatch.h) has checked each call's pointers before it gets here.
//
// How it answers, where a caller could wonder:
// - Connect (1) reads one byte of the data (length >= 1, else 2): a session's short name gives
//   0, or 4 while its host is busy, 5 while an operator error locks its keyboard (connected all
//   the same), 11 while its terminal has no host (Connect can be tried again), 9 when the
//   terminal does not answer; a connection already made to another session is given up. Any
//   other byte gives 1, and a connection stays as it was. Disconnect (2) ignores its data and
//   length: 0, or 1 when not connected. The screen is the session's, not the connection's.
// - A session name byte (22-25, 99) is a session's short name, or a blank or zero byte for the
//   session connected; any other byte, or a blank while not connected, gives 1 (9998 for 99).
// - The caller's strings (3, 6, 15, 30, 33): length bytes (2 for length <= 0), or under STREOT
//   the bytes before the EOT character among the first LongestText() + 1, the length not used
//   (none there, or an empty string: 2). Where the library's zero bytes are no text, a zero byte
//   ends the string too.
// - Every function on the session gives 9 when its terminal does not answer or has lost its
//   host; nothing of such a call reaches the caller's buffer.
// - The keyboard: while the host is busy (X SYSTEM) keys and Set Cursor give 4; while an
//   operator error locks it (X PROT) every key but @R gives 5, and @R clears it. The copies
//   (5, 8, 13) copy in either state and say so with 4 or 5; the string copies (15, 33) give 5.
// - Send Key (3): length 1-255, else 2; read with the shared key notation; a fault, or a key the
//   terminal does not press, gives 5 before any key runs. Then the keys run in order: a run of
//   typed bytes at a time, each other key on its own; at the first key refused processing stops
//   (the keys before stay done).
// - Wait (4): 0 when the keyboard is free, 5 after an operator error, in every mode. While the
//   host is busy: NWAIT gives 4 at once; TWAIT (the default) waits up to 60 s, LWAIT as long as
//   the terminal may; then 0, or 4 when the host has still not answered.
// - Copy PS (5) writes exactly rows x columns bytes (attributes as blanks, or their byte under
//   ATTRB); the length is not used. A screen larger than the largest standard model gives 9 with
//   nothing written. Search PS (6), Copy PS to String (8), the field functions (30-34) and Query
//   Field Attribute (14) work on the same bytes; a position off the screen gives 7.
// - Set Session Parameters (9): session/Parameters.h; the valid options are set; one not valid,
//   or none, gives 2 and the length becomes the count of valid ones. A length above the largest
//   standard screen is refused unread (2, length 0).
// - Query Sessions (10): kSessionRecordBytes a session, in order; the length becomes the number
//   of sessions, and a buffer too small for all of them gives 2 with nothing written.
// - Copy OIA (13): length >= kOiaBytes, else 2; session/Records.h.
// - Copy Field to String (34): at most length bytes from the field's start; the length becomes
//   the number copied; 6 when the field and the buffer differ in size.
// - Pause (18): half seconds (2 when negative). FPAUSE waits them out, 0. IPAUSE with
//   notification started gives 26 as soon as an update of the notified kind is pending (until
//   Query Host Update takes it), else 0 when the pause is over; IPAUSE with 0 means 20 minutes.
// - Host notification (23-25): for one session at a time. The screen was updated when its
//   terminal's count of host updates grew since the start or the last query; the OIA likewise.
//   Start: P, O or B, else 2; starting again starts afresh. Query: 8 without a start for that
//   session, else 0, 21, 22 or 23, each update reported once. Stop: 0, or 8 without a start.
// - Convert Position or RowCol (99): the code is the answer: "AP" gives the column and the
//   length becomes the row; "AR" gives the position of row (length) and column (position); 0 for
//   one off the screen (a bad position or row also sets length 0); 9998 for no such session or a
//   terminal that does not answer, 9999 for neither P nor R.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "hllapi/Dispatch.h"
#include "session/Parameters.h"
#include "session/Terminal.h"

namespace session {

class Engine {
  public:
    bool Connected() const { return connected_ != 0; }
    char ConnectedSession() const { return connected_; }  // 0 when none
    const Parameters& SessionParameters() const { return parameters_; }
    bool Notifying() const { return notifying_; }

    // Whether the engine answers a function of the table.
    static bool Answers(std::int32_t function);
    // The return code of a call the dispatch let through, on the library's terminals.
    std::int32_t Answer(const hllapi::Call& call, Terminals& terminals);

  private:
    static std::span<const hllapi::Handler<Engine>> Handlers();

    std::int32_t Connect(const hllapi::Call& call);
    std::int32_t Disconnect();
    std::int32_t SendKey(const hllapi::Call& call);
    std::int32_t Wait();
    std::int32_t CopyPresentationSpace(const hllapi::Call& call);
    std::int32_t SearchPresentationSpace(const hllapi::Call& call);
    std::int32_t QueryCursorLocation(const hllapi::Call& call);
    std::int32_t CopyPresentationSpaceToString(const hllapi::Call& call);
    std::int32_t SetSessionParameters(const hllapi::Call& call);
    std::int32_t QuerySessions(const hllapi::Call& call);
    std::int32_t CopyOia(const hllapi::Call& call);
    std::int32_t QueryFieldAttribute(const hllapi::Call& call);
    std::int32_t CopyStringToPresentationSpace(const hllapi::Call& call);
    std::int32_t Pause(const hllapi::Call& call);
    std::int32_t QuerySystem(const hllapi::Call& call);
    std::int32_t ResetSystem();
    std::int32_t QuerySessionStatus(const hllapi::Call& call);
    std::int32_t StartHostNotification(const hllapi::Call& call);
    std::int32_t QueryHostUpdate(const hllapi::Call& call);
    std::int32_t StopHostNotification(const hllapi::Call& call);
    std::int32_t SearchField(const hllapi::Call& call);
    std::int32_t FindField(const hllapi::Call& call, bool wantLength);
    std::int32_t CopyStringToField(const hllapi::Call& call);
    std::int32_t CopyFieldToString(const hllapi::Call& call);
    std::int32_t SetCursor(const hllapi::Call& call);
    std::int32_t ConvertPositionOrRowCol(const hllapi::Call& call);

    // The terminal of the session connected; the dispatch lets no function that needs one
    // through without it.
    Terminal& Current() const;
    // The short name a session name byte stands for (blank or zero: the one connected); 0 when
    // it names none.
    char Resolve(char name) const;
    // The caller's string: see the header. kOk with text set, or the code of a bad one.
    std::int32_t ReadText(const hllapi::Call& call, int most, std::string_view& text) const;
    // The screen of the session connected, the attributes read when asked for or under ATTRB;
    // nothing when its terminal does not answer or has no host.
    std::optional<View> ReadScreen(bool withAttributes) const;
    // Positions [first, first + count) as the copy functions give them, wrapping at the end.
    std::string Shown(const View& view, int first, int count) const;
    // The code a copy gives with its data: 4 while the host is busy, 5 while an operator error
    // locks the keyboard, else 0.
    static std::int32_t CopyCode(const State& state);
    // The first (or, searching backward, last) place at or after from where text starts and
    // ends within haystack; npos when none.
    std::size_t Find(std::string_view haystack, std::string_view text, std::size_t from) const;
    // Writes text into the field holding start, as far as room goes: 6 when cut, 5 when the
    // terminal refused, 9 when it failed.
    std::int32_t WriteInto(int start, int room, std::string_view text);
    // The notified updates since the last look; nothing when the terminal does not answer.
    std::optional<std::pair<bool, bool>> Pending();

    Terminals* terminals_ = nullptr;  // during Answer only
    char connected_ = 0;
    Parameters parameters_;

    bool notifying_ = false;
    char notified_ = 0;      // the session notification was started for
    char notifyMode_ = 'B';  // P, O or B
    Updates seen_;           // the counts at the start or the last query
};

}  // namespace session
