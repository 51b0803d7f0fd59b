// Encoding and decoding of the host messages: fixed little-endian fields, sized strings.
#include "host/HostProtocol.h"

namespace host::protocol {

namespace {

// 2 and 3 were the call and its answer, which now go through the shared block.
enum class Type : std::uint8_t {
    // These values travel as the first payload byte, so both ends must agree on them and a number
    // cannot be reassigned freely.
    Hello = 1,
    Crash = 4,
    ScreenRequest = 5,
    Screen = 6,
    Quit = 7,
};

// Builds one payload in memory. A failed field does not stop later ones from being appended, so
// the bytes mean nothing once Error() is non-empty, and that has to be tested before Frame().
class Writer {
  public:
    void U8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void U32(std::uint32_t value) {
        // Shifting makes the byte order independent of the machine: 0x01020304 is stored as 04 03
        // 02 01.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    // The size is compared at full width before it is narrowed to 32 bits. A refused field adds
    // nothing, not even its length.
    void Bytes(std::string_view bytes, std::uint32_t limit) {
        if (bytes.size() > limit) {
            Fail("a field of " + std::to_string(bytes.size()) + " bytes is above the limit of " +
                 std::to_string(limit));
            return;
        }
        auto n = static_cast<std::uint32_t>(bytes.size());
        U32(n);
        bytes_.append(bytes.data(), n);
    }
    // The length counts UTF-16 units, not bytes: "AB" becomes 02 00 00 00 41 00 42 00.
    void Text16(const std::u16string& text, std::uint32_t limitUnits) {
        if (text.size() > limitUnits) {
            Fail("a text of " + std::to_string(text.size()) + " units is above the limit of " +
                 std::to_string(limitUnits));
            return;
        }
        auto n = static_cast<std::uint32_t>(text.size());
        U32(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            bytes_.push_back(static_cast<char>(text[i] & 0xFF));
            bytes_.push_back(static_cast<char>(text[i] >> 8));
        }
    }
    // The prefix counts the payload without itself, so a Quit message is framed as 01 00 00 00 07.
    std::string Frame() const {
        Writer prefix;
        prefix.U32(static_cast<std::uint32_t>(bytes_.size()));
        return prefix.bytes_ + bytes_;
    }
    const std::string& Error() const { return error_; }

  private:
    void Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    std::string bytes_;
    std::string error_;
};

// Walks a payload it does not own, so the viewed bytes must outlive it. Each read checks the
// remaining length before moving at_, which keeps at_ from passing the end and the subtraction
// bytes_.size() - at_ from wrapping.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool U8(std::uint8_t& value) {
        if (bytes_.size() - at_ < 1) return Fail("cut short");
        value = static_cast<std::uint8_t>(bytes_[at_++]);
        return true;
    }
    bool U32(std::uint32_t& value) {
        if (bytes_.size() - at_ < 4) return Fail("cut short");
        value = 0;
        for (int i = 0; i < 4; ++i) {
            // The inner cast to an unsigned byte matters where char is signed: FF would otherwise
            // widen to FFFFFFFF and overwrite the higher bytes.
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[at_ + i]))
                     << (8 * i);
        }
        at_ += 4;
        return true;
    }
    bool I32(std::int32_t& value) {
        std::uint32_t raw = 0;
        if (!U32(raw)) return false;
        value = static_cast<std::int32_t>(raw);
        return true;
    }
    bool Bytes(std::string& value, std::uint32_t limit) {
        std::uint32_t n = 0;
        if (!U32(n)) return false;
        if (n > limit) return Fail("a field of " + std::to_string(n) + " bytes is above the limit");
        // Comparing n with what remains, rather than adding it to at_, leaves no sum that could
        // overflow.
        if (bytes_.size() - at_ < n) return Fail("cut short");
        value.assign(bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool Text16(std::u16string& value, std::uint32_t limitUnits) {
        std::uint32_t n = 0;
        if (!U32(n)) return false;
        if (n > limitUnits)
            return Fail("a text of " + std::to_string(n) + " units is above the limit");
        // Halving the remainder avoids doubling an unchecked n. With 5 bytes left, 2 units fit and
        // 3 are refused. The test comes before resize, so a false length allocates nothing.
        if ((bytes_.size() - at_) / 2 < n) return Fail("cut short");
        value.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto lo = static_cast<std::uint8_t>(bytes_[at_ + 2 * i]);
            auto hi = static_cast<std::uint8_t>(bytes_[at_ + 2 * i + 1]);
            value[i] = static_cast<char16_t>(lo | (hi << 8));
        }
        at_ += 2 * static_cast<std::size_t>(n);
        return true;
    }
    // Called after the last field, so a payload longer than its layout is refused instead of being
    // partly ignored.
    bool End() {
        if (at_ != bytes_.size())
            return Fail(std::to_string(bytes_.size() - at_) + " bytes left over");
        return true;
    }
    const std::string& Error() const { return error_; }

  private:
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string error_;
};

constexpr std::uint32_t kMaxText = 32768;  // UTF-16 units of a path, bytes of a detail

}  // namespace

// Returns the frame with its length prefix, while Decode takes the payload without it; FrameReader
// strips the prefix in between. The error pointer may be null.
std::optional<std::string> Encode(const Message& message, std::string* error) {
    Writer w;
    std::visit(
        [&w](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            // The order and width of the writes in each branch must match the reads in Decode's
            // case for the same type.
            if constexpr (std::is_same_v<M, Hello>) {
                w.U8(static_cast<std::uint8_t>(Type::Hello));
                w.U32(m.magic);
                w.U32(m.version);
                w.U8(static_cast<std::uint8_t>(m.kind));
                w.U32(m.systemError);
                w.Text16(m.path, kMaxText);
            } else if constexpr (std::is_same_v<M, Crash>) {
                w.U8(static_cast<std::uint8_t>(Type::Crash));
                w.U32(m.code);
                w.Bytes(m.detail, kMaxText);
            } else if constexpr (std::is_same_v<M, ScreenRequest>) {
                w.U8(static_cast<std::uint8_t>(Type::ScreenRequest));
                w.I32(m.deadlineMs);
            } else if constexpr (std::is_same_v<M, Screen>) {
                w.U8(static_cast<std::uint8_t>(Type::Screen));
                w.U8(m.answered ? 1 : 0);
                w.I32(m.code);
                w.Bytes(m.buffer, kMaxBuffer);
            } else {
                // This branch takes whatever type is not named above, so a new alternative in
                // Message needs its own branch or it is sent as Quit.
                w.U8(static_cast<std::uint8_t>(Type::Quit));
            }
        },
        message);
    // One test after the visit is enough because Writer keeps its first failure.
    if (!w.Error().empty()) {
        if (error) *error = w.Error();
        return std::nullopt;
    }
    return w.Frame();
}

std::optional<Message> Decode(std::string_view payload, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<Message> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (payload.size() > kMaxPayload) return fail("a message above the limit");
    Reader r(payload);
    std::uint8_t type = 0;
    // A frame of length zero passes FrameReader and is turned away here.
    if (!r.U8(type)) return fail("an empty message");
    std::optional<Message> message;
    bool ok = false;
    // The enum has a fixed underlying type, so casting an unlisted byte is well defined; 0, 2 and
    // 3 reach the default case.
    switch (static_cast<Type>(type)) {
        case Type::Hello: {
            Hello m;
            // Both fields are read before the version is known, so their place and width have to
            // stay the same across versions.
            if (!r.U32(m.magic) || !r.U32(m.version)) return fail(r.Error());
            if (m.magic != kMagic) return fail("a first message without the host's magic number");
            // The rest is laid out as the other build lays it out: the caller refuses it.
            if (m.version != kVersion) return Message(m);
            std::uint8_t kind = 0;
            // The chain stops at the first failed read, leaving that reason in the reader.
            ok = r.U8(kind) && r.U32(m.systemError) && r.Text16(m.path, kMaxText) && r.End();
            // The range is tested on the raw byte, before the cast. OtherEntryPoint is the upper
            // bound, so a load result numbered above it is refused until this line changes.
            if (ok && kind > static_cast<std::uint8_t>(LoadKind::OtherEntryPoint)) {
                return fail("an unknown load result " + std::to_string(kind));
            }
            m.kind = static_cast<LoadKind>(kind);
            message = std::move(m);
            break;
        }
        case Type::Crash: {
            Crash m;
            ok = r.U32(m.code) && r.Bytes(m.detail, kMaxText) && r.End();
            message = std::move(m);
            break;
        }
        case Type::ScreenRequest: {
            ScreenRequest m;
            ok = r.I32(m.deadlineMs) && r.End();
            message = m;
            break;
        }
        case Type::Screen: {
            Screen m;
            std::uint8_t answered = 0;
            ok = r.U8(answered) && r.I32(m.code) && r.Bytes(m.buffer, kMaxBuffer) && r.End();
            // Testing ok first lets a cut-short message report its read error instead of a bad
            // flag.
            if (ok && answered > 1) return fail("a flag that is neither 0 nor 1");
            m.answered = answered == 1;
            message = std::move(m);
            break;
        }
        case Type::Quit:
            ok = r.End();
            message = Quit{};
            break;
        default:
            return fail("an unknown message type " + std::to_string(type));
    }
    // The cases fill message even when a read failed; this return keeps a half-read one from
    // reaching the caller.
    if (!ok) return fail(r.Error());
    return message;
}

// An empty string means the answer passed; otherwise the first failed check is described. The
// answer must match the request exactly, so 99 bytes for a buffer of 100 is refused just as 101
// is.
std::string CheckAnswer(const SharedBlock& block, std::uint32_t requestBytes) {
    if (block.entryEnd > 3) return "the library host answered with an unknown end " + std::to_string(block.entryEnd);
    if (block.answerBytes != requestBytes) {
        return "the library host answered with " + std::to_string(block.answerBytes) +
               " bytes for a buffer of " + std::to_string(requestBytes);
    }
    if (block.outputBytes > kMaxOutput) {
        return "the library host kept " + std::to_string(block.outputBytes) +
               " bytes of the library's output, more than the " + std::to_string(kMaxOutput) +
               " it may";
    }
    return {};
}

// Follows the same convention as CheckAnswer: empty means accepted. Entries 0 to 4 pass, as does a
// buffer of exactly kMaxBuffer bytes.
std::string CheckCall(const SharedBlock& block) {
    if (block.bufferBytes > kMaxBuffer) {
        return "a call with a buffer of " + std::to_string(block.bufferBytes) +
               " bytes, above the limit of " + std::to_string(kMaxBuffer);
    }
    if (block.entry > 4) return "a call to an unknown entry point " + std::to_string(block.entry);
    return {};
}

// Once the stream is broken, new bytes are dropped, since there is no marker from which to find
// the next frame.
void FrameReader::Append(std::string_view bytes) {
    if (broken_) return;
    // Drop what has been handed out before the buffer grows, so it stays one frame long.
    if (start_ > 0 && start_ == bytes_.size()) {
        bytes_.clear();
        start_ = 0;
    } else if (start_ > 65536) {
        // Erasing moves the unread tail to the front, so it waits for more than 65536 consumed
        // bytes instead of running after each frame.
        bytes_.erase(0, start_);
        start_ = 0;
    }
    bytes_.append(bytes.data(), bytes.size());
}

// Hands out one frame per call. An Append may complete several, so call it until it returns
// nullopt, which means either that more bytes are needed or that the stream is broken.
std::optional<std::string> FrameReader::Next() {
    if (broken_ || Pending() < kLengthPrefix) return std::nullopt;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[start_ + i])) << (8 * i);
    }
    // Judged from the prefix alone, so an oversized length fails at once rather than waiting for a
    // body.
    if (n > kMaxPayload) {
        broken_ = true;
        brokenLength_ = n;
        return std::nullopt;
    }
    // Nothing is consumed here; the next call reads the same prefix again.
    if (Pending() - kLengthPrefix < n) return std::nullopt;
    // A copy, so the payload stays valid when Append later clears or shifts the buffer.
    std::string payload = bytes_.substr(start_ + kLengthPrefix, n);
    start_ += kLengthPrefix + n;
    return payload;
}

}  // namespace host::protocol
