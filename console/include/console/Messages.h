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

// This console's own width.
inline constexpr int kConsoleBits = static_cast<int>(sizeof(void*) * 8);

// "The library is 64-bit; this console is 32-bit.", for a library of the other width; empty when
// libraryBits is 0 (its header did not tell) or the console's own.
std::wstring WidthSentence(int libraryBits, int consoleBits = kConsoleBits);

// The load-failure box's text: the designed one, then the width sentence where there is one.
std::wstring LoadFailureText(int libraryBits);

// Why a function was not sent to the emulator. functionText: the catalogue entry's text;
// libraryBits: the width of a library that failed to load, when known.
std::wstring CallFailureMessage(const std::wstring& functionText, hllapi::CallFailure failure,
                                int libraryBits = 0);

// Why nothing was sent: fieldCaption is the caption the refused field shows now,
// defaultPosition the position that field falls back to when it is cleared.
std::wstring RefusalMessage(Refusal refusal, const std::wstring& fieldCaption,
                            std::int32_t defaultPosition);

// Why a text was not sent: the caption of its field as it shows now, and the characters of it
// that the ANSI code page cannot hold, each once.
std::wstring NotHeldMessage(const std::wstring& fieldCaption, const std::wstring& characters);

// Why a call that reached the library came to nothing: it crashed, wrote past its buffer, or the
// process it runs in failed. functionText: the catalogue entry's text. Empty for no fault and for
// a library the user ended, who knows why already.
std::wstring CallFaultMessage(const std::wstring& functionText, const hllapi::CallFault& fault);

// The question once a call has not returned for timeoutMs: Retry waits as long again, Cancel
// ends the library. functionName: the function's name as the table gives it.
std::wstring HungCallText(const std::wstring& functionName, const std::wstring& library,
                          std::int32_t timeoutMs);

}  // namespace console
