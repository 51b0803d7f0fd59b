// The Function list's entries and the WinHLLAPI function each one issues.
#include "console/Catalogue.h"

namespace console {

const std::array<CatalogueEntry, 8>& Catalogue() {
    static const std::array<CatalogueEntry, 8> entries{{
        {L"Connect Presentation Space", 1, Operation::ConnectPresentationSpace},
        {L"Disconnect Presentation Space", 2, Operation::DisconnectPresentationSpace},
        {L"Send Key", 3, Operation::SendKey},
        {L"Copy Presentation Space", 5, Operation::CopyPresentationSpace},
        {L"Search Presentation Space", 6, Operation::SearchPresentationSpace},
        {L"Query Cursor Location", 7, Operation::QueryCursorLocation},
        {L"Copy String to Presentation Space", 15, Operation::CopyStringToPresentationSpace},
        {L"Set Cursor Position", 40, Operation::SetCursorPosition},
    }};
    return entries;
}

}  // namespace console
