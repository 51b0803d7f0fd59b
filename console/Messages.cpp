// Composing the console's own messages. Each says what did not happen, why, and what the user
// can do about it; the fields are left as they were, so the user can correct and execute again.
#include "console/Messages.h"

namespace console {

namespace {

// "String Length:" reads "String Length" in a sentence.
std::wstring FieldName(const std::wstring& caption) {
    std::wstring name = caption;
    while (!name.empty() && (name.back() == L':' || name.back() == L' ')) name.pop_back();
    return name;
}

const wchar_t* const kNothingSent = L"\r\n\r\nNothing was sent to the emulator.";

}  // namespace

std::wstring WidthSentence(int libraryBits, int consoleBits) {
    if (libraryBits == 0 || libraryBits == consoleBits) return L"";
    return L"The library is " + std::to_wstring(libraryBits) + L"-bit; this console is " +
           std::to_wstring(consoleBits) + L"-bit.";
}

std::wstring LoadFailureText(int libraryBits) {
    std::wstring width = WidthSentence(libraryBits);
    return width.empty() ? kLoadFailureText : kLoadFailureText + L"\r\n\r\n" + width;
}

std::wstring CallFailureMessage(const std::wstring& functionText, hllapi::CallFailure failure,
                                int libraryBits) {
    std::wstring advice;
    switch (failure) {
        case hllapi::CallFailure::None:
            return L"";
        case hllapi::CallFailure::LibraryNotFound:
            advice =
                L"Install the emulator, or put its whllapi.dll in this program's folder or in a "
                L"folder on the PATH, then try again.";
            break;
        case hllapi::CallFailure::EntryPointNotFound:
            advice =
                L"Another program's whllapi.dll may have been found first. Make sure the "
                L"emulator's own whllapi.dll is found, then try again.";
            break;
        case hllapi::CallFailure::LoadFailure:
            advice =
                L"The file may be damaged, made for another version of Windows, or missing a "
                L"library it needs. Reinstall the emulator, then try again.";
            break;
    }
    std::wstring width =
        failure == hllapi::CallFailure::LoadFailure ? WidthSentence(libraryBits) : L"";
    return functionText + L" could not be run.\r\n\r\n" + hllapi::DescribeFailure(failure) +
           L"\r\n\r\n" + advice + (width.empty() ? L"" : L"\r\n\r\n" + width);
}

std::wstring RefusalMessage(Refusal refusal, const std::wstring& fieldCaption,
                            std::int32_t defaultPosition) {
    const std::wstring name = FieldName(fieldCaption);
    switch (refusal) {
        case Refusal::None:
            return L"";
        case Refusal::CountOutOfRange:
            return L"The number in the " + name + L" field is too large.\r\n\r\nEnter a length " +
                   L"from 1 to " + std::to_wstring(kMaxCount) +
                   L", or clear the field to use the length of the text." + kNothingSent;
        case Refusal::DataTooLong:
            return L"The text in the " + name + L" field is too long.\r\n\r\nAt most " +
                   std::to_wstring(kMaxCount) + L" characters can be sent in one call." +
                   kNothingSent;
        case Refusal::PositionOutOfRange:
            return L"The number in the " + name + L" field is too large.\r\n\r\nEnter a " +
                   L"position from 1 to 2147483647, or clear the field to use the default " +
                   L"position, " + std::to_wstring(defaultPosition) + L"." + kNothingSent;
    }
    return L"";
}

}  // namespace console
