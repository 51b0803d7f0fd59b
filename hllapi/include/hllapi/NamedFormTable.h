// The table of the call scripts' named forms, made from the function table, so that the table
// says what the parser reads. scripts/named-forms-table writes it into the script format page; a
// test fails when the page's copy is not what this makes.
#pragma once

#include <string>

namespace hllapi {

// The Markdown table: its header, one row for each function with a named form in number order,
// and the rows of the script's own `call` and `pause`; each line ends with a line feed.
std::string NamedFormTable();

// The page that holds the table, from the source tree's root, and the lines between which it does.
inline constexpr char kNamedFormTablePage[] = "docs/script-format.md";
inline constexpr char kNamedFormTableBegin[] = "<!-- named-form table -->";
inline constexpr char kNamedFormTableEnd[] = "<!-- end of named-form table -->";

}  // namespace hllapi
