// The functions the console offers, in the order of its Function list. Each entry is a row of
// the function table (its number and list text) with what the console makes of it: the
// operation that runs it, the roles it gives the three field rows, and the operation's defaults.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hllapi/Functions.h"

namespace console {

enum class Operation {
    ConnectPresentationSpace,
    DisconnectPresentationSpace,
    SendKey,
    CopyPresentationSpace,
    SearchPresentationSpace,
    QueryCursorLocation,
    CopyStringToPresentationSpace,
    SetCursorPosition,
};

// The captions, texts and editable flags an entry gives the rows when it is chosen.
// lengthFromData: the length text is the data text's character count at the moment it is
// written. editableBeforeText: the data row is made editable before its text is written.
struct FieldRoles {
    const wchar_t* dataCaption;
    const wchar_t* dataText;
    bool dataEditable;
    const wchar_t* lengthCaption;
    const wchar_t* lengthText;
    bool lengthFromData;
    bool lengthEditable;
    const wchar_t* codeCaption;
    bool codeEditable;
    bool editableBeforeText;
};

// What the operation sends where the user leaves a field to it.
struct OperationDefaults {
    std::wstring_view data;      // for a data row that is empty (or blank, as the operation says)
    std::int32_t position = 0;   // for a code row that gives no position above 0
};

struct CatalogueEntry {
    const hllapi::FunctionInfo* info;  // the table's row
    std::wstring text;                 // the row's name, as the list shows it
    std::int32_t function;             // the row's number
    std::wstring fixedData;            // the row's fixed data, as UI text
    Operation operation;
    FieldRoles roles;
    OperationDefaults defaults;
};

// The entries in list order; position i of the Function list is entry i.
std::span<const CatalogueEntry> Catalogue();

// The entry that runs operation; every operation has one.
const CatalogueEntry& EntryOf(Operation operation);

}  // namespace console
