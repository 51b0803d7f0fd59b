// Text inside XML or HTML, as the JUnit file and the HTML report write it.
#pragma once

#include <string>
#include <string_view>

namespace script {

// & < > " ' as entities; tab, CR and LF as character references in an attribute (CR also in
// text, where a parser would read it as LF); other control characters and bytes that are not
// UTF-8 as \xHH.
std::string MarkupText(std::string_view text, bool inAttribute);

}  // namespace script
