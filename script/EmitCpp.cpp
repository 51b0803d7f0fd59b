// The C++ emitter. The program begins with the runner's own judging (Judging.h as the build
// read it), so it judges and reports each statement as the runner would; around it come the
// program's Win32 parts, and the statements become one block each.
#include "script/EmitCpp.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hllapi/Functions.h"
#include "hllapi/ReturnCodes.h"
#include "script/Judging.h"

namespace script {

namespace {

// The helpers that follow the judging: loading, the call with its guard bytes, the checks
// with the code page's characters, and the report line, each part only where a statement
// needs it.
constexpr std::string_view kCommon = R"cpp(
// MSVC's <windows.h> would otherwise make min and max macros, and std::min a syntax error.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The standard headers that the judging above does not include already.
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

WinHllapiFn winHllapi = nullptr;
int passed = 0;
int failed = 0;
// Why nothing more is run: a library that did not return; empty while none.
std::string hung;
// The values of the script's secrets, read from the environment at the start; never printed.
std::vector<std::string> secretValues;

)cpp";

// Emitted ahead of the skip, call and pause helpers because each of them calls Report, and C++
// wants it declared first. The flush after each line shows a verdict before the next call can
// hang, and keeps it out of the C buffers, whose content TerminateProcess would drop at the end.
constexpr std::string_view kReport = R"cpp(
void Report(const std::string& where, judging::Verdict verdict, const std::string& text,
            const std::string& details) {
    const std::string line = judging::ReportLine(where, verdict, text, details) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

)cpp";

// Only for scripts where a statement can stop the ones after it.
constexpr std::string_view kSkip = R"cpp(
int skipped = 0;

// A statement that is not run, and why.
void Skip(const std::string& where, const std::string& text, const std::string& why) {
    Report(where, judging::Verdict::Skip, text, why);
    ++skipped;
}

)cpp";

// Relies on CodeText, which CodeTextFunction writes directly in front of it, and supplies Result
// and Call to the timed call that may follow. The checks do not return a verdict: they add to
// mismatches_, which Run empties before each attempt, so a retried statement reports the faults of
// its last try alone.
constexpr std::string_view kCallHelpers = R"cpp(
// Every secret in bytes about to be shown replaced by *** and blanks to its length, as
// hllapi-run shows a buffer.
std::string Shown(std::string bytes) { return judging::MaskedBytes(std::move(bytes), secretValues); }

// What one call left: the buffer, the length argument, the return code (which this interface
// returns in the position argument) and how far the library wrote past the buffer.
struct Result {
    std::string buffer;
    int length = 0;
    int rc = 0;
    std::size_t overrun = 0;
    int hungMs = -1;  // the library did not return within this many milliseconds; -1: it did
};

// One WinHLLAPI call of function with a buffer of bufferBytes bytes (data first, zero bytes
// after it, then the guard bytes), the length argument and the position argument.
Result Call(int function, const std::string& data, std::size_t bufferBytes, int length,
            int position) {
    std::string memory(bufferBytes + judging::kGuardBytes, '\0');
    std::copy(data.begin(), data.end(), memory.begin());
    for (std::size_t i = 0; i < judging::kGuardBytes; ++i) {
        memory[bufferBytes + i] = static_cast<char>(judging::GuardByte(i));
    }
    Result result;
    result.length = length;
    result.rc = position;
    int number = function;
    winHllapi(&number, &memory[0], &result.length, &result.rc);
    result.overrun = judging::OverrunBytes(
        reinterpret_cast<const unsigned char*>(memory.data() + bufferBytes), judging::kGuardBytes);
    memory.resize(bufferBytes);
    result.buffer = std::move(memory);
    return result;
}

std::string CodeWords(int rc) { return judging::CodeWords(rc, CodeText(rc)); }

// The character a byte of the ANSI code page stands for, in UTF-8, when it is one of its own:
// one that converts back to the same byte (not half of a double-byte pair); empty otherwise.
std::string AnsiCharacter(char byte) {
    wchar_t c[2];
    char back[8];
    char utf8[8];
    if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, c, 2) != 1 ||
        WideCharToMultiByte(CP_ACP, 0, c, 1, back, 8, nullptr, nullptr) != 1 || back[0] != byte) {
        return std::string();
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, c, 1, utf8, 8, nullptr, nullptr);
    return std::string(utf8, static_cast<std::size_t>(n > 0 ? n : 0));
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
        if (got.rc != rc) Missed(CodeWords(rc), CodeWords(got.rc));
    }
    void Length(const Result& got, int length, const std::string& text) {
        if (got.length != length) Missed(text, judging::LengthWords(got.length));
    }
    void Data(const Result& got, const std::string& bytes, const std::string& text) {
        if (!judging::BeginsWith(got.buffer, bytes)) {
            Missed(text, judging::DataGot(Shown(got.buffer), bytes.size(), AnsiCharacter));
        }
    }
    void Has(const Result& got, const std::string& bytes, const std::string& text) {
        if (!judging::Contains(got.buffer, bytes)) {
            Missed(text, judging::HasGot(Shown(got.buffer), AnsiCharacter));
        }
    }
    void At(const Result& got, std::size_t position, const std::string& bytes,
            const std::string& text) {
        if (!judging::HoldsAt(got.buffer, position, bytes)) {
            Missed(text, judging::AtGot(Shown(got.buffer), position, bytes.size(), AnsiCharacter));
        }
    }

    // Makes the call and checks it once; with withinMs of 0 or more, again on the within beat
    // until every check holds or withinMs have passed. Then reports the statement, with note
    // after a failure, and says whether it passed.
    bool Run(int withinMs, const std::function<Result()>& attempt, const std::string& note = "") {
        const long long start = NowMs();
        int calls = 0;
        for (;;) {
            mismatches_.clear();
            const Result got = attempt();
            ++calls;
            if (got.hungMs >= 0) {
                // The library still holds the only session the program has.
                hung = "not run: the library did not answer at " + where_;
                std::string details = judging::NoAnswerWords(got.hungMs);
                if (withinMs >= 0) details += judging::CallOfWithin(calls);
                Report(where_, judging::Verdict::Timeout, text_, details + note);
                ++failed;
                return false;
            }
            if (got.overrun > 0) {
                mismatches_.insert(mismatches_.begin(),
                                   judging::Mismatch{"", judging::OverrunWords(static_cast<long long>(got.overrun))});
            }
            if (mismatches_.empty()) {
                Report(where_, judging::Verdict::Ok, text_,
                       judging::PassedDetails(CodeWords(got.rc), got.length, withinMs, calls));
                ++passed;
                return true;
            }
            // An overrun is a fault of the library that another try cannot mend.
            if (withinMs < 0 || got.overrun > 0) break;
            const long long waitMs = judging::WithinWaitMs(start, NowMs(), calls, withinMs);
            if (waitMs < 0) break;
            if (waitMs > 0) Sleep(static_cast<DWORD>(waitMs));
        }
        Report(where_, judging::Verdict::Fail, text_,
               judging::FailedDetails(mismatches_, withinMs, calls) + note);
        ++failed;
        return false;
    }

private:
    void Missed(std::string expected, std::string got) {
        mismatches_.push_back(judging::Mismatch{std::move(expected), std::move(got)});
    }

    std::string where_;
    std::string text_;
    std::vector<judging::Mismatch> mismatches_;
};

)cpp";

// Only for scripts whose lines have a time limit of their own: the call on a thread of its own,
// waited for that long. A library that does not return is left where it is; the program ends
// without waiting for it.
constexpr std::string_view kTimedCall = R"cpp(
struct TimedCall {
    int function;
    std::string data;
    std::size_t bufferBytes;
    int length;
    int position;
    Result result;
};

DWORD WINAPI RunTimedCall(LPVOID parameter) {
    TimedCall* call = static_cast<TimedCall*>(parameter);
    call->result = Call(call->function, call->data, call->bufferBytes, call->length, call->position);
    return 0;
}

Result CallWithin(int timeoutMs, int function, const std::string& data, std::size_t bufferBytes,
                  int length, int position) {
    TimedCall* call = new TimedCall{function, data, bufferBytes, length, position, Result()};
    HANDLE thread = CreateThread(nullptr, 0, RunTimedCall, call, 0, nullptr);
    if (!thread) {
        Result result = Call(function, data, bufferBytes, length, position);
        delete call;
        return result;
    }
    if (WaitForSingleObject(thread, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        // The thread still uses the call, so both are kept.
        Result noAnswer;
        noAnswer.hungMs = timeoutMs;
        return noAnswer;
    }
    CloseHandle(thread);
    Result result = std::move(call->result);
    delete call;
    return result;
}

)cpp";

// Only for scripts with secrets: each read from its environment variable before the first call,
// as hllapi-run's --secret does, and masked in every line printed.
constexpr std::string_view kSecrets = R"cpp(
std::vector<std::pair<std::string, std::string>> secrets;

bool ReadSecrets(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            std::printf("the environment variable %s is not set: it holds a secret of this script\n",
                        name.c_str());
            return false;
        }
        std::string value(n, '\0');
        DWORD got = n == 0 ? 0 : GetEnvironmentVariableA(name.c_str(), &value[0], n);
        value.resize(got < n ? got : 0);
        secrets.emplace_back(name, value);
        if (!value.empty()) secretValues.push_back(value);
    }
    judging::LongestFirst(secretValues);
    return true;
}

std::string Secret(const std::string& name) {
    for (const std::pair<std::string, std::string>& secret : secrets) {
        if (secret.first == name) return secret.second;
    }
    return std::string();
}

)cpp";

// A pause has nothing to check, so it counts as passed. Its Sleep comes before the report, so the
// line appears when the wait is over.
constexpr std::string_view kPauseHelper = R"cpp(
void Pause(const std::string& where, const std::string& text, int ms) {
    Sleep(static_cast<DWORD>(ms));
    Report(where, judging::Verdict::Ok, text, "");
    ++passed;
}

)cpp";

// Closes the unnamed namespace that kCommon opened, so every helper has to be appended before this
// part. It then leaves main open: the reading of secrets, the statements and one of the two
// endings are added behind it, with the library already loaded.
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

// The ending for a script in which no statement can stop another. It names neither skipped, hung
// nor notReady, so the exit status depends on the failed count alone; EmitCpp writes a longer
// ending where statements can be skipped.
constexpr std::string_view kEnd = R"cpp(
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
)cpp";

// Plain range comparisons take a char of any value, while the C library's isxdigit is undefined
// for the negative ones that bytes from 0x80 become where char is signed.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One piece of a C++ literal, without its quotes.
std::string LiteralPiece(std::string_view bytes) {
    // Indexed by half a byte, 0 to 15, for the two digits of an escape.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // True while the last thing written is a hex escape, the one kind that has no fixed length.
    // The bytes 0x01 and 'A' become \x01" "A: written together, \x01A would be read as a single
    // escape of another value.
    bool afterHex = false;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xE9 is negative, and shifting it would index in
        // front of kHex.
        auto u = static_cast<unsigned char>(c);
        // A hex escape takes every hex digit after it: the literal is split there.
        if (afterHex && IsHexDigit(c)) out += "\" \"";
        // Reset for every byte and set again by the hex branch alone. Two hex escapes in a row
        // need no split, since the backslash of the second already ends the first.
        afterHex = false;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '?': out += "\\?"; break;  // no trigraph can form
            // The named escapes end after one letter, so a hex digit may follow them directly
            // without a split.
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                // Only printable ASCII goes in as it is. With all other bytes escaped, the literal
                // means the same bytes whatever encoding a compiler assumes for the source file.
                if (u >= 0x20 && u < 0x7F) {
                    out += c;
                } else {
                    out += "\\x";
                    // The high half comes first: 0xE9 gives kHex[14] and kHex[9], so \xE9. Small
                    // values keep their leading zero, as in \x05.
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
        // A line end in the text falls to the other branch and becomes \x0A or \x0D. Written raw,
        // it would end the // comment and leave the rest of the text to be compiled as code.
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
    // The name becomes a local variable of the statement's block. It has to differ from what
    // ResultName gives for the same function: in "Result x = Call(..., x, ...)" the inner x would
    // be the result being declared, not the data.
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
    // This variable lives inside the lambda that makes the call, so each retry fills a new one and
    // no buffer is carried over from the attempt before.
    switch (function) {
        case hllapi::fn::kCopyPresentationSpace: return "screen";
        case hllapi::fn::kSearchPresentationSpace: return "search";
        case hllapi::fn::kQueryCursorLocation: return "cursor";
        default: return "got";
    }
}

// Writes the emitted program's own table of meanings by asking hllapi::ReturnCodeText about each
// code in a range, so the table follows that function without a second list to maintain. The text
// for -1 serves as the mark of a code without a meaning of its own.
std::string CodeTextFunction() {
    const std::wstring unknown = hllapi::ReturnCodeText(-1);
    std::string text =
        "\n// The meaning of a return code, as hllapi-run reports it.\n"
        "std::string CodeText(int rc) {\n    switch (rc) {\n";
    // Codes with the unknown text get no case, as the default label returns the same words for
    // them.
    for (std::int32_t code = 1; code <= 10000; ++code) {
        const std::wstring meaning = hllapi::ReturnCodeText(code);
        if (meaning == unknown) continue;
        std::string narrow;
        // Characters outside printable ASCII become a question mark, which leaves one byte per
        // character for CppString to quote.
        for (wchar_t c : meaning) narrow.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
        text += "        case " + std::to_string(code) + ": return " + CppString(narrow, "") + ";\n";
    }
    // Codes beyond the range searched, and those passed over in it, end here with the unknown
    // wording.
    text += "        default: return " + CppString(std::string(unknown.begin(), unknown.end()), "") +
            ";\n    }\n}\n";
    return text;
}

// The file name goes into a // line, hence CommentText: a line end in the name would otherwise
// break out of the comment. The rest is fixed text.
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
    // The test for at == 0 lets empty input through once, giving std::string("", 0), so the result
    // is an expression in every case. 20000 bytes give three parts, starting at 0, 8192 and 16384,
    // the last of 3616 bytes.
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += kLiteralBytes) {
        std::string_view part = bytes.substr(at, kLiteralBytes);
        // Each operand is a std::string, which makes + legal between them; two bare literals could
        // not be added.
        if (at > 0) joined += " +\n" + std::string(indent);
        // The size is written out because a std::string made from a literal alone ends at the
        // first zero byte. It counts the bytes meant, not the characters of their escapes.
        joined += "std::string(" + CppString(part, indent) + ", " + std::to_string(part.size()) + ")";
        if (bytes.empty()) break;
    }
    return joined;
}

// "const std::string name(...);" holding exactly bytes.
std::string Declaration(const std::string& name, std::string_view bytes) {
    const std::string indent = "            ";
    // The same limit as kLiteralBytes in CppBytes: up to it one literal is enough and the variable
    // is constructed directly, beyond it the variable is initialised from the joined parts.
    if (bytes.size() <= 8192) {
        return "        const std::string " + name + "(" + CppString(bytes, indent) + ", " +
               std::to_string(bytes.size()) + ");\n";
    }
    return "        const std::string " + name + " =\n" + indent + CppBytes(bytes, indent) + ";\n";
}

// A text argument: a plain literal, or a string of its exact bytes where a literal would not do.
std::string TextArgument(std::string_view text, std::string_view indent) {
    // A plain literal turns into the std::string parameter by its terminating zero, so a zero byte
    // inside the text would cut it short; such text takes the form with an explicit size.
    if (text.size() <= 8192 && text.find('\0') == std::string_view::npos) {
        return CppString(text, indent);
    }
    return CppBytes(text, indent);
}

// The place is that of the statement in the script, not in the emitted program, so a report line
// leads back to what the script's author wrote.
std::string Where(const Statement& statement) { return judging::Where(statement.file, statement.line); }

// A std::string expression of pieces: the plain ones as their bytes, a secret as its value when
// the program runs.
std::string PiecesExpression(const std::vector<Piece>& pieces, std::string_view indent) {
    // Needs at least one piece, since no pieces would give no expression at all; DeclarationOf
    // sees to that. Even a piece of no bytes yields some text, so joined is empty only before the
    // first one and the plus signs fall between pieces.
    std::string joined;
    for (const Piece& piece : pieces) {
        if (!joined.empty()) joined += " +\n" + std::string(indent);
        // Only the secret's name goes into the source. The emitted Secret function looks up its
        // value, which works once ReadSecrets has run at the top of main. A piece that names a
        // secret has its bytes ignored here.
        joined += piece.secret.empty() ? CppBytes(piece.bytes, indent) : "Secret(" + CppString(piece.secret, "") + ")";
    }
    return joined;
}

// "const std::string name(...);" of bytes, or of pieces where they hold a secret.
std::string DeclarationOf(const std::string& name, std::string_view bytes, const std::vector<Piece>& pieces) {
    // Pieces, where there are any, take the place of bytes entirely.
    if (pieces.empty()) return Declaration(name, bytes);
    const std::string indent = "            ";
    return "        const std::string " + name + " =\n" + indent + PiecesExpression(pieces, indent) + ";\n";
}

// Writes one statement as a braced block: the data and expected bytes, a Statement object, then a
// Run call whose lambda makes the library call and applies the checks. The braces let blocks reuse
// names, and they let EmitCpp put "if (...) { Skip } else" in front with the whole block as the
// else branch.
std::string CallBlock(const Statement& statement, bool teardown, bool moreInPart) {
    const Call& call = statement.call;
    const std::string where = CppString(Where(statement), "");
    const std::string text = TextArgument(statement.text, "            ");
    std::string block = "    {\n";
    // A call without data passes an empty temporary and declares no variable. Pieces count as data
    // too, since call.data alone does not tell whether a secret is to be filled in.
    std::string dataArgument = "std::string()";
    if (!call.data.empty() || !call.dataPieces.empty()) {
        dataArgument = DataName(call.function);
        block += DeclarationOf(dataArgument, call.data, call.dataPieces);
    }
    // Runs parallel to the expectations: one entry for each, empty where the kind compares a
    // number and needs no variable. The loop that writes the checks looks names up by the same
    // index.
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
        // The suffix counts up until the name is free: three checks at position 81 give
        // expectedAt81, expectedAt81_2 and expectedAt81_3. Without this the block would declare
        // one variable twice and not compile. Repeated Data and Has checks are told apart in the
        // same way.
        for (int n = 2; !name.empty() && std::find(expectedNames.begin(), expectedNames.end(),
                                                   name) != expectedNames.end();
             ++n) {
            name = base + "_" + std::to_string(n);
        }
        // Stored even when empty, or the later names would move to the wrong index.
        expectedNames.push_back(name);
        if (!name.empty()) block += DeclarationOf(name, e.bytes, e.pieces);
    }
    block += "        Statement statement(" + where + ",\n            " + text + ");\n";
    const std::string result = ResultName(call.function);
    // A secret's length is known when the program runs, and so are the length and buffer that
    // follow from it.
    std::string length = std::to_string(call.length);
    // Without secrets the size is settled now and written as a plain number, from the same
    // CallBuffer that defines the script's buffer.
    std::string bufferBytes = std::to_string(CallBuffer(call).size());
    // The buffer must hold the longest of the data, the length argument and the size asked for,
    // plus one byte. Data of 12 bytes with length 80 and buffer 0 gives 81. Negative settings are
    // raised to 0 first: inside the braces a negative constant would not compile as std::size_t.
    if (!call.dataPieces.empty()) {
        if (call.lengthIsDataSize) length = "static_cast<int>(" + dataArgument + ".size())";
        bufferBytes = "std::max<std::size_t>({" + dataArgument + ".size(), " +
                      std::to_string(std::max(call.length, 0)) + ", " + std::to_string(std::max(call.buffer, 0)) +
                      "}) + 1";
        // The length is the data's own size here, so it drops out of the comparison. The explicit
        // std::size_t is needed because std::max cannot deduce one type from a size and an int; a
        // negative buffer would turn into a huge size, hence the 0.
        if (call.lengthIsDataSize) {
            bufferBytes = "std::max<std::size_t>(" + dataArgument + ".size(), " +
                          std::to_string(std::max(call.buffer, 0)) + ") + 1";
        }
    }
    // The note tells what a failure stops, so it is left out when the required statement is the
    // last of its part and nothing follows to be stopped.
    std::string note;
    if (statement.required && moreInPart) note = judging::RequiredNote(teardown);
    // Only a required statement has its outcome looked at, so held is declared for those alone and
    // the others leave no unused variable.
    const bool judged = statement.required;
    // Run calls the lambda before it returns, so capturing the block's locals by reference is
    // enough. A negative withinMs means a single attempt.
    block += std::string("        ") + (judged ? "const bool held = " : "") + "statement.Run(" +
             std::to_string(statement.withinMs) + ", [&] {\n";
    // In the parameter order of Call. CallWithin takes the same list after its time limit, so one
    // string serves both forms.
    const std::string arguments = std::to_string(call.function) + ", " + dataArgument + ", " + bufferBytes + ", " +
                                  length + ", " + std::to_string(call.position);
    // Zero is a limit too; a negative value means the line has none and the call is made on the
    // program's own thread.
    if (statement.timeoutMs >= 0) {
        block += "            Result " + result + " = CallWithin(" + std::to_string(statement.timeoutMs) + ", " +
                 arguments + ");\n";
        // With no answer there is no buffer or return code to check. Run reads hungMs from the
        // returned result, reports a timeout and sets hung, which makes the statements after it
        // skip.
        block += "            if (" + result + ".hungMs >= 0) return " + result + ";\n";
    } else {
        block += "            Result " + result + " = Call(" + arguments + ");\n";
    }
    // The checks are written in script order, and that is the order in which their mismatches are
    // listed.
    for (std::size_t i = 0; i < statement.expectations.size(); ++i) {
        const Expectation& e = statement.expectations[i];
        // The expectation as the script words it, printed as the expected side when its check
        // fails.
        const std::string written = TextArgument(e.text, "                ");
        switch (e.kind) {
            case ExpectationKind::ReturnCode:
                // Takes no wording from the script: the emitted Code check words both the expected
                // and the received code through CodeWords.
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
            case ExpectationKind::Version:
            case ExpectationKind::Result:
                // Only the lines that EmitProgram refuses carry these.
                break;
        }
    }
    // The result goes back to Run, which needs its code and length for the report and its overrun
    // for the verdict. An empty note is left to the default argument.
    block += "            return " + result + ";\n        }" + (note.empty() ? "" : ", " + CppString(note, "")) +
             ");\n";
    // A failed required statement sets the stop reason of its own part only, so a failure before
    // the teardown still lets the teardown run. notReady makes the exit status 4. These variables
    // exist because EmitCpp declares them whenever any statement is required.
    if (judged) {
        block += "        if (!held) {\n"
                 "            notReady = true;\n"
                 "            " + std::string(teardown ? "stoppedTeardown" : "stopped") + " = " +
                 CppString(judging::RequiredStop(statement.line), "") + ";\n"
                 "        }\n";
    }
    block += "    }\n";
    return block;
}

}  // namespace

// Quotes bytes as adjacent literals, which the compiler joins into one: 200 bytes become pieces of
// 72, 72 and 56 on lines of their own. Zero bytes are kept as escapes, but the literal carries no
// length, so a caller whose bytes may hold one has to pass the size alongside.
std::string CppString(std::string_view bytes, std::string_view indent) {
    // Pieces of this many bytes keep the lines short.
    constexpr std::size_t kPieceBytes = 72;
    std::string out;
    // Empty input still passes once and gives a pair of quotes. Pieces are cut before escaping, so
    // a line of many escapes is longer than 72 characters, and a cut between two bytes of one
    // UTF-8 character does no harm because each byte is escaped by itself.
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

// Works in two passes. The first finds out which features the script uses; the helper parts are
// then appended in the order of their dependencies, with main opened last. The second pass writes
// the statements into main, and the ending chosen matches the variables declared for it.
std::string EmitCpp(const Script& script) {
    std::string program = Header(script);
    program += "\n";
    // Comes before every other part, as all the helpers are written in terms of the judging
    // namespace.
    program += kJudgingSource;
    bool calls = false, pauses = false, stops = false, timeouts = false;
    std::vector<std::string> secrets;
    // Collects each secret's name once, in order of first use, so the program reads each variable
    // a single time however often the script uses it.
    auto noteSecrets = [&secrets](const std::vector<Piece>& pieces) {
        for (const Piece& piece : pieces) {
            if (!piece.secret.empty() && std::find(secrets.begin(), secrets.end(), piece.secret) == secrets.end()) {
                secrets.push_back(piece.secret);
            }
        }
    };
    // Everything that is not a pause is treated as a call, the same split that the second pass
    // makes.
    for (const Statement& statement : script.statements) {
        (statement.kind == StatementKind::Pause ? pauses : calls) = true;
        timeouts = timeouts || statement.timeoutMs >= 0;
        // A time limit counts as well as a required line: a library that does not answer sets
        // hung, and everything after it is skipped. One such statement is enough to bring in Skip,
        // the stop variables and the longer ending.
        stops = stops || statement.required || statement.timeoutMs >= 0;
        noteSecrets(statement.call.dataPieces);
        for (const Expectation& e : statement.expectations) noteSecrets(e.pieces);
    }
    program += kCommon;
    if (calls || pauses) program += kReport;
    if (stops) program += kSkip;
    // CodeText must come first because CodeWords in the helpers calls it. The conversion to
    // std::string is there because a string and a string_view cannot be added before C++26.
    if (calls) program += CodeTextFunction() + std::string(kCallHelpers);
    // Follows the call helpers, whose Result and Call it uses.
    if (timeouts) program += kTimedCall;
    if (!secrets.empty()) program += kSecrets;
    if (pauses) program += kPauseHelper;
    program += kLoadAndMain;
    if (!secrets.empty()) {
        std::string names;
        // Builds the inside of a braced list, with a comma before each name but the first.
        for (const std::string& name : secrets) names += (names.empty() ? "" : ", ") + CppString(name, "");
        // Stands before the first statement, so a missing variable ends the program with status 2
        // and no library call made.
        program += "    if (!ReadSecrets({" + names + "})) return 2;\n";
    }
    if (stops) {
        program += "    // Why the rest before the teardown, or of the teardown, is not run; empty while it is.\n"
                   "    std::string stopped, stoppedTeardown;\n"
                   "    bool notReady = false;  // a required statement did not pass\n";
    }
    // The index of the first teardown statement: those below it are the main part, those from it
    // on the teardown.
    const std::size_t mainEnd = script.MainEnd();
    for (std::size_t i = 0; i < script.statements.size(); ++i) {
        const Statement& statement = script.statements[i];
        const bool teardown = i >= mainEnd;
        if (teardown && i == mainEnd) program += "\n    // teardown: what follows runs however the statements before it ended\n";
        // The statement's place and text head its block as a comment. CommentText keeps text that
        // spans lines from spilling into code.
        program += "\n    // " + CommentText(Where(statement) + ": " + statement.text) + "\n";
        if (stops) {
            // Each part is stopped by its own variable, while hung stops both: a library that has
            // not returned cannot serve the teardown either. When both are set, hung is the reason
            // printed.
            const std::string stop = teardown ? "stoppedTeardown" : "stopped";
            // The text ends in "else" with nothing after it, so exactly one statement must follow.
            // Both the single Pause call and the braced call block meet that.
            program += "    if (!hung.empty() || !" + stop + ".empty()) {\n        Skip(" + CppString(Where(statement), "") +
                       ", " + TextArgument(statement.text, "             ") + ", hung.empty() ? " + stop +
                       " : hung);\n    } else\n";
        }
        if (statement.kind == StatementKind::Pause) {
            program += "    Pause(" + CppString(Where(statement), "") + ", " +
                       TextArgument(statement.text, "") + ", " +
                       std::to_string(statement.pauseMs) + ");\n";
        } else {
            // Tells whether anything is left in the same part. With five statements and mainEnd 3,
            // the statement at index 1 has one after it (2 < 3), while those at 2 and 4 are the
            // last of their parts.
            const std::size_t partEnd = teardown ? script.statements.size() : mainEnd;
            program += CallBlock(statement, teardown, i + 1 < partEnd);
        }
    }
    // Without stops the variables read by the longer ending were not declared, so it would not
    // compile here.
    if (!stops) {
        program += kEnd;
        return program;
    }
    // Status 4 takes precedence over 1, and a skipped statement rules out 0 as a failed one does.
    // A required failure with three statements skipped gives 4; a timeout on a line that is not
    // required gives 1. The flush has to come before TerminateProcess, which ends the program
    // without writing out buffered output.
    program += R"cpp(
    if (skipped > 0) {
        std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    } else {
        std::printf("%d passed, %d failed\n", passed, failed);
    }
    std::fflush(stdout);
    const int status = notReady ? 4 : failed == 0 && skipped == 0 ? 0 : 1;
    // A library that never returned would hold up the program's end: it is not waited for.
    if (!hung.empty()) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    return status;
}
)cpp";
    return program;
}

}  // namespace script
