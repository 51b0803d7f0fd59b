// Parsing of s3270 replies and status lines.
#include "emulators/s3270/ScriptReply.h"

#include <charconv>

namespace s3270 {

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool Number(std::string_view text, int low, int high, int* value) {
    if (text.empty() || text.size() > 6) return false;
    int v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (v < low || v > high) return false;
    *value = v;
    return true;
}

bool OneOf(std::string_view field, std::string_view letters) {
    return field.size() == 1 && letters.find(field[0]) != std::string_view::npos;
}

constexpr std::string_view kDataPrefix = "data: ";

}  // namespace

std::optional<Status> ParseStatus(std::string_view line) {
    auto f = Fields(line);
    if (f.size() != 12) return std::nullopt;
    Status s;
    if (!OneOf(f[0], "ULE") || !OneOf(f[1], "FU") || !OneOf(f[2], "PU")) return std::nullopt;
    s.keyboard = f[0][0];
    s.formatted = f[1][0] == 'F';
    s.protectedAtCursor = f[2][0] == 'P';
    if (f[3] == "N") {
        s.connected = false;
    } else if (f[3].size() > 3 && f[3].substr(0, 2) == "C(" && f[3].back() == ')') {
        s.connected = true;
    } else {
        return std::nullopt;
    }
    if (!Number(f[6], 1, kMaxRows, &s.rows) || !Number(f[7], 1, kMaxColumns, &s.columns)) {
        return std::nullopt;
    }
    if (s.rows * s.columns > kMaxScreen) return std::nullopt;
    if (!Number(f[8], 0, s.rows - 1, &s.cursorRow) ||
        !Number(f[9], 0, s.columns - 1, &s.cursorColumn)) {
        return std::nullopt;
    }
    return s;
}

ReplyParser::State ReplyParser::Feed(std::string_view bytes) {
    if (state_ != State::NeedMore) return state_;
    total_ += bytes.size();
    if (total_ > limits_.maxBytes) return state_ = State::Malformed;
    for (char c : bytes) {
        if (c == '\n') {
            std::string line = std::move(partial_);
            partial_.clear();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            TakeLine(std::move(line));
            if (state_ != State::NeedMore) return state_;
        } else {
            if (partial_.size() >= limits_.maxLineBytes) return state_ = State::Malformed;
            partial_.push_back(c);
        }
    }
    return state_;
}

void ReplyParser::TakeLine(std::string line) {
    if (line == "ok" || line == "error") {
        if (lines_.empty()) {
            state_ = State::Malformed;
            return;
        }
        auto status = ParseStatus(lines_.back());
        if (!status) {
            state_ = State::Malformed;
            return;
        }
        lines_.pop_back();
        reply_.ok = line == "ok";
        reply_.status = *status;
        reply_.data.clear();
        for (auto& l : lines_) {
            if (std::string_view(l).substr(0, kDataPrefix.size()) == kDataPrefix) {
                l.erase(0, kDataPrefix.size());
            }
            reply_.data.push_back(std::move(l));
        }
        lines_.clear();
        state_ = State::Complete;
        return;
    }
    if (lines_.size() >= limits_.maxLines) {
        state_ = State::Malformed;
        return;
    }
    lines_.push_back(std::move(line));
}

}  // namespace s3270
