// The host messages: every kind comes back as it was sent, a field above its limit is refused
// by the sender, a message cut short, too long, with bytes left over, of an unknown kind or
// without the magic number is refused, a greeting of another version is told apart; the frame
// reader never trusts a length above the limit; the shared block's answers and calls are checked.
#include <gtest/gtest.h>

#include <string>

#include "host/HostProtocol.h"

namespace protocol = host::protocol;

namespace {

// Covers the messages sent as frames and the block of shared memory. Encode turns a message into a
// length prefix and a payload, FrameReader cuts a stream of bytes back into payloads, and Decode
// makes a message of one payload or says why it can't. The helpers walk the same path for a single
// message, and U32 writes fields by hand for payloads that no sender would make. The last test
// leaves frames aside and passes SharedBlock values to CheckAnswer and CheckCall.
std::string Frame(const protocol::Message& message) {
    std::optional<std::string> frame = protocol::Encode(message);
    EXPECT_TRUE(frame);
    return frame.value_or(std::string());
}

// The frame must hold at least the prefix: substr throws on a shorter one, such as the empty
// string Frame returns after a failed Encode.
std::string Payload(const std::string& frame) {
    return frame.substr(protocol::kLengthPrefix);
}

// Lowest byte first, as the protocol has it: 10 becomes 0A 00 00 00. The braces build the string
// from four separate characters, so zero bytes are kept.
std::string U32(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

protocol::Message RoundTrip(const protocol::Message& message) {
    std::string frame = Frame(message);
    std::string error;
    std::optional<protocol::Message> decoded = protocol::Decode(Payload(frame), &error);
    EXPECT_TRUE(decoded) << error;
    // After a failed decode the caller gets a Quit, and its std::get for another type throws. For
    // Quit itself only the check above shows the failure.
    return decoded.value_or(protocol::Quit{});
}

// Bytes that would betray text handling on the way: a zero in the middle, values above 0x7F, and a
// long tail of zeros after the first 15 bytes. All 4001 must come back.
std::string WithZerosAndHighBytes() {
    std::string bytes = "Welcome";
    bytes.push_back('\0');
    bytes += "\x80\xff\x01 end";
    bytes.resize(4001, '\0');
    return bytes;
}

TEST(HostProtocol, EveryMessageComesBackAsItWasSent) {
    protocol::Hello hello;
    hello.kind = protocol::LoadKind::StartCrashed;
    hello.systemError = 0x20474343;
    hello.path = u"C:\\emulator\\whllapi.dll \u00e9";
    auto gotHello = std::get<protocol::Hello>(RoundTrip(hello));
    EXPECT_EQ(gotHello.magic, protocol::kMagic);
    EXPECT_EQ(gotHello.version, protocol::kVersion);
    EXPECT_EQ(gotHello.kind, hello.kind);
    EXPECT_EQ(gotHello.systemError, 0x20474343u);
    EXPECT_EQ(gotHello.path, hello.path);

    protocol::Crash crash{0xC00000FD, "stack overflow"};
    auto gotCrash = std::get<protocol::Crash>(RoundTrip(crash));
    EXPECT_EQ(gotCrash.code, 0xC00000FDu);
    EXPECT_EQ(gotCrash.detail, "stack overflow");

    EXPECT_EQ(std::get<protocol::ScreenRequest>(RoundTrip(protocol::ScreenRequest{750})).deadlineMs,
              750);

    // The buffer goes with its length in front, so neither the zero inside it nor those at its end
    // may shorten it.
    protocol::Screen screen{true, 5, WithZerosAndHighBytes()};
    auto gotScreen = std::get<protocol::Screen>(RoundTrip(screen));
    EXPECT_TRUE(gotScreen.answered);
    EXPECT_EQ(gotScreen.code, 5);
    EXPECT_EQ(gotScreen.buffer, screen.buffer);

    EXPECT_TRUE(std::holds_alternative<protocol::Quit>(RoundTrip(protocol::Quit{})));
}

TEST(HostProtocol, TheFrameCarriesThePayloadLengthLittleEndian) {
    // 300 characters push the length past one byte. Type 1, flag 1, code 4, buffer length 4 and
    // the 300 make 310, or 0x0136, so the prefix starts 36 01 and its upper two bytes are zero.
    std::string frame = Frame(protocol::Screen{true, 0, std::string(300, 'a')});
    std::size_t payload = frame.size() - protocol::kLengthPrefix;
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), payload & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), (payload >> 8) & 0xFF);
    EXPECT_EQ(frame[2], 0);
    EXPECT_EQ(frame[3], 0);
}

TEST(HostProtocol, AFieldAboveItsLimitIsRefusedByTheSenderNotCut) {
    protocol::Hello longPath;
    longPath.path.assign(32769, u'a');
    struct Case {
        const char* name;
        protocol::Message message;
    };
    const Case cases[] = {
        {"screen", protocol::Screen{true, 0, std::string(protocol::kMaxBuffer + 1, 'a')}},
        {"crash detail", protocol::Crash{5, std::string(32769, 'x')}},
        {"path", longPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // A refused message yields no frame at all, and the reason goes to the error string.
        EXPECT_FALSE(protocol::Encode(c.message, &error));
        EXPECT_NE(error.find("above the limit"), std::string::npos) << error;
    }
    // At the limit it still goes.
    EXPECT_TRUE(
        protocol::Encode(protocol::Screen{true, 0, std::string(protocol::kMaxBuffer, 'a')}));
}

TEST(HostProtocol, AGreetingOfAnotherBuildIsToldApartAndOneWithoutTheMagicIsRefused) {
    protocol::Hello other;
    other.version = protocol::kVersion + 1;
    // Whatever follows the version is another build's layout, and is not read.
    std::string payload = Payload(Frame(other)) + "more fields of another layout";
    std::string error;
    // The extra bytes are accepted only because the version differs; behind a greeting of this
    // version they would be refused as left over. The version is returned so that the caller can
    // compare it.
    std::optional<protocol::Message> decoded = protocol::Decode(payload, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(std::get<protocol::Hello>(*decoded).version, protocol::kVersion + 1);

    protocol::Hello noMagic;
    noMagic.magic = 0x12345678;
    // Encode writes the magic it is given, so the refusal has to come from Decode.
    EXPECT_FALSE(protocol::Decode(Payload(Frame(noMagic)), &error));
    EXPECT_NE(error.find("magic"), std::string::npos) << error;
}

TEST(HostProtocol, EveryCutOfAMessageIsRefused) {
    const protocol::Message messages[] = {
        protocol::Hello{protocol::kMagic, protocol::kVersion, protocol::LoadKind::Loaded, 0,
                        u"whllapi.dll"},
        protocol::Crash{5, "x"},
        protocol::ScreenRequest{1},
        protocol::Screen{false, 0, ""},
    };
    for (const protocol::Message& message : messages) {
        std::string payload = Payload(Frame(message));
        // Starts at 0, the empty payload, and stops one byte short of the whole, so each proper
        // prefix is tried.
        for (std::size_t cut = 0; cut < payload.size(); ++cut) {
            SCOPED_TRACE(std::to_string(message.index()) + " cut at " + std::to_string(cut));
            std::string error;
            EXPECT_FALSE(protocol::Decode(payload.substr(0, cut), &error));
            EXPECT_FALSE(error.empty());
        }
        std::string error;
        // One byte too many is refused as well: a payload must be used up exactly. The Hello in
        // the list carries this version, so the rule holds for it too.
        EXPECT_FALSE(protocol::Decode(payload + "x", &error));
        EXPECT_NE(error.find("left over"), std::string::npos) << error;
    }
}

TEST(HostProtocol, InconsistentFieldsAreRefused) {
    struct Case {
        const char* name;
        // Without the length prefix, as Decode takes it.
        std::string payload;
        const char* error;
    };
    // The start of a valid greeting: type 1, the magic and the version. The load kind, the system
    // error and the path follow in the rows that use it.
    const std::string hello = "\x01" + U32(protocol::kMagic) + U32(protocol::kVersion);
    // Literals with a zero byte pass their length, since std::string("\x00") would be empty. In
    // the last row the path's length counts 16-bit units: 2 units need 4 bytes and only the 3 of
    // "abc" follow, hence "cut short" and not "left over".
    const Case cases[] = {
        {"unknown type", std::string("\x09", 1), "unknown message type 9"},
        {"type zero", std::string("\x00", 1), "unknown message type 0"},
        {"a call, which no longer goes over a pipe", std::string("\x02", 1),
         "unknown message type 2"},
        {"empty", "", "empty"},
        {"screen above the limit",
         std::string("\x06\x01", 2) + U32(0) + U32(protocol::kMaxBuffer + 1), "above the limit"},
        {"screen longer than the message", std::string("\x06\x01", 2) + U32(0) + U32(10) + "abc",
         "cut short"},
        {"unknown load kind", hello + "\x06" + U32(0) + U32(0), "unknown load result"},
        {"flag neither 0 nor 1", std::string("\x06\x02", 2) + U32(0) + U32(0), "neither 0 nor 1"},
        {"odd path bytes", hello + std::string("\x00", 1) + U32(0) + U32(2) + "abc", "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(protocol::Decode(c.payload, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    // A payload one byte above the limit is refused; only the refusal is checked, not its words.
    EXPECT_FALSE(protocol::Decode(std::string(protocol::kMaxPayload + 1, '\x07'), &error));
}

TEST(HostProtocol, TheReaderHandsOutWholePayloadsHoweverTheBytesArrive) {
    // The large screen in the middle makes a payload of 70010 bytes, or 0x01117A, so the third
    // byte of its length is in use too.
    std::string stream = Frame(protocol::Crash{1, "A"}) +
                         Frame(protocol::Screen{true, 0, std::string(70000, 'z')}) +
                         Frame(protocol::Quit{});
    // Pieces of 1 and 3 bytes split even the length prefix, 4096 spreads the screen over many
    // pieces, and the full size brings three frames at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE(piece);
        protocol::FrameReader reader;
        std::vector<protocol::Message> got;
        // One Append may complete several frames, so Next is called until it has nothing more to
        // give. The last piece may be shorter; substr cuts it to what is left.
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Append(std::string_view(stream).substr(at, piece));
            while (auto payload = reader.Next()) got.push_back(*protocol::Decode(*payload));
        }
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(std::get<protocol::Crash>(got[0]).detail, "A");
        EXPECT_EQ(std::get<protocol::Screen>(got[1]).buffer.size(), 70000u);
        EXPECT_TRUE(std::holds_alternative<protocol::Quit>(got[2]));
        // Nothing may stay behind once the last frame is out, or the next message would start at
        // the wrong byte.
        EXPECT_EQ(reader.Pending(), 0u);
        EXPECT_FALSE(reader.Broken());
    }
}

TEST(HostProtocol, ALengthAboveTheLimitBreaksTheReaderForGood) {
    protocol::FrameReader reader;
    // The first four bytes, lowest first, read as the length 0x7fffffff. The escape ends before
    // "junk" because j is no hex digit.
    reader.Append("\xff\xff\xff\x7fjunk");
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Broken());
    EXPECT_EQ(reader.BrokenLength(), 0x7fffffffu);
    // A sound frame does not mend the reader: past a length it can't believe, it has no way to
    // tell where the next frame starts.
    reader.Append(Frame(protocol::Quit{}));
    EXPECT_FALSE(reader.Next());

    protocol::FrameReader atLimit;
    // Exactly the limit, and only the four length bytes arrive. Next has no payload yet, which
    // must not be taken for a broken stream.
    std::uint32_t n = protocol::kMaxPayload;
    atLimit.Append(std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                               static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)});
    EXPECT_FALSE(atLimit.Next());
    EXPECT_FALSE(atLimit.Broken());  // the largest allowed payload is waited for, not refused
}

TEST(HostSharedBlock, AnAnswerOrACallOutsideItsLimitsIsNotTaken) {
    struct Case {
        const char* name;
        // Must equal the size of the buffer that was sent, 4001 here; one byte fewer is refused
        // just like too many.
        std::uint32_t answerBytes;
        // May go up to and including kMaxOutput, which is 65536, as the 65537 in the last row
        // shows.
        std::uint32_t outputBytes;
        const char* error;  // empty: taken
    };
    const Case answers[] = {
        {"as sent", 4001, 0, ""},
        {"all the output that is kept", 4001, protocol::kMaxOutput, ""},
        {"fewer bytes than sent", 4000, 0, "answered with 4000 bytes for a buffer of 4001"},
        {"more bytes than sent", 9999, 0, "answered with 9999 bytes"},
        {"more output than is kept", 4001, protocol::kMaxOutput + 1, "65537 bytes of the library"},
    };
    for (const Case& c : answers) {
        SCOPED_TRACE(c.name);
        // The braces zero the other fields, and zero passes for them, so only the two counts set
        // here can cause a refusal.
        protocol::SharedBlock block{};
        block.answerBytes = c.answerBytes;
        block.outputBytes = c.outputBytes;
        // Returns the reason as text; an empty string means that the answer is taken.
        std::string error = protocol::CheckAnswer(block, 4001);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    protocol::SharedBlock call{};
    // The limit itself is allowed, and one byte more is the first size refused.
    call.bufferBytes = protocol::kMaxBuffer;
    EXPECT_EQ(protocol::CheckCall(call), "");
    call.bufferBytes = protocol::kMaxBuffer + 1;
    EXPECT_NE(protocol::CheckCall(call).find("above the limit"), std::string::npos);
    // The entry points: WinHLLAPI and the four beside it, and how such a call ended.
    call.bufferBytes = 0;
    // The highest entry number taken; 5 is the first refused. The buffer size above is back to 0
    // so that it can't be the cause.
    call.entry = 4;
    EXPECT_EQ(protocol::CheckCall(call), "");
    call.entry = 5;
    EXPECT_NE(protocol::CheckCall(call).find("unknown entry point 5"), std::string::npos);
    protocol::SharedBlock ended{};
    // Ends up to 3 are known and 4 is not. Zero bytes answered for zero sent leaves the end as the
    // only field that can be refused.
    ended.entryEnd = 3;
    EXPECT_EQ(protocol::CheckAnswer(ended, 0), "");
    ended.entryEnd = 4;
    EXPECT_NE(protocol::CheckAnswer(ended, 0).find("unknown end 4"), std::string::npos);
}

}  // namespace
