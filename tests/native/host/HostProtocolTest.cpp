// The host messages: every kind comes back as it was sent, and a message cut short, too long,
// with bytes left over or of an unknown kind is refused; the frame reader never trusts a length
// above the limit.
#include <gtest/gtest.h>

#include <string>

#include "host/HostProtocol.h"

namespace protocol = host::protocol;

namespace {

std::string Payload(const std::string& frame) {
    return frame.substr(protocol::kLengthPrefix);
}

protocol::Message RoundTrip(const protocol::Message& message) {
    std::string frame = protocol::Encode(message);
    std::string error;
    std::optional<protocol::Message> decoded = protocol::Decode(Payload(frame), &error);
    EXPECT_TRUE(decoded) << error;
    return decoded.value_or(protocol::Quit{});
}

std::string WithZerosAndHighBytes() {
    std::string bytes = "Welcome";
    bytes.push_back('\0');
    bytes += "\x80\xff\x01 end";
    bytes.resize(4001, '\0');
    return bytes;
}

TEST(HostProtocol, EveryMessageComesBackAsItWasSent) {
    protocol::Hello hello{protocol::LoadKind::LoadFailed, 193, u"C:\\emulator\\whllapi.dll \u00e9"};
    auto gotHello = std::get<protocol::Hello>(RoundTrip(hello));
    EXPECT_EQ(gotHello.kind, hello.kind);
    EXPECT_EQ(gotHello.systemError, 193u);
    EXPECT_EQ(gotHello.path, hello.path);

    protocol::Call call{15, -7, INT32_MIN, WithZerosAndHighBytes()};
    auto gotCall = std::get<protocol::Call>(RoundTrip(call));
    EXPECT_EQ(gotCall.function, 15);
    EXPECT_EQ(gotCall.length, -7);
    EXPECT_EQ(gotCall.position, INT32_MIN);
    EXPECT_EQ(gotCall.buffer, call.buffer);

    protocol::Answer answer{-1, 100000, 65535, 4096, WithZerosAndHighBytes()};
    auto gotAnswer = std::get<protocol::Answer>(RoundTrip(answer));
    EXPECT_EQ(gotAnswer.result, -1);
    EXPECT_EQ(gotAnswer.length, 100000);
    EXPECT_EQ(gotAnswer.position, 65535);
    EXPECT_EQ(gotAnswer.overrunBytes, 4096u);
    EXPECT_EQ(gotAnswer.buffer, answer.buffer);

    protocol::Crash crash{0xC00000FD, "stack overflow"};
    auto gotCrash = std::get<protocol::Crash>(RoundTrip(crash));
    EXPECT_EQ(gotCrash.code, 0xC00000FDu);
    EXPECT_EQ(gotCrash.detail, "stack overflow");

    EXPECT_EQ(std::get<protocol::ScreenRequest>(RoundTrip(protocol::ScreenRequest{750})).deadlineMs,
              750);

    protocol::Screen screen{true, 5, std::string(4000, 'x')};
    auto gotScreen = std::get<protocol::Screen>(RoundTrip(screen));
    EXPECT_TRUE(gotScreen.answered);
    EXPECT_EQ(gotScreen.code, 5);
    EXPECT_EQ(gotScreen.buffer, screen.buffer);

    EXPECT_TRUE(std::holds_alternative<protocol::Quit>(RoundTrip(protocol::Quit{})));
}

TEST(HostProtocol, TheFrameCarriesThePayloadLengthLittleEndian) {
    std::string frame = protocol::Encode(protocol::Call{5, 0, 0, std::string(300, 'a')});
    std::size_t payload = frame.size() - protocol::kLengthPrefix;
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), payload & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), (payload >> 8) & 0xFF);
    EXPECT_EQ(frame[2], 0);
    EXPECT_EQ(frame[3], 0);
}

TEST(HostProtocol, ABufferAboveTheLimitIsCutSoTheFrameStillDecodes) {
    protocol::Call call{5, 0, 0, std::string(protocol::kMaxBuffer + 10, 'a')};
    auto got = std::get<protocol::Call>(RoundTrip(call));
    EXPECT_EQ(got.buffer.size(), protocol::kMaxBuffer);
}

TEST(HostProtocol, EveryCutOfAMessageIsRefused) {
    const protocol::Message messages[] = {
        protocol::Hello{protocol::LoadKind::Loaded, 0, u"whllapi.dll"},
        protocol::Call{1, 1, 0, "A"},
        protocol::Answer{0, 1, 0, 0, "A\0"},
        protocol::Crash{5, "x"},
        protocol::ScreenRequest{1},
        protocol::Screen{false, 0, ""},
    };
    for (const protocol::Message& message : messages) {
        std::string payload = Payload(protocol::Encode(message));
        for (std::size_t cut = 0; cut < payload.size(); ++cut) {
            SCOPED_TRACE(std::to_string(message.index()) + " cut at " + std::to_string(cut));
            std::string error;
            EXPECT_FALSE(protocol::Decode(payload.substr(0, cut), &error));
            EXPECT_FALSE(error.empty());
        }
        std::string error;
        EXPECT_FALSE(protocol::Decode(payload + "x", &error));
        EXPECT_NE(error.find("left over"), std::string::npos) << error;
    }
}

TEST(HostProtocol, InconsistentFieldsAreRefused) {
    struct Case {
        const char* name;
        std::string payload;
        const char* error;
    };
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    const Case cases[] = {
        {"unknown type", std::string("\x09", 1), "unknown message type 9"},
        {"type zero", std::string("\x00", 1), "unknown message type 0"},
        {"empty", "", "empty"},
        {"buffer above the limit",
         "\x02" + u32(5) + u32(0) + u32(0) + u32(protocol::kMaxBuffer + 1), "above the limit"},
        {"buffer longer than the message", "\x02" + u32(5) + u32(0) + u32(0) + u32(10) + "abc",
         "cut short"},
        {"unknown load kind", std::string("\x01\x04", 2) + u32(0) + u32(0), "unknown load result"},
        {"flag neither 0 nor 1", std::string("\x06\x02", 2) + u32(0) + u32(0), "neither 0 nor 1"},
        {"odd path bytes", std::string("\x01\x00", 2) + u32(0) + u32(2) + "abc", "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(protocol::Decode(c.payload, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(protocol::Decode(std::string(protocol::kMaxPayload + 1, '\x07'), &error));
}

TEST(HostProtocol, TheReaderHandsOutWholePayloadsHoweverTheBytesArrive) {
    std::string stream = protocol::Encode(protocol::Call{1, 1, 0, "A"}) +
                         protocol::Encode(protocol::Answer{0, 0, 0, 0, std::string(70000, 'z')}) +
                         protocol::Encode(protocol::Quit{});
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE(piece);
        protocol::FrameReader reader;
        std::vector<protocol::Message> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Append(std::string_view(stream).substr(at, piece));
            while (auto payload = reader.Next()) got.push_back(*protocol::Decode(*payload));
        }
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(std::get<protocol::Call>(got[0]).buffer, "A");
        EXPECT_EQ(std::get<protocol::Answer>(got[1]).buffer.size(), 70000u);
        EXPECT_TRUE(std::holds_alternative<protocol::Quit>(got[2]));
        EXPECT_EQ(reader.Pending(), 0u);
        EXPECT_FALSE(reader.Broken());
    }
}

TEST(HostProtocol, ALengthAboveTheLimitBreaksTheReaderForGood) {
    protocol::FrameReader reader;
    reader.Append("\xff\xff\xff\x7fjunk");
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Broken());
    EXPECT_EQ(reader.BrokenLength(), 0x7fffffffu);
    reader.Append(protocol::Encode(protocol::Quit{}));
    EXPECT_FALSE(reader.Next());

    protocol::FrameReader atLimit;
    std::uint32_t n = protocol::kMaxPayload;
    atLimit.Append(std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                               static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)});
    EXPECT_FALSE(atLimit.Next());
    EXPECT_FALSE(atLimit.Broken());  // the largest allowed payload is waited for, not refused
}

}  // namespace
