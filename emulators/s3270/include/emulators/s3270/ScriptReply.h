// Reading s3270's answer to one script action: data lines, a status line, then "ok" or
// "error". The parser takes bytes as they come and bounds everything it keeps.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace s3270 {

// The twelve-field status line, checked field by field.
struct Status {
    char keyboard = 'U';        // 'U' unlocked, 'L' locked, 'E' error
    bool formatted = false;     // 'F'
    bool protectedAtCursor = false;  // 'P'
    bool connected = false;     // "C(host)" rather than "N"
    int rows = 0;
    int columns = 0;
    int cursorRow = 0;     // 0-based
    int cursorColumn = 0;  // 0-based

    bool KeyboardUnlocked() const { return keyboard == 'U'; }
    int Size() const { return rows * columns; }
    int CursorOffset() const { return cursorRow * columns + cursorColumn; }
};

// Screen sizes beyond these are not a 3270 screen; they bound what a reply can make us write.
inline constexpr int kMaxRows = 255;
inline constexpr int kMaxColumns = 255;
inline constexpr int kMaxScreen = 16384;

// Parses a status line; nothing when any field is missing, malformed or out of range.
std::optional<Status> ParseStatus(std::string_view line);

struct Reply {
    bool ok = false;  // "ok" rather than "error"
    Status status;
    // Data lines without their "data: " prefix, which a reply may lack; bytes as received.
    std::vector<std::string> data;
};

// Bounds of one reply. An Ascii() of the largest screen is well inside them.
struct ReplyLimits {
    std::size_t maxBytes = 1 << 20;
    std::size_t maxLineBytes = 1 << 16;
    std::size_t maxLines = 1024;
};

class ReplyParser {
public:
    enum class State { NeedMore, Complete, Malformed };

    explicit ReplyParser(ReplyLimits limits = {}) : limits_(limits) {}

    // Takes the next bytes. Complete once a line reads "ok" or "error" after a valid status
    // line; Malformed when a bound is passed or the terminator follows no status line. Bytes
    // after the terminator are ignored. Once not NeedMore, further bytes change nothing.
    State Feed(std::string_view bytes);
    State Current() const { return state_; }
    // The reply; meaningful only once Complete.
    const Reply& Result() const { return reply_; }

private:
    void TakeLine(std::string line);

    ReplyLimits limits_;
    State state_ = State::NeedMore;
    std::size_t total_ = 0;
    std::string partial_;
    std::vector<std::string> lines_;
    Reply reply_;
};

}  // namespace s3270
