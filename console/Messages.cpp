// Composing the console's own messages. Each says what did not happen, why, and what the user
// can do about it; the fields are left as they were, so the user can correct and execute again.
#include "console/Messages.h"

#include <cstdio>

namespace console {

namespace {

// "String Length:" reads "String Length" in a sentence.
std::wstring FieldName(const std::wstring& caption) {
    std::wstring name = caption;
    while (!name.empty() && (name.back() == L':' || name.back() == L' ')) name.pop_back();
    return name;
}

const wchar_t* const kNothingSent = L"\r\n\r\nNothing was sent to the emulator.";

// "30 seconds", "1 second", "2.5 seconds".
std::wstring Seconds(std::int32_t ms) {
    wchar_t text[32];
    if (ms % 1000 == 0) {
        std::swprintf(text, 32, L"%ld", static_cast<long>(ms / 1000));
    } else {
        std::swprintf(text, 32, L"%.3g", ms / 1000.0);
    }
    return std::wstring(text) + (ms == 1000 ? L" second" : L" seconds");
}

// "\"A\" (U+0041)": the character itself, and its code for one that does not show.
std::wstring Named(std::wstring_view character) {
    std::uint32_t code = character[0];
    if (character.size() == 2) {
        code =
            0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(character[1]) - 0xDC00);
    }
    wchar_t number[16];
    std::swprintf(number, 16, L"U+%04lX", static_cast<unsigned long>(code));
    return L"\"" + std::wstring(character) + L"\" (" + number + L")";
}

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

std::wstring NotHeldMessage(const std::wstring& fieldCaption, const std::wstring& characters) {
    std::wstring list;
    for (std::size_t i = 0; i < characters.size();) {
        std::size_t n =
            characters[i] >= 0xD800 && characters[i] <= 0xDBFF && i + 1 < characters.size() ? 2 : 1;
        if (!list.empty()) list += L", ";
        list += Named(std::wstring_view(characters).substr(i, n));
        i += n;
    }
    return L"The text in the " + FieldName(fieldCaption) +
           L" field holds characters that the ANSI code page of this system cannot hold: " + list +
           L".\r\n\r\nThe emulator reads text in that code page only; sent, these " +
           L"characters would arrive as question marks. Replace or remove them, then try again." +
           kNothingSent;
}

std::wstring CallFaultMessage(const std::wstring& functionText, const hllapi::CallFault& fault) {
    const std::wstring library = L"The emulator library " + fault.library;
    switch (fault.kind) {
        case hllapi::FaultKind::None:
        case hllapi::FaultKind::Ended:
            return L"";
        case hllapi::FaultKind::Crashed:
            if (fault.inProcess) {
                return functionText + L" could not be completed.\r\n\r\n" + library +
                       L" crashed during the call: " + fault.detail +
                       L".\r\n\r\nThe library ran inside this program (/inprocess), so the "
                       L"program's own memory may be damaged: it ends when this message is "
                       L"closed. Started without /inprocess, the console runs the library in a "
                       L"process of its own and goes on after a crash.";
            }
            return functionText +
                   (fault.betweenCalls
                        ? L" could not be run.\r\n\r\n" + library + L" failed before this call: "
                        : L" could not be completed.\r\n\r\n" + library +
                              L" crashed during the call: ") +
                   fault.detail +
                   L".\r\n\r\nThe library ran in a process of its own, which has been ended: "
                   L"the library's session state is lost. The next call starts the library "
                   L"afresh (connect again before the other functions). Nothing was written to "
                   L"the fields.";
        case hllapi::FaultKind::Overran:
            return functionText + L" could not be completed.\r\n\r\n" + library + L" wrote " +
                   std::to_wstring(fault.overrunBytes) + L" bytes past the end of the " +
                   std::to_wstring(fault.bufferBytes) +
                   L"-byte buffer it was given, a fault of the library.\r\n\r\nThe call's " +
                   L"results were discarded: nothing was written to the fields.";
        case hllapi::FaultKind::BrokeHost:
            return functionText + L" could not be run.\r\n\r\n" + library +
                   L" broke the process it runs in: " + fault.detail +
                   L".\r\n\r\nThat is a fault of the library. The process has been ended and "
                   L"the library's session state is lost; the next call starts the library "
                   L"afresh (connect again before the other functions). Nothing was written to "
                   L"the fields.";
        case hllapi::FaultKind::HostFailed:
            return functionText + L" could not be run.\r\n\r\nThe library host, the process " +
                   L"that runs the emulator library " + fault.library + L", failed: " +
                   fault.detail +
                   L".\r\n\r\nThe next call starts it again. Make sure hllapi-host.exe is " +
                   L"beside this program, or start the program with /inprocess to load the " +
                   L"library into it. Nothing was written to the fields.";
    }
    return L"";
}

std::wstring HungCallText(const std::wstring& functionName, const std::wstring& library,
                          std::int32_t timeoutMs) {
    const std::wstring wait = Seconds(timeoutMs);
    return functionName + L" has not returned from the emulator library " + library + L" in " +
           wait + L".\r\n\r\nChoose Retry to wait another " + wait +
           L", or Cancel to end the library. Ending it loses the library's session state, and " +
           L"nothing is written to the fields; the next call starts the library afresh.";
}

}  // namespace console
