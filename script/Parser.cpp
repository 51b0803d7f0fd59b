// The grammar of call scripts. A line is read token by token, left to right, so the error named
// is always the first one on the line; every line of a file is read, so every line's error is
// named. Named forms are read from the function table; variables, `columns` and include are
// resolved here, so what runs is plain calls.
#include "script/Parser.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "hllapi/Functions.h"
#include "platform/Utf8.h"

namespace script {

namespace {

// Turns the bytes of a script into statements, or into errors with file, line and column.
// FileParser splits a file into lines and follows includes, while LineParser is handed one line at
// a time; both go through ReadOneLine, which decodes the line and gives it to a fresh LineReader.
// The reader chooses the grammar by the line's first word and pulls tokens with Peek and Take. A
// Scope outlives the readers and carries variables and the row width from line to line, so lines
// must be read in order. A rule that fails records a Failure and returns false up the chain. Bytes
// that come from a secret travel with pieces that name it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kExpectations = "rc, length, data, has, at, within, timeout or required";
// Includes nest at most this deep: far more than a suite needs, and a cycle spelled through
// different names of one file still ends.
constexpr int kMostIncludeDepth = 16;
constexpr std::int32_t kMostColumns = 999;
// A line's own time limit is held to what --timeout allows.
constexpr std::int32_t kMostTimeoutMs = 3600000;

// A reader's single error. The index counts decoded characters from 0, not bytes; ReadOneLine adds
// 1 to make it the column that is printed.
struct Failure {
    std::size_t at = 0;  // index of the character in the line
    std::string what;
};

// Numbers, keywords and an unquoted ${NAME} are all Words: the lexer does not tell them apart, the
// rule that asked for the token does. End stands for both the end of the line and the start of a
// comment.
enum class TokenKind { Word, String, Arrow, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t begin = 0;  // characters of the line, [begin, end)
    std::size_t end = 0;
    std::string bytes;      // String: its bytes in the ANSI code page
    // When not empty, the pieces joined in order give exactly bytes. AddBytes keeps the two in
    // step, so neither should be appended to alone.
    std::vector<Piece> pieces;  // String: its pieces, where it holds a secret; else empty
};

// A variable's value: bytes in the ANSI code page, and its pieces where it holds a secret.
struct Value {
    std::string bytes;
    std::vector<Piece> pieces;
};

// What the lines of a script share as they are read: the variables `set` has defined, the
// width of a row, and what the run defined before the first line.
struct Scope {
    // Held by reference, so the context must outlive the scope.
    const ParseContext& context;
    // Keyed by the name as spelled, so names differ by case. A later set of the same name replaces
    // the value, and lines already read keep what they resolved.
    std::map<std::string, Value> defined;
    // Used when a row,column position is turned into a number, so a columns line affects the
    // positions read after it and no earlier ones.
    std::int32_t columns = kDefaultColumns;
};

// Appends bytes to a string token, as a secret's value when secret names one.
void AddBytes(Token& token, std::string_view bytes, const std::string& secret) {
    // An empty run of plain text adds nothing, but an empty secret goes on: it still gets a piece,
    // so the token stays marked as holding a secret.
    if (bytes.empty() && secret.empty()) return;
    // The first secret in a token turns the plain bytes gathered so far into a piece of their own.
    // Take ab, then a secret P with value pw, then c: the bytes are abpwc and the pieces are ab,
    // pw marked P, and c.
    if (!secret.empty() && token.pieces.empty() && !token.bytes.empty()) {
        token.pieces.push_back({token.bytes, ""});
    }
    token.bytes += bytes;
    if (secret.empty() && token.pieces.empty()) return;
    // Plain bytes after a plain piece join it, so escapes added one byte at a time do not each
    // make a piece. A secret starts a new piece even next to another secret.
    if (secret.empty() && !token.pieces.empty() && token.pieces.back().secret.empty()) {
        token.pieces.back().bytes += bytes;
    } else {
        token.pieces.push_back({std::string(bytes), secret});
    }
}

bool IsNameStart(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_';
}

bool IsNameChar(char32_t c) {
    return IsNameStart(c) || (c >= U'0' && c <= U'9');
}

// What a line was, besides a statement.
enum class LineKind { Nothing, Statement, Set, Columns, Include, Teardown };

// A carriage return is not a blank here, which is why ReadOneLine strips one from the end of the
// line; left there, it would become part of the last word.
bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Folds only A to Z, so keywords compare the same whatever the locale, and other letters pass
// through unchanged.
char32_t Lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// Writes exactly the asked number of digits, highest first, padding with zeros and dropping
// anything above them: 0x1F in four digits is 001F, from shifts of 12, 8, 4 and 0.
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
    // Built from the function table, so a form added there shows up in the message by itself. A
    // row with an empty script name has no named form and is left out.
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
    // The reader keeps a view of the line and references to the rest, so all three must outlive
    // it. It is good for one line: position, lookahead and noted tokens are never reset.
    LineReader(std::u32string_view line, const platform::CodePage& codePage, Scope& scope)
        : line_(line), codePage_(codePage), scope_(scope) {}

    // False with failure() set when the line is wrong. kind says what the line was; a Set or
    // Columns line has changed the scope, and an Include line names its file in includeName.
    bool Read(Statement& statement, LineKind& kind, std::string& includeName);
    const Failure& failure() const { return failure_; }

private:
    bool Peek(const Token*& token);
    bool Take(Token& token);
    bool Lex(Token& token);
    bool LexString(Token& token);
    bool AppendText(std::u32string_view run, std::size_t at, Token& token);
    bool AppendVariable(std::size_t at, std::size_t& i, Token& token);
    bool Resolve(std::size_t at, const std::string& name, bool fromEnvironment, Value& value);
    bool ToAnsi(std::size_t at, const std::string& whose, const std::string& utf8, std::string& bytes);
    bool Fail(std::size_t at, std::string what);
    std::size_t Here();

    bool ReadNumber(const char* what, std::int32_t& value);
    bool ReadPosition(const std::string& what, std::int32_t& value);
    bool NumberAt(std::size_t begin, std::size_t end, const std::string& what, const Token& token,
                  std::int32_t& value);
    bool ReadString(const char* what, Token& token);
    bool ReadSet();
    bool ReadColumns();
    bool ExpectEnd(const std::string& name);
    bool ReadCall(Call& call);
    bool ReadNamed(const hllapi::FunctionInfo& info, Call& call);
    bool ReadOperand(const hllapi::FunctionInfo& info, Call& call, std::optional<std::int32_t>& operandLength);
    bool ReadSessionOperand(const hllapi::FunctionInfo& info, Call& call);
    bool ReadModeOperand(const hllapi::FunctionInfo& info, Call& call);
    bool ReadNamedWords(const hllapi::FunctionInfo& info, Call& call);
    bool ReadExpectations(Statement& statement);
    bool ReadExpectation(std::size_t which, Expectation& expectation);
    bool ReadEntryLine(const std::string& word, Statement& statement);
    bool ReadLineRule(std::size_t which, const Token& word, Statement& statement);
    bool ReadVersion(const char* what, std::uint16_t& version);
    bool ReadAnyCall(const Token& first, Call& call);
    bool Allowed(const Statement& statement, ExpectationKind kind, std::size_t at);

    // Gives the characters as typed, before variables and escapes are resolved. Statement texts
    // and messages built from it therefore show ${NAME} and not the value behind it.
    std::string Source(std::size_t begin, std::size_t end) const {
        return platform::utf8::Encode(line_.substr(begin, end - begin));
    }
    std::string Quoted(const Token& token) const;
    std::string Word(const Token& token) const;
    // Readers call this for each token they accept, in line order. The statement's text and each
    // expectation's text are put together from this list, so a token left out here is missing from
    // the reports.
    void Note(const Token& token) { spelled_.push_back(token); }

    std::u32string_view line_;
    const platform::CodePage& codePage_;
    Scope& scope_;
    // Where the lexer goes on. While a token is waiting in next_, this is already past that token,
    // so Here must be asked for the current place instead.
    std::size_t pos_ = 0;
    bool peeked_ = false;
    // The one token of lookahead, meaningful only while peeked_ is true.
    Token next_;
    Failure failure_;
    std::vector<Token> spelled_;  // the tokens of the statement, for its text
};

// Returns false so that a rule can report and give up in one return statement. The caller must
// then stop at once, since a second call would overwrite the first error.
bool LineReader::Fail(std::size_t at, std::string what) {
    failure_ = {at, std::move(what)};
    return false;
}

// The index where the next token begins. Callers take it before reading a number, so that a later
// range error points at the number and not at what follows it.
std::size_t LineReader::Here() {
    if (peeked_) return next_.begin;
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    return pos_;
}

// Lexes at most once per token, so variables are resolved and errors raised a single time however
// often the token is looked at. The pointer leads into next_, and its contents are gone after the
// following Take; callers that still need the token copy it first.
bool LineReader::Peek(const Token*& token) {
    if (!peeked_) {
        if (!Lex(next_)) return false;
        peeked_ = true;
    }
    token = &next_;
    return true;
}

// Goes through Peek, so a token already looked at is handed out rather than lexed again. After a
// successful Peek it cannot fail, which is why some callers ignore its result.
bool LineReader::Take(Token& token) {
    const Token* peeked = nullptr;
    if (!Peek(peeked)) return false;
    token = std::move(next_);
    peeked_ = false;
    return true;
}

bool LineReader::Lex(Token& token) {
    std::size_t begin = Here();
    // next_ may have been moved from by the last Take, so every field is set afresh; bytes or
    // pieces of an earlier string must not leak into this token.
    token = Token{};
    token.begin = token.end = begin;
    // The position is not moved on, so asking again gives End again, and a rule may read past the
    // end without harm. A # within quotes never gets here, because LexString consumes the whole
    // string.
    if (begin == line_.size() || line_[begin] == U'#') {
        token.kind = TokenKind::End;
        return true;
    }
    if (line_[begin] == U'"') return LexString(token);
    // Needs both characters: a lone minus falls through and begins a word, so -5 is read as a
    // number.
    if (line_[begin] == U'-' && begin + 1 < line_.size() && line_[begin + 1] == U'>') {
        token.kind = TokenKind::Arrow;
        token.end = pos_ = begin + 2;
        return true;
    }
    std::size_t end = begin;
    // A word ends at a blank, a quote, a comment or an arrow, so no blanks are needed around
    // those: in 0->rc the word is 0 and the arrow is the next token.
    while (end < line_.size() && !IsBlank(line_[end]) && line_[end] != U'"' && line_[end] != U'#' &&
           !(line_[end] == U'-' && end + 1 < line_.size() && line_[end + 1] == U'>' && end > begin)) {
        ++end;
    }
    token.kind = TokenKind::Word;
    token.end = pos_ = end;
    return true;
}

bool LineReader::AppendText(std::u32string_view run, std::size_t at, Token& token) {
    if (run.empty()) return true;
    std::wstring wide = platform::utf8::ToWide(run);
    // The whole run is checked before it is converted, so a character the code page lacks is an
    // error and not silently replaced by another.
    std::wstring lost = codePage_.CharactersNotHeld(wide);
    if (!lost.empty()) {
        // Finds the first character of the run that was lost, so the error can point at its own
        // column. The character is widened before the search because it may take two units in a
        // wide string.
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (lost.find(platform::utf8::ToWide(run.substr(i, 1))) == std::wstring::npos) continue;
            // Four digits cover the characters up to U+FFFF, and higher ones get six: U+20AC, but
            // U+01F600.
            std::string name = "U+" + Hex(run[i], run[i] > 0xFFFF ? 6 : 4);
            return Fail(at + i, name + " '" + platform::utf8::Encode(run.substr(i, 1)) +
                                    "' is not in the ANSI code page");
        }
    }
    AddBytes(token, codePage_.ToAnsi(wide), "");
    return true;
}

bool LineReader::ToAnsi(std::size_t at, const std::string& whose, const std::string& utf8Text,
                        std::string& bytes) {
    std::u32string text;
    std::size_t badAt = 0;
    // Values come from outside the script and so have not been through DecodeLine; their encoding
    // is checked here. The error is placed at the variable's use, the only place in the line it
    // can point to.
    if (!platform::utf8::Decode(utf8Text, text, badAt)) return Fail(at, whose + " is not UTF-8");
    const std::wstring wide = platform::utf8::ToWide(text);
    const std::wstring lost = codePage_.CharactersNotHeld(wide);
    if (!lost.empty()) {
        // The character is named, never the value: it may be a password.
        return Fail(at, whose + " holds a character that is not in the ANSI code page");
    }
    bytes = codePage_.ToAnsi(wide);
    return true;
}

// A script's own set comes first, then a secret, then what the run defined.
bool LineReader::Resolve(std::size_t at, const std::string& name, bool fromEnvironment, Value& value) {
    const ParseContext& context = scope_.context;
    if (fromEnvironment) {
        // A context without an environment lookup is treated as if the variable were not set, so
        // the script gets an ordinary error. Text from the environment is plain: it gets no
        // pieces.
        std::optional<std::string> text = context.environment ? context.environment(name) : std::nullopt;
        if (!text) return Fail(at, "the environment variable " + name + " is not set");
        return ToAnsi(at, "the environment variable " + name, *text, value.bytes);
    }
    // A value from set is already in the ANSI code page and keeps its pieces, so a secret copied
    // into another variable is still known as one. A set that uses a secret's name hides the
    // secret for the lines after it.
    if (auto found = scope_.defined.find(name); found != scope_.defined.end()) {
        value = found->second;
        return true;
    }
    if (auto found = context.secrets.find(name); found != context.secrets.end()) {
        if (!ToAnsi(at, "the secret " + name, found->second, value.bytes)) return false;
        // The whole value becomes one piece carrying the secret's name, and everything that uses
        // the variable later relies on this mark.
        value.pieces = {{value.bytes, name}};
        return true;
    }
    if (auto found = context.variables.find(name); found != context.variables.end()) {
        return ToAnsi(at, "the value of " + name, found->second, value.bytes);
    }
    return Fail(at, "undefined variable ${" + name + "}: define it with set, --var or --vars");
}

// ${NAME} or ${env:NAME} at i, which is left after the closing brace.
bool LineReader::AppendVariable(std::size_t at, std::size_t& i, Token& token) {
    // Steps over the dollar sign and the brace, which the callers have already checked are there.
    std::size_t k = at + 2;
    bool fromEnvironment = false;
    // The prefix is matched exactly, in lower case. A plain name cannot collide with it, because a
    // colon is not allowed in a name.
    if (line_.substr(k, 4) == U"env:") {
        fromEnvironment = true;
        k += 4;
    }
    const std::size_t nameBegin = k;
    // With no valid first character k stays at nameBegin, which the next check takes for a bad
    // variable. That covers ${}, ${1A} and ${env:} alike.
    if (k < line_.size() && IsNameStart(line_[k])) {
        while (k < line_.size() && IsNameChar(line_[k])) ++k;
    }
    if (k == nameBegin || k >= line_.size() || line_[k] != U'}') {
        return Fail(at, "bad variable '" + Source(at, std::min(k + 1, line_.size())) +
                            "': expected ${NAME} or ${env:NAME}, NAME of letters, digits and _ (\\$ is a $)");
    }
    Value value;
    if (!Resolve(at, Source(nameBegin, k), fromEnvironment, value)) return false;
    // Checked before anything is added, so the message can name the variable that is too long.
    // Several values that each fit may still be too long together, and LexString checks the sum.
    if (value.bytes.size() > static_cast<std::size_t>(kMaxBufferArgument)) {
        return Fail(at, "the value of " + Source(at, k + 1) + " is " + std::to_string(value.bytes.size()) +
                            " bytes, more than " + std::to_string(kMaxBufferArgument) +
                            ", the most a string may hold");
    }
    // The value is added as bytes and not read again: a ${ or a backslash in it has no special
    // meaning. A value made of text and a secret is added piece by piece, so only its secret part
    // is marked.
    if (value.pieces.empty()) {
        AddBytes(token, value.bytes, "");
    } else {
        for (const Piece& piece : value.pieces) AddBytes(token, piece.bytes, piece.secret);
    }
    // Written only on success. at was passed by value, so a caller may give the same variable for
    // both arguments, as LexString does.
    i = k + 1;
    return true;
}

// Plain characters are gathered into runs and converted a run at a time, while escapes and
// variables add their bytes directly. Each run must be flushed before what follows it is added, or
// the bytes would come out in the wrong order.
bool LineReader::LexString(Token& token) {
    const std::size_t open = token.begin;
    std::size_t i = open + 1;
    std::size_t runStart = i;
    // Converts the characters from runStart up to upTo. It does not move runStart, so each caller
    // sets it past whatever ended the run.
    auto flush = [&](std::size_t upTo) {
        bool ok = AppendText(line_.substr(runStart, upTo - runStart), runStart, token);
        return ok;
    };
    while (true) {
        // Reported at the opening quote, since the end of the line says little about which string
        // was left open.
        if (i == line_.size()) return Fail(open, "missing closing quote of this string");
        char32_t c = line_[i];
        if (c == U'"') break;
        // A control character typed into a string is a slip more often than a wish, and would
        // show raw in every report of the line: it has its escape.
        if ((c < U' ' && c != U'\t') || c == 0x7F) {
            return Fail(i, "control character U+" + Hex(c, 4) + " in a string: write it as \\x" + Hex(c, 2));
        }
        // A dollar sign without a brace after it is an ordinary character. One before a brace has
        // to be escaped to be taken literally.
        if (c == U'$' && i + 1 < line_.size() && line_[i + 1] == U'{') {
            if (!flush(i) || !AppendVariable(i, i, token)) return false;
            runStart = i;
            continue;
        }
        if (c != U'\\') {
            ++i;
            continue;
        }
        if (!flush(i)) return false;
        const std::size_t escape = i;
        // At the end of the line this is a null character, which matches no case below, so a lone
        // backslash there is reported as a bad escape.
        char32_t e = escape + 1 < line_.size() ? line_[escape + 1] : U'\0';
        // Counts the characters of the escape, backslash included: 2 for all but the hexadecimal
        // form, which sets 4.
        std::size_t length = 2;
        // The view is given its length of 1, so that the null byte of \0 is added like any other
        // and does not end the string.
        auto add = [&token](char b) { AddBytes(token, std::string_view(&b, 1), ""); };
        switch (e) {
            case U'\\': add('\\'); break;
            case U'"': add('"'); break;
            case U't': add('\t'); break;
            case U'r': add('\r'); break;
            case U'n': add('\n'); break;
            case U'0': add('\0'); break;
            case U'$': add('$'); break;
            case U'x': {
                int value = 0;
                // Exactly two digits are read: \x1F gives 1 * 16 + 15 = 31, and in \x412 the 2 is
                // ordinary text. With a single digit before the closing quote, the quote is the
                // bad digit and the message shows the escape up to it.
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
                add(static_cast<char>(value));
                length = 4;
                break;
            }
            default:
                return Fail(escape, "bad escape '" + Source(escape, std::min(escape + 2, line_.size())) +
                                        "': expected \\\\, \\\", \\t, \\r, \\n, \\0, \\$ or \\xHH");
        }
        // The next run starts after the escape. Starting at the backslash instead would add the
        // escape's spelling to the string as text.
        i = escape + length;
        runStart = i;
    }
    // The last run, up to the closing quote. It is empty when the string ends in an escape or a
    // variable, and AppendText then does nothing.
    if (!flush(i)) return false;
    // A longer string gets past no 16-bit count, and a library given one would read a length
    // that is not the string's.
    if (token.bytes.size() > static_cast<std::size_t>(kMaxBufferArgument)) {
        return Fail(open, "this string is " + std::to_string(token.bytes.size()) + " bytes, more than " +
                              std::to_string(kMaxBufferArgument) + ", the most a string may hold");
    }
    token.kind = TokenKind::String;
    token.end = pos_ = i + 1;
    return true;
}

// Shows the token as typed, so a string with a secret appears with the variable's name. At most 40
// characters are shown, with dots after them when there were more.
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
            platform::utf8::Append(shown, c);
        }
    }
    return "'" + shown + (text.size() > kLongest ? "...'" : "'");
}

// For comparing with keywords and looking up named forms, which makes both indifferent to case. It
// takes the raw characters of the token, so callers first make sure that it is a Word.
std::string LineReader::Word(const Token& token) const {
    std::u32string lower;
    for (char32_t c : line_.substr(token.begin, token.end - token.begin)) lower.push_back(Lower(c));
    return platform::utf8::Encode(lower);
}

// The value is left alone on failure, and the token is noted only once it has proved to be a
// number. Limits tighter than 32 bits are the caller's to check.
bool LineReader::ReadNumber(const char* what, std::int32_t& value) {
    Token token;
    if (!Take(token)) return false;
    if (token.kind != TokenKind::Word) {
        return Fail(token.begin, std::string("expected ") + what + ", got " + Quoted(token));
    }
    if (!NumberAt(token.begin, token.end, what, token, value)) return false;
    Note(token);
    return true;
}

// A position is a number, or a row and a column (1-based) in rows of the scope's columns.
bool LineReader::ReadPosition(const std::string& what, std::int32_t& value) {
    Token token;
    if (!Take(token)) return false;
    if (token.kind != TokenKind::Word) return Fail(token.begin, "expected " + what + ", got " + Quoted(token));
    const std::u32string_view text = line_.substr(token.begin, token.end - token.begin);
    // The first comma splits the token, and each side may be a variable. In 1,2,3 the column part
    // is 2,3, which fails as a number; with nothing before the comma, the row part fails in the
    // same way.
    const std::size_t comma = text.find(U',');
    if (comma == std::u32string_view::npos) {
        if (!NumberAt(token.begin, token.end, what, token, value)) return false;
        Note(token);
        return true;
    }
    std::int32_t row = 0, column = 0;
    const std::size_t split = token.begin + comma;
    if (!NumberAt(token.begin, split, "a row before the comma of " + what, token, row) ||
        !NumberAt(split + 1, token.end, "a column after the comma of " + what, token, column)) {
        return false;
    }
    const std::int32_t columns = scope_.columns;
    // The screen's number of rows is not known here, so only the column has an upper limit.
    // Without that limit, a column past the row's end would quietly name a place in the next row.
    if (row < 1 || column < 1 || column > columns) {
        return Fail(token.begin, "row and column " + Quoted(token) + " are not a place on the screen: a row of 1 "
                                 "or more and a column from 1 to " + std::to_string(columns));
    }
    // Rows are laid end to end and counted from 1: with 80 columns, row 2 and column 5 give 1 * 80
    // + 5 = 85. The product is taken in 64 bits because a large row times the columns overflows
    // 32.
    const std::int64_t position = std::int64_t{row - 1} * columns + column;
    if (position > INT32_MAX) {
        return Fail(token.begin, "number out of range: row and column " + Quoted(token) + " are past 2147483647");
    }
    value = static_cast<std::int32_t>(position);
    Note(token);
    return true;
}

// The number in [begin, end) of the line, part of token: digits, or ${NAME} alone.
bool LineReader::NumberAt(std::size_t begin, std::size_t end, const std::string& what, const Token& token,
                          std::int32_t& value) {
    std::u32string digits(line_.substr(begin, end - begin));
    // More than three characters means that at least one stands between the braces. This is only a
    // first look: AppendVariable checks the name itself.
    const bool variable = digits.size() > 3 && digits.substr(0, 2) == U"${" && digits.back() == U'}';
    if (variable) {
        Token resolved;
        std::size_t after = begin;
        if (!AppendVariable(begin, after, resolved)) return false;
        // The variable must fill the range exactly. Something like ${A}1} starts and ends in the
        // right way but leaves characters after the first closing brace.
        if (after != end) return Fail(token.begin, "expected " + what + ", got " + Quoted(token));
        if (!resolved.pieces.empty()) {
            return Fail(begin, "a secret cannot stand where " + what + " goes: it would be printed there");
        }
        digits.clear();
        // The cast keeps a byte above 0x7F from turning into a huge character through sign
        // extension. It is then simply not a digit, and the value is refused.
        for (char b : resolved.bytes) digits.push_back(static_cast<unsigned char>(b));
    }
    // Quotes the whole token even when only its row or column is wrong, and for a variable adds
    // that the fault lies in its value, which the spelling alone would not show.
    auto bad = [&] {
        return Fail(begin, "expected " + what + ", got " + Quoted(token) +
                               (variable ? " (its value is not a number)" : ""));
    };
    std::size_t i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == U'+' || digits[i] == U'-')) negative = digits[i++] == U'-';
    unsigned base = 10;
    // The prefix comes after the sign, so -0x10 is -16. It has to be followed by a digit: 0x alone
    // leaves nothing to read and is refused below.
    if (i + 1 < digits.size() && digits[i] == U'0' && Lower(digits[i + 1]) == U'x') {
        base = 16;
        i += 2;
    }
    if (i == digits.size()) return bad();
    std::int64_t magnitude = 0;
    bool tooLarge = false;
    for (; i < digits.size(); ++i) {
        char32_t c = Lower(digits[i]);
        // 99 stands for no digit at all, being larger than either base. A letter from a to f has a
        // value of 10 or more, so it is refused in a decimal number by the same comparison.
        unsigned digit = c >= U'0' && c <= U'9' ? c - U'0' : c >= U'a' && c <= U'f' ? c - U'a' + 10 : 99;
        if (digit >= base) return bad();
        // The limit is 0x80000000, one more than the largest positive value, so that -2147483648
        // can be read. Beyond it the magnitude is set back to 0x80000001 each time, which keeps
        // the product small however many digits follow.
        magnitude = magnitude * base + digit;
        // Past the range already: keep reading, so that a bad digit later is still named.
        if (magnitude > 0x80000000LL) {
            tooLarge = true;
            magnitude = 0x80000001LL;
        }
    }
    std::int64_t signedValue = negative ? -magnitude : magnitude;
    // Catches what the magnitude alone lets through: 2147483648 is within the limit above but fits
    // only with a minus sign.
    if (tooLarge || signedValue > INT32_MAX || signedValue < INT32_MIN) {
        return Fail(begin, "number out of range: " + Quoted(token) + " is not between -2147483648 and 2147483647");
    }
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

// Escapes and variables have been resolved by the lexer by now, so the token's bytes and pieces
// are ready for the caller to take over together.
bool LineReader::ReadString(const char* what, Token& token) {
    if (!Take(token)) return false;
    if (token.kind != TokenKind::String) {
        return Fail(token.begin, std::string("expected ") + what + ", got " + Quoted(token));
    }
    Note(token);
    return true;
}

// The raw form: a function number, then options in any order, each at most once. It stops in front
// of an arrow or the end of the line without taking it, and the caller relies on that.
bool LineReader::ReadCall(Call& call) {
    if (!ReadNumber("a function number", call.function)) return false;
    bool seenData = false, seenLength = false, seenPosition = false, seenBuffer = false;
    while (true) {
        const Token* peeked = nullptr;
        if (!Peek(peeked)) return false;
        if (peeked->kind == TokenKind::End || peeked->kind == TokenKind::Arrow) break;
        // A copy, because Take empties the token that peeked points to, while the option is still
        // needed for messages and for the note.
        Token option = *peeked;
        const std::string word = peeked->kind == TokenKind::Word ? Word(*peeked) : std::string();
        // Maps the option to its own flag, so one pointer answers both whether the word is known
        // and whether it was given before. A string gives an empty word and is refused here as
        // unexpected.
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
            call.dataPieces = text.pieces;
        } else {
            std::int32_t value = 0;
            // Taken before the number is read, so that a value out of range is reported at the
            // number.
            const std::size_t at = Here();
            if (word == "position" ? !ReadPosition("a position", value)
                                   : !ReadNumber(word == "length" ? "a length" : "a buffer size", value)) {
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
    // Left until all options are read, because data may come after the others. The flag records
    // that the length was derived and not written in the script.
    if (!seenLength) {
        call.length = static_cast<std::int32_t>(call.data.size());
        call.lengthIsDataSize = true;
    }
    return true;
}

bool LineReader::ReadNamed(const hllapi::FunctionInfo& info, Call& call) {
    // The table row supplies the defaults; the operand and then the named words replace them. This
    // order lets what the line spells out win over the table.
    call.function = info.number;
    call.data = std::string(info.fixedData);
    call.buffer = info.bufferBytes;
    call.position = info.defaultPosition;
    std::optional<std::int32_t> operandLength;
    if (!ReadOperand(info, call, operandLength)) return false;
    // A length given as the operand comes first, then a fixed one from the table, where a negative
    // entry means none, and last the size of the data. It has to follow ReadOperand, which may
    // have replaced the data.
    call.length = operandLength        ? *operandLength
                  : info.scriptLength >= 0 ? info.scriptLength
                                           : static_cast<std::int32_t>(call.data.size());
    call.lengthIsDataSize = !operandLength && info.scriptLength < 0;
    return ReadNamedWords(info, call);
}

// The operand the named form takes after its name, by the function's table row; a length
// given there is the call's length.
bool LineReader::ReadOperand(const hllapi::FunctionInfo& info, Call& call,
                             std::optional<std::int32_t>& operandLength) {
    const std::string name(info.scriptName);
    switch (info.scriptOperand) {
        case hllapi::ScriptOperand::None:
            return true;
        case hllapi::ScriptOperand::SessionName:
            return ReadSessionOperand(info, call);
        case hllapi::ScriptOperand::Text: {
            Token token;
            if (!ReadString(("a string after " + name).c_str(), token)) return false;
            call.data = token.bytes;
            call.dataPieces = token.pieces;
            return true;
        }
        case hllapi::ScriptOperand::Position:
            return ReadPosition("a position after " + name, call.position);
        case hllapi::ScriptOperand::Length: {
            const std::size_t at = Here();
            std::int32_t value = 0;
            if (!ReadNumber(("a number after " + name).c_str(), value)) return false;
            if (value > kMaxBufferArgument) return Fail(at, TooLong(value));
            operandLength = value;
            return true;
        }
        case hllapi::ScriptOperand::Mode:
            return ReadModeOperand(info, call);
    }
    return true;
}

// A session's letter, a string or ${NAME} alone; a form with a session of its own may leave
// it out.
bool LineReader::ReadSessionOperand(const hllapi::FunctionInfo& info, Call& call) {
    const std::string name(info.scriptName);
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
    // Only a form with data of its own may go without a name, and that data was already put in the
    // call by ReadNamed. Without it, a missing name falls through to the error below.
    if (!info.fixedData.empty() &&
        (peeked->kind == TokenKind::End || peeked->kind == TokenKind::Arrow || keyword)) {
        return true;
    }
    Token token;
    Take(token);
    // A single letter needs no quotes. It is passed on in the case it was typed, since only the
    // test folds it.
    const bool letter = token.kind == TokenKind::Word && token.end == token.begin + 1 &&
                        Lower(line_[token.begin]) >= U'a' && Lower(line_[token.begin]) <= U'z';
    // ${SESSION} alone names the session as a string holding its value would.
    const bool variable = token.kind == TokenKind::Word && token.end > token.begin + 3 &&
                          line_.substr(token.begin, 2) == U"${" && line_[token.end - 1] == U'}';
    if (variable) {
        Token value;
        std::size_t after = token.begin;
        if (!AppendVariable(token.begin, after, value)) return false;
        // Characters left after the first closing brace mean that the word is not one variable
        // alone, so part of it would otherwise be dropped without notice.
        if (after != token.end) {
            return Fail(token.begin, "expected a session name (a letter or a string) after " + name +
                                         ", got " + Quoted(token));
        }
        call.data = value.bytes;
        call.dataPieces = value.pieces;
    } else if (token.kind == TokenKind::String) {
        call.data = token.bytes;
        call.dataPieces = token.pieces;
    } else if (letter) {
        call.data = std::string(1, static_cast<char>(line_[token.begin]));
    } else {
        return Fail(token.begin, "expected a session name (a letter or a string) after " + name +
                                     ", got " + Quoted(token));
    }
    Note(token);
    return true;
}

// One of the function's mode letters, in either case.
bool LineReader::ReadModeOperand(const hllapi::FunctionInfo& info, Call& call) {
    const std::string name(info.scriptName);
    Token token;
    if (!Take(token)) return false;
    std::string letters;
    // Joins the letters for the message: three modes A, B and C come out as A, B or C.
    for (std::size_t k = 0; k < info.modes.size(); ++k) {
        letters += k == 0 ? "" : k + 1 == info.modes.size() ? " or " : ", ";
        letters += info.modes[k];
    }
    // Shifts a letter to upper case. Any other character is shifted by the same amount and lands
    // outside A to Z, so the range check refuses it before it is narrowed to a char.
    const char32_t c = token.kind == TokenKind::Word && token.end == token.begin + 1
                           ? Lower(line_[token.begin]) - U'a' + U'A'
                           : U'\0';
    if (c < U'A' || c > U'Z' || info.modes.find(static_cast<char>(c)) == std::string_view::npos) {
        return Fail(token.begin, "expected " + letters + " after " + name + ", got " + Quoted(token));
    }
    call.data = std::string(info.dataPrefix) + static_cast<char>(c);
    Note(token);
    return true;
}

// The form's position and length words up to -> or the end of the line, each once, and the
// ones the function cannot go without.
bool LineReader::ReadNamedWords(const hllapi::FunctionInfo& info, Call& call) {
    const std::string name(info.scriptName);
    const std::string lengthName(info.lengthName);
    std::string options;
    // The words this form accepts, each with a comma after it, so the list runs straight on into
    // the rest of the message and is simply empty for a form without words.
    if (!info.positionWord.empty()) options += "'" + std::string(info.positionWord) + " N', ";
    if (info.lengthWord) options += "'" + lengthName + " N', ";
    bool seenPosition = false, seenLength = false;
    while (true) {
        const Token* peeked = nullptr;
        if (!Peek(peeked)) return false;
        if (peeked->kind == TokenKind::End || peeked->kind == TokenKind::Arrow) break;
        Token option = *peeked;
        const std::string word = option.kind == TokenKind::Word ? Word(option) : std::string();
        // A word counts only if the table row gives the form that word, so a length on a form that
        // takes none is reported as unexpected and not ignored.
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
        if (seen == &seenPosition ? !ReadPosition("a position", value)
                                  : !ReadNumber(("a " + lengthName).c_str(), value)) {
            return false;
        }
        if (seen == &seenPosition) {
            call.position = value;
        } else if (value > kMaxBufferArgument) {
            return Fail(at, TooLong(value));
        } else {
            call.length = value;
            // The length now stands in the script, even if it happens to equal the size of the
            // data.
            call.lengthIsDataSize = false;
        }
    }
    // Checked after the loop because the words may come in either order. The error points at the
    // arrow or the end of the line, where the missing word could have stood.
    if (info.positionRequired && !seenPosition) {
        return Fail(Here(), "expected '" + std::string(info.positionWord) + " N' after " + name +
                                ": it needs a position");
    }
    if (info.lengthRequired && !seenLength) {
        return Fail(Here(), "expected '" + lengthName + " N' after " + name + ": it needs a " + lengthName);
    }
    return true;
}

// The words after `->` up to the end of the line: expectations, each kept with its spelling,
// and the line's own within, timeout and required.
bool LineReader::ReadExpectations(Statement& statement) {
    bool seen[10] = {};
    while (true) {
        Token token;
        if (!Take(token)) return false;
        if (token.kind == TokenKind::End) {
            // An arrow with nothing after it is refused. A rule of the line is enough by itself,
            // and within 0 counts as given because only a negative value means unset.
            if (statement.expectations.empty() && statement.withinMs < 0 && statement.timeoutMs < 0 &&
                !statement.required) {
                return Fail(token.begin, std::string("expected ") + std::string(kExpectations) +
                                             " after ->");
            }
            return true;
        }
        const std::string word = token.kind == TokenKind::Word ? Word(token) : std::string();
        // The order matters: ReadExpectation and ReadLineRule switch on the index, and the tests
        // below use it as well. A new word belongs at the end, and seen must grow with the list.
        static constexpr std::string_view kWords[] = {"rc",      "length",   "data",    "has",
                                                      "at",      "within",   "timeout", "required",
                                                      "version", "result"};
        std::size_t which = std::size(kWords);
        for (std::size_t k = 0; k < std::size(kWords); ++k) {
            if (word == kWords[k]) which = k;
        }
        if (which == std::size(kWords)) {
            return Fail(token.begin, "unknown expectation " + Quoted(token) + ": expected " +
                                         std::string(kExpectations));
        }
        // Each has and at checks more of the buffer; a second rc, length, data, within, timeout
        // or required could only repeat or contradict the first.
        const bool many = which == 3 || which == 4;
        if (seen[which] && !many) return Fail(token.begin, "repeated expectation '" + word + "'");
        seen[which] = true;
        // Marks where this expectation's tokens begin among the noted ones. Its text is then made
        // from those alone, one blank between them, however the line was spaced.
        const std::size_t first = spelled_.size();
        Note(token);
        // within, timeout and required set fields of the statement and add no expectation, but
        // their tokens are still noted and so appear in the statement's text.
        if (which >= 5 && which <= 7) {
            if (!ReadLineRule(which, token, statement)) return false;
            continue;
        }
        Expectation expectation;
        // version and result belong to the lines of the entry points beside WinHLLAPI.
        if (!ReadExpectation(which, expectation) || !Allowed(statement, expectation.kind, token.begin)) {
            return false;
        }
        for (std::size_t k = first; k < spelled_.size(); ++k) {
            if (k != first) expectation.text += ' ';
            expectation.text += Source(spelled_[k].begin, spelled_[k].end);
        }
        statement.expectations.push_back(std::move(expectation));
    }
}

// What follows an expectation's word (rc, length, data, has, at, version, result: which is its
// place in that list).
bool LineReader::ReadExpectation(std::size_t which, Expectation& expectation) {
    const std::size_t at = Here();
    switch (which) {
        case 0:
            expectation.kind = ExpectationKind::ReturnCode;
            return ReadNumber("a return code after rc", expectation.number);
        case 1:
            expectation.kind = ExpectationKind::Length;
            return ReadNumber("a length after length", expectation.number);
        case 2:
        case 3: {
            expectation.kind = which == 2 ? ExpectationKind::Data : ExpectationKind::Has;
            Token text;
            const bool ok = ReadString(which == 2 ? "a string after data" : "a string after has", text);
            expectation.bytes = text.bytes;
            expectation.pieces = text.pieces;
            return ok;
        }
        case 4: {
            expectation.kind = ExpectationKind::At;
            if (!ReadPosition("a position after at", expectation.number)) return false;
            // Only a plain number can fail here, since the row and column form never gives less
            // than 1.
            if (expectation.number < 1) {
                return Fail(at, "expected a position of 1 or more after at, got " +
                                    std::to_string(expectation.number));
            }
            Token text;
            const bool ok = ReadString("a string after the position", text);
            expectation.bytes = text.bytes;
            expectation.pieces = text.pieces;
            return ok;
        }
        case 8: {
            expectation.kind = ExpectationKind::Version;
            std::uint16_t version = 0;
            const bool ok = ReadVersion("a version M.N after version", version);
            expectation.number = version;
            return ok;
        }
        default:
            expectation.kind = ExpectationKind::Result;
            return ReadNumber("a number after result", expectation.number);
    }
}

// What follows within, timeout or required (5, 6 and 7 in the list of words): a rule of the
// line, not an expectation of its result.
bool LineReader::ReadLineRule(std::size_t which, const Token& word, Statement& statement) {
    const std::size_t at = Here();
    // Startup and cleanup lines refuse within as soon as the word is read, so the error is placed
    // at the word and not at the number after it.
    if (which == 5) {
        if (statement.kind == StatementKind::Startup || statement.kind == StatementKind::Cleanup) {
            return Fail(word.begin, "within is for calls and async lines");
        }
        std::int32_t ms = 0;
        if (!ReadNumber("milliseconds after within", ms)) return false;
        if (ms < 0) return Fail(at, "expected 0 or more milliseconds after within, got " + std::to_string(ms));
        statement.withinMs = ms;
        return true;
    }
    // Unlike within, which accepts 0, a time limit has to be at least 1 millisecond.
    if (which == 6) {
        std::int32_t ms = 0;
        if (!ReadNumber("milliseconds after timeout", ms)) return false;
        if (ms < 1 || ms > kMostTimeoutMs) {
            return Fail(at, "expected milliseconds from 1 to " + std::to_string(kMostTimeoutMs) +
                                " after timeout, got " + std::to_string(ms));
        }
        statement.timeoutMs = ms;
        return true;
    }
    statement.required = true;
    return true;
}

// Shared by plain and async lines. It takes the call's first token already read, because its
// callers had to look at that word to choose their own path.
bool LineReader::ReadAnyCall(const Token& first, Call& call) {
    const std::string word = first.kind == TokenKind::Word ? Word(first) : std::string();
    const hllapi::FunctionInfo* info = word.empty() ? nullptr : hllapi::FindFunctionByScriptName(word);
    if (word == "call") return ReadCall(call);
    if (info != nullptr) return ReadNamed(*info, call);
    return Fail(first.begin, "unknown statement " + Quoted(first) + ": expected call, pause, startup, cleanup, async, " +
                                 NamedForms() + ", set, columns, include, teardown or a comment");
}

bool LineReader::ReadVersion(const char* what, std::uint16_t& version) {
    Token token;
    if (!Take(token)) return false;
    // M.N, each 0-255: the two bytes of the version word.
    const std::string text = token.kind == TokenKind::Word ? Word(token) : std::string();
    const std::size_t dot = text.find('.');
    // At most three digits are taken, so the value stays below 1000 and cannot overflow before it
    // is compared with 255. Signs and hexadecimal are not accepted here, unlike in ReadNumber.
    auto number = [](std::string_view digits, unsigned& value) {
        if (digits.empty() || digits.size() > 3) return false;
        value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value <= 255;
    };
    unsigned major = 0, minor = 0;
    // Only the first dot splits, so in 1.2.3 the second part is 2.3, where the dot is not a digit
    // and the version is refused.
    if (dot == std::string::npos || !number(std::string_view(text).substr(0, dot), major) ||
        !number(std::string_view(text).substr(dot + 1), minor)) {
        return Fail(token.begin, std::string("expected ") + what + " (each 0-255), got " + Quoted(token));
    }
    // The major number goes in the low byte and the minor in the high byte: 2.1 becomes 2 + 1 *
    // 256 = 258, or 0x0102.
    version = static_cast<std::uint16_t>(major | minor << 8);
    Note(token);
    return true;
}

// Says which expectations fit which kind of line: a startup line has no length or result, a
// cleanup line has only a result, and an async line has a result only with cancel. Calls take
// neither version nor result.
bool LineReader::Allowed(const Statement& statement, ExpectationKind kind, std::size_t at) {
    const char* word = kind == ExpectationKind::ReturnCode ? "rc"
                       : kind == ExpectationKind::Length   ? "length"
                       : kind == ExpectationKind::Version  ? "version"
                       : kind == ExpectationKind::Result   ? "result"
                                                           : "data, has and at";
    bool allowed = true;
    switch (statement.kind) {
        case StatementKind::Startup:
            allowed = kind != ExpectationKind::Length && kind != ExpectationKind::Result;
            break;
        case StatementKind::Cleanup:
            allowed = kind == ExpectationKind::Result;
            break;
        case StatementKind::Async:
            allowed = kind != ExpectationKind::Version && (kind != ExpectationKind::Result || statement.cancel);
            break;
        default:
            allowed = kind != ExpectationKind::Version && kind != ExpectationKind::Result;
    }
    if (allowed) return true;
    const std::string where = statement.kind == StatementKind::Startup   ? "a startup line"
                              : statement.kind == StatementKind::Cleanup ? "a cleanup line"
                              : statement.kind == StatementKind::Async
                                  ? (kind == ExpectationKind::Version ? "an async line" : "an async line without cancel")
                                                                         : "a call";
    // The label for data, has and at is plural and is the only one with blanks in it, so a blank
    // decides between is and are.
    return Fail(at, std::string(word) + (std::string(word).find(' ') == std::string::npos ? " is" : " are") +
                        " not for " + where);
}

// Closes the lines that take no arrow. The arrow gets a message of its own because it is a likely
// thing to write there, while a comment counts as the end and is accepted.
bool LineReader::ExpectEnd(const std::string& name) {
    Token rest;
    if (!Take(rest)) return false;
    if (rest.kind == TokenKind::Arrow) return Fail(rest.begin, name + " makes no call, so it takes no expectations");
    if (rest.kind != TokenKind::End) {
        return Fail(rest.begin, "unexpected " + Quoted(rest) + " after " + name + ": expected the end of the line");
    }
    return true;
}

// set NAME "text" or set NAME 42: the value is read before the name is defined, so a set may
// use the value it replaces.
bool LineReader::ReadSet() {
    Token name;
    if (!Take(name)) return false;
    const std::u32string_view spelled = line_.substr(name.begin, name.end - name.begin);
    // A string token starts with a quote and is not a Word, so a name in quotes is refused, and so
    // is one that starts with a digit.
    bool valid = name.kind == TokenKind::Word && !spelled.empty() && IsNameStart(spelled[0]);
    for (char32_t c : spelled) valid = valid && IsNameChar(c);
    if (!valid) {
        return Fail(name.begin, "expected a variable name (letters, digits and _) after set, got " + Quoted(name));
    }
    const Token* peeked = nullptr;
    if (!Peek(peeked)) return false;
    Value value;
    // A string keeps its pieces, so a variable built from a secret carries the mark along. A
    // secret without quotes goes to ReadNumber instead and is refused there.
    if (peeked->kind == TokenKind::String) {
        Token text;
        Take(text);
        value.bytes = text.bytes;
        value.pieces = text.pieces;
    } else {
        std::int32_t number = 0;
        if (!ReadNumber(("a string or a number after set " + Source(name.begin, name.end)).c_str(), number)) {
            return false;
        }
        // Stored as decimal text, whatever way it was written: after set N 0x10, the value of N is
        // 16.
        value.bytes = std::to_string(number);
    }
    // The scope is changed only after the whole line has proved right, so a line with an error
    // defines nothing.
    if (!ExpectEnd("set")) return false;
    scope_.defined[Source(name.begin, name.end)] = std::move(value);
    return true;
}

bool LineReader::ReadColumns() {
    const std::size_t at = Here();
    std::int32_t columns = 0;
    if (!ReadNumber("a number of columns after columns", columns)) return false;
    if (columns < 1 || columns > kMostColumns) {
        return Fail(at, "expected columns from 1 to " + std::to_string(kMostColumns) + ", got " +
                            std::to_string(columns));
    }
    if (!ExpectEnd("columns")) return false;
    // Set last, as in ReadSet, so a faulty line leaves the width as it was. The scope is shared
    // with included files, so a width set in one of them stays in force after it ends.
    scope_.columns = columns;
    return true;
}

bool LineReader::Read(Statement& statement, LineKind& kind, std::string& includeName) {
    // Blank lines and comments succeed with this kind. It is replaced only when a line has been
    // read in full.
    kind = LineKind::Nothing;
    Token first;
    if (!Take(first)) return false;
    if (first.kind == TokenKind::End) return true;
    const std::string word = first.kind == TokenKind::Word ? Word(first) : std::string();
    Note(first);
    if (word == "set") {
        if (!ReadSet()) return false;
        kind = LineKind::Set;
        return true;
    }
    if (word == "columns") {
        if (!ReadColumns()) return false;
        kind = LineKind::Columns;
        return true;
    }
    if (word == "teardown") {
        if (!ExpectEnd("teardown")) return false;
        kind = LineKind::Teardown;
        return true;
    }
    if (word == "include") {
        Token name;
        if (!ReadString("a file name in quotes after include", name)) return false;
        // The name is printed with every error of the file it names.
        if (!name.pieces.empty()) return Fail(name.begin, "a secret cannot name a file to include: it would be printed");
        if (!ExpectEnd("include")) return false;
        // The name was turned into the ANSI code page like any string, but paths are handled as
        // UTF-8 here, so it is converted back.
        includeName = platform::utf8::FromWide(codePage_.FromAnsi(name.bytes));
        kind = LineKind::Include;
        return true;
    }
    if (word == "startup" || word == "cleanup" || word == "async") {
        if (!ReadEntryLine(word, statement)) return false;
    } else if (word == "pause") {
        statement.kind = StatementKind::Pause;
        const std::size_t at = Here();
        if (!ReadNumber("milliseconds after pause", statement.pauseMs)) return false;
        if (statement.pauseMs < 0) {
            return Fail(at, "expected 0 or more milliseconds after pause, got " +
                                std::to_string(statement.pauseMs));
        }
        if (!ExpectEnd("pause")) return false;
    } else {
        statement.kind = StatementKind::Call;
        if (!ReadAnyCall(first, statement.call)) return false;
        Token rest;
        // ReadAnyCall stops only at an arrow or at the end of the line, so nothing else can turn
        // up here and no error is needed for it.
        if (!Take(rest)) return false;
        if (rest.kind == TokenKind::Arrow) {
            Note(rest);
            if (!ReadExpectations(statement)) return false;
        }
    }
    // One blank goes between the tokens, whatever the line had. Comments are never noted, so they
    // are not part of the text.
    for (std::size_t k = 0; k < spelled_.size(); ++k) {
        if (k != 0) statement.text += ' ';
        statement.text += Source(spelled_[k].begin, spelled_[k].end);
    }
    kind = LineKind::Statement;
    return true;
}

// A line of the entry points beside WinHLLAPI after its word: startup with its version,
// cleanup, or async with cancel and its call; then its expectations, if any.
bool LineReader::ReadEntryLine(const std::string& word, Statement& statement) {
    if (word == "startup") {
        statement.kind = StatementKind::Startup;
        const Token* peeked = nullptr;
        if (!Peek(peeked)) return false;
        // The version may be left out, and the statement then keeps the one it started with.
        // Anything else that is not a word is left for the check at the end of this method.
        if (peeked->kind == TokenKind::Word && !ReadVersion("a version M.N after startup", statement.version)) {
            return false;
        }
    } else if (word == "cleanup") {
        statement.kind = StatementKind::Cleanup;
    } else {
        statement.kind = StatementKind::Async;
        Token call;
        if (!Take(call)) return false;
        // cancel is an optional word in front of the call, so the call's first token is taken
        // after it. It is recorded before the expectations are read because Allowed accepts result
        // only when it is set.
        if (call.kind == TokenKind::Word && Word(call) == "cancel") {
            statement.cancel = true;
            Note(call);
            if (!Take(call)) return false;
        }
        Note(call);
        if (!ReadAnyCall(call, statement.call)) return false;
    }
    Token rest;
    if (!Take(rest)) return false;
    if (rest.kind == TokenKind::Arrow) {
        Note(rest);
        return ReadExpectations(statement);
    }
    // Needed for startup and cleanup, which do not read up to an arrow by themselves; a call has
    // already stopped at one or at the end.
    if (rest.kind != TokenKind::End) {
        return Fail(rest.begin, "unexpected " + Quoted(rest) + " after " + word + ": expected -> or the end of the line");
    }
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
    if (!platform::utf8::Decode(bytes, line.text, badAt)) {
        // The number of characters decoded before the bad byte serves as its index, so the column
        // counts characters here as it does in other errors. This relies on Decode leaving those
        // characters in the text.
        line.failure = Failure{line.text.size(),
                               "the file is not UTF-8: byte 0x" +
                                   Hex(static_cast<unsigned char>(bytes[badAt]), 2) +
                                   " does not begin a character"};
    }
    return line;
}

struct LineRead {
    LineKind kind = LineKind::Nothing;
    Statement statement;
    std::string includeName;
    std::optional<ParseError> error;
};

LineRead ReadOneLine(std::string_view fileName, std::int32_t number, std::string_view bytes,
                     const platform::CodePage& codePage, Scope& scope) {
    LineRead read;
    // Takes off the carriage return of a line that ended in CR LF. Only one is removed; any other
    // is read as part of the line.
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    auto error = [&](const Failure& failure) {
        // Resets the kind on an error, so a caller that looks only at it does not act on a line
        // read halfway.
        read.kind = LineKind::Nothing;
        read.error = ParseError{std::string(fileName), number, static_cast<std::int32_t>(failure.at) + 1,
                                failure.what};
        return read;
    };
    // Must stay alive as long as the reader, which only holds a view of its text.
    DecodedLine line = DecodeLine(bytes);
    if (line.failure) return error(*line.failure);
    LineReader reader(line.text, codePage, scope);
    if (!reader.Read(read.statement, read.kind, read.includeName)) return error(reader.failure());
    // Only here are the file and line put on the statement, because the reader knows neither.
    if (read.kind == LineKind::Statement) {
        read.statement.file = std::string(fileName);
        read.statement.line = number;
    }
    return read;
}

// The words of a `# tags:` comment line; false for any other line.
bool TagsOf(std::string_view line, std::vector<std::string>& tags) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#') return false;
    // Blanks around the hash are optional, but the word must be spelled tags: in lower case. The
    // line # tags: smoke slow adds smoke and slow.
    i = line.find_first_not_of(" \t", i + 1);
    constexpr std::string_view kTags = "tags:";
    if (i == std::string_view::npos || line.substr(i, kTags.size()) != kTags) return false;
    i += kTags.size();
    while (true) {
        // Carriage returns are skipped as well, because this gets the raw line before ReadOneLine
        // has trimmed it; otherwise the last tag of a CR LF file would end in one.
        i = line.find_first_not_of(" \t\r", i);
        if (i == std::string_view::npos) return true;
        std::size_t end = line.find_first_of(" \t\r", i);
        if (end == std::string_view::npos) end = line.size();
        tags.emplace_back(line.substr(i, end - i));
        i = end;
    }
}

bool IsCommentOrBlank(std::string_view line) {
    const std::size_t i = line.find_first_not_of(" \t\r");
    return i == std::string_view::npos || line[i] == '#';
}

// Reads a script and, in place, what it includes.
class FileParser {
public:
    // One scope serves the script and everything it includes, so a variable set in an included
    // file can be used after the include line.
    FileParser(const platform::CodePage& codePage, const ParseContext& context, ParseResult& result)
        : codePage_(codePage), scope_{context, {}, context.columns}, result_(result) {}

    void Parse(const std::string& fileName, std::string_view bytes, bool top) {
        // The mark may stand at the start of an included file too. Left in place, it would become
        // part of the first word.
        if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
        chain_.push_back(fileName);
        // Tags count only in the comments above the first real line of the script that is run; an
        // included file adds none.
        bool leading = top;
        std::int32_t number = 0;
        std::size_t start = 0;
        // A last line without a line feed is still read, and a line feed at the very end does not
        // produce an extra empty line.
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string_view::npos) end = bytes.size();
            const std::string_view text = bytes.substr(start, end - start);
            start = end + 1;
            ++number;
            if (leading && !IsCommentOrBlank(text)) leading = false;
            // A tags line is a comment still: it must be UTF-8 like any other.
            if (leading) TagsOf(text, result_.script.tags);
            LineRead line = ReadOneLine(fileName, number, text, codePage_, scope_);
            // An error drops only this line and reading goes on. A failed set leaves its variable
            // undefined, so lines that use it are reported as well.
            if (line.error) {
                result_.errors.push_back(std::move(*line.error));
                continue;
            }
            // For errors about a line as a whole, which have no token to point at. It refers to
            // locals of this turn of the loop and must not be kept beyond it.
            auto error = [&](std::string what) {
                result_.errors.push_back({fileName, number, FirstColumn(text), std::move(what)});
            };
            switch (line.kind) {
                case LineKind::Statement:
                    result_.script.statements.push_back(std::move(line.statement));
                    break;
                case LineKind::Teardown:
                    if (!top) {
                        error("teardown belongs to the script that is run, not to one it includes");
                    } else if (result_.script.teardownAt != Script::kNoTeardown) {
                        error("a second teardown: the script's teardown began at line " +
                              std::to_string(teardownLine_));
                    } else {
                        // The index of the first statement after the line, so statements below it
                        // are the script's body. With three statements read before, included ones
                        // counted, it is 3; it equals the number of statements if none follow.
                        result_.script.teardownAt = result_.script.statements.size();
                        teardownLine_ = number;
                    }
                    break;
                case LineKind::Include:
                    Include(fileName, line.includeName, error);
                    break;
                default:
                    break;
            }
        }
        // Takes the file off the chain again, so a file may be included twice in a row; only one
        // that is still being read makes a cycle.
        chain_.pop_back();
    }

private:
    // The column of the line's first character that is not a blank.
    static std::int32_t FirstColumn(std::string_view text) {
        std::u32string characters;
        std::size_t badAt = 0;
        platform::utf8::Decode(text, characters, badAt);
        std::size_t i = 0;
        while (i < characters.size() && IsBlank(characters[i])) ++i;
        return static_cast<std::int32_t>(i) + 1;
    }

    template <class Error>
    void Include(const std::string& fileName, const std::string& name, Error& error) {
        const std::string path = IncludedName(fileName, name);
        if (std::find(chain_.begin(), chain_.end(), path) != chain_.end()) {
            std::string cycle;
            // Spells the loop from the file's first appearance: with a and b being read, an
            // include of a gives a includes b includes a.
            for (auto it = std::find(chain_.begin(), chain_.end(), path); it != chain_.end(); ++it) {
                cycle += *it + " includes ";
            }
            error("include cycle: " + cycle + path);
            return;
        }
        // The chain also holds the script itself, so with a limit of 16 there can be 16 includes
        // nested below it.
        if (chain_.size() > static_cast<std::size_t>(kMostIncludeDepth)) {
            error("includes nest deeper than " + std::to_string(kMostIncludeDepth) + " files");
            return;
        }
        const ParseContext& context = scope_.context;
        std::string bytes, why;
        // A caller without a way to read files leaves this unset, and include is then an ordinary
        // error of the line.
        if (!context.readFile) {
            error("include needs a script file: " + path + " cannot be read here");
            return;
        }
        if (!context.readFile(path, bytes, why)) {
            error("cannot include " + path + ": " + why);
            return;
        }
        // Reads the included file to its end before the next line of this one, so its statements
        // land where the include line stands. Its errors carry its own name and line numbers.
        Parse(path, bytes, false);
    }

    const platform::CodePage& codePage_;
    Scope scope_;
    ParseResult& result_;
    std::vector<std::string> chain_;  // the file being read, and the ones that include it
    std::int32_t teardownLine_ = 0;
};

}  // namespace

std::string ParseError::Text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + what;
}

std::string IncludedName(std::string_view from, std::string_view name) {
    // A leading separator of either kind or a colon as the second character makes a name absolute,
    // and it is returned unchanged. Any other name is taken as relative to the including file's
    // folder.
    const bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                          (name.size() > 1 && name[1] == ':');
    const std::size_t slash = from.find_last_of("/\\");
    if (absolute || slash == std::string_view::npos) return std::string(name);
    // In the separator the including name uses, so the report names one file one way.
    std::string joined = std::string(from.substr(0, slash + 1)) + std::string(name);
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(slash), joined.end(), from[slash] == '/' ? '\\' : '/',
                 from[slash]);
    return joined;
}

ParseResult ParseScript(std::string_view fileName, std::string_view bytes,
                        const platform::CodePage& codePage, const ParseContext& context) {
    ParseResult result;
    result.script.fileName = std::string(fileName);
    FileParser parser(codePage, context, result);
    parser.Parse(std::string(fileName), bytes, true);
    // One error anywhere leaves nothing to run, so a script never runs in part. The teardown index
    // is cleared along with the statements, as it would point into an empty list. error is the
    // first one met, and errors keeps them all.
    if (!result.errors.empty()) {
        result.script.statements.clear();
        result.script.teardownAt = Script::kNoTeardown;
        result.error = result.errors.front();
    }
    return result;
}

struct LineParser::State {
    // The context is copied first and the scope then refers to that copy, not to the caller's
    // object. This depends on the order of the members: context has to be declared before scope.
    explicit State(const ParseContext& given) : context(given), scope{context, {}, context.columns} {}
    ParseContext context;
    Scope scope;
};

LineParser::LineParser(std::string fileName, const platform::CodePage& codePage, const ParseContext& context)
    : fileName_(std::move(fileName)), codePage_(codePage), state_(std::make_unique<State>(context)) {}

// Defined here, where State is complete, because the unique_ptr needs the full type in order to
// delete it.
LineParser::~LineParser() = default;

LineResult LineParser::Next(std::string_view line) {
    // Counts every line handed in, blank and faulty ones included, so the numbers in errors match
    // the input.
    ++line_;
    if (line_ == 1 && line.substr(0, kBom.size()) == kBom) line.remove_prefix(kBom.size());
    // The scope lives in state_, so what one line sets is there for the next call. A set line, a
    // columns line, a comment or a blank line returns neither a statement nor an error.
    LineRead read = ReadOneLine(fileName_, line_, line, codePage_, state_->scope);
    LineResult result;
    if (read.error) {
        result.error = std::move(read.error);
    } else if (read.kind == LineKind::Include || read.kind == LineKind::Teardown) {
        // One statement is answered at a time here: there is no file to include from and no end
        // that a teardown would wait for.
        result.error = ParseError{fileName_, line_, 1,
                                  std::string(read.kind == LineKind::Include ? "include" : "teardown") +
                                      " needs a script file: standard input takes one statement a line"};
    } else if (read.kind == LineKind::Statement) {
        result.statement = std::move(read.statement);
    }
    return result;
}

}  // namespace script
