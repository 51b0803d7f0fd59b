// Masking secrets. A value is looked for in each form it can be printed in: its bytes, its
// characters as UTF-8, and quoted the way a report quotes bytes, escapes and all.
#include "script/Mask.h"

#include <algorithm>

#include "script/Engine.h"
#include "script/Utf8.h"

namespace script {

namespace {

void ReplaceAll(std::string& text, const std::string& value, std::string_view by) {
    if (value.empty()) return;
    for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + by.size())) {
        text.replace(at, value.size(), by);
    }
}

void LongestFirst(std::vector<std::string>& values) {
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace

Masker::Masker(const std::vector<std::string>& values, const platform::CodePage& codePage) {
    for (const std::string& value : values) {
        if (value.empty()) continue;
        ansi_.push_back(value);
        texts_.push_back(utf8::FromWide(codePage.FromAnsi(value)));
        std::string quoted = QuoteBytes(value, codePage, std::string::npos);
        texts_.push_back(quoted.substr(1, quoted.size() - 2));
    }
    LongestFirst(ansi_);
    LongestFirst(texts_);
}

std::string Masker::Bytes(std::string_view ansi) const {
    std::string out(ansi);
    for (const std::string& value : ansi_) {
        std::string by(kMasked.substr(0, std::min(kMasked.size(), value.size())));
        by.resize(value.size(), ' ');
        ReplaceAll(out, value, by);
    }
    return out;
}

std::string Masker::Text(std::string_view utf8Text) const {
    std::string out(utf8Text);
    for (const std::string& value : texts_) ReplaceAll(out, value, kMasked);
    return out;
}

}  // namespace script
