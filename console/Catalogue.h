// The eight functions the console offers, in the order of its Function list: the list text,
// the WinHLLAPI function number and the operation that runs it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

struct CatalogueEntry {
    std::wstring text;
    std::int32_t function;
    Operation operation;
};

// The entries in list order; position i of the Function list is entry i.
const std::array<CatalogueEntry, 8>& Catalogue();

}  // namespace console
