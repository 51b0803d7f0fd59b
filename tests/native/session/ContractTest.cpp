// One table of WinHLLAPI calls and the results every emulator library of the project gives: the
// one session engine over the simulated terminal, and over the s3270 bridge's terminal with a
// fake s3270 that shows the same welcome screen. Where a row's results differ, the row names the
// fact of the terminals that makes them differ, and a test checks that the two really differ in
// it; any other difference fails.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulators/s3270/Bridge.h"
#include "emulators/sim/Session.h"
#include "emulators/sim/Terminal.h"
#include "session/Engine.h"
#include "hllapi/Functions.h"
#include "tests/native/s3270/FakeS3270.h"
#include "tests/native/s3270/FakeTransport.h"
#include "tests/native/support/Fakes.h"

// Each row names only what it expects; the rest keep their defaults, which GCC 12 warns about
// in aggregate initializers although nothing is left uninitialised.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fn = hllapi::fn;
namespace rc = hllapi::rc;

namespace {

// What no engine can make up for: a fact that one terminal or library has and the other lacks.
enum class Because { Nulls, ZeroBytes, ControlBytes, Keys, Name };
// A row points to one of the constants below, so several rows can share a reason. TheyDiffer
// checks `because` against the two libraries; `why` goes only into failure messages.
struct Difference {
    Because because;
    const char* why;
};
constexpr Difference kNulls{Because::Nulls, "s3270 shows nulls as blanks"};
// Checked through the same trait as kNulls, zeroBytesAreText. The two are kept apart because the
// rows meet it from different sides: kNulls marks zeros read from the screen or searched for on
// it, and this one marks zeros passed in keys and options.
constexpr Difference kZeroBytes{Because::ZeroBytes,
                                "a zero byte ends the bridge's text; the session reads it as a byte"};
constexpr Difference kControlBytes{
    Because::ControlBytes,
    "s3270's String() would take a control character for a key; the session writes the byte"};
constexpr Difference kKeys{Because::Keys, "s3270 has a Delete key; the simulated session has none"};
constexpr Difference kName{Because::Name, "each library names its sessions"};
// Only the name is checked for this one, as TheyDiffer has no case for attributes. The attribute
// side shows in the last byte of the row's text, 0x80 for the bridge and 0 for the simulated
// session.
constexpr Difference kNameAndAttributes{
    Because::Name, "each library names its sessions; s3270 is a 3279 with extended attributes"};

// The four arguments of one call, and what may come back.
struct Expect {
    // Expected both as the return value and in the position argument, which the call overwrites.
    // For Convert it can be the answer itself: position 81 gives rc 1 and length 2, which is
    // column 1 of row 2.
    std::int32_t rc = 0;
    // Optional because 0 is itself a result: a search that finds nothing must set the length to 0,
    // while one refused for want of a connection must leave 7 at 7.
    std::optional<std::int32_t> length;           // nothing: the length stays as it was passed
    // Only the listed stretches are compared. The position counts in the caller's buffer and not
    // on the screen: a copy from screen position 161 puts position 182 at 22.
    std::vector<std::pair<int, std::string>> at;  // the buffer holds text from a 1-based position
    std::optional<bool> connectedAfter;
    // Compares all four fields; the check that a marked row's two results differ rests on it.
    bool operator==(const Expect&) const = default;
};

// The braces in kContract follow the order of these fields and leave trailing ones to their
// defaults. A new field therefore belongs at the end, or the rows have to change with it.
struct Row {
    const char* what;
    bool connected;  // Connect A first
    std::int32_t function;
    // An empty string is another case than nothing: it passes a pointer that is not null, to no
    // bytes.
    std::optional<std::string> data;     // nothing: a null data pointer
    std::optional<std::int32_t> length;  // nothing: a null length pointer
    std::int32_t position;
    Expect expect;
    // Where the bridge answers otherwise: the fact that makes it, and what it gives.
    const Difference* differs = nullptr;
    // Goes together with differs: EveryRowHolds reads differs->why for a row that sets it, and a
    // test below checks that a row has both or neither. It replaces the whole of expect and is not
    // merged with it, so what both libraries share is repeated here, such as the length 8 of the
    // empty input field.
    std::optional<Expect> bridge = std::nullopt;
    // The call gets a null pointer and never sees the row's function number.
    bool nullFunction = false;
    // The code can then come back only as the return value, and the check on the position is
    // skipped.
    bool nullPosition = false;
};

// Position 656 is row 9, column 16, since 655 = 8 * 80 + 15. The field runs to 663, between the
// attributes at 655 and 664, which is why the row for the next field expects 665.
constexpr int kUserid = 656;     // the welcome screen's first input field, 8 positions
// From 1860 to 1920 there are 61 positions, the length that the row for the last field expects;
// the field's attribute stands at 1859.
constexpr int kCommand = 1860;   // its last, to the end of the screen
// Row 3 begins at 161, so this is column 22.
constexpr int kWelcomeAt = 182;  // "Welcome" on row 3
// 24 rows of 80 columns; kLast + 1 is the first position out of range.
constexpr int kLast = 1920;

// With '#' it fills a buffer, so that bytes the call left alone can be told from bytes it wrote.
std::string Bytes(std::size_t n, char c) {
    return std::string(n, c);
}

// Takes the length, because a string made from the literal alone ends at its first zero byte. The
// count may take in the zeros inside the literal and its closing one, but no more.
std::string Z(const char* text, std::size_t n) {
    return std::string(text, n);
}

// The console's Copy PS buffer: 4000 bytes, of which the presentation space is written.
const std::string kCopyBuffer = Bytes(4000, '#');

// clang-format off
const Row kContract[] = {
    // Connect and Disconnect.
    {"connect A", false, fn::kConnect, "A", 1, 0, {rc::kOk, {}, {}, true}},
    {"only the first byte names the session", false, fn::kConnect, "AB", 2, 0,
     {rc::kOk, {}, {}, true}},
    {"connect to another session", false, fn::kConnect, "B", 1, 0,
     {rc::kNotConnected, {}, {}, false}},
    {"connect to another session keeps A", true, fn::kConnect, "B", 1, 0,
     {rc::kNotConnected, {}, {}, true}},
    {"connect to A again", true, fn::kConnect, "A", 1, 0, {rc::kOk, {}, {}, true}},
    {"connect, length 0", false, fn::kConnect, "A", 0, 0, {rc::kParameterError, {}, {}, false}},
    {"connect, negative length", false, fn::kConnect, "A", -1, 0,
     {rc::kParameterError, {}, {}, false}},
    {"connect, null length", false, fn::kConnect, "A", std::nullopt, 0,
     {rc::kParameterError, {}, {}, false}},
    {"connect, null data", false, fn::kConnect, std::nullopt, 1, 0,
     {rc::kParameterError, {}, {}, false}},
    {"disconnect", true, fn::kDisconnect, "A", 1, 0, {rc::kOk, {}, {}, false}},
    {"disconnect, not connected", false, fn::kDisconnect, "A", 1, 0, {rc::kNotConnected}},
    {"disconnect ignores null data and length", true, fn::kDisconnect, std::nullopt, std::nullopt,
     0, {rc::kOk, {}, {}, false}},

    // Send Key.
    {"send key, not connected", false, fn::kSendKey, "abc", 3, 0, {rc::kNotConnected}},
    {"send key, not connected comes before null pointers", false, fn::kSendKey, std::nullopt,
     std::nullopt, 0, {rc::kNotConnected}},
    {"send key types", true, fn::kSendKey, "abc", 3, 0, {rc::kOk}},
    {"send key, enter", true, fn::kSendKey, "@E", 2, 0, {rc::kOk}},
    {"send key, length 0", true, fn::kSendKey, "abc", 0, 0, {rc::kParameterError}},
    {"send key, negative length", true, fn::kSendKey, "abc", -1, 0, {rc::kParameterError}},
    {"send key, longest string", true, fn::kSendKey, Bytes(255, '@'), 255, 0, {rc::kInhibited}},
    {"send key, longer than 255", true, fn::kSendKey, Bytes(256, 'k'), 256, 0,
     {rc::kParameterError}},
    {"send key, null data", true, fn::kSendKey, std::nullopt, 2, 0, {rc::kParameterError}},
    {"send key, null length", true, fn::kSendKey, "@E", std::nullopt, 0, {rc::kParameterError}},
    {"send key, unknown mnemonic", true, fn::kSendKey, "ab@p", 4, 0, {rc::kInhibited}},
    {"send key, trailing @", true, fn::kSendKey, "ab@", 3, 0, {rc::kInhibited}},
    {"send key, @ cut by the length", true, fn::kSendKey, "ab@E", 3, 0, {rc::kInhibited}},
    {"send key, control byte", true, fn::kSendKey, "a\tb", 3, 0, {rc::kInhibited}},
    {"send key, a key neither has (attention)", true, fn::kSendKey, "ab@A@Q", 6, 0,
     {rc::kInhibited}},
    {"send key, typing onto a field attribute", true, fn::kSendKey, "@Lx", 3, 0, {rc::kInhibited}},
    {"send key, delete", true, fn::kSendKey, "@D", 2, 0, {rc::kInhibited},
     &kKeys, Expect{rc::kOk}},
    {"send key, a zero byte inside the length", true, fn::kSendKey, Z("ab\0cd", 5), 5, 0,
     {rc::kInhibited},
     &kZeroBytes,
     Expect{rc::kOk}},

    // Copy Presentation Space.
    {"copy ps, not connected", false, fn::kCopyPresentationSpace, kCopyBuffer, 0, 0,
     {rc::kNotConnected}},
    {"copy ps, null data", true, fn::kCopyPresentationSpace, std::nullopt, 0, 0,
     {rc::kParameterError}},
    {"copy ps", true, fn::kCopyPresentationSpace, kCopyBuffer, 0, 0,
     {rc::kOk, {}, {{1, " SIMHOST "}, {kWelcomeAt, "Welcome to the simulated 3270 session"}}}},
    {"copy ps does not use the length", true, fn::kCopyPresentationSpace, kCopyBuffer,
     std::nullopt, 0, {rc::kOk, {}, {{1, " SIMHOST "}}}},
    {"copy ps, empty input positions", true, fn::kCopyPresentationSpace, kCopyBuffer, 0, 0,
     {rc::kOk, {}, {{kUserid - 1, Z(" \0\0\0\0\0\0\0\0 ", 10)}}},
     &kNulls, Expect{rc::kOk, {}, {{kUserid - 1, Bytes(10, ' ')}}}},

    // Search Presentation Space: the position is not used.
    {"search, not connected", false, fn::kSearchPresentationSpace, "Welcome", 7, 1,
     {rc::kNotConnected}},
    {"search", true, fn::kSearchPresentationSpace, "Welcome", 7, 1, {rc::kOk, kWelcomeAt}},
    {"search, position 0", true, fn::kSearchPresentationSpace, "Welcome", 7, 0,
     {rc::kOk, kWelcomeAt}},
    {"search, last position", true, fn::kSearchPresentationSpace, "Welcome", 7, kLast,
     {rc::kOk, kWelcomeAt}},
    {"search, past the last position", true, fn::kSearchPresentationSpace, "Welcome", 7,
     kLast + 1, {rc::kOk, kWelcomeAt}},
    {"search, only length bytes", true, fn::kSearchPresentationSpace, "WelcomeXYZ", 7, 1,
     {rc::kOk, kWelcomeAt}},
    {"search, not found", true, fn::kSearchPresentationSpace, "Goodbye", 7, 1, {rc::kNotFound, 0}},
    {"search, longer than the screen", true, fn::kSearchPresentationSpace, Bytes(1921, ' '), 1921,
     1, {rc::kNotFound, 0}},
    {"search, length 0", true, fn::kSearchPresentationSpace, "Welcome", 0, 1,
     {rc::kParameterError}},
    {"search, negative length", true, fn::kSearchPresentationSpace, "Welcome", INT_MIN, 1,
     {rc::kParameterError}},
    {"search, null data", true, fn::kSearchPresentationSpace, std::nullopt, 7, 1,
     {rc::kParameterError}},
    {"search, null length", true, fn::kSearchPresentationSpace, "Welcome", std::nullopt, 1,
     {rc::kParameterError}},
    {"search, nulls", true, fn::kSearchPresentationSpace, Bytes(8, '\0'), 8, 1,
     {rc::kOk, kUserid},
     &kNulls,
     Expect{rc::kParameterError}},

    // Query Cursor Location.
    {"query cursor, not connected", false, fn::kQueryCursorLocation, "", 0, 0,
     {rc::kNotConnected}},
    {"query cursor", true, fn::kQueryCursorLocation, "", 0, 0, {rc::kOk, kUserid}},
    {"query cursor does not use the data", true, fn::kQueryCursorLocation, std::nullopt, 0, 0,
     {rc::kOk, kUserid}},
    {"query cursor, null length", true, fn::kQueryCursorLocation, "", std::nullopt, 0,
     {rc::kParameterError}},

    // Copy String to Presentation Space.
    {"copy string, not connected", false, fn::kCopyStringToPresentationSpace, "Sample string", 13,
     kCommand, {rc::kNotConnected}},
    {"copy string", true, fn::kCopyStringToPresentationSpace, "Sample string", 13, kCommand,
     {rc::kOk}},
    {"copy string, position 0", true, fn::kCopyStringToPresentationSpace, "xy", 2, 0,
     {rc::kInvalidPosition}},
    {"copy string, position 1 (an attribute)", true, fn::kCopyStringToPresentationSpace, "xy", 2,
     1, {rc::kInhibited}},
    {"copy string, last position", true, fn::kCopyStringToPresentationSpace, "x", 1, kLast,
     {rc::kOk}},
    {"copy string, past the end of the last field", true, fn::kCopyStringToPresentationSpace,
     "xy", 2, kLast, {rc::kTruncated}},
    {"copy string, past the last position", true, fn::kCopyStringToPresentationSpace, "xy", 2,
     kLast + 1, {rc::kInvalidPosition}},
    {"copy string, protected text", true, fn::kCopyStringToPresentationSpace, "xy", 2, 2,
     {rc::kInhibited}},
    {"copy string, past its field", true, fn::kCopyStringToPresentationSpace, "1234567890", 10,
     kUserid, {rc::kTruncated}},
    {"copy string, length 0", true, fn::kCopyStringToPresentationSpace, "xy", 0, kCommand,
     {rc::kParameterError}},
    {"copy string, length before position", true, fn::kCopyStringToPresentationSpace, "xy", 0, 0,
     {rc::kParameterError}},
    {"copy string, negative length", true, fn::kCopyStringToPresentationSpace, "xy", -2, kCommand,
     {rc::kParameterError}},
    {"copy string, null data", true, fn::kCopyStringToPresentationSpace, std::nullopt, 2,
     kCommand, {rc::kParameterError}},
    {"copy string, null length", true, fn::kCopyStringToPresentationSpace, "xy", std::nullopt,
     kCommand, {rc::kParameterError}},
    {"copy string, a control byte", true, fn::kCopyStringToPresentationSpace, "a\tb", 3, kCommand,
     {rc::kOk},
     &kControlBytes,
     Expect{rc::kParameterError}},

    // Set Cursor Position.
    {"set cursor, not connected", false, fn::kSetCursor, "", 0, 1862, {rc::kNotConnected}},
    {"set cursor, position 0", true, fn::kSetCursor, "", 0, 0, {rc::kInvalidPosition}},
    {"set cursor, position 1", true, fn::kSetCursor, "", 0, 1, {rc::kOk}},
    {"set cursor, last position", true, fn::kSetCursor, "", 0, kLast, {rc::kOk}},
    {"set cursor, past the last position", true, fn::kSetCursor, "", 0, kLast + 1,
     {rc::kInvalidPosition}},
    {"set cursor needs neither data nor length", true, fn::kSetCursor, std::nullopt, std::nullopt,
     1862, {rc::kOk}},

    // Wait.
    {"wait, not connected", false, fn::kWait, std::nullopt, std::nullopt, 0, {rc::kNotConnected}},
    {"wait, the keyboard free", true, fn::kWait, std::nullopt, std::nullopt, 0, {rc::kOk}},

    // Copy Presentation Space to String.
    {"copy ps to string, not connected", false, fn::kCopyPresentationSpaceToString,
     Bytes(10, '#'), 10, 1, {rc::kNotConnected}},
    {"copy ps to string, row 3", true, fn::kCopyPresentationSpaceToString, Bytes(80, '#'), 80,
     161, {rc::kOk, {}, {{kWelcomeAt - 160, "Welcome"}}}},
    {"copy ps to string, position 1 (an attribute)", true, fn::kCopyPresentationSpaceToString,
     Bytes(3, '#'), 3, 1, {rc::kOk, {}, {{1, " SI"}}}},
    {"copy ps to string, last position", true, fn::kCopyPresentationSpaceToString,
     Bytes(1, '#'), 1, kLast, {rc::kOk, {}, {{1, Z("\0", 1)}}},
     &kNulls, Expect{rc::kOk, {}, {{1, " "}}}},
    {"copy ps to string, the whole screen", true, fn::kCopyPresentationSpaceToString,
     Bytes(1920, '#'), 1920, 1, {rc::kOk, {}, {{kWelcomeAt, "Welcome"}}}},
    {"copy ps to string, past the last position", true, fn::kCopyPresentationSpaceToString,
     Bytes(2, '#'), 2, kLast, {rc::kParameterError}},
    {"copy ps to string, position 0", true, fn::kCopyPresentationSpaceToString, Bytes(2, '#'), 2,
     0, {rc::kInvalidPosition}},
    {"copy ps to string, position 1921", true, fn::kCopyPresentationSpaceToString,
     Bytes(2, '#'), 2, kLast + 1, {rc::kInvalidPosition}},
    {"copy ps to string, length 0", true, fn::kCopyPresentationSpaceToString, Bytes(2, '#'), 0, 1,
     {rc::kParameterError}},
    {"copy ps to string, null data", true, fn::kCopyPresentationSpaceToString, std::nullopt, 2, 1,
     {rc::kParameterError}},

    // Set Session Parameters.
    {"set session parameters, not connected", false, fn::kSetSessionParameters,
     "SRCHALL,STRLEN", 14, 0, {rc::kOk}},
    {"set session parameters, one unknown", true, fn::kSetSessionParameters,
     "SRCHALL BOGUS NOATTRB", 21, 0, {rc::kParameterError, 2}},
    {"set session parameters, a blank is no EOT character", true, fn::kSetSessionParameters,
     "STREOT,EOT= ", 12, 0, {rc::kParameterError, 1}},
    {"set session parameters, length 0", true, fn::kSetSessionParameters, "SRCHALL", 0, 0,
     {rc::kParameterError, 0}},
    {"set session parameters, null length", true, fn::kSetSessionParameters, "SRCHALL",
     std::nullopt, 0, {rc::kParameterError}},
    {"set session parameters, a zero byte after the option", true, fn::kSetSessionParameters,
     Z("ATTRB\0", 6), 6, 0, {rc::kParameterError, 0},
     &kZeroBytes,
     Expect{rc::kOk}},

    // Query Sessions.
    {"query sessions, not connected", false, fn::kQuerySessions, Bytes(24, '#'), 24, 0,
     {rc::kOk, 1, {{1, "A"}, {10, "H"}, {11, Z("\x80\x07", 2)}, {13, Bytes(12, '#')}}}},
    {"query sessions, the long name", true, fn::kQuerySessions, Bytes(12, '#'), 12, 0,
     {rc::kOk, 1, {{2, "SIMHOST "}}},
     &kName, Expect{rc::kOk, 1, {{2, "S3270   "}}}},
    {"query sessions, no room for one", true, fn::kQuerySessions, Bytes(11, '#'), 11, 0,
     {rc::kParameterError, 1, {{1, Bytes(11, '#')}}}},

    // Copy OIA.
    {"copy oia, not connected", false, fn::kCopyOia, Bytes(103, '#'), 103, 0,
     {rc::kNotConnected}},
    {"copy oia", true, fn::kCopyOia, Bytes(110, '#'), 110, 0,
     {rc::kOk, {}, {{1, "\x01"}, {104, Bytes(7, '#')}}}},
    {"copy oia, length 102", true, fn::kCopyOia, Bytes(102, '#'), 102, 0, {rc::kParameterError}},

    // Query Field Attribute.
    {"query field attribute, not connected", false, fn::kQueryFieldAttribute, "", 0, 1,
     {rc::kNotConnected}},
    {"query field attribute, position 1", true, fn::kQueryFieldAttribute, "", 0, 1,
     {rc::kOk, 0xE0}},
    {"query field attribute, an input field", true, fn::kQueryFieldAttribute, "", 0, kUserid,
     {rc::kOk, 0xC0}},
    {"query field attribute, last position", true, fn::kQueryFieldAttribute, "", 0, kLast,
     {rc::kOk, 0xC0}},
    {"query field attribute, position 0", true, fn::kQueryFieldAttribute, "", 0, 0,
     {rc::kInvalidPosition}},
    {"query field attribute, position 1921", true, fn::kQueryFieldAttribute, "", 0, kLast + 1,
     {rc::kInvalidPosition}},

    // Pause.
    {"pause, not connected", false, fn::kPause, std::nullopt, 0, 0, {rc::kOk}},
    {"pause, negative", true, fn::kPause, std::nullopt, -1, 0, {rc::kParameterError}},
    {"pause, null length", true, fn::kPause, std::nullopt, std::nullopt, 0,
     {rc::kParameterError}},

    // Query System, Reset System.
    {"query system, not connected", false, fn::kQuerySystem, Bytes(40, '#'), std::nullopt, 0,
     {rc::kOk, {}, {{1, "1"}, {13, "UE"}, {36, Bytes(5, '#')}}}},
    {"query system, null data", false, fn::kQuerySystem, std::nullopt, 35, 0,
     {rc::kParameterError}},
    {"reset system disconnects", true, fn::kResetSystem, std::nullopt, std::nullopt, 0,
     {rc::kOk, {}, {}, false}},
    {"reset system, not connected", false, fn::kResetSystem, std::nullopt, std::nullopt, 0,
     {rc::kOk, {}, {}, false}},

    // Query Session Status.
    {"query session status, not connected", false, fn::kQuerySessionStatus,
     "A" + Bytes(19, '#'), 20, 0,
     {rc::kOk, {}, {{1, "A"}, {10, "D"}, {12, Z("\x18\0\x50\0", 4)}, {19, "##"}}}},
    {"query session status, long name and characteristics", true, fn::kQuerySessionStatus,
     "A" + Bytes(17, '#'), 18, 0, {rc::kOk, {}, {{2, Z("SIMHOST D\0", 10)}}},
     &kNameAndAttributes,
     Expect{rc::kOk, {}, {{2, "S3270   D\x80"}}}},
    {"query session status, the connected session", true, fn::kQuerySessionStatus,
     " " + Bytes(17, '#'), 18, 0, {rc::kOk, {}, {{1, "A"}, {12, Z("\x18\0\x50\0", 4)}}}},
    {"query session status, blank while not connected", false, fn::kQuerySessionStatus,
     " " + Bytes(17, '#'), 18, 0, {rc::kNotConnected}},
    {"query session status, another session", true, fn::kQuerySessionStatus,
     "B" + Bytes(17, '#'), 18, 0, {rc::kNotConnected}},
    {"query session status, length 17", true, fn::kQuerySessionStatus, "A" + Bytes(16, '#'), 17,
     0, {rc::kParameterError}},

    // Host notification.
    {"start host notification, not connected", false, fn::kStartHostNotification, "AB", 256, 0,
     {rc::kOk}},
    {"start host notification, bad mode", true, fn::kStartHostNotification, "AX", 2, 0,
     {rc::kParameterError}},
    {"start host notification, another session", true, fn::kStartHostNotification, "BB", 2, 0,
     {rc::kNotConnected}},
    {"start host notification, null data", true, fn::kStartHostNotification, std::nullopt, 2, 0,
     {rc::kParameterError}},
    {"query host update, not connected, not started", false, fn::kQueryHostUpdate, "A", 1, 0,
     {rc::kNotStarted}},
    {"query host update, another session", true, fn::kQueryHostUpdate, "B", 1, 0,
     {rc::kNotConnected}},
    {"query host update, null data", true, fn::kQueryHostUpdate, std::nullopt, 0, 0,
     {rc::kParameterError}},
    {"stop host notification, not connected, not started", false, fn::kStopHostNotification,
     "A", 1, 0, {rc::kNotStarted}},
    {"stop host notification, another session", true, fn::kStopHostNotification, "Q", 1, 0,
     {rc::kNotConnected}},

    // Search Field: the field holding the position.
    {"search field, not connected", false, fn::kSearchField, "Welcome", 7, 182,
     {rc::kNotConnected}},
    {"search field, from the field's attribute", true, fn::kSearchField, "Welcome", 7, 1,
     {rc::kOk, kWelcomeAt}},
    {"search field, another field", true, fn::kSearchField, "(any name)", 10, kUserid,
     {rc::kNotFound, 0}},
    {"search field, its own field", true, fn::kSearchField, "(any name)", 10, 700, {rc::kOk, 666}},
    {"search field, position 0", true, fn::kSearchField, "Welcome", 7, 0, {rc::kInvalidPosition}},
    {"search field, position 1921", true, fn::kSearchField, "Welcome", 7, kLast + 1,
     {rc::kInvalidPosition}},
    {"search field, length 0", true, fn::kSearchField, "Welcome", 0, 1, {rc::kParameterError}},

    // Find Field Position and Length.
    {"find field position, not connected", false, fn::kFindFieldPosition, "T ", 2, kUserid,
     {rc::kNotConnected}},
    {"find field position, this field", true, fn::kFindFieldPosition, "T ", 2, kUserid + 3,
     {rc::kOk, kUserid}},
    {"find field position, the next field", true, fn::kFindFieldPosition, "N ", 2, kUserid,
     {rc::kOk, 665}},
    {"find field position, the next unprotected", true, fn::kFindFieldPosition, "NU", 2, 1,
     {rc::kOk, kUserid}},
    {"find field position, the previous unprotected wraps", true, fn::kFindFieldPosition, "PU",
     2, 1, {rc::kOk, kCommand}},
    {"find field position, the next protected wraps", true, fn::kFindFieldPosition, "NP", 2,
     kLast, {rc::kOk, 2}},
    {"find field position, a bad code", true, fn::kFindFieldPosition, "XX", 2, 1,
     {rc::kParameterError}},
    {"find field position, position 0", true, fn::kFindFieldPosition, "T ", 2, 0,
     {rc::kInvalidPosition}},
    {"find field position, position 1921", true, fn::kFindFieldPosition, "T ", 2, kLast + 1,
     {rc::kInvalidPosition}},
    {"find field position, null data", true, fn::kFindFieldPosition, std::nullopt, 2, 1,
     {rc::kParameterError}},
    {"find field length, not connected", false, fn::kFindFieldLength, "T ", 2, kUserid,
     {rc::kNotConnected}},
    {"find field length, this field", true, fn::kFindFieldLength, "T ", 2, kUserid,
     {rc::kOk, 8}},
    {"find field length, the last field", true, fn::kFindFieldLength, "  ", 2, kLast,
     {rc::kOk, 61}},
    {"find field length, the previous field", true, fn::kFindFieldLength, "P ", 2, kCommand,
     {rc::kOk, 1859 - 745}},

    // Copy String to Field and Copy Field to String.
    {"copy string to field, not connected", false, fn::kCopyStringToField, "abc", 3, kUserid,
     {rc::kNotConnected}},
    {"copy string to field, from the field's start", true, fn::kCopyStringToField, "abc", 3,
     kUserid + 5, {rc::kOk}},
    {"copy string to field, protected", true, fn::kCopyStringToField, "abc", 3, kWelcomeAt,
     {rc::kInhibited}},
    {"copy string to field, longer than the field", true, fn::kCopyStringToField, "123456789", 9,
     kUserid, {rc::kTruncated}},
    {"copy string to field, position 0", true, fn::kCopyStringToField, "abc", 3, 0,
     {rc::kInvalidPosition}},
    {"copy string to field, position 1921", true, fn::kCopyStringToField, "abc", 3, kLast + 1,
     {rc::kInvalidPosition}},
    {"copy string to field, a control byte", true, fn::kCopyStringToField, "a\tb", 3, kUserid,
     {rc::kOk},
     &kControlBytes,
     Expect{rc::kParameterError}},
    {"copy string to field, length 0", true, fn::kCopyStringToField, "abc", 0, kUserid,
     {rc::kParameterError}},
    {"copy field to string, not connected", false, fn::kCopyFieldToString, Bytes(8, '#'), 8,
     kUserid, {rc::kNotConnected}},
    // A buffer larger than the field: the field, the length says how much, and 6 says that field
    // and buffer differ.
    {"copy field to string, the title field", true, fn::kCopyFieldToString, Bytes(660, '#'), 660,
     kWelcomeAt,
     {rc::kTruncated, 653, {{1, "SIMHOST"}, {kWelcomeAt - 1, "Welcome"}, {654, "######"}}}},
    {"copy field to string, longer than the buffer", true, fn::kCopyFieldToString, Bytes(9, '#'),
     5, 1, {rc::kTruncated, 5, {{1, "SIMHO####"}}}},
    {"copy field to string, an empty input field", true, fn::kCopyFieldToString, Bytes(9, '#'),
     8, kUserid, {rc::kOk, 8, {{1, Z("\0\0\0\0\0\0\0\0#", 9)}}},
     &kNulls, Expect{rc::kOk, 8, {{1, Bytes(8, ' ') + "#"}}}},
    {"copy field to string, a buffer larger than the field", true, fn::kCopyFieldToString,
     Bytes(12, '#'), 12, kUserid + 3, {rc::kTruncated, 8, {{9, "####"}}}},
    {"copy field to string, position 0", true, fn::kCopyFieldToString, Bytes(9, '#'), 9, 0,
     {rc::kInvalidPosition}},
    {"copy field to string, position 1921", true, fn::kCopyFieldToString, Bytes(9, '#'), 9,
     kLast + 1, {rc::kInvalidPosition}},
    {"copy field to string, length 0", true, fn::kCopyFieldToString, Bytes(9, '#'), 0, 1,
     {rc::kParameterError}},

    // Convert Position or RowCol: the code is the answer.
    {"convert position, not connected", false, fn::kConvertPositionOrRowCol, "AP", 0, 81,
     {1, 2}},
    {"convert position 1", true, fn::kConvertPositionOrRowCol, "AP", 0, 1, {1, 1}},
    {"convert position 1920", true, fn::kConvertPositionOrRowCol, "AP", 0, kLast, {80, 24}},
    {"convert position 0", true, fn::kConvertPositionOrRowCol, "AP", 7, 0, {0, 0}},
    {"convert position 1921", true, fn::kConvertPositionOrRowCol, "AP", 7, kLast + 1, {0, 0}},
    {"convert row and column", false, fn::kConvertPositionOrRowCol, "AR", 24, 80, {kLast}},
    {"convert row 25", true, fn::kConvertPositionOrRowCol, "AR", 25, 1, {0, 0}},
    {"convert column 81", true, fn::kConvertPositionOrRowCol, "AR", 2, 81, {0}},
    {"convert, another session", true, fn::kConvertPositionOrRowCol, "BP", 0, 1,
     {rc::kInvalidSessionId}},
    {"convert, neither P nor R", true, fn::kConvertPositionOrRowCol, "AX", 0, 1,
     {rc::kInvalidConversion}},
    {"convert, null data", true, fn::kConvertPositionOrRowCol, std::nullopt, 0, 1,
     {rc::kParameterError}},

    // Numbers no library answers, and pointers.
    {"unknown function", true, 11, "abc", 3, 5, {rc::kNotSupported}},
    {"unknown function, not connected", false, 98, "abc", 3, 5, {rc::kNotSupported}},
    {"function 0", true, 0, "abc", 3, 5, {rc::kNotSupported}},
    {"negative function", false, -1, "abc", 3, 5, {rc::kNotSupported}},
    {"largest function number", true, INT_MAX, "abc", 3, 5, {rc::kNotSupported}},
    {"null function pointer", true, 0, "A", 1, 0, {rc::kParameterError}, nullptr, std::nullopt,
     true},
    {"null position pointer: nothing is done", false, fn::kConnect, "A", 1, 0,
     {rc::kParameterError, {}, {}, false}, nullptr, std::nullopt, false, true},
};
// clang-format on

// One library under the contract, in a fresh state.
class Subject {
  public:
    virtual ~Subject() = default;
    // Each of the four pointers can be null, as the rows with null arguments pass it. The code
    // comes back twice, as the return value and through position.
    virtual std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                              std::int32_t* position) = 0;
    virtual bool Connected() const = 0;
    virtual bool IsBridge() const = 0;
};

// The engine over one simulated terminal, session A, as the simulated session library has it.
class SimSubject final : public Subject, public hllapi::Library, public session::Terminals {
  public:
    std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position) override {
        // Dispatch gets the caller's pointers as they are, null ones included, and this object as
        // the library. Answers and Answer below are the overrides that tie it to the engine.
        return hllapi::Dispatch(*this, function, data, length, position);
    }
    bool Connected() const override { return engine_.Connected(); }
    bool IsBridge() const override { return false; }
    bool Answers(std::int32_t function) const override {
        return session::Engine::Answers(function);
    }
    std::int32_t Answer(const hllapi::Call& call) override {
        // The terminal catches up before the engine looks at it. Its clock is Frozen, so a host
        // that became busy in one call is still busy in the next, as the rows of kStates need.
        terminal_.CatchUp();
        return engine_.Answer(call, *this);
    }
    // The same traits that TheyDiffer compares, so the table's marks are tested against what this
    // engine is given.
    const session::Traits& Library() const override { return sim::kTraits; }
    std::string_view Names() const override { return "A"; }
    // Names other than A give null; the rows that name B or Q expect kNotConnected, or
    // kInvalidSessionId from Convert.
    session::Terminal* Find(char name) override { return name == 'A' ? &terminal_ : nullptr; }

  private:
    // A host that is slow to answer stays busy: no time passes for it.
    static std::int64_t Frozen() { return 0; }
    sim::Terminal terminal_{'A', sim::kRows, sim::kColumns, Frozen};
    session::Engine engine_;
};

// The fake s3270 showing the simulated session's welcome screen: its characters, its field
// attributes and its cursor.
void ShowWelcome(testing_support::FakeS3270& model) {
    // A fresh simulated session supplies the screen, so both libraries start from one welcome
    // screen and a change to it reaches both.
    const sim::Session welcome;
    const std::string screen = welcome.Screen();
    // Attributes the fake already holds would otherwise stay among those set below.
    model.attributes.clear();
    // Positions count from 1 here and the fake's from 0, so p = 656 fills index 655.
    for (int p = 1; p <= sim::kScreenSize; ++p) {
        const std::size_t at = static_cast<std::size_t>(p - 1);
        // Through unsigned char first: where char is signed, a byte from 0x80 up would otherwise
        // become a negative value and then a wrong character.
        model.screen[at] = static_cast<wchar_t>(static_cast<unsigned char>(screen[at]));
        if (welcome.IsFieldAttribute(p)) {
            // The screen wraps, so the position after the last is the first: 1920 % 1920 + 1 = 1,
            // while 655 gives 656.
            int next = p % sim::kScreenSize + 1;
            // A field's protection is asked at the first position after its attribute. If another
            // attribute stands there, the field has no characters of its own and counts as
            // protected.
            bool isProtected = welcome.IsFieldAttribute(next) || welcome.IsProtected(next);
            // The same two values that the Query Field Attribute rows expect, 0xE0 at position 1
            // and 0xC0 for the input fields.
            model.attributes[p - 1] = isProtected ? 0xe0 : 0xc0;
            // Has to come after the copy above, which put the simulated session's own character at
            // this position.
            model.screen[at] = L'\0';
        }
    }
    // The fake's cursor counts from 0, so 656 becomes 655.
    model.cursor = welcome.Cursor() - 1;
}

class BridgeSubject final : public Subject {
  public:
    BridgeSubject() {
        settings_.valid = true;
        settings_.address = {"127.0.0.1", 4000};
        settings_.timeout = std::chrono::milliseconds(500);
        ShowWelcome(model_);
    }
    std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position) override {
        // The pointers go straight to the bridge, nulls included; hllapi::Dispatch is not called
        // here as it is in SimSubject.
        return bridge_.Call(function, data, length, position);
    }
    bool Connected() const override { return bridge_.Connected(); }
    bool IsBridge() const override { return true; }
    s3270::Bridge& Bridge() { return bridge_; }

  private:
    testing_support::FakeS3270 model_;
    testing_support::FakeTransport transport_{model_};
    testing_support::FakeCodePage codePage_;
    s3270::Settings settings_;
    // Declared last, because it is built from the members above and must be destroyed before them.
    // It gets a function and not the settings themselves, which the constructor's body fills in
    // only after this member exists. The function captures this, so the object must stay where it
    // was made.
    s3270::Bridge bridge_{transport_, codePage_, [this] { return settings_; }};
};

// The names must match the values in INSTANTIATE_TEST_SUITE_P: every name but S3270Bridge gives
// the simulated session. Each call builds a new subject that has not connected yet.
std::unique_ptr<Subject> Make(const std::string& library) {
    if (library == "S3270Bridge") return std::make_unique<BridgeSubject>();
    return std::make_unique<SimSubject>();
}

// The parameter is the library's name, so each TEST_P of this suite runs once for each library.
class Contract : public ::testing::TestWithParam<std::string> {};

// What the call may leave changed in the buffer: nothing, unless its function writes it.
std::int32_t WritableBytes(std::int32_t function, std::int32_t length) {
    // A number outside the table has no entry and may write nothing, so the rows for unknown
    // functions demand their data back unchanged.
    const hllapi::FunctionInfo* info = hllapi::FindFunction(function);
    return info ? hllapi::MostBytesWritten(*info, length, sim::kScreenSize) : 0;
}

// Each row picks its expected result, connects if asked and makes its call. Then come the checks:
// the code, the length, the connection, the listed bytes, and last the bytes that must not have
// changed. They are EXPECTs, so after a failure the remaining checks and rows still run.
TEST_P(Contract, EveryRowHolds) {
    for (const Row& row : kContract) {
        // A new subject for every row, so no row depends on those before it and rows can be added
        // or moved freely.
        std::unique_ptr<Subject> subject = Make(GetParam());
        // For the simulated session a marked row still counts with row.expect; only the bridge is
        // held to the other result.
        const bool marked = subject->IsBridge() && row.bridge.has_value();
        const Expect& expect = marked ? *row.bridge : row.expect;
        if (row.connected) {
            std::int32_t connect = fn::kConnect;
            char a[1] = {'A'};
            std::int32_t one = 1;
            // Starts at -1, so that a call that writes no code is not taken for a success.
            std::int32_t code = -1;
            subject->Call(&connect, a, &one, &code);
            // ASSERT ends the test, because the results of the connected rows mean nothing without
            // the connection.
            ASSERT_EQ(code, rc::kOk) << row.what << ": connecting first";
        }
        // The data in a heap block of exactly its own bytes, so that reading past them is a
        // fault under AddressSanitizer.
        std::unique_ptr<char[]> buffer;
        // Without data the pointer stays null, and buffer.get() below passes the null that such
        // rows are about. Empty data still gets a block, of no bytes, and so a pointer that is not
        // null.
        if (row.data) {
            buffer = std::make_unique<char[]>(row.data->size());
            std::memcpy(buffer.get(), row.data->data(), row.data->size());
        }
        // Local copies, because the call writes through the pointers, while the row is const and
        // is read again for the checks.
        std::int32_t function = row.function;
        // The 0 for a missing length never reaches the call, which gets a null pointer then.
        std::int32_t length = row.length.value_or(0);
        std::int32_t position = row.position;
        std::int32_t returned =
            subject->Call(row.nullFunction ? nullptr : &function, buffer.get(),
                          row.length ? &length : nullptr, row.nullPosition ? nullptr : &position);

        // differs is read only where the row is marked, since it is null in a row without a mark.
        std::string where = std::string(row.what) + (marked ? " (marked: " : "") +
                            (marked ? row.differs->why : "") + (marked ? ")" : "");
        EXPECT_EQ(returned, expect.rc) << where;
        // The code must stand in the position argument too: a search that succeeds leaves kOk
        // there and its hit, 182, in the length.
        if (!row.nullPosition) {
            EXPECT_EQ(position, expect.rc) << where;
        }
        if (row.length) {
            EXPECT_EQ(length, expect.length.value_or(*row.length)) << where;
        }
        if (expect.connectedAfter) {
            EXPECT_EQ(subject->Connected(), *expect.connectedAfter) << where;
        }
        if (row.data) {
            // The whole block is looked at, not only the bytes the length covers. With 9 bytes of
            // data and a length of 5, "SIMHO####" shows that the call stopped after 5.
            std::string after(buffer.get(), row.data->size());
            for (const auto& [at, text] : expect.at) {
                // Positions in `at` count from 1, hence the - 1. A row's texts have to begin
                // inside its buffer, because substr throws for a start beyond the end.
                EXPECT_EQ(after.substr(static_cast<std::size_t>(at - 1), text.size()), text)
                    << where << ", at " << at;
            }
            // The codes that come with data: done, busy or inhibited yet copied, truncated.
            const bool withData = expect.rc == rc::kOk || expect.rc == rc::kBusy ||
                                  expect.rc == rc::kInhibited || expect.rc == rc::kTruncated;
            // With a code outside these four the limit is 0 and the whole buffer must be as it
            // was: Query Sessions with room for 11 bytes gives kParameterError and keeps all its
            // '#'.
            std::size_t writable = static_cast<std::size_t>(
                withData ? WritableBytes(row.function, row.length.value_or(0)) : 0);
            // The limit comes from the function and the length, not from the row's buffer, and may
            // exceed it; substr below would then throw.
            if (writable > after.size()) writable = after.size();
            EXPECT_EQ(after.substr(writable), row.data->substr(writable))
                << where << ": bytes it may not write changed";
        }
    }
}

// The last argument puts the library's name into the test's name in place of an index. GoogleTest
// takes only letters, digits and underscores there, so a new name has to keep to them.
INSTANTIATE_TEST_SUITE_P(Libraries, Contract, ::testing::Values("SimulatedSession", "S3270Bridge"),
                         [](const auto& library) { return library.param; });

// Whether the two libraries really differ in the fact a row names.
bool TheyDiffer(const Row& row) {
    // Needs a row with differs set. Four of the five facts are read from the traits; only Keys
    // asks the terminals themselves.
    const session::Traits& sim = sim::kTraits;
    const session::Traits& bridge = s3270::kTraits;
    switch (row.differs->because) {
        case Because::Nulls:
        case Because::ZeroBytes:
            return sim.zeroBytesAreText != bridge.zeroBytesAreText;
        case Because::ControlBytes:
            return sim.writesControlBytes != bridge.writesControlBytes;
        case Because::Name:
            return sim.longName != bridge.longName;
        case Because::Keys: {
            // A key of the row's string that one terminal presses and the other does not.
            sim::Terminal terminal('A', sim::kRows, sim::kColumns, sim::SteadyMilliseconds);
            BridgeSubject subject;
            // A row with this fact needs data, as its keys are read from there. For "@D" the one
            // token is Delete, which the bridge presses and the simulated terminal does not.
            for (const hllapi::KeyToken& key : hllapi::TokenizeKeys(*row.data).tokens) {
                if (terminal.Presses(key) != subject.Bridge().Presses(key)) return true;
            }
            return false;
        }
    }
    // Each value of Because returns inside the switch; this line is for the compiler, which does
    // not take that for granted.
    return false;
}

// Keeps a mark from covering up a plain failure: otherwise a bridge result could be written into
// any row that fails. A mark needs a reason, two results that are not equal, and a fact in which
// the libraries differ.
TEST(ContractTable, AMarkedRowIsARealDifferenceOfTheTerminals) {
    for (const Row& row : kContract) {
        EXPECT_EQ(row.bridge.has_value(), row.differs != nullptr) << row.what;
        if (row.bridge) {
            EXPECT_NE(*row.bridge, row.expect) << row.what << ": marked, yet the same";
            EXPECT_TRUE(TheyDiffer(row)) << row.what << ": the terminals do not differ in that";
        }
    }
}

// Calls in a state the calls before them make: a host that has not answered an AID key yet
// (SLOW on the command line for the simulated host, which answers no later here; the fake s3270's
// host answers nothing unless told), or an operator error (typing onto a field attribute).
struct Step {
    std::int32_t function;
    // A step has no length of its own: the test passes the size of data, and a null pointer where
    // data is empty.
    std::string data;
    std::int32_t position;
    std::int32_t rc = rc::kOk;  // what the step itself gives
};
// Both steps succeed: SLOW goes into the command field, and @E presses Enter, which returns before
// the host has answered. Only the call after them meets the busy host. For the fake s3270 the same
// steps serve, but there the unanswered Enter is what counts and not the text.
const std::vector<Step> kBusy = {{fn::kCopyStringToField, "SLOW", kCommand}, {fn::kSendKey, "@E", 0}};
// The cursor starts at 656, the first position of an input field. @L moves it left to 655, the
// field's attribute, and the x typed there is refused. So the step itself gives kInhibited, and
// the keyboard stays locked for the next call.
const std::vector<Step> kOperatorError = {{fn::kSendKey, "@Lx", 0, rc::kInhibited}};

struct StateRow {
    const char* what;
    std::vector<Step> before;  // after Connect A
    // Set where the call is a Connect, to see that Disconnect does not clear the state: the new
    // connection still reports the busy host or the locked keyboard.
    bool disconnectAfter;      // then Disconnect
    // The rc inside this step is not read; the code to expect is the rc below.
    Step call;
    std::int32_t rc;
};

// A busy host does not give kBusy for every function: Copy String expects kInhibited while the
// host is busy. In the reset row, @R clears the error and @T then takes the cursor off the
// attribute to an input field; without @T, abc would be typed onto the attribute and refused
// again.
const StateRow kStates[] = {
    {"connect while the host is busy", kBusy, true, {fn::kConnect, "A", 0}, rc::kBusy},
    {"connect while an operator error locks the keyboard", kOperatorError, true,
     {fn::kConnect, "A", 0}, rc::kInhibited},
    {"set cursor while the host is busy", kBusy, false, {fn::kSetCursor, "", 100}, rc::kBusy},
    {"send key while the host is busy", kBusy, false, {fn::kSendKey, "abc", 0}, rc::kBusy},
    {"send key after an operator error", kOperatorError, false, {fn::kSendKey, "abc", 0},
     rc::kInhibited},
    {"reset clears an operator error", kOperatorError, false, {fn::kSendKey, "@R@Tabc", 0},
     rc::kOk},
    {"copy ps while the host is busy", kBusy, false, {fn::kCopyPresentationSpace, Bytes(4000, '#'), 0},
     rc::kBusy},
    {"copy ps after an operator error", kOperatorError, false,
     {fn::kCopyPresentationSpace, Bytes(4000, '#'), 0}, rc::kInhibited},
    {"copy oia while the host is busy", kBusy, false, {fn::kCopyOia, Bytes(103, '#'), 0}, rc::kBusy},
    {"copy string while the host is busy", kBusy, false,
     {fn::kCopyStringToPresentationSpace, "x", kUserid}, rc::kInhibited},
    {"wait, nwait, while the host is busy", kBusy, false, {fn::kWait, "", 0}, rc::kBusy},
    {"wait after an operator error", kOperatorError, false, {fn::kWait, "", 0}, rc::kInhibited},
};

// The order matters: Connect, then NWAIT while the keyboard is still free, then the row's steps,
// then Disconnect where asked, and last the call under test. As in EveryRowHolds, each row has a
// subject of its own, so a locked keyboard does not reach the next row.
TEST_P(Contract, EveryStateRowHolds) {
    for (const StateRow& row : kStates) {
        std::unique_ptr<Subject> subject = Make(GetParam());
        // Returns the position argument, where the call leaves its code, and drops the data and
        // the length: this table is about codes alone.
        auto call = [&](const Step& step) {
            std::int32_t function = step.function;
            // A copy that the call may write into, as Copy PS does with its 4000 bytes; the steps
            // are shared between rows and stay as they are.
            std::vector<char> data(step.data.begin(), step.data.end());
            // Taken from data, so a step cannot pass a length that disagrees with it; such calls
            // belong in kContract.
            std::int32_t length = static_cast<std::int32_t>(data.size());
            std::int32_t position = step.position;
            // data() of an empty vector may or may not be null, so the null is given outright. Set
            // Cursor and Wait are called this way.
            subject->Call(&function, data.empty() ? nullptr : data.data(), &length, &position);
            return position;
        };
        ASSERT_EQ(call({fn::kConnect, "A", 0}), rc::kOk) << row.what;
        // A Wait that would wait comes back at once.
        ASSERT_EQ(call({fn::kSetSessionParameters, "NWAIT", 0}), rc::kOk) << row.what;
        // Each step is held to its own code, since @Lx has to be refused for the state to arise at
        // all. ASSERT ends the test, as a call made from another state would prove nothing.
        for (const Step& step : row.before) ASSERT_EQ(call(step), step.rc) << row.what;
        if (row.disconnectAfter) {
            ASSERT_EQ(call({fn::kDisconnect, "A", 0}), rc::kOk) << row.what;
        }
        EXPECT_EQ(call(row.call), row.rc) << row.what;
        // Holds for the Connect rows too: a Connect that gives kBusy or kInhibited still makes the
        // connection.
        EXPECT_TRUE(subject->Connected()) << row.what;
    }
}

TEST(ContractTable, EveryFunctionOfTheTableIsCalledWithoutAConnection) {
    // A new function is a row of the function table and rows here, the first of them the call
    // without a connection.
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) {
        bool notConnected = false;
        for (const Row& row : kContract) {
            // A row with a null function pointer is passed over, because the number it carries is
            // never called.
            if (row.function == info.number && !row.nullFunction && !row.connected) {
                notConnected = true;
            }
        }
        EXPECT_TRUE(notConnected) << info.name;
    }
}

}  // namespace
