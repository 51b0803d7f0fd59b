// A simulated 3270 session (24 x 80, 1920 positions) and its simulated host, answering the
// WinHLLAPI functions of the function table (1, 2, 3, 5, 6, 7, 15 and 40) as an emulator does. No
// platform code: the DLL in SimWhllapi_win.cpp hands each call to one process-wide Session.
//
// How it answers, where a caller could wonder:
// - The entry point's rules are the shared dispatch's (hllapi/Dispatch.h), in this order, the first
//   that fails giving the code: a function number not in the table returns 10 (not supported),
//   connected or not; every function but Connect returns 1 when not connected and writes
//   nothing; a null length where the function reads or writes it, or a null buffer where it
//   writes it or reads it with a positive length, returns 2. Then each function's own checks:
//   bad length (2), position (7), keyboard locked or protected target (5). A null function
//   pointer gives 2; a null position pointer means the code cannot be returned, so nothing is done
//   at all (2 is returned). Anything thrown inside becomes 9 (system error). The code goes into
//   the position argument and is also the entry point's result.
// - Short name "A" is the only session. Connect reads one byte of the data (length >= 1, else 2);
//   "A" gives 0, also when already connected (the connection simply stays), any other byte 1
//   (a connection to A stays as it was).
//   The screen is the session's, not the connection's: it stays as it was across Disconnect and
//   Connect. Disconnect ignores its data and length (null pointers included): 0, or 1 when not
//   connected.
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
//   moves the cursor to the start of the next input field.
//   @T moves to the start of the next input field, @B to the start of the current input field, or
//   of the previous one when already at its start (both wrap; on a screen without input fields
//   they go to position 1). @0 goes to the first input field, @F erases (nulls) from the cursor
//   to the end of its input field (in a protected position it locks the keyboard like typing),
//   @L @Z @U @V move the cursor one position and wrap around the screen edges.
// - AID keys (@E, @C, PF1-24, PA1-3): the host answers at once and leaves the keyboard unlocked,
//   the cursor at the first input field (position 1 on a cleared screen). Enter shows the input
//   fields' contents and a message; PF3 shows the welcome screen; Clear leaves an unformatted
//   screen of nulls; every other PF and PA key keeps the screen and writes a message line.
// - Copy PS (5): writes exactly 1920 bytes (field attributes as spaces, nulls as zero bytes);
//   the length is not used (a null length is fine). 0, or 5 when the keyboard is locked (the data
//   is copied anyway).
// - Search PS (6): searches the whole screen; the position is not used. Length 1-1920 bytes of
//   the data are read, zero bytes included (they find nulls); on success the length becomes the
//   1-based position found. Not found, or a length above 1920 (no text that long fits), gives 24
//   and length 0. Length <= 0 gives 2.
// - Query Cursor (7): the length becomes the cursor position; data and length are not read.
// - Copy String (15): writes bytes as they are (no mnemonics; control and zero bytes too) from the
//   position on, into its input field only, and leaves the cursor where it is. 2 for length <= 0,
//   7 for a position outside 1-1920, 5 when the keyboard is locked or the position is protected or
//   an attribute, 6 when the string runs past the end of its field (the part that fits is
//   written, and no byte past it is read). A cleared, unformatted screen is one field that ends
//   at 1920.
// - Set Cursor (40): 0, or 7 for a position outside 1-1920 (the cursor stays); it may be put on
//   any position, protected ones included. Allowed while the keyboard is locked.
// - Where the s3270 bridge answers otherwise (the contract table marks each): Copy PS gives nulls
//   as zero bytes (the bridge: blanks, as s3270 shows them); a zero byte inside the length is a
//   byte like any other (the bridge ends the text there); Copy String writes control bytes (the
//   bridge refuses them with 2); the bridge presses @D @N @I @q @A@F @A@D @A@H, which this session
//   refuses with 5.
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

enum class Panel { Welcome, Answer, Cleared };

class Session final : public hllapi::Library {
  public:
    Session();

    // The entry point: the four WinHLLAPI arguments as passed, any of them possibly null.
    // Returns the return code, which it also stores through position when that is not null.
    std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position);

    // What a test or a viewer may look at.
    bool Connected() const override { return connected_; }
    bool KeyboardLocked() const { return locked_; }
    int Cursor() const { return cursor_ + 1; }  // 1-based
    Panel CurrentPanel() const { return panel_; }
    std::string Screen() const;            // the 1920 bytes Copy PS gives
    std::string Row(int row) const;        // 80 bytes of row 1-24, as Copy PS gives them
    bool IsProtected(int position) const;  // attributes count as protected
    bool IsFieldAttribute(int position) const;

    bool Answers(std::int32_t function) const override;
    std::int32_t Answer(const hllapi::Call& call) override;

  private:
    static std::span<const hllapi::Handler<Session>> Handlers();
    // Whether Send Key presses this key here; the notation's other keys refuse the string.
    static bool Presses(const hllapi::KeyToken& token);

    // One handler each, reached through the dispatch: its rules have held. data is read for at
    // most length bytes.
    std::int32_t Connect(const char* data, std::int32_t length);
    std::int32_t Disconnect();
    std::int32_t SendKey(const char* data, std::int32_t length);
    std::int32_t CopyPresentationSpace(char* data);  // writes exactly kScreenSize bytes
    std::int32_t SearchPresentationSpace(const char* data, std::int32_t* length);
    std::int32_t QueryCursorLocation(std::int32_t* length);
    std::int32_t CopyStringToPresentationSpace(const char* data, std::int32_t length,
                                               std::int32_t position);
    std::int32_t SetCursor(std::int32_t position);

    struct Cell {
        bool attribute = false;
        bool isProtected = false;  // for an attribute: the field it starts is protected
        char character = 0;        // for a character: 0 is a null
    };

    // Field arithmetic on 0-based offsets.
    bool Formatted() const;
    int AttributeOf(int offset) const;  // offset of the governing attribute, or -1 when none
    bool ProtectedAt(int offset) const;
    int FieldEnd(int offset) const;  // last offset of the input field holding offset
    std::vector<int> InputFieldStarts() const;
    int FirstInputField() const;  // 0 when there is none

    // Keys.
    bool Type(char character);
    bool EraseToEndOfField();
    void Tab();
    void Backtab();
    void MoveCursor(int delta);
    void HostAnswers(const hllapi::KeyToken& aid);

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
};

}  // namespace sim
