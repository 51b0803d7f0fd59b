// The texts of the console's own message boxes (return codes are reported by DecodeMessage).
#pragma once

#include <cstdint>
#include <string>

#include "console/ArgumentRules.h"
#include "hllapi/Binding.h"

namespace console {

// Execute without a selected function.
inline const std::wstring kNoFunctionCaption = L"Error in 'DLL Test' program";
inline const std::wstring kNoFunctionText = L"Invalid Function Call or\r\nFunction not defined yet";

// Connect found the library but could not load it; the program ends after this box.
inline const std::wstring kLoadFailureCaption = L"Error loading DLL";
inline const std::wstring kLoadFailureText =
    L"Error loading WHLLAPI DLL\r\n\r\nThis program cannot continue!";

// Why a function was not sent to the emulator. functionText: the catalogue entry's text.
std::wstring CallFailureMessage(const std::wstring& functionText, hllapi::CallFailure failure);

// Why nothing was sent: fieldCaption is the caption the refused field shows now,
// defaultPosition the position that field falls back to when it is cleared.
std::wstring RefusalMessage(Refusal refusal, const std::wstring& fieldCaption,
                            std::int32_t defaultPosition);

}  // namespace console
