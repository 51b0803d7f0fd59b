// The terminal an emulator library gives the session engine: one 3270 screen with its fields,
// cursor, keyboard and host, as facts the engine asks for and actions it asks to be done. Every
// rule of the WinHLLAPI functions is the engine's; a terminal only says and does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hllapi/KeyNotation.h"

namespace session {

// What holds the keyboard: nothing, an operator error that only Reset clears (X PROT), or the
// host that has not answered an AID key yet (X SYSTEM).
enum class Keyboard : std::uint8_t { Free, OperatorError, Busy };

struct State {
    bool online = false;  // the terminal has its host; without one it has no session to show
    Keyboard keyboard = Keyboard::Free;
    int rows = 0;
    int columns = 0;
    int cursor = 0;  // 0-based offset

    int Size() const { return rows * columns; }
};

// The screen at one moment: its characters, as the copy functions give them (field attribute
// positions as blanks, nulls as the terminal shows them), and where its fields start.
struct View {
    State state;
    std::string text;  // state.Size() bytes, in the caller's code page
    // Per position, the field attribute byte that starts a field there, or -1. Empty when the
    // caller asked for the text only.
    std::vector<int> attributes;

    int Size() const { return state.Size(); }
    int Wrap(int offset) const { return ((offset % Size()) + Size()) % Size(); }
    bool IsAttribute(int offset) const { return attributes[static_cast<std::size_t>(offset)] >= 0; }
    bool Formatted() const;
    // The offset of the attribute whose field holds offset (offset itself when it is one); -1 on
    // an unformatted screen.
    int AttributeOf(int offset) const;
    // A field's first position after its attribute, and how many positions it has up to the
    // next attribute, wrapping at the end of the screen as the buffer does.
    int FieldStart(int attribute) const { return Wrap(attribute + 1); }
    int FieldLength(int attribute) const;
    bool ProtectedField(int attribute) const { return (attributes[attribute] & 0x20) != 0; }
    // Whether typing at offset is refused: an attribute, or a position of a protected field.
    bool Refuses(int offset) const;
};

// What Query Session Status tells of a session beyond its size.
struct Description {
    int rows = 0;
    int columns = 0;
    bool extendedAttributes = false;
    std::uint16_t codePage = 37;
};

// Counts that grow with every host update of the screen and of the OIA. Host notification
// compares them; what the caller does itself (typing, copying a string) counts in neither.
struct Updates {
    std::uint64_t screen = 0;
    std::uint64_t oia = 0;
    bool operator==(const Updates&) const = default;
};

// How an action went: done, refused by the terminal (the keyboard locked by it, or kept locked),
// or not done because the terminal could not be asked.
enum class Done : std::uint8_t { Ok, Refused, Failed };

// What a wait waits for besides its time.
enum class Until : std::uint8_t { Time, Unlock, Output };

class Terminal {
  public:
    // Whether Send Key may press this key here; a string holding any other is refused.
    virtual bool Presses(const hllapi::KeyToken& key) const = 0;
    // The longest string a function reads from the caller for this terminal: its screen, where
    // the terminal knows that without asking.
    virtual int LongestText() const = 0;

    // The state now; nothing when the terminal does not answer.
    virtual std::optional<State> Look() = 0;
    // The state the last action left, without asking again.
    virtual State Last() const = 0;
    // The screen now, with its field attributes or as text only (a terminal may read that
    // faster); nothing when the terminal does not answer.
    virtual std::optional<View> Read(bool withAttributes) = 0;
    // Rows and columns, with or without a host; nothing when the terminal does not answer.
    virtual std::optional<std::pair<int, int>> Shape() = 0;
    virtual std::optional<Description> Describe() = 0;
    virtual std::optional<Updates> HostUpdates() = 0;

    // Types bytes at the cursor; Refused when typing where no typing goes locked the keyboard
    // (the bytes before stay typed).
    virtual Done Type(std::string_view bytes) = 0;
    // Presses one key that Presses allows, not a typed character and not Reset.
    virtual Done Press(const hllapi::KeyToken& key) = 0;
    // Clears the keyboard; Refused when the terminal keeps it locked.
    virtual Done Reset() = 0;
    // Writes bytes from offset on into the positions the engine found room for, as they are;
    // the cursor stays where it was.
    virtual Done Write(int offset, std::string_view bytes) = 0;
    virtual Done MoveCursor(int offset) = 0;

    // Milliseconds on the terminal's clock.
    virtual std::int64_t Now() const = 0;
    // Waits up to milliseconds (a negative number: as long as the terminal may) or until the
    // keyboard is free or the host sends something; false when the terminal could not wait.
    virtual bool Await(Until until, std::int64_t milliseconds) = 0;

  protected:
    ~Terminal() = default;
};

// What an emulator library is to the engine: its sessions and what none of its terminals can do.
struct Traits {
    std::string_view longName;  // 8 bytes, the long name of every session
    // A zero byte is a byte of the caller's text like any other (the screen holds nulls); when
    // false it ends the text, and the copies show nulls as blanks.
    bool zeroBytesAreText = true;
    // Copy String writes control bytes as they are; when false they are refused with 2.
    bool writesControlBytes = true;
    // The cursor can be moved while an operator error holds the keyboard.
    bool movesCursorWhileLocked = true;
};

class Terminals {
  public:
    virtual const Traits& Library() const = 0;
    // The short names of the sessions, in order.
    virtual std::string_view Names() const = 0;
    // The terminal of a session; null when there is no such session.
    virtual Terminal* Find(char name) = 0;

  protected:
    ~Terminals() = default;
};

}  // namespace session
