// Return-code texts and their report. This is the only place where a return code is given a
// meaning; the operations only write the number and hand it here.
#include "hllapi/ReturnCodes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace hllapi {

namespace {

// Sorted by code, for the binary search below. The leading spaces of 5 and 21 are the
// system's own and stay, also in upper case.
constexpr std::array<CodeText, 39> kTable{{
    {1, L"Not Connected"},
    {2, L"Invalid parameter"},
    {4, L"RAVURO Session returned 'busy'"},
    {5, L" Session Inhibited"},
    {6, L"Data Truncated"},
    {7, L"Invalid Presentation Space"},
    {9, L"System error"},
    {10, L"Function Not Supported"},
    {11, L"Resource is unavailable"},
    {12, L"The session was stopped"},
    {20, L"Undefined Key Combination"},
    {21, L" OIA Updated"},
    {22, L"PS Updated"},
    {23, L"Both PS And OIA Updated"},
    {24, L"Field or String not found"},
    {25, L"No Keystrokes are available"},
    {26, L"PS or OIA changed"},
    {27, L"File transfer aborted"},
    {28, L"Field length is zero"},
    {31, L"Keystroke overflow"},
    {32, L"Other application already connected"},
    {34, L"Message sent inbound to host canceled"},
    {35, L"Outbound trans from host canceled"},
    {36, L"Contact with host was lost"},
    {37, L"The function was successful"},
    {38, L"The requested fn was not completed"},
    {39, L"One DDM session already connected"},
    {40, L"Disconnected w async requests pending"},
    {41, L"Specified buffer currently in use"},
    {42, L"No matching request found"},
    {43, L"API already locked or unlocked"},
    {301, L"Invalid function number"},
    {302, L"File Not Found"},
    {305, L"Access Denied"},
    {308, L"Insufficient Memory"},
    {310, L"Invalid environment"},
    {311, L"Invalid format"},
    {9998, L"Invalid Presentation Space ID"},
    {9999, L"Invalid Row or Column Code"},
}};

}  // namespace

std::span<const CodeText> ReturnCodeTable() {
    return kTable;
}

std::wstring ReturnCodeText(std::int32_t code) {
    auto it =
        std::lower_bound(kTable.begin(), kTable.end(), code,
                         [](const CodeText& entry, std::int32_t c) { return entry.code < c; });
    if (it != kTable.end() && it->code == code) return it->text;
    return L"Unknow Error";
}

std::wstring ReturnCodeMessage(std::int32_t code) {
    // The table is plain ASCII, so upper-casing needs no locale.
    std::wstring upper = ReturnCodeText(code);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return L"The function returned error code" + std::to_wstring(code) + L"\r\n" + L"\r\n" +
           L"The return code is defined as: " + L"\r\n" + upper;
}

void DecodeMessage(std::int32_t ReturnCode, platform::MessageBoxes& boxes) {
    if (ReturnCode == 0) return;
    boxes.Show(ReturnCodeMessage(ReturnCode), platform::ApplicationTitle,
               platform::BoxStyle::Plain);
}

}  // namespace hllapi
