// The messages between the runner and its library host: each a 4-byte little-endian length, then
// a type byte and the fields. Portable; a message that is cut short, too long or inconsistent is
// refused, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace host::protocol {

// The largest data buffer a call may carry; 1 MiB is far beyond any screen.
inline constexpr std::uint32_t kMaxBuffer = 1u << 20;
// The largest payload: a buffer and its fields, or a path and a detail text.
inline constexpr std::uint32_t kMaxPayload = kMaxBuffer + 4096;
inline constexpr std::size_t kLengthPrefix = 4;

// What the host found when it loaded the library.
enum class LoadKind : std::uint8_t { Loaded = 0, NotFound = 1, LoadFailed = 2, NoEntryPoint = 3 };

// Host to runner, once, first: the load result and the file tried.
struct Hello {
    LoadKind kind = LoadKind::Loaded;
    std::uint32_t systemError = 0;  // GetLastError after a failed load, else 0
    std::u16string path;
};

// Runner to host: make one call with this buffer (the host adds the guard bytes).
struct Call {
    std::int32_t function = 0;
    std::int32_t length = 0;
    std::int32_t position = 0;
    std::string buffer;
};

// Host to runner: the call returned.
struct Answer {
    std::int32_t result = 0;
    std::int32_t length = 0;
    std::int32_t position = 0;
    std::uint32_t overrunBytes = 0;  // how far past the buffer's end the guard bytes were changed
    std::string buffer;
};

// Host to runner: the library raised an exception, aborted or ended the calling thread; the
// host ends itself right after.
struct Crash {
    std::uint32_t code = 0;
    std::string detail;  // what happened, in words (UTF-8)
};

// Runner to host, while a call hangs: copy the screen on another thread, give up after deadlineMs.
struct ScreenRequest {
    std::int32_t deadlineMs = 0;
};

// Host to runner: the side copy, or answered false when the library did not return in time.
struct Screen {
    bool answered = false;
    std::int32_t code = 0;
    std::string buffer;
};

// Runner to host: end now.
struct Quit {};

using Message = std::variant<Hello, Call, Answer, Crash, ScreenRequest, Screen, Quit>;

// The whole frame of a message, length prefix included. A buffer, path or detail longer than
// the limits is cut to them, so every frame made here decodes.
std::string Encode(const Message& message);

// The message in one payload (the bytes after the length prefix); nullopt, with error saying
// why, for an unknown type, a field cut short, bytes left over, a size above the limits or an
// unknown load kind.
std::optional<Message> Decode(std::string_view payload, std::string* error = nullptr);

// Collects bytes as they arrive and hands out whole payloads. Once a length prefix above
// kMaxPayload arrives the reader is broken for good: nothing after it can be trusted.
class FrameReader {
  public:
    void Append(std::string_view bytes);
    // The next whole payload, if one has arrived.
    std::optional<std::string> Next();
    bool Broken() const { return broken_; }
    std::uint32_t BrokenLength() const { return brokenLength_; }
    // Bytes received that are not yet part of a whole payload.
    std::size_t Pending() const { return bytes_.size() - start_; }

  private:
    std::string bytes_;
    std::size_t start_ = 0;
    bool broken_ = false;
    std::uint32_t brokenLength_ = 0;
};

}  // namespace host::protocol
