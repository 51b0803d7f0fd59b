// The meaning of WinHLLAPI return codes and the message box that reports a non-zero one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/MessageBox.h"

namespace hllapi {

// One row of the system's table of return-code texts.
struct CodeText {
    std::int32_t code;
    const wchar_t* text;
};

// The table, sorted by code; 0 has no row, being never reported.
std::span<const CodeText> ReturnCodeTable();

// The system's text for a return code; codes it does not know read "Unknow Error".
std::wstring ReturnCodeText(std::int32_t code);

// The report of a return code: four lines joined by CR LF (the code, an empty line, the
// heading, the text in upper case).
std::wstring ReturnCodeMessage(std::int32_t code);

// Shows the report of ReturnCode in a plain box captioned with the application title, and
// returns when it is dismissed; shows nothing for 0.
void DecodeMessage(std::int32_t ReturnCode, platform::MessageBoxes& boxes);

}  // namespace hllapi
