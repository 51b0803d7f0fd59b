// The eight WinHLLAPI functions on top of s3270's script port. Portable: the caller's bytes go
// through the ANSI code page interface, the emulator's through the UTF-8 codec, and s3270
// through the transport interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulators/s3270/ScriptReply.h"
#include "emulators/s3270/Settings.h"
#include "emulators/s3270/Transport.h"
#include "platform/CodePage.h"

namespace s3270 {

// Return codes the bridge gives.
namespace rc {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kNotConnected = 1;
inline constexpr std::int32_t kInvalidParameter = 2;
inline constexpr std::int32_t kBusy = 4;
inline constexpr std::int32_t kInhibited = 5;
inline constexpr std::int32_t kTruncated = 6;
inline constexpr std::int32_t kInvalidPosition = 7;
inline constexpr std::int32_t kSystemError = 9;
inline constexpr std::int32_t kUnavailable = 11;
inline constexpr std::int32_t kNotFound = 24;
inline constexpr std::int32_t kInvalidFunction = 301;
}  // namespace rc

// The one session the bridge offers.
inline constexpr char kSessionId = 'A';

enum class ActionOutcome { Ok, Error, Failed };

struct ActionResult {
    ActionOutcome outcome = ActionOutcome::Failed;
    Reply reply;  // meaningful unless Failed
};

// Runs one action per connection: s3270 answers a fresh connection at once, while on a kept
// connection its reply comes in pieces that the client's delayed ACK holds back for tens of
// milliseconds.
class ScriptSession {
public:
    using Clock = std::chrono::steady_clock;
    ScriptSession(Transport& transport, ReplyLimits limits = {});
    // Failed when the script port cannot be reached, does not answer completely before the
    // deadline, or answers with something that is not a reply.
    ActionResult Run(const Address& address, std::string_view action, Clock::time_point deadline);

private:
    Transport& transport_;
    ReplyLimits limits_;
};

class Bridge {
public:
    using SettingsSource = std::function<Settings()>;

    // settings is asked at each Connect, so a changed environment takes effect then.
    Bridge(Transport& transport, const platform::CodePage& codePage, SettingsSource settings);

    // One WinHLLAPI call. Reads at most *length bytes of data (Connect and Disconnect read the
    // one-letter session name) and writes only what the function returns: the screen for Copy
    // PS, *length for Search PS and Query Cursor, and *position, the return code, always.
    void Call(std::int32_t* function, char* data, std::int32_t* length, std::int32_t* position);

    bool Connected() const { return connected_; }

private:
    std::int32_t Connect(const char* data);
    std::int32_t Disconnect();
    std::int32_t SendKey(const char* data, std::int32_t length);
    std::int32_t CopyPresentationSpace(char* data);
    std::int32_t SearchPresentationSpace(const char* data, std::int32_t* length);
    std::int32_t QueryCursor(std::int32_t* length);
    std::int32_t CopyString(const char* data, std::int32_t length, std::int32_t position);
    std::int32_t SetCursor(std::int32_t position);

    ActionResult Run(std::string_view action);
    // The screen as ANSI bytes, one per position; nothing when the reply is not a screen.
    std::optional<std::string> ScreenBytes(const Reply& reply) const;
    std::wstring CallerText(const char* data, std::int32_t length) const;

    Transport& transport_;
    const platform::CodePage& codePage_;
    SettingsSource settingsSource_;
    ScriptSession session_;
    Settings settings_;
    bool connected_ = false;
    ScriptSession::Clock::time_point deadline_;
};

// Per position of the screen, whether it holds a field attribute and whether that attribute
// protects its field, from a ReadBuffer(Ascii) reply; nothing when the reply is not a screen of
// rows x columns positions.
struct FieldMap {
    std::vector<bool> attribute;
    std::vector<bool> protectedField;  // meaningful where attribute is true
    bool formatted = false;
};
std::optional<FieldMap> ParseFieldMap(const std::vector<std::string>& lines, int rows, int columns);

}  // namespace s3270
