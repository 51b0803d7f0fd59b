// One simulated 3270 terminal and its simulated host: a presentation space of any standard size
// with field attributes, the cursor and the keyboard lock, and a small host that answers AID keys
// with new screens. The WinHLLAPI rules over it are the session engine's (session/Engine.h).
//
// What this terminal does, where a caller could wonder:
// - It presses typed characters, @E @C @1-@9 @a-@o (PF1-24) @x-@z (PA1-3), @T @B @0 @F @R,
//   @L @Z @U @V and @@; it has no other key of the notation (@D @I @N @q @A@F ...). Typing
//   overwrites (there is no insert mode); typing into a protected position or a field attribute
//   locks the keyboard (operator error). Typing the last position of a field moves the cursor to
//   the start of the next input field. @T moves to the start of the next input field, @B to the
//   start of the current input field, or of the previous one when already at its start (both
//   wrap; on a screen without input fields they go to position 1). @0 goes to the first input
//   field, @F nulls from the cursor to the end of its input field (in a protected position it
//   locks the keyboard like typing), @L @Z @U @V move the cursor one position and wrap around
//   the screen's edges. Reset clears an operator error, never a busy host.
// - AID keys: the host answers at once and leaves the keyboard unlocked, the cursor at the
//   first input field (position 1 on a cleared screen). Enter shows the input fields' contents
//   and a message (on a screen whose row 2 starts with a field of no positions); PF3 shows the
//   welcome screen; Clear leaves an unformatted screen of nulls; every other PF and PA key keeps
//   the screen and writes a message line. Enter with "SLOW" or "SLOW n" on the command line
//   makes the host take 3 (or n / 2, at most 1200) seconds of simulated time: until then the
//   host is busy (X SYSTEM) and the screen stays. The simulated time is the clock plus what
//   waits skip of it: nothing else changes while a caller waits in process, so no wait blocks.
// - Host updates: each AID key updates the OIA (the input-inhibited indicator goes on and off)
//   and the host's answer the presentation space; an operator error and the Reset that clears it
//   update the OIA. Typing and writing a string are the caller's own changes.
// - The screen holds nulls: unfilled input positions copy as zero bytes, and a written string
//   may hold any byte. Field attributes are 0xC0, 0x20 for protected, 0x01 once the field was
//   typed or written into (the host's new screen clears it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hllapi/KeyNotation.h"
#include "session/Terminal.h"

namespace sim {

// Field attribute bytes as Query Field Attribute and ATTRB show them.
namespace attribute {
constexpr std::uint8_t kBase = 0xC0;
constexpr std::uint8_t kProtected = 0x20;
constexpr std::uint8_t kModified = 0x01;
}  // namespace attribute

// The half seconds the host takes to answer a SLOW command without a number, and at most.
inline constexpr int kSlowDefault = 6;
inline constexpr int kSlowLongest = 2400;

enum class Panel { Welcome, Answer, Cleared };

// Simulated time in milliseconds; the terminal adds to it whatever its waits skip.
using Clock = std::int64_t (*)();
std::int64_t SteadyMilliseconds();

class Terminal final : public session::Terminal {
  public:
    Terminal(char name, int rows, int columns, Clock clock);

    bool Presses(const hllapi::KeyToken& key) const override;
    int LongestText() const override { return Size(); }
    std::optional<session::State> Look() override { return StateNow(); }
    session::State Last() const override { return StateNow(); }
    std::optional<session::View> Read(bool withAttributes) override;
    std::optional<std::pair<int, int>> Shape() override { return std::make_pair(rows_, columns_); }
    std::optional<session::Description> Describe() override;
    std::optional<session::Updates> HostUpdates() override { return updates_; }
    session::Done Type(std::string_view bytes) override;
    session::Done Press(const hllapi::KeyToken& key) override;
    session::Done Reset() override;
    session::Done Write(int offset, std::string_view bytes) override;
    session::Done MoveCursor(int offset) override;
    std::int64_t Now() const override { return clock_() + skipped_; }
    bool Await(session::Until until, std::int64_t milliseconds) override;

    // A slow host whose time has come has answered by the time the next call looks.
    void CatchUp();

    // What a test or a viewer may look at.
    char Name() const { return name_; }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int Size() const { return rows_ * columns_; }
    bool KeyboardLocked() const { return locked_; }
    bool HostBusy() const { return busy_; }     // X SYSTEM: the host has not answered yet
    int Cursor() const { return cursor_ + 1; }  // 1-based
    Panel CurrentPanel() const { return panel_; }
    std::string Screen() const;  // as Copy PS gives it: attributes as blanks, nulls as zero bytes
    bool IsProtected(int position) const;  // attributes count as protected
    bool IsFieldAttribute(int position) const;
    // The row of the host's messages, above the command row, which is the last.
    int MessageRow() const { return rows_ - 1; }

  private:
    struct Cell {
        bool attribute = false;
        bool isProtected = false;  // for an attribute: the field it starts is protected
        bool modified = false;     // for an attribute: its field was typed into
        char character = 0;        // for a character: 0 is a null
    };

    session::State StateNow() const;
    int Offset(int row, int column) const { return (row - 1) * columns_ + (column - 1); }
    int Wrap(int offset) const { return ((offset % Size()) + Size()) % Size(); }
    std::uint8_t AttributeByte(int offset) const;

    // Field arithmetic on 0-based offsets.
    bool Formatted() const;
    int AttributeOf(int offset) const;  // offset of the governing attribute, or -1 when none
    bool ProtectedAt(int offset) const;
    int FieldEnd(int offset) const;  // last offset of the input field holding offset
    std::vector<int> InputFieldStarts() const;
    int FirstInputField() const;  // 0 when there is none
    void MarkModified(int offset);

    // Keys.
    bool TypeOne(char character);
    bool EraseToEndOfField();
    void Tab();
    void Backtab();
    void Move(int delta);
    void HostAnswers(const hllapi::KeyToken& aid);

    void Skip(std::int64_t milliseconds);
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

    char name_;
    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    std::vector<std::string> inputNames_;  // one per input field of the panel, in screen order
    Panel panel_ = Panel::Welcome;
    int cursor_ = 0;  // 0-based
    bool locked_ = false;

    Clock clock_;
    std::int64_t skipped_ = 0;
    bool busy_ = false;
    std::int64_t answerAt_ = 0;  // when busy: the time the host answers
    std::vector<std::pair<std::string, std::string>> pendingInputs_;
    session::Updates updates_;
};

}  // namespace sim
