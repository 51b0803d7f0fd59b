// The report people read: one self-contained HTML page of a run, each script's lines with
// verdict, time and details, what the library wrote, the screens drawn as the terminal shows
// them, and a filter by verdict. Portable; nothing on the page comes from outside it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "script/Engine.h"

namespace script {

struct HtmlOptions {
    std::string title = "hllapi-run report";
    std::string summary;              // the run's summary line; empty: none
    std::vector<std::string> errors;  // what kept scripts from running, one line each
    bool copies = false;              // also draw the screen of every Copy PS that passed
};

// The whole page, UTF-8.
std::string HtmlReport(std::span<const ScriptRecord> scripts, const HtmlOptions& options,
                       const platform::CodePage& codePage);

// Text as the page shows it: markup characters as entities, control characters and bytes that
// are not UTF-8 as visible \xHH. Every text of the page goes through it.
std::string HtmlText(std::string_view text);

// The size a screen is drawn at: the session's when the image has it, otherwise 80 columns and
// the smallest standard screen (24, 32 or 43 rows) that holds every byte up to the last that is
// not zero.
void GridSize(const ScreenImage& image, std::int32_t& rows, std::int32_t& columns);

}  // namespace script
