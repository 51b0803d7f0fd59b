// The C++ emitter. The program carries a small copy of the runner's judging (expectations,
// `within`'s 50 ms beat, guard bytes, report texts), so it reports each statement as the
// runner would; the statements themselves become one block each.
#include "script/EmitCpp.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hllapi/Functions.h"
#include "hllapi/ReturnCodes.h"

namespace script {

namespace {

// The helpers the programs start with: loading, the call with its guard bytes, the checks and
// the report texts, each part only where a statement needs it. Kept in step with the engine
// and the report by the tests that run a program and the runner side by side.
constexpr std::string_view kCommon = R"cpp(
// MSVC's <windows.h> would otherwise make min and max macros, and std::min a syntax error.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

WinHllapiFn winHllapi = nullptr;
int passed = 0;
int failed = 0;

)cpp";

constexpr std::string_view kReport = R"cpp(
void Report(const std::string& where, const char* verdict, const std::string& text,
            const std::string& details) {
    std::string line = where + ": " + verdict + "  " + text;
    if (!details.empty()) line += "  " + details;
    line += "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

)cpp";

constexpr std::string_view kCallHelpers = R"cpp(
// What one call left: the buffer, the length argument, the return code (which this interface
// returns in the position argument) and how far the library wrote past the buffer.
struct Result {
    std::string buffer;
    int length = 0;
    int rc = 0;
    std::size_t overrun = 0;
};

// The bytes after each buffer: a pattern no common fill matches, so that a library that writes
// past the buffer it was given is caught.
const std::size_t kGuardBytes = 8192;

unsigned char GuardByte(std::size_t i) {
    return static_cast<unsigned char>(0x81 + (i * 37 + i / 125) % 125);
}

// One WinHLLAPI call of function with a buffer of bufferBytes bytes (data first, zero bytes
// after it), the length argument and the position argument.
Result Call(int function, const std::string& data, std::size_t bufferBytes, int length,
            int position) {
    std::string memory(bufferBytes + kGuardBytes, '\0');
    std::copy(data.begin(), data.end(), memory.begin());
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        memory[bufferBytes + i] = static_cast<char>(GuardByte(i));
    }
    Result result;
    result.length = length;
    result.rc = position;
    int number = function;
    winHllapi(&number, &memory[0], &result.length, &result.rc);
    for (std::size_t i = kGuardBytes; i > 0; --i) {
        if (static_cast<unsigned char>(memory[bufferBytes + i - 1]) != GuardByte(i - 1)) {
            result.overrun = i;
            break;
        }
    }
    memory.resize(bufferBytes);
    result.buffer = std::move(memory);
    return result;
}

std::string CodeWords(int rc) {
    std::string words = "rc " + std::to_string(rc);
    if (rc != 0) words += " (" + CodeText(rc) + ")";
    return words;
}

// Bytes as a script writes them, for the report: a byte of 0x80 or more that is a character
// of the ANSI code page shows as that character, cut after about 60 characters.
std::string Quote(const std::string& bytes) {
    const std::size_t kMostShown = 60;
    const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        std::string piece;
        std::size_t width = 0;
        switch (b) {
            case '\\': piece = "\\\\"; break;
            case '"': piece = "\\\""; break;
            case '\t': piece = "\\t"; break;
            case '\r': piece = "\\r"; break;
            case '\n': piece = "\\n"; break;
            case '\0': piece = "\\0"; break;
            default:
                if (b >= 0x20 && b < 0x7F) {
                    piece.push_back(static_cast<char>(b));
                } else if (b >= 0x80) {
                    wchar_t c[2];
                    char back[8];
                    char utf8[8];
                    if (MultiByteToWideChar(CP_ACP, 0, &bytes[i], 1, c, 2) == 1 && c[0] >= 0xA0 &&
                        WideCharToMultiByte(CP_ACP, 0, c, 1, back, 8, nullptr, nullptr) == 1 &&
                        back[0] == bytes[i]) {
                        int n = WideCharToMultiByte(CP_UTF8, 0, c, 1, utf8, 8, nullptr, nullptr);
                        piece.assign(utf8, static_cast<std::size_t>(n > 0 ? n : 0));
                        width = 1;
                    }
                }
                if (piece.empty()) {
                    piece = "\\x";
                    piece += hex[b >> 4];
                    piece += hex[b & 0xF];
                }
        }
        if (width == 0) width = piece.size();
        if (shown + width > kMostShown) return out + "\"...";
        out += piece;
        shown += width;
    }
    return out + "\"";
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One call statement: its checks, and its run.
class Statement {
public:
    Statement(std::string where, std::string text)
        : where_(std::move(where)), text_(std::move(text)) {}

    void Code(const Result& got, int rc) {
        if (got.rc != rc) Mismatch(CodeWords(rc), CodeWords(got.rc));
    }
    void Length(const Result& got, int length, const std::string& text) {
        if (got.length != length) Mismatch(text, "length " + std::to_string(got.length));
    }
    // The buffer begins with bytes.
    void Data(const Result& got, const std::string& bytes, const std::string& text) {
        if (got.buffer.compare(0, bytes.size(), bytes) != 0 || got.buffer.size() < bytes.size()) {
            Mismatch(text, "data " + Quote(got.buffer.substr(0, bytes.size())));
        }
    }
    // bytes are somewhere in the buffer.
    void Has(const Result& got, const std::string& bytes, const std::string& text) {
        if (got.buffer.find(bytes) == std::string::npos) Mismatch(text, Quote(got.buffer));
    }
    // The buffer holds bytes from its 1-based position on.
    void At(const Result& got, std::size_t position, const std::string& bytes,
            const std::string& text) {
        const std::size_t from = position - 1;
        if (from <= got.buffer.size() && got.buffer.size() - from >= bytes.size() &&
            got.buffer.compare(from, bytes.size(), bytes) == 0) {
            return;
        }
        if (from >= got.buffer.size()) {
            Mismatch(text, "nothing at " + std::to_string(position) + ": the buffer holds " +
                               std::to_string(got.buffer.size()) + " bytes");
        } else {
            Mismatch(text, "at " + std::to_string(position) + " " +
                               Quote(got.buffer.substr(from, bytes.size())));
        }
    }

    // Makes the call and checks it once; with withinMs of 0 or more, again on a 50 ms beat until
    // every check holds or withinMs have passed. Then reports the statement.
    void Run(int withinMs, const std::function<Result()>& attempt) {
        const long long start = NowMs();
        int calls = 0;
        for (;;) {
            mismatches_.clear();
            const Result got = attempt();
            ++calls;
            if (got.overrun > 0) {
                mismatches_.insert(mismatches_.begin(),
                                   {"", "wrote " + std::to_string(got.overrun) +
                                            " bytes past its buffer"});
            }
            if (mismatches_.empty()) {
                std::string details = CodeWords(got.rc) + ", length " + std::to_string(got.length);
                if (withinMs >= 0) details += ", " + Calls(calls);
                Report(where_, "ok", text_, details);
                ++passed;
                return;
            }
            // An overrun is a fault of the library that another try cannot mend.
            const long long now = NowMs();
            if (withinMs < 0 || got.overrun > 0 || now - start >= withinMs) break;
            const long long next = std::min(start + 50LL * calls, start + withinMs);
            if (next > now) Sleep(static_cast<DWORD>(next - now));
        }
        std::string details;
        for (const std::pair<std::string, std::string>& m : mismatches_) {
            details += details.empty() ? "" : "; ";
            details += m.first.empty() ? m.second : "expected " + m.first + ", got " + m.second;
        }
        if (withinMs >= 0) {
            details += " (within " + std::to_string(withinMs) + " ms, " + Calls(calls) + ")";
        }
        Report(where_, "FAIL", text_, details);
        ++failed;
    }

private:
    static std::string Calls(int calls) {
        return std::to_string(calls) + (calls == 1 ? " call" : " calls");
    }
    void Mismatch(std::string expected, std::string got) {
        mismatches_.emplace_back(std::move(expected), std::move(got));
    }

    std::string where_;
    std::string text_;
    std::vector<std::pair<std::string, std::string>> mismatches_;
};

)cpp";

constexpr std::string_view kPauseHelper = R"cpp(
void Pause(const std::string& where, const std::string& text, int ms) {
    Sleep(static_cast<DWORD>(ms));
    Report(where, "ok", text, "");
    ++passed;
}

)cpp";

constexpr std::string_view kLoadAndMain = R"cpp(
// whllapi.dll as the console finds it, never from the current folder; or exactly the file named.
bool Load(const char* path) {
    SetDllDirectoryW(L"");
    HMODULE library = path ? LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                           : LoadLibraryW(L"whllapi.dll");
    if (!library) {
        std::printf("cannot load %s (error %lu)\n", path ? path : "whllapi.dll", GetLastError());
        return false;
    }
    winHllapi = reinterpret_cast<WinHllapiFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "WinHLLAPI")));
    if (!winHllapi) {
        std::printf("%s has no WinHLLAPI\n", path ? path : "whllapi.dll");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Load(argc > 1 ? argv[1] : nullptr)) return 3;
)cpp";

constexpr std::string_view kEnd = R"cpp(
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
)cpp";

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One piece of a C++ literal, without its quotes.
std::string LiteralPiece(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    bool afterHex = false;
    for (char c : bytes) {
        auto u = static_cast<unsigned char>(c);
        // A hex escape takes every hex digit after it: the literal is split there.
        if (afterHex && IsHexDigit(c)) out += "\" \"";
        afterHex = false;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '?': out += "\\?"; break;  // no trigraph can form
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (u >= 0x20 && u < 0x7F) {
                    out += c;
                } else {
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 0xF];
                    afterHex = true;
                }
        }
    }
    return out;
}

// A comment's text, pure ASCII and one line: other bytes as \xHH, and no backslash at its end
// to join the next line to it.
std::string CommentText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    if (!out.empty() && out.back() == '\\') out.replace(out.size() - 1, 1, "\\x5C");
    return out;
}

// What the data of a call is, by its function.
std::string DataName(std::int32_t function) {
    switch (function) {
        case hllapi::fn::kConnect:
        case hllapi::fn::kDisconnect: return "sessionName";
        case hllapi::fn::kSendKey: return "keys";
        case hllapi::fn::kSearchPresentationSpace: return "searchText";
        case hllapi::fn::kCopyStringToPresentationSpace: return "text";
        default: return "data";
    }
}

// What the buffer after the call holds, by its function.
std::string ResultName(std::int32_t function) {
    switch (function) {
        case hllapi::fn::kCopyPresentationSpace: return "screen";
        case hllapi::fn::kSearchPresentationSpace: return "search";
        case hllapi::fn::kQueryCursorLocation: return "cursor";
        default: return "got";
    }
}

std::string CodeTextFunction() {
    const std::wstring unknown = hllapi::ReturnCodeText(-1);
    std::string text =
        "\n// The meaning of a return code, as hllapi-run reports it.\n"
        "std::string CodeText(int rc) {\n    switch (rc) {\n";
    for (std::int32_t code = 1; code <= 10000; ++code) {
        const std::wstring meaning = hllapi::ReturnCodeText(code);
        if (meaning == unknown) continue;
        std::string narrow;
        for (wchar_t c : meaning) narrow.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
        text += "        case " + std::to_string(code) + ": return " + CppString(narrow, "") + ";\n";
    }
    text += "        default: return " + CppString(std::string(unknown.begin(), unknown.end()), "") +
            ";\n    }\n}\n";
    return text;
}

std::string Header(const Script& script) {
    const std::string name = CommentText(script.fileName);
    return "// " + name +
           " as a program of its own, made by hllapi-run --emit cpp. Each block makes one\n"
           "// WinHLLAPI call with the buffer the script gives it and checks what the script "
           "expects;\n"
           "// each statement prints one line, and the last line is the summary, as hllapi-run's.\n"
           "//   MinGW: g++ -std=c++17 -static -o program.exe program.cpp\n"
           "//   MSVC:  cl /std:c++17 /EHsc program.cpp\n"
           "//   run:   program.exe [the whllapi.dll to use]\n"
           "// Exit status: 0 when every statement held, 1 when one did not, 3 when the library "
           "could\n"
           "// not be used.\n";
}

// A std::string expression of exactly bytes, zero bytes included.
std::string CppBytes(std::string_view bytes, std::string_view indent) {
    // Far below any compiler's limit on one literal; longer bytes are joined at run time.
    constexpr std::size_t kLiteralBytes = 8192;
    std::string joined;
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += kLiteralBytes) {
        std::string_view part = bytes.substr(at, kLiteralBytes);
        if (at > 0) joined += " +\n" + std::string(indent);
        joined += "std::string(" + CppString(part, indent) + ", " + std::to_string(part.size()) + ")";
        if (bytes.empty()) break;
    }
    return joined;
}

// "const std::string name(...);" holding exactly bytes.
std::string Declaration(const std::string& name, std::string_view bytes) {
    const std::string indent = "            ";
    if (bytes.size() <= 8192) {
        return "        const std::string " + name + "(" + CppString(bytes, indent) + ", " +
               std::to_string(bytes.size()) + ");\n";
    }
    return "        const std::string " + name + " =\n" + indent + CppBytes(bytes, indent) + ";\n";
}

// A text argument: a plain literal, or a string of its exact bytes where a literal would not do.
std::string TextArgument(std::string_view text, std::string_view indent) {
    if (text.size() <= 8192 && text.find('\0') == std::string_view::npos) {
        return CppString(text, indent);
    }
    return CppBytes(text, indent);
}

std::string Where(const Statement& statement) {
    return statement.file + ":" + std::to_string(statement.line);
}

std::string CallBlock(const Statement& statement) {
    const Call& call = statement.call;
    const std::string where = CppString(Where(statement), "");
    const std::string text = TextArgument(statement.text, "            ");
    std::string block = "    {\n";
    std::string dataArgument = "std::string()";
    if (!call.data.empty()) {
        dataArgument = DataName(call.function);
        block += Declaration(dataArgument, call.data);
    }
    std::vector<std::string> expectedNames;
    for (const Expectation& e : statement.expectations) {
        std::string name;
        switch (e.kind) {
            case ExpectationKind::Data: name = "expectedStart"; break;
            case ExpectationKind::Has: name = "expectedText"; break;
            case ExpectationKind::At: name = "expectedAt" + std::to_string(e.number); break;
            default: break;
        }
        // Two checks at one position: the second gets a name of its own.
        const std::string base = name;
        for (int n = 2; !name.empty() && std::find(expectedNames.begin(), expectedNames.end(),
                                                   name) != expectedNames.end();
             ++n) {
            name = base + "_" + std::to_string(n);
        }
        expectedNames.push_back(name);
        if (!name.empty()) block += Declaration(name, e.bytes);
    }
    block += "        Statement statement(" + where + ",\n            " + text + ");\n";
    const std::string result = ResultName(call.function);
    block += "        statement.Run(" + std::to_string(statement.withinMs) + ", [&] {\n";
    block += "            Result " + result + " = Call(" + std::to_string(call.function) + ", " +
             dataArgument + ", " + std::to_string(CallBuffer(call).size()) + ", " +
             std::to_string(call.length) + ", " + std::to_string(call.position) + ");\n";
    for (std::size_t i = 0; i < statement.expectations.size(); ++i) {
        const Expectation& e = statement.expectations[i];
        const std::string written = TextArgument(e.text, "                ");
        switch (e.kind) {
            case ExpectationKind::ReturnCode:
                block += "            statement.Code(" + result + ", " + std::to_string(e.number) + ");\n";
                break;
            case ExpectationKind::Length:
                block += "            statement.Length(" + result + ", " + std::to_string(e.number) +
                         ", " + written + ");\n";
                break;
            case ExpectationKind::Data:
                block += "            statement.Data(" + result + ", " + expectedNames[i] + ", " +
                         written + ");\n";
                break;
            case ExpectationKind::Has:
                block += "            statement.Has(" + result + ", " + expectedNames[i] + ", " +
                         written + ");\n";
                break;
            case ExpectationKind::At:
                block += "            statement.At(" + result + ", " + std::to_string(e.number) +
                         ", " + expectedNames[i] + ", " + written + ");\n";
                break;
        }
    }
    block += "            return " + result + ";\n        });\n    }\n";
    return block;
}

}  // namespace

std::string CppString(std::string_view bytes, std::string_view indent) {
    // Pieces of this many bytes keep the lines short.
    constexpr std::size_t kPieceBytes = 72;
    std::string out;
    for (std::size_t at = 0; at == 0 || at < bytes.size(); at += kPieceBytes) {
        if (at > 0) {
            out += '\n';
            out += indent;
        }
        out += '"';
        out += LiteralPiece(bytes.substr(at, kPieceBytes));
        out += '"';
    }
    return out;
}

std::string EmitCpp(const Script& script) {
    std::string program = Header(script);
    bool calls = false, pauses = false;
    for (const Statement& statement : script.statements) {
        (statement.kind == StatementKind::Pause ? pauses : calls) = true;
    }
    program += kCommon;
    if (calls || pauses) program += kReport;
    if (calls) program += CodeTextFunction() + std::string(kCallHelpers);
    if (pauses) program += kPauseHelper;
    program += kLoadAndMain;
    for (const Statement& statement : script.statements) {
        program += "\n    // " + CommentText(Where(statement) + ": " + statement.text) + "\n";
        if (statement.kind == StatementKind::Pause) {
            program += "    Pause(" + CppString(Where(statement), "") + ", " +
                       TextArgument(statement.text, "") + ", " +
                       std::to_string(statement.pauseMs) + ");\n";
        } else {
            program += CallBlock(statement);
        }
    }
    program += kEnd;
    return program;
}

}  // namespace script
