// The grammar of call scripts. A line is read token by token, left to right, so the error named
// is always the first one on the line; named forms are read from the function table.
#include "script/Parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "hllapi/Functions.h"
#include "script/Utf8.h"

namespace script {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kExpectations = "rc, length, data, has, at or within";

struct Failure {
    std::size_t at = 0;  // index of the character in the line
    std::string what;
};

enum class TokenKind { Word, String, Arrow, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t begin = 0;  // characters of the line, [begin, end)
    std::size_t end = 0;
    std::string bytes;      // String: its bytes in the ANSI code page
};

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

char32_t Lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

std::string Hex(std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
    return out;
}

std::string TooLong(std::int32_t length) {
    return "length " + std::to_string(length) + " is more than " + std::to_string(kMaxBufferArgument) +
           ", the most a length may be";
}

// The names of the named forms, for the message of an unknown statement.
std::string NamedForms() {
    std::string names;
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) {
        if (info.scriptName.empty()) continue;
        names += names.empty() ? "" : ", ";
        names += info.scriptName;
    }
    return names;
}

// Reads one line (its characters, without the line end) into a statement.
class LineReader {
public:
    LineReader(std::u32string_view line, const platform::CodePage& codePage)
        : line_(line), codePage_(codePage) {}

    // False with failure() set when the line is wrong; isStatement is false for a blank line or
    // a comment.
    bool Read(Statement& statement, bool& isStatement);
    const Failure& failure() const { return failure_; }

private:
    bool Peek(const Token*& token);
    bool Take(Token& token);
    bool Lex(Token& token);
    bool LexString(Token& token);
    bool AppendText(std::u32string_view run, std::size_t at, std::string& bytes);
    bool Fail(std::size_t at, std::string what);
    std::size_t Here();

    bool ReadNumber(const char* what, std::int32_t& value);
    bool ReadString(const char* what, Token& token);
    bool ReadCall(Call& call);
    bool ReadNamed(const hllapi::FunctionInfo& info, Call& call);
    bool ReadExpectations(Statement& statement);

    std::string Source(std::size_t begin, std::size_t end) const {
        return utf8::Encode(line_.substr(begin, end - begin));
    }
    std::string Quoted(const Token& token) const;
    std::string Word(const Token& token) const;
    void Note(const Token& token) { spelled_.push_back(token); }

    std::u32string_view line_;
    const platform::CodePage& codePage_;
    std::size_t pos_ = 0;
    bool peeked_ = false;
    Token next_;
    Failure failure_;
    std::vector<Token> spelled_;  // the tokens of the statement, for its text
};

bool LineReader::Fail(std::size_t at, std::string what) {
    failure_ = {at, std::move(what)};
    return false;
}

std::size_t LineReader::Here() {
    if (peeked_) return next_.begin;
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    return pos_;
}

bool LineReader::Peek(const Token*& token) {
    if (!peeked_) {
        if (!Lex(next_)) return false;
        peeked_ = true;
    }
    token = &next_;
    return true;
}

bool LineReader::Take(Token& token) {
    const Token* peeked = nullptr;
    if (!Peek(peeked)) return false;
    token = std::move(next_);
    peeked_ = false;
    return true;
}

bool LineReader::Lex(Token& token) {
    std::size_t begin = Here();
    token = Token{};
    token.begin = token.end = begin;
    if (begin == line_.size() || line_[begin] == U'#') {
        token.kind = TokenKind::End;
        return true;
    }
    if (line_[begin] == U'"') return LexString(token);
    if (line_[begin] == U'-' && begin + 1 < line_.size() && line_[begin + 1] == U'>') {
        token.kind = TokenKind::Arrow;
        token.end = pos_ = begin + 2;
        return true;
    }
    std::size_t end = begin;
    while (end < line_.size() && !IsBlank(line_[end]) && line_[end] != U'"' && line_[end] != U'#' &&
           !(line_[end] == U'-' && end + 1 < line_.size() && line_[end + 1] == U'>' && end > begin)) {
        ++end;
    }
    token.kind = TokenKind::Word;
    token.end = pos_ = end;
    return true;
}

bool LineReader::AppendText(std::u32string_view run, std::size_t at, std::string& bytes) {
    if (run.empty()) return true;
    std::wstring wide = utf8::ToWide(run);
    std::wstring lost = codePage_.CharactersNotHeld(wide);
    if (!lost.empty()) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (lost.find(utf8::ToWide(run.substr(i, 1))) == std::wstring::npos) continue;
            std::string name = "U+" + Hex(run[i], run[i] > 0xFFFF ? 6 : 4);
            return Fail(at + i, name + " '" + utf8::Encode(run.substr(i, 1)) +
                                    "' is not in the ANSI code page");
        }
    }
    bytes += codePage_.ToAnsi(wide);
    return true;
}

bool LineReader::LexString(Token& token) {
    const std::size_t open = token.begin;
    std::size_t i = open + 1;
    std::size_t runStart = i;
    auto flush = [&](std::size_t upTo) {
        bool ok = AppendText(line_.substr(runStart, upTo - runStart), runStart, token.bytes);
        return ok;
    };
    while (true) {
        if (i == line_.size()) return Fail(open, "missing closing quote of this string");
        char32_t c = line_[i];
        if (c == U'"') break;
        // A control character typed into a string is a slip more often than a wish, and would
        // show raw in every report of the line: it has its escape.
        if ((c < U' ' && c != U'\t') || c == 0x7F) {
            return Fail(i, "control character U+" + Hex(c, 4) + " in a string: write it as \\x" + Hex(c, 2));
        }
        if (c != U'\\') {
            ++i;
            continue;
        }
        if (!flush(i)) return false;
        const std::size_t escape = i;
        char32_t e = escape + 1 < line_.size() ? line_[escape + 1] : U'\0';
        std::size_t length = 2;
        switch (e) {
            case U'\\': token.bytes.push_back('\\'); break;
            case U'"': token.bytes.push_back('"'); break;
            case U't': token.bytes.push_back('\t'); break;
            case U'r': token.bytes.push_back('\r'); break;
            case U'n': token.bytes.push_back('\n'); break;
            case U'0': token.bytes.push_back('\0'); break;
            case U'x': {
                int value = 0;
                for (std::size_t k = escape + 2; k < escape + 4; ++k) {
                    char32_t h = k < line_.size() ? Lower(line_[k]) : U'\0';
                    int digit = h >= U'0' && h <= U'9' ? static_cast<int>(h - U'0')
                                : h >= U'a' && h <= U'f' ? static_cast<int>(h - U'a' + 10)
                                                         : -1;
                    if (digit < 0) {
                        return Fail(escape, "bad escape '" + Source(escape, std::min(k + 1, line_.size())) +
                                                "': \\x takes two hexadecimal digits");
                    }
                    value = value * 16 + digit;
                }
                // The byte itself, as the library will see it: not a character to convert.
                token.bytes.push_back(static_cast<char>(value));
                length = 4;
                break;
            }
            default:
                return Fail(escape, "bad escape '" + Source(escape, std::min(escape + 2, line_.size())) +
                                        "': expected \\\\, \\\", \\t, \\r, \\n, \\0 or \\xHH");
        }
        i = escape + length;
        runStart = i;
    }
    if (!flush(i)) return false;
    token.kind = TokenKind::String;
    token.end = pos_ = i + 1;
    return true;
}

std::string LineReader::Quoted(const Token& token) const {
    if (token.kind == TokenKind::End) return "the end of the line";
    std::u32string_view text = line_.substr(token.begin, token.end - token.begin);
    constexpr std::size_t kLongest = 40;
    std::string shown;
    for (char32_t c : text.substr(0, kLongest)) {
        // A control character of a bad token shows by its code, so the message stays one line.
        if (c < U' ' || c == 0x7F) {
            shown += "\\x" + Hex(c, 2);
        } else {
            utf8::Append(shown, c);
        }
    }
    return "'" + shown + (text.size() > kLongest ? "...'" : "'");
}

std::string LineReader::Word(const Token& token) const {
    std::u32string lower;
    for (char32_t c : line_.substr(token.begin, token.end - token.begin)) lower.push_back(Lower(c));
    return utf8::Encode(lower);
}

bool LineReader::ReadNumber(const char* what, std::int32_t& value) {
    Token token;
    if (!Take(token)) return false;
    if (token.kind != TokenKind::Word) {
        return Fail(token.begin, std::string("expected ") + what + ", got " + Quoted(token));
    }
    std::u32string_view text = line_.substr(token.begin, token.end - token.begin);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) negative = text[i++] == U'-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == U'0' && Lower(text[i + 1]) == U'x') {
        base = 16;
        i += 2;
    }
    if (i == text.size()) {
        return Fail(token.begin, std::string("expected ") + what + ", got " + Quoted(token));
    }
    std::int64_t magnitude = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        char32_t c = Lower(text[i]);
        unsigned digit = c >= U'0' && c <= U'9' ? c - U'0' : c >= U'a' && c <= U'f' ? c - U'a' + 10 : 99;
        if (digit >= base) {
            return Fail(token.begin, std::string("expected ") + what + ", got " + Quoted(token));
        }
        magnitude = magnitude * base + digit;
        // Past the range already: keep reading, so that a bad digit later is still named.
        if (magnitude > 0x80000000LL) {
            tooLarge = true;
            magnitude = 0x80000001LL;
        }
    }
    std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (tooLarge || signedValue > INT32_MAX || signedValue < INT32_MIN) {
        return Fail(token.begin, "number out of range: " + Quoted(token) +
                                     " is not between -2147483648 and 2147483647");
    }
    value = static_cast<std::int32_t>(signedValue);
    Note(token);
    return true;
}

bool LineReader::ReadString(const char* what, Token& token) {
    if (!Take(token)) return false;
    if (token.kind != TokenKind::String) {
        return Fail(token.begin, std::string("expected ") + what + ", got " + Quoted(token));
    }
    Note(token);
    return true;
}

bool LineReader::ReadCall(Call& call) {
    if (!ReadNumber("a function number", call.function)) return false;
    bool seenData = false, seenLength = false, seenPosition = false, seenBuffer = false;
    while (true) {
        const Token* peeked = nullptr;
        if (!Peek(peeked)) return false;
        if (peeked->kind == TokenKind::End || peeked->kind == TokenKind::Arrow) break;
        Token option = *peeked;
        const std::string word = peeked->kind == TokenKind::Word ? Word(*peeked) : std::string();
        bool* seen = word == "data"       ? &seenData
                     : word == "length"   ? &seenLength
                     : word == "position" ? &seenPosition
                     : word == "buffer"   ? &seenBuffer
                                          : nullptr;
        if (seen == nullptr) {
            return Fail(option.begin, "unexpected " + Quoted(option) +
                                          ": expected data, length, position, buffer, -> or the end "
                                          "of the line");
        }
        if (*seen) return Fail(option.begin, "repeated '" + word + "'");
        *seen = true;
        Take(option);
        Note(option);
        if (word == "data") {
            Token text;
            if (!ReadString("a string after data", text)) return false;
            call.data = text.bytes;
        } else {
            std::int32_t value = 0;
            const std::size_t at = Here();
            if (!ReadNumber(word == "position" ? "a position" : word == "length" ? "a length" : "a buffer size",
                            value)) {
                return false;
            }
            // A length or buffer sizes the buffer, so it is held to what a 16-bit count carries.
            if (word == "position") {
                call.position = value;
            } else if (word == "buffer" && (value < 0 || value > kMaxBufferArgument)) {
                return Fail(at, "buffer " + std::to_string(value) + " is not between 0 and " +
                                    std::to_string(kMaxBufferArgument));
            } else if (value > kMaxBufferArgument) {
                return Fail(at, TooLong(value));
            } else if (word == "length") {
                call.length = value;
            } else {
                call.buffer = value;
            }
        }
    }
    if (!seenLength) call.length = static_cast<std::int32_t>(call.data.size());
    return true;
}

bool LineReader::ReadNamed(const hllapi::FunctionInfo& info, Call& call) {
    const std::string name(info.scriptName);
    call.function = info.number;
    call.data = std::string(info.fixedData);
    call.buffer = info.bufferBytes;
    call.position = info.defaultPosition;
    std::optional<std::int32_t> operandLength;
    switch (info.scriptOperand) {
        case hllapi::ScriptOperand::None:
            break;
        case hllapi::ScriptOperand::SessionName: {
            const Token* peeked = nullptr;
            if (!Peek(peeked)) return false;
            // Without a name the named form passes the one the console passes; the form's own
            // keyword after it (`querystatus length 17`) is not taken for a name.
            bool keyword = false;
            if (peeked->kind == TokenKind::Word) {
                const std::string word = Word(*peeked);
                keyword = (info.lengthWord && word == info.lengthName) ||
                          (!info.positionWord.empty() && word == info.positionWord);
            }
            if (!info.fixedData.empty() &&
                (peeked->kind == TokenKind::End || peeked->kind == TokenKind::Arrow || keyword)) {
                break;
            }
            Token token;
            Take(token);
            const bool letter = token.kind == TokenKind::Word && token.end == token.begin + 1 &&
                                Lower(line_[token.begin]) >= U'a' && Lower(line_[token.begin]) <= U'z';
            if (token.kind == TokenKind::String) {
                call.data = token.bytes;
            } else if (letter) {
                call.data = std::string(1, static_cast<char>(line_[token.begin]));
            } else {
                return Fail(token.begin, "expected a session name (a letter or a string) after " + name +
                                             ", got " + Quoted(token));
            }
            Note(token);
            break;
        }
        case hllapi::ScriptOperand::Text: {
            Token token;
            if (!ReadString(("a string after " + name).c_str(), token)) return false;
            call.data = token.bytes;
            break;
        }
        case hllapi::ScriptOperand::Position:
            if (!ReadNumber(("a position after " + name).c_str(), call.position)) return false;
            break;
        case hllapi::ScriptOperand::Length: {
            const std::size_t at = Here();
            std::int32_t value = 0;
            if (!ReadNumber(("a number after " + name).c_str(), value)) return false;
            if (value > kMaxBufferArgument) return Fail(at, TooLong(value));
            operandLength = value;
            break;
        }
        case hllapi::ScriptOperand::Mode: {
            Token token;
            if (!Take(token)) return false;
            std::string letters;
            for (std::size_t k = 0; k < info.modes.size(); ++k) {
                letters += k == 0 ? "" : k + 1 == info.modes.size() ? " or " : ", ";
                letters += info.modes[k];
            }
            const char32_t c = token.kind == TokenKind::Word && token.end == token.begin + 1
                                   ? Lower(line_[token.begin]) - U'a' + U'A'
                                   : U'\0';
            if (c < U'A' || c > U'Z' || info.modes.find(static_cast<char>(c)) == std::string_view::npos) {
                return Fail(token.begin, "expected " + letters + " after " + name + ", got " + Quoted(token));
            }
            call.data = std::string(info.dataPrefix) + static_cast<char>(c);
            Note(token);
            break;
        }
    }
    call.length = operandLength        ? *operandLength
                  : info.scriptLength >= 0 ? info.scriptLength
                                           : static_cast<std::int32_t>(call.data.size());

    const std::string lengthName(info.lengthName);
    std::string options;
    if (!info.positionWord.empty()) options += "'" + std::string(info.positionWord) + " N', ";
    if (info.lengthWord) options += "'" + lengthName + " N', ";
    bool seenPosition = false, seenLength = false;
    while (true) {
        const Token* peeked = nullptr;
        if (!Peek(peeked)) return false;
        if (peeked->kind == TokenKind::End || peeked->kind == TokenKind::Arrow) break;
        Token option = *peeked;
        const std::string word = option.kind == TokenKind::Word ? Word(option) : std::string();
        bool* seen = !info.positionWord.empty() && word == info.positionWord ? &seenPosition
                     : info.lengthWord && word == lengthName                  ? &seenLength
                                                                              : nullptr;
        if (seen == nullptr) {
            return Fail(option.begin, "unexpected " + Quoted(option) + " after " + name + ": expected " +
                                          options + "-> or the end of the line");
        }
        if (*seen) return Fail(option.begin, "repeated '" + word + "'");
        *seen = true;
        Take(option);
        Note(option);
        std::int32_t value = 0;
        const std::size_t at = Here();
        if (!ReadNumber(seen == &seenPosition ? "a position" : ("a " + lengthName).c_str(), value)) {
            return false;
        }
        if (seen == &seenPosition) {
            call.position = value;
        } else if (value > kMaxBufferArgument) {
            return Fail(at, TooLong(value));
        } else {
            call.length = value;
        }
    }
    if (info.positionRequired && !seenPosition) {
        return Fail(Here(), "expected '" + std::string(info.positionWord) + " N' after " + name +
                                ": it needs a position");
    }
    if (info.lengthRequired && !seenLength) {
        return Fail(Here(), "expected '" + lengthName + " N' after " + name + ": it needs a " + lengthName);
    }
    return true;
}

bool LineReader::ReadExpectations(Statement& statement) {
    bool seen[6] = {};
    while (true) {
        Token token;
        if (!Take(token)) return false;
        if (token.kind == TokenKind::End) {
            if (statement.expectations.empty() && statement.withinMs < 0) {
                return Fail(token.begin, std::string("expected ") + std::string(kExpectations) +
                                             " after ->");
            }
            return true;
        }
        const std::string word = token.kind == TokenKind::Word ? Word(token) : std::string();
        static constexpr std::string_view kWords[] = {"rc", "length", "data", "has", "at", "within"};
        std::size_t which = std::size(kWords);
        for (std::size_t k = 0; k < std::size(kWords); ++k) {
            if (word == kWords[k]) which = k;
        }
        if (which == std::size(kWords)) {
            return Fail(token.begin, "unknown expectation " + Quoted(token) + ": expected " +
                                         std::string(kExpectations));
        }
        // Each has and at checks more of the buffer; a second rc, length, data or within could
        // only repeat or contradict the first.
        const bool many = which == 3 || which == 4;
        if (seen[which] && !many) return Fail(token.begin, "repeated expectation '" + word + "'");
        seen[which] = true;
        const std::size_t first = spelled_.size();
        Note(token);
        Expectation expectation;
        const std::size_t at = Here();
        bool ok = true;
        switch (which) {
            case 0:
                expectation.kind = ExpectationKind::ReturnCode;
                ok = ReadNumber("a return code after rc", expectation.number);
                break;
            case 1:
                expectation.kind = ExpectationKind::Length;
                ok = ReadNumber("a length after length", expectation.number);
                break;
            case 2:
            case 3: {
                expectation.kind = which == 2 ? ExpectationKind::Data : ExpectationKind::Has;
                Token text;
                ok = ReadString(which == 2 ? "a string after data" : "a string after has", text);
                expectation.bytes = text.bytes;
                break;
            }
            case 4: {
                expectation.kind = ExpectationKind::At;
                if (!ReadNumber("a position after at", expectation.number)) return false;
                if (expectation.number < 1) {
                    return Fail(at, "expected a position of 1 or more after at, got " +
                                        std::to_string(expectation.number));
                }
                Token text;
                ok = ReadString("a string after the position", text);
                expectation.bytes = text.bytes;
                break;
            }
            default: {
                std::int32_t ms = 0;
                if (!ReadNumber("milliseconds after within", ms)) return false;
                if (ms < 0) return Fail(at, "expected 0 or more milliseconds after within, got " + std::to_string(ms));
                statement.withinMs = ms;
                continue;
            }
        }
        if (!ok) return false;
        for (std::size_t k = first; k < spelled_.size(); ++k) {
            if (k != first) expectation.text += ' ';
            expectation.text += Source(spelled_[k].begin, spelled_[k].end);
        }
        statement.expectations.push_back(std::move(expectation));
    }
}

bool LineReader::Read(Statement& statement, bool& isStatement) {
    isStatement = false;
    Token first;
    if (!Take(first)) return false;
    if (first.kind == TokenKind::End) return true;
    const std::string word = first.kind == TokenKind::Word ? Word(first) : std::string();
    Note(first);
    const hllapi::FunctionInfo* info =
        word.empty() || word == "call" || word == "pause" ? nullptr : hllapi::FindFunctionByScriptName(word);
    if (word == "pause") {
        statement.kind = StatementKind::Pause;
        const std::size_t at = Here();
        if (!ReadNumber("milliseconds after pause", statement.pauseMs)) return false;
        if (statement.pauseMs < 0) {
            return Fail(at, "expected 0 or more milliseconds after pause, got " +
                                std::to_string(statement.pauseMs));
        }
        Token rest;
        if (!Take(rest)) return false;
        if (rest.kind == TokenKind::Arrow) {
            return Fail(rest.begin, "pause makes no call, so it takes no expectations");
        }
        if (rest.kind != TokenKind::End) {
            return Fail(rest.begin, "unexpected " + Quoted(rest) + " after pause: expected the end of the line");
        }
    } else {
        statement.kind = StatementKind::Call;
        if (word == "call") {
            if (!ReadCall(statement.call)) return false;
        } else if (info != nullptr) {
            if (!ReadNamed(*info, statement.call)) return false;
        } else {
            return Fail(first.begin, "unknown statement " + Quoted(first) + ": expected call, pause, " +
                                         NamedForms() + " or a comment");
        }
        Token rest;
        if (!Take(rest)) return false;
        if (rest.kind == TokenKind::Arrow) {
            Note(rest);
            if (!ReadExpectations(statement)) return false;
        }
    }
    for (std::size_t k = 0; k < spelled_.size(); ++k) {
        if (k != 0) statement.text += ' ';
        statement.text += Source(spelled_[k].begin, spelled_[k].end);
    }
    isStatement = true;
    return true;
}

struct DecodedLine {
    std::u32string text;
    std::optional<Failure> failure;
};

// The characters of one line of UTF-8, or where its first bad byte sits.
DecodedLine DecodeLine(std::string_view bytes) {
    DecodedLine line;
    std::size_t badAt = 0;
    if (!utf8::Decode(bytes, line.text, badAt)) {
        line.failure = Failure{line.text.size(),
                               "the file is not UTF-8: byte 0x" +
                                   Hex(static_cast<unsigned char>(bytes[badAt]), 2) +
                                   " does not begin a character"};
    }
    return line;
}

LineResult ParseLine(std::string_view fileName, std::int32_t number, std::string_view bytes,
                     const platform::CodePage& codePage) {
    LineResult result;
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    auto error = [&](const Failure& failure) {
        result.error = ParseError{std::string(fileName), number,
                                  static_cast<std::int32_t>(failure.at) + 1, failure.what};
        return result;
    };
    DecodedLine line = DecodeLine(bytes);
    if (line.failure) return error(*line.failure);
    LineReader reader(line.text, codePage);
    Statement statement;
    bool isStatement = false;
    if (!reader.Read(statement, isStatement)) return error(reader.failure());
    if (isStatement) {
        statement.file = std::string(fileName);
        statement.line = number;
        result.statement = std::move(statement);
    }
    return result;
}

}  // namespace

std::string ParseError::Text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + what;
}

ParseResult ParseScript(std::string_view fileName, std::string_view bytes,
                        const platform::CodePage& codePage) {
    ParseResult result;
    result.script.fileName = std::string(fileName);
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    std::int32_t number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        LineResult line = ParseLine(fileName, ++number, bytes.substr(start, end - start), codePage);
        if (line.error) {
            result.script.statements.clear();
            result.error = std::move(line.error);
            return result;
        }
        if (line.statement) result.script.statements.push_back(std::move(*line.statement));
        start = end + 1;
    }
    return result;
}

LineParser::LineParser(std::string fileName, const platform::CodePage& codePage)
    : fileName_(std::move(fileName)), codePage_(codePage) {}

LineResult LineParser::Next(std::string_view line) {
    ++line_;
    if (line_ == 1 && line.substr(0, kBom.size()) == kBom) line.remove_prefix(kBom.size());
    return ParseLine(fileName_, line_, line, codePage_);
}

}  // namespace script
