// The WinHLLAPI functions the project speaks: number, name, named form in call scripts, what each
// does with the four arguments, and how many bytes of the data buffer it may write. The console,
// the emulator libraries and the tools all read them from this one table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace hllapi {

// Function numbers.
namespace fn {
inline constexpr std::int32_t kConnect = 1;
inline constexpr std::int32_t kDisconnect = 2;
inline constexpr std::int32_t kSendKey = 3;
inline constexpr std::int32_t kWait = 4;
inline constexpr std::int32_t kCopyPresentationSpace = 5;
inline constexpr std::int32_t kSearchPresentationSpace = 6;
inline constexpr std::int32_t kQueryCursorLocation = 7;
inline constexpr std::int32_t kCopyPresentationSpaceToString = 8;
inline constexpr std::int32_t kSetSessionParameters = 9;
inline constexpr std::int32_t kQuerySessions = 10;
inline constexpr std::int32_t kCopyOia = 13;
inline constexpr std::int32_t kQueryFieldAttribute = 14;
inline constexpr std::int32_t kCopyStringToPresentationSpace = 15;
inline constexpr std::int32_t kPause = 18;
inline constexpr std::int32_t kQuerySystem = 20;
inline constexpr std::int32_t kResetSystem = 21;
inline constexpr std::int32_t kQuerySessionStatus = 22;
inline constexpr std::int32_t kStartHostNotification = 23;
inline constexpr std::int32_t kQueryHostUpdate = 24;
inline constexpr std::int32_t kStopHostNotification = 25;
inline constexpr std::int32_t kSearchField = 30;
inline constexpr std::int32_t kFindFieldPosition = 31;
inline constexpr std::int32_t kFindFieldLength = 32;
inline constexpr std::int32_t kCopyStringToField = 33;
inline constexpr std::int32_t kCopyFieldToString = 34;
inline constexpr std::int32_t kSetCursor = 40;
inline constexpr std::int32_t kConvertPositionOrRowCol = 99;
}  // namespace fn

// The presentation space of the largest standard 3270 model (model 5, 27 x 132). No caller can
// have sized a buffer for a bigger screen, so nothing larger is ever copied into one.
inline constexpr std::int32_t kLargestPresentationSpace = 27 * 132;
// The longest keystroke string one Send Key call takes.
inline constexpr std::int32_t kMaxSendKeyLength = 255;
// Sizes of the fixed records some functions write.
inline constexpr std::int32_t kOiaBytes = 103;           // Copy OIA
inline constexpr std::int32_t kQuerySystemBytes = 35;    // Query System
inline constexpr std::int32_t kSessionStatusBytes = 18;  // Query Session Status
inline constexpr std::int32_t kSessionRecordBytes = 12;  // Query Sessions, one per session
inline constexpr std::int32_t kMostSessions = 26;        // short names A to Z

// What a function does with the data buffer or the length argument. The position argument is
// always written: this interface returns the code in it.
enum class Use : std::uint8_t { None, In, Out, InOut };

// How many bytes of the data buffer a function may write.
enum class BufferWrite : std::uint8_t {
    Nothing,
    PresentationSpace,  // the session's whole screen, rows x columns, at most kLargestPresentationSpace
    UpToLength,         // at most the length argument
    Fixed,              // exactly FunctionInfo::fixedBytes
};

// The operand that follows a named form's name in a call script.
enum class ScriptOperand : std::uint8_t {
    None,
    SessionName,  // a letter or a string: the data, its bytes the length
    Text,         // a string: the data, its bytes the length
    Position,     // a number: the position argument
    Length,       // a number: the length argument (the half seconds of Pause)
    Mode,         // one letter of FunctionInfo::modes: the data is dataPrefix and the letter
};

struct FunctionInfo {
    std::int32_t number = 0;
    std::string_view name;        // as the console lists it
    std::string_view scriptName;  // the named form in call scripts
    Use data = Use::None;
    Use length = Use::None;       // In: the count of data bytes to read
    bool readsPosition = false;   // the position argument carries an input
    bool needsConnection = true;  // returns kNotConnected when no session is connected
    // The data and length are passed but need not be valid: the library looks at neither
    // (Disconnect leaves the session connected), so a null pointer there is no fault.
    bool argumentsOptional = false;
    // Bytes of the data read whatever the length says (the session name of Query Host Update,
    // the two-letter code of Find Field Position): a null buffer there is a parameter error.
    std::int32_t dataBytes = 0;
    BufferWrite writes = BufferWrite::Nothing;
    std::int32_t fixedBytes = 0;  // for BufferWrite::Fixed
    // What the console and the named form pass where the caller gives nothing.
    std::string_view fixedData;       // sent as it is (the session name "A" of Disconnect)
    std::int32_t bufferBytes = 0;     // an output buffer of this many bytes (Copy PS)
    std::int32_t defaultPosition = 0;
    // The named form's syntax: `scriptName [operand] [positionWord N] [length N]`.
    ScriptOperand scriptOperand = ScriptOperand::None;
    std::string_view positionWord;  // the keyword of a position ("at", "from"); empty for none
    bool positionRequired = false;  // without it, defaultPosition is passed
    bool lengthWord = false;        // `length N` may follow (otherwise the length is the data's)
    bool lengthRequired = false;    // and must
    std::string_view lengthName = "length";  // the keyword of the length (the row of Convert)
    std::int32_t scriptLength = -1;  // the length passed without one; -1: the data's bytes
    std::string_view dataPrefix;     // for ScriptOperand::Mode: the bytes before the letter
    std::string_view modes;          // for ScriptOperand::Mode: the letters it may be
    // What the table of named forms adds after the syntax, in Markdown.
    std::string_view scriptNote;
};

// Every function, in ascending number order.
std::span<const FunctionInfo> Functions();

// The row of a function number or a named form; null when there is none.
const FunctionInfo* FindFunction(std::int32_t number);
const FunctionInfo* FindFunctionByScriptName(std::string_view scriptName);

// The most bytes a call of info may write into its buffer, given the length argument it was
// called with and the presentation space of the session (rows x columns).
std::int32_t MostBytesWritten(const FunctionInfo& info, std::int32_t length,
                              std::int32_t presentationSpace);

}  // namespace hllapi
