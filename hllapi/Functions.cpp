// The function table. A new function is one row here, one handler in each emulator library and
// one row of the contract table that runs against them.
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
                 .scriptOperand = ScriptOperand::SessionName},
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
    FunctionInfo{.number = fn::kCopyStringToPresentationSpace,
                 .name = "Copy String to Presentation Space",
                 .scriptName = "copystring",
                 .data = Use::In,
                 .length = Use::In,
                 .readsPosition = true,
                 .scriptOperand = ScriptOperand::Text,
                 .positionWord = "at",
                 .positionRequired = true},
    FunctionInfo{.number = fn::kSetCursor,
                 .name = "Set Cursor Position",
                 .scriptName = "setcursor",
                 .readsPosition = true,
                 .scriptOperand = ScriptOperand::Position},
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
