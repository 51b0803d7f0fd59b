// Masking secrets. A value is looked for in each form it can be printed in: its bytes, its
// characters as UTF-8, and quoted the way a report quotes bytes, escapes and all.
#include "script/Mask.h"

#include "platform/Utf8.h"
#include "script/Engine.h"
#include "script/Judging.h"

namespace script {

Masker::Masker(const std::vector<std::string>& values, const platform::CodePage& codePage) {
    for (const std::string& value : values) {
        if (value.empty()) continue;
        ansi_.push_back(value);
        texts_.push_back(platform::utf8::FromWide(codePage.FromAnsi(value)));
        std::string quoted = QuoteBytes(value, codePage, std::string::npos);
        texts_.push_back(quoted.substr(1, quoted.size() - 2));
    }
    judging::LongestFirst(ansi_);
    judging::LongestFirst(texts_);
}

std::string Masker::Bytes(std::string_view ansi) const { return judging::MaskedBytes(std::string(ansi), ansi_); }

std::string Masker::Text(std::string_view utf8Text) const {
    std::string out(utf8Text);
    for (const std::string& value : texts_) judging::ReplaceAll(out, value, judging::kMasked);
    return out;
}

}  // namespace script
