// What the client and its library host say to each other. The calls and their answers go through
// memory the two share (SharedBlock); the start, the faults, the side copy of the screen and the
// end go over pipes as messages, each a 4-byte little-endian length, then a type byte and the
// fields. Portable; a message or a block that is cut short, too long or inconsistent is refused,
// never trusted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace host::protocol {

#ifndef HC_HOST_PROTOCOL_VERSION
#define HC_HOST_PROTOCOL_VERSION 3
#endif

// Opens the host's first message and the shared block, so that a host and a client of different
// builds tell each other apart before either reads a field the other laid out differently.
inline constexpr std::uint32_t kMagic = 0x48534C48;  // "HLSH"
inline constexpr std::uint32_t kVersion = HC_HOST_PROTOCOL_VERSION;

// The host's exit code when its client broke the protocol (a message or a call it cannot read).
inline constexpr std::uint32_t kProtocolBreachExitCode = 0x0BAD0001;

// The largest data buffer a call may carry; 1 MiB is far beyond any screen.
inline constexpr std::uint32_t kMaxBuffer = 1u << 20;
// The most of a library's own output kept for one call; what it writes beyond is only counted.
inline constexpr std::uint32_t kMaxOutput = 65536;
// The largest payload: a screen and its fields, or a path and a detail text.
inline constexpr std::uint32_t kMaxPayload = kMaxBuffer + 4096;
inline constexpr std::size_t kLengthPrefix = 4;

// What the host found when it loaded the library.
enum class LoadKind : std::uint8_t {
    Loaded = 0,
    NotFound = 1,
    LoadFailed = 2,
    NoEntryPoint = 3,
    StartCrashed = 4,  // the library's start-up code raised an exception (systemError: its code)
    // It lacks the entry point asked for, but exports the other of WinHLLAPI and the EHLLAPI hllapi.
    OtherEntryPoint = 5,
};

// Host to client, once, first: the load result and the file tried. A Hello of another version
// decodes to its magic and version only.
struct Hello {
    std::uint32_t magic = kMagic;
    std::uint32_t version = kVersion;
    LoadKind kind = LoadKind::Loaded;
    std::uint32_t systemError = 0;  // GetLastError after a failed load, else 0
    std::u16string path;
};

// Host to client: the library raised an exception, aborted or ended the calling thread; the
// host ends itself right after.
struct Crash {
    std::uint32_t code = 0;
    std::string detail;  // what happened, in words (UTF-8)
};

// Client to host, while a call hangs: copy the screen on another thread, give up after deadlineMs.
struct ScreenRequest {
    std::int32_t deadlineMs = 0;
};

// Host to client: the side copy, or answered false when the library did not return in time.
struct Screen {
    bool answered = false;
    std::int32_t code = 0;
    std::string buffer;
};

// Client to host: end now.
struct Quit {};

using Message = std::variant<Hello, Crash, ScreenRequest, Screen, Quit>;

// The whole frame of a message, length prefix included; nullopt, with error saying why, when a
// buffer, path or detail is longer than the limits: the sender is at fault, and nothing is cut.
std::optional<std::string> Encode(const Message& message, std::string* error = nullptr);

// The message in one payload (the bytes after the length prefix); nullopt, with error saying
// why, for an unknown type, a field cut short, bytes left over, a size above the limits, an
// unknown load kind or a Hello without the magic number.
std::optional<Message> Decode(std::string_view payload, std::string* error = nullptr);

// The memory the client and the host share for the calls: this header, then the call's buffer
// (kMaxBuffer bytes from kDataOffset), then the library's output (kMaxOutput bytes from
// kOutputOffset). Fixed-width fields only, so a 32-bit client and a 64-bit host agree on it.
// The client posts a call by writing its fields and buffer, then callNumber; the host answers by
// writing the answer's fields and buffer, then answerNumber. Each side spins a little on the
// other's number, then sleeps on its event, saying so in its waiting flag first, so the other
// sets the event only for a side that sleeps.
struct SharedBlock {
    std::uint32_t magic;
    std::uint32_t version;
    std::atomic<std::uint32_t> callNumber;
    std::atomic<std::uint32_t> answerNumber;
    std::atomic<std::uint32_t> hostWaiting;
    std::atomic<std::uint32_t> clientWaiting;
    // the call
    std::int32_t function;
    std::int32_t length;
    std::int32_t position;
    std::uint32_t bufferBytes;
    // the answer
    std::int32_t result;
    std::int32_t answerLength;
    std::int32_t answerPosition;
    std::uint32_t overrunBytes;      // how far past the buffer's end the guard bytes were changed
    std::uint32_t answerBytes;       // the buffer's bytes after the call, as many as were sent
    std::uint32_t outputBytes;       // the library's output kept, at most kMaxOutput
    std::uint32_t outputDroppedLow;  // and the bytes it wrote beyond, counted
    std::uint32_t outputDroppedHigh;
    // The entry point of the call: script::Entry's value (0 WinHLLAPI, 1 Startup, 2 Cleanup,
    // 3 Async, 4 Async cancelled at once); Startup's version; Async's wait for its message.
    std::uint32_t entry;
    std::uint32_t startupVersion;
    std::int32_t waitMs;
    // How a call beside WinHLLAPI ended: script::EntryEnd's value.
    std::uint32_t entryEnd;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(SharedBlock) == 88, "the same layout for both widths");

// How long each side spins on the other's number before it sleeps on its event: long enough for a
// quick library's answer, and for a client's next call, to cost no trip through the system; short
// enough that a call inside a slow library keeps no core busy.
inline constexpr double kClientSpinMicroseconds = 50;
inline constexpr double kHostSpinMicroseconds = 200;

inline constexpr std::size_t kDataOffset = 4096;
inline constexpr std::size_t kOutputOffset = kDataOffset + kMaxBuffer;
inline constexpr std::size_t kSharedBytes = kOutputOffset + kMaxOutput;

// Why an answer in the block cannot be taken for a call of requestBytes; empty when it can.
std::string CheckAnswer(const SharedBlock& block, std::uint32_t requestBytes);
// Why a call in the block cannot be made; empty when it can.
std::string CheckCall(const SharedBlock& block);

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
