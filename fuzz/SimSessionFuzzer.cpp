// The simulated session under any sequence of calls with any bytes and any lengths, negative
// and huge included. Each data buffer is a heap block of exactly the bytes the length allows
// (none for a length <= 0), so a read past the given length is an AddressSanitizer report.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "emulators/sim/KeyNotation.h"
#include "emulators/sim/Session.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Longer than any text the session can use (1920 positions): a larger length is given this
// many bytes, since the session must not read more than a screen's worth for any function.
constexpr std::int32_t kLargest = 4096;

// A buffer of exactly min(length, kLargest) bytes (no bytes for length <= 0), from the input.
std::unique_ptr<char[]> ExactBuffer(FuzzedDataProvider& in, std::int32_t length, std::size_t* size) {
    std::size_t n = length <= 0 ? 0 : static_cast<std::size_t>(length < kLargest ? length : kLargest);
    std::unique_ptr<char[]> buffer(new char[n]);
    std::string bytes = in.ConsumeBytesAsString(n);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    // Missing input bytes: Tab and Enter mnemonics and typed letters, a plausible key string.
    static constexpr char kFill[] = "ab@T@Ecd@R";
    for (std::size_t i = bytes.size(); i < n; ++i) buffer[i] = kFill[i % (sizeof kFill - 1)];
    *size = n;
    return buffer;
}

// A key string written back in the notation reads as the same keys.
std::string Notation(const sim::Key& key) {
    using sim::KeyKind;
    switch (key.kind) {
        case KeyKind::Character: return key.character == '@' ? "@@" : std::string(1, key.character);
        case KeyKind::Enter: return "@E";
        case KeyKind::Clear: return "@C";
        case KeyKind::Pf:
            return key.number <= 9 ? "@" + std::string(1, static_cast<char>('0' + key.number))
                                   : "@" + std::string(1, static_cast<char>('a' + key.number - 10));
        case KeyKind::Pa: return "@" + std::string(1, static_cast<char>('x' + key.number - 1));
        case KeyKind::Tab: return "@T";
        case KeyKind::Backtab: return "@B";
        case KeyKind::Home: return "@0";
        case KeyKind::EraseEof: return "@F";
        case KeyKind::Reset: return "@R";
        case KeyKind::Left: return "@L";
        case KeyKind::Right: return "@Z";
        case KeyKind::Up: return "@U";
        case KeyKind::Down: return "@V";
    }
    return "?";
}

void CheckParse(FuzzedDataProvider& in) {
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 300);
    std::string bytes = in.ConsumeBytesAsString(n);
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    sim::ParsedKeys parsed = sim::ParseKeys(std::string_view(exact.get(), bytes.size()));
    if (parsed.ok) {
        FUZZ_CHECK(parsed.keys.size() <= bytes.size());
        std::string back;
        for (const sim::Key& key : parsed.keys) back += Notation(key);
        FUZZ_CHECK(back == bytes);
    } else {
        FUZZ_CHECK(parsed.keys.empty());
        FUZZ_CHECK(parsed.faultAt < bytes.size());
        unsigned char at = static_cast<unsigned char>(bytes[parsed.faultAt]);
        FUZZ_CHECK(at == '@' || at < 0x20 || at == 0x7F);
        // Everything before the fault reads as keys.
        FUZZ_CHECK(sim::ParseKeys(std::string_view(bytes).substr(0, parsed.faultAt)).ok);
    }
}

bool KnownCode(std::int32_t rc) {
    using namespace sim::code;
    return rc == kOk || rc == kNotConnected || rc == kInvalidParameter || rc == kInhibited ||
           rc == kTruncated || rc == kInvalidPosition || rc == kNotSupported || rc == kNotFound;
}

void DriveSession(FuzzedDataProvider& in) {
    // Building the welcome screen is the slow part of a session; a copy of one built once
    // starts every run from the same state.
    static const sim::Session pristine;
    sim::Session session = pristine;
    // Most runs start connected, so the functions past the connection check are reached.
    if (in.ConsumeIntegralInRange<int>(0, 7) != 0) {
        std::unique_ptr<char[]> a(new char[1]{'A'});
        FUZZ_CHECK(session.Connect(a.get(), 1) == sim::code::kOk);
    }
    static constexpr std::int32_t kFunctions[] = {1, 2, 3, 5, 6, 7, 15, 40, 0, 4, -1, 99};
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
        std::int32_t function = in.ConsumeIntegralInRange<int>(0, 9) < 7
                                    ? kFunctions[in.ConsumeIntegralInRange<std::size_t>(0, 7)]
                                    : kFunctions[in.ConsumeIntegralInRange<std::size_t>(0, 11)];
        std::int32_t length = fuzzing::EdgyInt32(in);
        std::int32_t position = fuzzing::EdgyInt32(in);
        bool nullLength = in.ConsumeIntegralInRange<int>(0, 31) == 0;
        bool nullData = in.ConsumeIntegralInRange<int>(0, 31) == 0;
        std::size_t size = 0;
        // Copy PS writes a whole screen: its buffer is exactly that, so a byte more is a report.
        std::unique_ptr<char[]> data = function == sim::function::kCopyPresentationSpace
                                           ? ExactBuffer(in, sim::kScreenSize, &size)
                                           : ExactBuffer(in, length, &size);
        int cursorBefore = session.Cursor();
        std::int32_t lengthIn = length;
        std::int32_t rc = session.Call(&function, nullData ? nullptr : data.get(),
                                       nullLength ? nullptr : &length, &position);
        FUZZ_CHECK(rc == position);
        FUZZ_CHECK(KnownCode(rc));
        FUZZ_CHECK(session.Cursor() >= 1 && session.Cursor() <= sim::kScreenSize);
        FUZZ_CHECK(session.Screen().size() == static_cast<std::size_t>(sim::kScreenSize));
        if (rc == 0 && function == sim::function::kQueryCursorLocation) {
            FUZZ_CHECK(length == session.Cursor());
        }
        if (function == sim::function::kSearchPresentationSpace && !nullLength) {
            if (rc == 0) {
                FUZZ_CHECK(length >= 1 && length <= sim::kScreenSize - lengthIn + 1);
                std::string screen = session.Screen();
                FUZZ_CHECK(screen.compare(static_cast<std::size_t>(length - 1),
                                          static_cast<std::size_t>(lengthIn), data.get(),
                                          static_cast<std::size_t>(lengthIn)) == 0);
            } else if (rc == sim::code::kNotFound) {
                FUZZ_CHECK(length == 0);
            }
        }
        if (function == sim::function::kCopyPresentationSpace && (rc == 0 || rc == 5)) {
            FUZZ_CHECK(std::memcmp(data.get(), session.Screen().data(), sim::kScreenSize) == 0);
        }
        // Copying a string never moves the cursor, whatever it wrote.
        if (function == sim::function::kCopyStringToPresentationSpace) {
            FUZZ_CHECK(session.Cursor() == cursorBefore);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        CheckParse(in);
    } else {
        DriveSession(in);
    }
    return 0;
}
