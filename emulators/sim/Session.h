// A simulated 3270 session (24 x 80, 1920 positions) and its simulated host, answering every
// WinHLLAPI function of the function table as an emulator does. No platform code: the DLL in
// SimWhllapi_win.cpp hands each call to one process-wide Session.
//
// How it answers, where a caller could wonder:
// - The entry point's rules are the shared dispatch's (hllapi/Dispatch.h), in this order, the first
//   that fails giving the code: a function number not in the table returns 10 (not supported),
//   connected or not; a function that needs a connection returns 1 without one and writes
//   nothing; a null length where the function reads or writes it, or a null buffer where it
//   writes it, reads it with a positive length or reads a fixed number of its bytes (the session
//   name of 23, 24, 25 and 99, the code of 31 and 32) returns 2. Then each function's own checks:
//   bad length (2), position (7), keyboard locked or protected target (5). A null function
//   pointer gives 2; a null position pointer means the code cannot be returned, so nothing is done
//   at all (2 is returned). Anything thrown inside becomes 9 (system error). The code goes into
//   the position argument and is also the entry point's result.
// - Short name "A" is the only session. Connect reads one byte of the data (length >= 1, else 2);
//   "A" gives 0, also when already connected (the connection simply stays), any other byte 1
//   (a connection to A stays as it was).
//   The screen is the session's, not the connection's: it stays as it was across Disconnect and
//   Connect. Disconnect ignores its data and length (null pointers included): 0, or 1 when not
//   connected. Set Session Parameters, Query Sessions, Pause, Query System, Reset System and the
//   functions that name a session (22-25, 99) need no connection. A session name is "A", or a
//   blank or zero byte for the session connected; any other name, or a blank one while not
//   connected, gives 1 (9998 for 99).
// - Send Key (3): length 1-255 bytes, else 2 (255 is WinHLLAPI's limit for one keystroke
//   string; a longer one is refused unread). The string is read with the shared key notation
//   (hllapi/KeyNotation.h) exactly as long as its length, zero bytes included: a fault (an @ that
//   names no key, a trailing lone @, a control or zero byte) returns 5 and no key of the string
//   is processed. The session presses typed characters, @E @C @1-@9 @a-@o (PF1-24) @x-@z
//   (PA1-3), @T @B @0 @F @R, @L @Z @U @V and @@; a string holding any other key of the notation
//   (@D @I @N @q @A@F @A@Q @S@x ..., which this session does not have) is refused the same way
//   with 5 before any key runs. Then the keys run in order; at the first key the session refuses,
//   processing stops with 5 and the keys before it stay done. Typing overwrites (there is no
//   insert mode); typing into a protected position or a field attribute locks the keyboard
//   (operator error). While locked, every key but @R is refused with 5: AID keys too, so the host
//   never sees them; @R unlocks and the keys after it run. Typing the last position of a field
//   moves the cursor to the start of the next input field. While the host is busy (below) every
//   key is refused with 4.
//   @T moves to the start of the next input field, @B to the start of the current input field, or
//   of the previous one when already at its start (both wrap; on a screen without input fields
//   they go to position 1). @0 goes to the first input field, @F erases (nulls) from the cursor
//   to the end of its input field (in a protected position it locks the keyboard like typing),
//   @L @Z @U @V move the cursor one position and wrap around the screen edges.
// - AID keys (@E, @C, PF1-24, PA1-3): the host answers at once and leaves the keyboard unlocked,
//   the cursor at the first input field (position 1 on a cleared screen). Enter shows the input
//   fields' contents and a message (on a screen whose row 2 starts with a field of no positions,
//   attributes at 81 and 82); PF3 shows the welcome screen; Clear leaves an unformatted
//   screen of nulls; every other PF and PA key keeps the screen and writes a message line.
//   Enter with "SLOW" or "SLOW n" on the command line makes the host take 3 (or n / 2, at most
//   1200) seconds of simulated time: until then the host is busy (X SYSTEM in the OIA), the
//   screen stays, Copy PS, Copy PS to String and Copy OIA give 4 with their data, the Copy String
//   functions 5. The simulated time is the clock plus what Wait and Pause skip of it.
// - Host updates: each AID key updates the OIA (the input-inhibited indicator goes on and off)
//   and the host's answer the presentation space; an operator error and the @R that clears it
//   update the OIA. Typing and Copy String are the caller's own changes, no host updates.
// - Wait (4): 0 when the keyboard is free, 5 while an operator error locks it, in every mode:
//   waiting does not clear it. While the host is busy: NWAIT gives 4 at once; TWAIT (the
//   default) skips up to 60 s to the answer, then 0, or 4 when the answer is later; LWAIT skips
//   to the answer. Nothing else can change while a caller waits in process, so no Wait or Pause
//   blocks: each returns at once, its time skipped.
// - Copy PS (5): writes exactly 1920 bytes (field attributes as spaces, or under ATTRB as their
//   attribute byte; nulls as zero bytes); the length is not used (a null length is fine). 0, 4
//   while the host is busy, 5 when the keyboard is locked (the data is copied anyway).
// - Search PS (6): under SRCHALL (the default) searches the whole screen and the position is not
//   used; under SRCHFROM from the position on (7 outside 1-1920). SRCHBKWD finds the last
//   occurrence instead of the first. Length 1-1920 bytes of the data are read, zero bytes
//   included (they find nulls); on success the length becomes the 1-based position found. Not
//   found, or a length above 1920 (no text that long fits), gives 24 and length 0. Length <= 0
//   gives 2.
// - Query Cursor (7): the length becomes the cursor position; data and length are not read.
// - Copy PS to String (8): copies length bytes from the position, as Copy PS shows them. 2 for
//   length <= 0 or a string that would run past position 1920, 7 for a position outside 1-1920;
//   4 and 5 as Copy PS, with the data.
// - Set Session Parameters (9): options separated by blanks or commas, in any case: STRLEN and
//   STREOT, EOT=c (the byte after the = is the character, a blank or comma too), SRCHALL and
//   SRCHFROM, SRCHFRWD and SRCHBKWD, NOATTRB and ATTRB, TWAIT, LWAIT and NWAIT (also spelt
//   NOWAIT), FPAUSE and IPAUSE; the defaults are STRLEN, EOT=0 (a zero byte), SRCHALL, SRCHFRWD,
//   NOATTRB, TWAIT and FPAUSE. The valid options are set, later ones overriding earlier; if one
//   is not valid (or there is none) the code is 2 and the length becomes the count of valid
//   ones. The string is read for its length whatever STREOT says; a length above 1920 is
//   refused unread (2, length 0).
// - STREOT: Send Key, Search PS, Copy String, Search Field and Copy String to Field read the
//   string up to the EOT character and do not use the length; the EOT must come within the
//   longest string the function takes (255 bytes for Send Key, 1920 for the others), and an
//   empty string or one without an EOT gives 2. Under STREOT these read past no EOT.
// - Query Sessions (10): 12 bytes a session: "A", the long name "SIMHOST ", "H" and the 1920
//   positions as a 16-bit number, low byte first. The length becomes 1; below 12 it is 2
//   (nothing written, the length still 1).
// - Copy OIA (13): length >= 103, else 2; writes 103 bytes: the format byte 1, an 80-column
//   image in plain characters ("4", the session "A" in column 7, "X SYSTEM" or "X PROT" from
//   column 9, the cursor as "rrr/ccc" in columns 74-80) and the group bytes, bit 0 the high bit:
//   group 1 0x14 (the LU-LU session owns the screen, subsystem ready), group 2 0x10
//   (alphanumeric), group 8 byte 3 0x08 (wrong place: an operator error), byte 4 0x20 (system
//   wait: the host busy); the rest zero. 0, 4 or 5 as Copy PS.
// - Query Field Attribute (14): the length becomes the attribute byte of the field holding the
//   position (an attribute's position is its own field's): 0xC0, 0x20 for protected, 0x01 once
//   the field was typed or copied into (the host's new screen clears it). 7 outside 1-1920; 24
//   and length 0 on an unformatted screen.
// - Copy String (15): writes bytes as they are (no mnemonics; control and zero bytes too) from the
//   position on, into its input field only, and leaves the cursor where it is. 2 for length <= 0,
//   7 for a position outside 1-1920, 5 when the keyboard is locked or the position is protected or
//   an attribute, 6 when the string runs past the end of its field (the part that fits is
//   written, and no byte past it is read). A cleared, unformatted screen is one field that ends
//   at 1920.
// - Pause (18): the length is half seconds (2 for a negative one). FPAUSE (the default) skips
//   them and gives 0. IPAUSE with notification started gives 26 at once while an update of the
//   notified kind is pending (until Query Host Update takes it), or skips to a busy host's answer
//   within the pause and gives 26; otherwise skips the pause and gives 0. IPAUSE with 0 means 20
//   minutes. No connection needed.
// - Query System (20): 35 bytes: "1", "11" (WinHLLAPI 1.1), "000000", three zero bytes, "U",
//   "E", "01", "00", the rest zero; the length is not used. Reset System (21): the session
//   parameters back to their defaults, notification stopped, disconnected; always 0.
// - Query Session Status (22): length >= 18, else 2; the first byte names the session; writes 18
//   bytes: "A", "SIMHOST ", "D", 0, 24 rows, 80 columns and code page 37 as 16-bit numbers low
//   byte first, 0.
// - Start Host Notification (23): the data's first byte names the session, the second is P
//   (presentation space), O (OIA) or B (both), else 2; the length is not used. Starting again
//   starts afresh. Query Host Update (24): 8 without a start, else 0, 21 (OIA), 22 (screen) or
//   23 (both) for the updates of the notified kind since the start or the last query, each
//   reported once. Stop Host Notification (25): 0, or 8 without a start.
// - Search Field (30): as Search PS within the field holding the position (the whole field, or
//   from the position on under SRCHFROM), the position 1-1920 else 7; the length becomes the
//   position found. 24 and length 0 when not found or on an unformatted screen.
// - Find Field Position (31) and Length (32): the data's two bytes are "T " or two blanks (this
//   field), "N " or "P " (next or previous field), "NP" "NU" "PP" "PU" (next or previous
//   protected or unprotected field), else 2; 7 outside 1-1920. The length becomes the first
//   position after the field's attribute, or the field's length; 24 and length 0 on an
//   unformatted screen or when no other field of the kind exists; 28 and length 0 for a field
//   of no positions. Fields wrap around the screen's end.
// - Copy String to Field (33): writes the string from the start of the field holding the
//   position: 2, 7 as Copy String, 24 on an unformatted screen, 28 for a field of no positions,
//   5 for a protected field or a locked or busy keyboard, 6 when the string is longer than the
//   field (the part that fits is written). Copy Field to String (34): copies the field, from its
//   start, into the buffer: at most length bytes (2 for length <= 0), 6 when the field is longer;
//   7, 24 and 28 as Copy String to Field.
// - Set Cursor (40): 0, or 7 for a position outside 1-1920 (the cursor stays); it may be put on
//   any position, protected ones included. Allowed while the keyboard is locked.
// - Convert Position or RowCol (99): the code is the answer. With "AP" the length becomes the
//   row of the position and the code is its column; with "AR" the length is the row and the
//   position the column, and the code is their position. A position, row or column outside the
//   screen gives code 0 (for a bad position or row also length 0); 9998 for a session other than
//   A; 9999 for a second byte other than P or R. No connection needed.
// - Where the s3270 bridge answers otherwise (the contract table marks each): Copy PS, Copy PS to
//   String and Copy Field to String give nulls as zero bytes (the bridge: blanks, as s3270 shows
//   them); a zero byte inside the length is a byte like any other, in Set Session Parameters too
//   (the bridge ends the text there); Copy String and Copy String to Field write control bytes
//   (the bridge refuses them with 2); the bridge presses @D @N @I @q @A@F @A@D @A@H, which this
//   session refuses with 5; Query Sessions and Query Session Status name the session SIMHOST
//   with base attributes (the bridge: S3270, extended attributes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hllapi/Dispatch.h"
#include "hllapi/KeyNotation.h"

namespace sim {

constexpr int kRows = 24;
constexpr int kColumns = 80;
constexpr int kScreenSize = kRows * kColumns;  // positions 1-1920

// Positions on the welcome screen that callers and tests rely on.
namespace welcome {
constexpr int kUseridField = 656;    // row 9, column 16, 8 positions; the cursor starts here
constexpr int kAccountField = 736;   // row 10, column 16, 8 positions
constexpr int kCommandField = 1860;  // row 24, column 20 to the end of the row
constexpr int kFieldLength = 8;      // of the userid and account fields
constexpr int kMessageRow = 23;
}  // namespace welcome

// Field attribute bytes as Query Field Attribute and ATTRB show them.
namespace attribute {
constexpr std::uint8_t kBase = 0xC0;
constexpr std::uint8_t kProtected = 0x20;
constexpr std::uint8_t kModified = 0x01;
}  // namespace attribute

// The session's long name and the code page Query Session Status gives.
inline constexpr std::string_view kLongName = "SIMHOST ";
inline constexpr std::uint16_t kHostCodePage = 37;
// The half seconds the host takes to answer a SLOW command without a number.
inline constexpr int kSlowDefault = 6;
inline constexpr int kSlowLongest = 2400;

enum class Panel { Welcome, Answer, Cleared };

// The session parameters of Set Session Parameters, each at its default.
struct Parameters {
    bool endOfText = false;       // STREOT: strings end at eot, the length is not used
    char eot = '\0';              // EOT=c
    bool searchFrom = false;      // SRCHFROM: from the position on (or back to it)
    bool searchBackward = false;  // SRCHBKWD
    bool attributes = false;      // ATTRB: attribute bytes as they are, not as blanks
    enum class Wait : std::uint8_t { Timed, Long, None } wait = Wait::Timed;  // TWAIT LWAIT NWAIT
    bool interruptiblePause = false;  // IPAUSE: a host update ends a Pause
    bool operator==(const Parameters&) const = default;
};

// Simulated time in milliseconds; the session adds to it whatever its Waits and Pauses skip.
using Clock = std::int64_t (*)();
std::int64_t SteadyMilliseconds();

class Session final : public hllapi::Library {
  public:
    explicit Session(Clock clock = SteadyMilliseconds);

    // The entry point: the four WinHLLAPI arguments as passed, any of them possibly null.
    // Returns the return code, which it also stores through position when that is not null.
    std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position);

    // What a test or a viewer may look at.
    bool Connected() const override { return connected_; }
    bool KeyboardLocked() const { return locked_; }
    bool HostBusy() const { return busy_; }     // X SYSTEM: the host has not answered yet
    int Cursor() const { return cursor_ + 1; }  // 1-based
    Panel CurrentPanel() const { return panel_; }
    const Parameters& SessionParameters() const { return parameters_; }
    bool Notifying() const { return notifying_; }
    std::string Screen() const;            // the 1920 bytes Copy PS gives
    std::string Row(int row) const;        // 80 bytes of row 1-24, as Copy PS gives them
    bool IsProtected(int position) const;  // attributes count as protected
    bool IsFieldAttribute(int position) const;
    std::string Oia() const;  // the 103 bytes Copy OIA gives

    bool Answers(std::int32_t function) const override;
    std::int32_t Answer(const hllapi::Call& call) override;

  private:
    static std::span<const hllapi::Handler<Session>> Handlers();
    // Whether Send Key presses this key here; the notation's other keys refuse the string.
    static bool Presses(const hllapi::KeyToken& token);

    // One handler each, reached through the dispatch: its rules have held. data is read for at
    // most length bytes, or up to the EOT character under STREOT.
    std::int32_t Connect(const char* data, std::int32_t length);
    std::int32_t Disconnect();
    std::int32_t SendKey(const hllapi::Call& call);
    std::int32_t Wait();
    std::int32_t CopyPresentationSpace(char* data);  // writes exactly kScreenSize bytes
    std::int32_t SearchPresentationSpace(const hllapi::Call& call);
    std::int32_t QueryCursorLocation(std::int32_t* length);
    std::int32_t CopyPresentationSpaceToString(const hllapi::Call& call);
    std::int32_t SetSessionParameters(const char* data, std::int32_t* length);
    std::int32_t QuerySessions(char* data, std::int32_t* length);
    std::int32_t CopyOia(char* data, std::int32_t length);
    std::int32_t QueryFieldAttribute(std::int32_t* length, std::int32_t position);
    std::int32_t CopyStringToPresentationSpace(const hllapi::Call& call);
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

    struct Cell {
        bool attribute = false;
        bool isProtected = false;  // for an attribute: the field it starts is protected
        bool modified = false;     // for an attribute: its field was typed into
        char character = 0;        // for a character: 0 is a null
    };

    // The string a function reads: length bytes, or under STREOT the bytes before the EOT
    // character among the first most + 1. kOk with text set, or the code of a bad one.
    std::int32_t ReadText(const hllapi::Call& call, std::int32_t most,
                          std::string_view& text) const;
    // Whether a session name byte names this session: A, or blank or zero for the one
    // connected.
    bool Names(char name) const;
    // The first position at or after from (or the last, searching backward) where text
    // occurs within [first, last], 0-based; -1 when none.
    int Find(std::string_view text, int first, int last, int from) const;
    char Shown(int offset) const;  // a byte of Copy PS, under the ATTRB parameter
    std::uint8_t AttributeByte(int offset) const;

    // Field arithmetic on 0-based offsets.
    bool Formatted() const;
    int AttributeOf(int offset) const;  // offset of the governing attribute, or -1 when none
    bool ProtectedAt(int offset) const;
    int FieldEnd(int offset) const;        // last offset of the input field holding offset
    int FieldLength(int attribute) const;  // positions of the field the attribute starts
    std::vector<int> InputFieldStarts() const;
    int FirstInputField() const;  // 0 when there is none
    void MarkModified(int offset);

    // Keys.
    bool Type(char character);
    bool EraseToEndOfField();
    void Tab();
    void Backtab();
    void MoveCursor(int delta);
    void HostAnswers(const hllapi::KeyToken& aid);

    // The simulated host's time: the clock and what Waits and Pauses skipped of it. A host
    // that is slow to answer does so once its time has come.
    std::int64_t Now() const { return clock_() + skipped_; }
    void Skip(std::int64_t milliseconds);
    void CatchUp();
    void Updated(bool presentationSpace, bool oia);

    // Screens the host sends.
    void ClearScreen();
    void Put(int row, int column, std::string_view text);
    void AddField(int row, int column, bool isProtected);  // the attribute's own position
    void BlankProtectedText();
    void PutTitle();
    void ShowWelcome(std::string_view message);
    void ShowAnswer(const std::vector<std::pair<std::string, std::string>>& inputs);
    void ShowMessage(std::string_view message);
    std::vector<std::pair<std::string, std::string>> ReadInputs() const;

    std::array<Cell, kScreenSize> cells_{};
    std::vector<std::string> inputNames_;  // one per input field of the panel, in screen order
    Panel panel_ = Panel::Welcome;
    int cursor_ = 0;  // 0-based
    bool locked_ = false;
    bool connected_ = false;
    Parameters parameters_;

    Clock clock_;
    std::int64_t skipped_ = 0;
    bool busy_ = false;
    std::int64_t answerAt_ = 0;  // when busy: the time the host answers
    std::vector<std::pair<std::string, std::string>> pendingInputs_;

    bool notifying_ = false;
    char notifyMode_ = 'B';  // P, O or B
    bool psUpdated_ = false;
    bool oiaUpdated_ = false;
};

}  // namespace sim
