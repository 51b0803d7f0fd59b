// The Function list's entries: which table rows the console offers, and its own side of each.
#include "console/Catalogue.h"

#include <stdexcept>
#include <vector>

namespace console {

namespace {

namespace fn = hllapi::fn;

// One entry as the console offers it; its number finds the table row. A position of 0 leaves
// the default position to the table.
struct Offer {
    std::int32_t number;
    Operation operation;
    FieldRoles roles;
    OperationDefaults defaults;
};

constexpr Offer kOffers[] = {
    {fn::kConnect, Operation::ConnectPresentationSpace,
     {L"Session ID:", L"A", false, L"Data Length:", L"1", false, false, L"Return Code:", false,
      false},
     {}},
    {fn::kDisconnect, Operation::DisconnectPresentationSpace,
     {L"Session ID:", L"A", false, L"Data Length:", L"1", false, false, L"Return Code:", false,
      false},
     {}},
    {fn::kSendKey, Operation::SendKey,
     {L"Send Key String:", L"", true, L"Data Length:", L"", true, false, L"Return Code:", false,
      false},
     {L"@E"}},
    {fn::kCopyPresentationSpace, Operation::CopyPresentationSpace,
     {L"Data:", L"N/A", false, L"Data Length:", L"N/A", false, false, L"Return Code:", false,
      false},
     {}},
    {fn::kSearchPresentationSpace, Operation::SearchPresentationSpace,
     {L"Search String:", L"", true, L"String Length:", L"", false, true, L"Position:", true,
      true},
     {L"Welcome"}},
    {fn::kQueryCursorLocation, Operation::QueryCursorLocation,
     {L"Data:", L"N/A", false, L"Data Length:", L"N/A", false, false, L"Return Code:", false,
      false},
     {}},
    // The default string lands in the simulated session's input field on row 24.
    {fn::kCopyStringToPresentationSpace, Operation::CopyStringToPresentationSpace,
     {L"String to Copy:", L"", true, L"String Length:", L"", false, true, L"Position:", true,
      false},
     {L"Sample string", 1860}},
    {fn::kSetCursor, Operation::SetCursorPosition,
     {L"Cursor Location:", L"N/A", false, L"Data Length:", L"N/A", false, false,
      L"Cursor Position:", true, false},
     {{}, 1862}},
};

// The table's texts are ASCII.
std::wstring Widened(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::vector<CatalogueEntry> MakeEntries() {
    std::vector<CatalogueEntry> entries;
    for (const Offer& offer : kOffers) {
        const hllapi::FunctionInfo* info = hllapi::FindFunction(offer.number);
        if (!info) throw std::logic_error("the console offers a function the table lacks");
        OperationDefaults defaults = offer.defaults;
        if (defaults.position == 0) defaults.position = info->defaultPosition;
        entries.push_back(
            {info, Widened(info->name), info->number, Widened(info->fixedData), offer.operation,
             offer.roles, defaults});
    }
    return entries;
}

}  // namespace

std::span<const CatalogueEntry> Catalogue() {
    static const std::vector<CatalogueEntry> entries = MakeEntries();
    return entries;
}

const CatalogueEntry& EntryOf(Operation operation) {
    for (const CatalogueEntry& entry : Catalogue()) {
        if (entry.operation == operation) return entry;
    }
    throw std::logic_error("an operation without a catalogue entry");
}

}  // namespace console
