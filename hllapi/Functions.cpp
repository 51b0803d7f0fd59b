// The function table. A new function is one row here, one handler in the session engine
// (session/Engine.cpp), a terminal method where it needs a fact no terminal gives yet, a row of the
// contract table and a conformance check; the script format page's table of named forms is made
// from here (docs/adding-a-function.md lists every file a new function touches).
#include "hllapi/Functions.h"

#include <algorithm>
#include <array>

// Each row names only the fields it sets; the rest keep the defaults of FunctionInfo, which
// GCC 12 warns about in designated initializers although nothing is left uninitialised.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace hllapi {

namespace {

constexpr std::array kFunctions{
    FunctionInfo{.number = fn::kConnect,
                 .name = "Connect Presentation Space",
                 .scriptName = "connect",
                 .data = Use::In,
                 .length = Use::In,
                 .needsConnection = false,
                 .fixedData = "A",
                 .scriptOperand = ScriptOperand::SessionName,
                 .scriptNote = "(a letter or a string)"},
    FunctionInfo{.number = fn::kDisconnect,
                 .name = "Disconnect Presentation Space",
                 .scriptName = "disconnect",
                 .data = Use::In,
                 .length = Use::In,
                 .argumentsOptional = true,
                 .fixedData = "A"},
    FunctionInfo{.number = fn::kSendKey,
                 .name = "Send Key",
                 .scriptName = "sendkey",
                 .data = Use::In,
                 .length = Use::In,
                 .scriptOperand = ScriptOperand::Text},
    FunctionInfo{.number = fn::kWait,
                 .name = "Wait",
                 .scriptName = "wait"},
    FunctionInfo{.number = fn::kCopyPresentationSpace,
                 .name = "Copy Presentation Space",
                 .scriptName = "copyps",
                 .data = Use::Out,
                 .writes = BufferWrite::PresentationSpace,
                 .bufferBytes = 4000,
                 .lengthWord = true},
    FunctionInfo{.number = fn::kSearchPresentationSpace,
                 .name = "Search Presentation Space",
                 .scriptName = "search",
                 .data = Use::In,
                 .length = Use::InOut,
                 .readsPosition = true,
                 .defaultPosition = 1,
                 .scriptOperand = ScriptOperand::Text,
                 .positionWord = "from"},
    FunctionInfo{.number = fn::kQueryCursorLocation,
                 .name = "Query Cursor Location",
                 .scriptName = "querycursor",
                 .length = Use::Out},
    FunctionInfo{.number = fn::kCopyPresentationSpaceToString,
                 .name = "Copy Presentation Space to String",
                 .scriptName = "copypstostring",
                 .data = Use::Out,
                 .length = Use::In,
                 .readsPosition = true,
                 .writes = BufferWrite::UpToLength,
                 .positionWord = "at",
                 .positionRequired = true,
                 .lengthWord = true,
                 .lengthRequired = true},
    // The length comes back as the number of options that were valid when one is not.
    FunctionInfo{.number = fn::kSetSessionParameters,
                 .name = "Set Session Parameters",
                 .scriptName = "setparams",
                 .data = Use::In,
                 .length = Use::InOut,
                 .needsConnection = false,
                 .scriptOperand = ScriptOperand::Text,
                 .scriptNote = "(options such as `\"STREOT,EOT=!\"`)"},
    // 12 bytes a session; the length comes back as the number of sessions.
    FunctionInfo{.number = fn::kQuerySessions,
                 .name = "Query Sessions",
                 .scriptName = "querysessions",
                 .data = Use::Out,
                 .length = Use::InOut,
                 .needsConnection = false,
                 .writes = BufferWrite::UpToLength,
                 .bufferBytes = kSessionRecordBytes * kMostSessions,
                 .lengthWord = true,
                 .scriptLength = kSessionRecordBytes * kMostSessions,
                 .scriptNote = "(12 bytes a session)"},
    FunctionInfo{.number = fn::kCopyOia,
                 .name = "Copy OIA",
                 .scriptName = "copyoia",
                 .data = Use::Out,
                 .length = Use::In,
                 .writes = BufferWrite::Fixed,
                 .fixedBytes = kOiaBytes,
                 .bufferBytes = kOiaBytes,
                 .lengthWord = true,
                 .scriptLength = kOiaBytes},
    // The attribute byte comes back in the length.
    FunctionInfo{.number = fn::kQueryFieldAttribute,
                 .name = "Query Field Attribute",
                 .scriptName = "queryattribute",
                 .length = Use::Out,
                 .readsPosition = true,
                 .scriptOperand = ScriptOperand::Position},
    FunctionInfo{.number = fn::kCopyStringToPresentationSpace,
                 .name = "Copy String to Presentation Space",
                 .scriptName = "copystring",
                 .data = Use::In,
                 .length = Use::In,
                 .readsPosition = true,
                 .scriptOperand = ScriptOperand::Text,
                 .positionWord = "at",
                 .positionRequired = true},
    // The length is the pause in half seconds. The named form is not `pause`, which waits
    // without a call.
    FunctionInfo{.number = fn::kPause,
                 .name = "Pause",
                 .scriptName = "pausecall",
                 .length = Use::In,
                 .needsConnection = false,
                 .scriptOperand = ScriptOperand::Length,
                 .scriptNote = "(N half seconds)"},
    FunctionInfo{.number = fn::kQuerySystem,
                 .name = "Query System",
                 .scriptName = "querysystem",
                 .data = Use::Out,
                 .needsConnection = false,
                 .writes = BufferWrite::Fixed,
                 .fixedBytes = kQuerySystemBytes,
                 .bufferBytes = kQuerySystemBytes},
    FunctionInfo{.number = fn::kResetSystem,
                 .name = "Reset System",
                 .scriptName = "resetsystem",
                 .needsConnection = false},
    // The first byte names the session asked about (blank or zero: the one connected).
    FunctionInfo{.number = fn::kQuerySessionStatus,
                 .name = "Query Session Status",
                 .scriptName = "querystatus",
                 .data = Use::InOut,
                 .length = Use::In,
                 .needsConnection = false,
                 .writes = BufferWrite::Fixed,
                 .fixedBytes = kSessionStatusBytes,
                 .fixedData = "A",
                 .bufferBytes = kSessionStatusBytes,
                 .scriptOperand = ScriptOperand::SessionName,
                 .lengthWord = true,
                 .scriptLength = kSessionStatusBytes},
    // The session name and the notification mode (P, O or B); the length is the caller's event
    // buffer, which the library does not touch.
    FunctionInfo{.number = fn::kStartHostNotification,
                 .name = "Start Host Notification",
                 .scriptName = "startnotify",
                 .data = Use::In,
                 .needsConnection = false,
                 .dataBytes = 2,
                 .fixedData = "AB",
                 .scriptOperand = ScriptOperand::Mode,
                 .dataPrefix = "A",
                 .modes = "POB",
                 .scriptNote = "(presentation space, OIA or both)"},
    FunctionInfo{.number = fn::kQueryHostUpdate,
                 .name = "Query Host Update",
                 .scriptName = "queryupdate",
                 .data = Use::In,
                 .needsConnection = false,
                 .dataBytes = 1,
                 .fixedData = "A",
                 .scriptOperand = ScriptOperand::SessionName},
    FunctionInfo{.number = fn::kStopHostNotification,
                 .name = "Stop Host Notification",
                 .scriptName = "stopnotify",
                 .data = Use::In,
                 .needsConnection = false,
                 .dataBytes = 1,
                 .fixedData = "A",
                 .scriptOperand = ScriptOperand::SessionName},
    // Searches the field at the position; the length becomes the position found.
    FunctionInfo{.number = fn::kSearchField,
                 .name = "Search Field",
                 .scriptName = "searchfield",
                 .data = Use::In,
                 .length = Use::InOut,
                 .readsPosition = true,
                 .scriptOperand = ScriptOperand::Text,
                 .positionWord = "at",
                 .positionRequired = true},
    // The data is a two-letter code ("T ", "N ", "NU", ...); the length becomes the answer.
    FunctionInfo{.number = fn::kFindFieldPosition,
                 .name = "Find Field Position",
                 .scriptName = "fieldposition",
                 .data = Use::In,
                 .length = Use::Out,
                 .readsPosition = true,
                 .dataBytes = 2,
                 .scriptOperand = ScriptOperand::Text,
                 .positionWord = "at",
                 .positionRequired = true,
                 .scriptNote = "(`\"T \"`, `\"N \"`, `\"P \"`, `\"NU\"`, `\"NP\"`, `\"PU\"`, `\"PP\"`)"},
    FunctionInfo{.number = fn::kFindFieldLength,
                 .name = "Find Field Length",
                 .scriptName = "fieldlength",
                 .data = Use::In,
                 .length = Use::Out,
                 .readsPosition = true,
                 .dataBytes = 2,
                 .scriptOperand = ScriptOperand::Text,
                 .positionWord = "at",
                 .positionRequired = true},
    FunctionInfo{.number = fn::kCopyStringToField,
                 .name = "Copy String to Field",
                 .scriptName = "copytofield",
                 .data = Use::In,
                 .length = Use::In,
                 .readsPosition = true,
                 .scriptOperand = ScriptOperand::Text,
                 .positionWord = "at",
                 .positionRequired = true},
    FunctionInfo{.number = fn::kCopyFieldToString,
                 .name = "Copy Field to String",
                 .scriptName = "copyfield",
                 .data = Use::Out,
                 .length = Use::In,
                 .readsPosition = true,
                 .writes = BufferWrite::UpToLength,
                 .positionWord = "at",
                 .positionRequired = true,
                 .lengthWord = true,
                 .lengthRequired = true},
    FunctionInfo{.number = fn::kSetCursor,
                 .name = "Set Cursor Position",
                 .scriptName = "setcursor",
                 .readsPosition = true,
                 .scriptOperand = ScriptOperand::Position},
    // The session name and P (a position to its row, in the length, and column, in the code) or
    // R (the row in the length and the column in the position to a position, in the code).
    FunctionInfo{.number = fn::kConvertPositionOrRowCol,
                 .name = "Convert Position or RowCol",
                 .scriptName = "convert",
                 .data = Use::In,
                 .length = Use::InOut,
                 .readsPosition = true,
                 .needsConnection = false,
                 .dataBytes = 2,
                 .fixedData = "AP",
                 .scriptOperand = ScriptOperand::Mode,
                 .positionWord = "at",
                 .positionRequired = true,
                 .lengthWord = true,
                 .lengthName = "row",
                 .scriptLength = 0,
                 .dataPrefix = "A",
                 .modes = "PR"},
};

static_assert(std::is_sorted(kFunctions.begin(), kFunctions.end(),
                             [](const FunctionInfo& a, const FunctionInfo& b) {
                                 return a.number < b.number;
                             }));

}  // namespace

std::span<const FunctionInfo> Functions() {
    return kFunctions;
}

const FunctionInfo* FindFunction(std::int32_t number) {
    for (const FunctionInfo& info : kFunctions) {
        if (info.number == number) return &info;
    }
    return nullptr;
}

const FunctionInfo* FindFunctionByScriptName(std::string_view scriptName) {
    for (const FunctionInfo& info : kFunctions) {
        if (info.scriptName == scriptName) return &info;
    }
    return nullptr;
}

std::int32_t MostBytesWritten(const FunctionInfo& info, std::int32_t length,
                              std::int32_t presentationSpace) {
    switch (info.writes) {
        case BufferWrite::Nothing:
            return 0;
        case BufferWrite::PresentationSpace:
            return std::clamp(presentationSpace, 0, kLargestPresentationSpace);
        case BufferWrite::UpToLength:
            return std::max(length, 0);
        case BufferWrite::Fixed:
            return info.fixedBytes;
    }
    return 0;
}

}  // namespace hllapi
