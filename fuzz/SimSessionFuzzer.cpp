// The simulated session under any sequence of calls with any bytes and any lengths, negative
// and huge included. Each data buffer is a heap block of exactly the bytes the call allows: the
// length's, or more where the function's row says it reads or writes a fixed number of bytes
// whatever the length (or under STREOT, the longest string up to its EOT), so a read or write
// past them is an AddressSanitizer report.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulators/sim/Session.h"
#include "fuzz/FuzzSupport.h"
#include "hllapi/Functions.h"
#include "hllapi/KeyNotation.h"

namespace {

// Longer than any text the session can use (1920 positions): a larger length is given this
// many bytes, since the session must not read more than a screen's worth for any function.
constexpr std::int32_t kLargest = 4096;

// A buffer of exactly max(min(length, kLargest), least) bytes, from the input.
std::unique_ptr<char[]> ExactBuffer(FuzzedDataProvider& in, std::int32_t length, std::size_t* size,
                                    std::size_t least = 0) {
    std::size_t n = length <= 0 ? 0 : static_cast<std::size_t>(length < kLargest ? length : kLargest);
    n = std::max(n, least);
    std::unique_ptr<char[]> buffer(new char[n]);
    std::string bytes = in.ConsumeBytesAsString(n);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    // Missing input bytes: Tab and Enter mnemonics and typed letters, a plausible key string.
    static constexpr char kFill[] = "ab@T@Ecd@R";
    for (std::size_t i = bytes.size(); i < n; ++i) buffer[i] = kFill[i % (sizeof kFill - 1)];
    *size = n;
    return buffer;
}

// A connected session on its welcome screen, copied from one built once: building the welcome
// screen is the slow part of a session.
sim::Session FreshSession(bool connected) {
    // A frozen clock: only Wait and Pause move a slow host's time, so a run replays exactly.
    static const sim::Session pristine{[] { return std::int64_t{0}; }};
    sim::Session session = pristine;
    if (connected) {
        std::int32_t function = hllapi::fn::kConnect;
        std::unique_ptr<char[]> a(new char[1]{'A'});
        std::int32_t length = 1;
        std::int32_t position = 0;
        FUZZ_CHECK(session.Call(&function, a.get(), &length, &position) == hllapi::rc::kOk);
    }
    return session;
}

// A key string the notation does not read is refused before any of its keys runs.
void CheckRefusal(FuzzedDataProvider& in) {
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, hllapi::kMaxSendKeyLength);
    std::string bytes = in.ConsumeBytesAsString(n);
    if (bytes.empty()) return;
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    sim::Session session = FreshSession(true);
    const std::string screen = session.Screen();
    const int cursor = session.Cursor();
    std::int32_t function = hllapi::fn::kSendKey;
    std::int32_t length = static_cast<std::int32_t>(bytes.size());
    std::int32_t position = 0;
    std::int32_t rc = session.Call(&function, exact.get(), &length, &position);
    if (!hllapi::TokenizeKeys(bytes).ok) {
        FUZZ_CHECK(rc == hllapi::rc::kInhibited);
        FUZZ_CHECK(session.Screen() == screen);
        FUZZ_CHECK(session.Cursor() == cursor);
        FUZZ_CHECK(!session.KeyboardLocked());
    }
    FUZZ_CHECK(rc == hllapi::rc::kOk || rc == hllapi::rc::kInhibited);
}

bool KnownCode(std::int32_t function, std::int32_t rc) {
    using namespace hllapi::rc;
    // Convert Position or RowCol answers in the code: a column or a position, 0 for a bad one.
    if (function == hllapi::fn::kConvertPositionOrRowCol) {
        return (rc >= 0 && rc <= hllapi::kLargestPresentationSpace) || rc == kInvalidSessionId ||
               rc == kInvalidConversion || rc == kParameterError;
    }
    return rc == kOk || rc == kNotConnected || rc == kParameterError || rc == kBusy ||
           rc == kInhibited || rc == kTruncated || rc == kInvalidPosition || rc == kNotStarted ||
           rc == kNotSupported || rc == kOiaUpdated || rc == kPsUpdated || rc == kBothUpdated ||
           rc == kNotFound || rc == kHostUpdated || rc == kZeroLengthField;
}

// The bytes a call may read or write whatever its length says: a fixed record it writes, the
// bytes of data its row reads, and under STREOT the longest string and its EOT.
std::size_t LeastBuffer(const sim::Session& session, std::int32_t function, std::int32_t length) {
    const hllapi::FunctionInfo* info = hllapi::FindFunction(function);
    if (!info) return 0;
    std::size_t least = static_cast<std::size_t>(info->dataBytes);
    if (info->writes == hllapi::BufferWrite::Fixed) {
        least = std::max(least, static_cast<std::size_t>(
                                    hllapi::MostBytesWritten(*info, length, session.Watched().Size())));
    }
    if (session.SessionParameters().endOfText && info->data == hllapi::Use::In) {
        least = std::max(least, static_cast<std::size_t>(session.Watched().Size()) + 1);
    }
    return least;
}

// Every function of the table, then numbers no library answers.
std::vector<std::int32_t> FunctionNumbers() {
    std::vector<std::int32_t> numbers;
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) numbers.push_back(info.number);
    for (std::int32_t unknown : {0, 11, -1, 98}) numbers.push_back(unknown);
    return numbers;
}

void DriveSession(FuzzedDataProvider& in) {
    // Most runs start connected, so the functions past the connection check are reached.
    sim::Session session = FreshSession(in.ConsumeIntegralInRange<int>(0, 7) != 0);
    static const std::vector<std::int32_t> kFunctions = FunctionNumbers();
    const std::size_t known = hllapi::Functions().size();
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
        // Mostly a function of the table; now and then a number no library answers.
        std::size_t last = in.ConsumeIntegralInRange<int>(0, 9) < 7 ? known - 1
                                                                    : kFunctions.size() - 1;
        std::int32_t function = kFunctions[in.ConsumeIntegralInRange<std::size_t>(0, last)];
        std::int32_t length = fuzzing::EdgyInt32(in);
        std::int32_t position = fuzzing::EdgyInt32(in);
        bool nullLength = in.ConsumeIntegralInRange<int>(0, 31) == 0;
        bool nullData = in.ConsumeIntegralInRange<int>(0, 31) == 0;
        std::size_t size = 0;
        // Copy PS writes a whole screen of the session connected (any of the four models): its
        // buffer is exactly that, so a byte more is a report.
        const int screenSize = session.Watched().Size();
        std::unique_ptr<char[]> data =
            function == hllapi::fn::kCopyPresentationSpace
                ? ExactBuffer(in, screenSize, &size)
                : ExactBuffer(in, length, &size, LeastBuffer(session, function, length));
        const std::int32_t positionIn = position;
        int cursorBefore = session.Cursor();
        std::int32_t lengthIn = length;
        std::int32_t rc = session.Call(&function, nullData ? nullptr : data.get(),
                                       nullLength ? nullptr : &length, &position);
        FUZZ_CHECK(rc == position);
        FUZZ_CHECK(KnownCode(function, rc));
        const int sizeAfter = session.Watched().Size();
        FUZZ_CHECK(session.Cursor() >= 1 && session.Cursor() <= sizeAfter);
        FUZZ_CHECK(session.Screen().size() == static_cast<std::size_t>(sizeAfter));
        if (rc == 0 && function == hllapi::fn::kQueryCursorLocation) {
            FUZZ_CHECK(length == session.Cursor());
        }
        const sim::Parameters& parameters = session.SessionParameters();
        if (function == hllapi::fn::kSearchPresentationSpace && !nullLength &&
            !parameters.endOfText) {
            if (rc == 0) {
                FUZZ_CHECK(length >= 1 && length <= sizeAfter - lengthIn + 1);
                std::string screen = session.Screen();
                FUZZ_CHECK(screen.compare(static_cast<std::size_t>(length - 1),
                                          static_cast<std::size_t>(lengthIn), data.get(),
                                          static_cast<std::size_t>(lengthIn)) == 0);
            } else if (rc == hllapi::rc::kNotFound) {
                FUZZ_CHECK(length == 0);
            }
        }
        if (function == hllapi::fn::kCopyPresentationSpace && (rc == 0 || rc == 5) &&
            !parameters.attributes) {
            FUZZ_CHECK(std::memcmp(data.get(), session.Screen().data(),
                                   static_cast<std::size_t>(sizeAfter)) == 0);
        }
        if (function == hllapi::fn::kConvertPositionOrRowCol && !nullData && !nullLength &&
            data[0] == 'A' && data[1] == 'P' && positionIn >= 1 && positionIn <= sim::kScreenSize) {
            FUZZ_CHECK(length == (positionIn - 1) / sim::kColumns + 1);
            FUZZ_CHECK(rc == (positionIn - 1) % sim::kColumns + 1);
        }
        // A slow host answers within its longest time: a long wait always sees the answer.
        if (function == hllapi::fn::kWait && rc == 0) FUZZ_CHECK(!session.HostBusy());
        // Copying a string never moves the cursor, whatever it wrote.
        if (function == hllapi::fn::kCopyStringToPresentationSpace) {
            FUZZ_CHECK(session.Cursor() == cursorBefore);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        CheckRefusal(in);
    } else {
        DriveSession(in);
    }
    return 0;
}
