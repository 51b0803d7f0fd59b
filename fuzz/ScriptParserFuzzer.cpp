// Call scripts under any bytes: the parser gives either statements or errors that each name a
// place in the input or in a file it includes; no string is longer than a call can carry; each
// statement's text reads back to the same statement where it holds no variable; the line parser
// agrees with the whole-file parser where neither include nor teardown is used; and running what
// parsed, through ports that answer with odd codes, overruns and crashes, with the teardown in
// a fresh one, reports and writes JUnit without a fault and never prints the secret. The bytes
// are a heap block of exactly their size, so a read past them is an AddressSanitizer report.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "script/Engine.h"
#include "script/JUnit.h"
#include "script/Mask.h"
#include "script/Parser.h"
#include "script/Report.h"
#include "tests/native/support/Fakes.h"

namespace {

#define HC_NO_COVERAGE __attribute__((no_sanitize("coverage")))

using script::Statement;

HC_NO_COVERAGE bool Same(const Statement& a, const Statement& b) {
    if (a.kind != b.kind || a.text != b.text || a.withinMs != b.withinMs || a.pauseMs != b.pauseMs ||
        a.timeoutMs != b.timeoutMs || a.required != b.required) {
        return false;
    }
    if (a.call.function != b.call.function || a.call.data != b.call.data || a.call.length != b.call.length ||
        a.call.position != b.call.position || a.call.buffer != b.call.buffer) {
        return false;
    }
    if (a.expectations.size() != b.expectations.size()) return false;
    for (std::size_t i = 0; i < a.expectations.size(); ++i) {
        const script::Expectation& x = a.expectations[i];
        const script::Expectation& y = b.expectations[i];
        if (x.kind != y.kind || x.number != y.number || x.bytes != y.bytes || x.text != y.text) return false;
    }
    return true;
}

class FixedClock final : public script::Clock {
public:
    std::int64_t now = 0;
    std::int64_t NowMs() override { return now; }
    void SleepMs(std::int32_t ms) override { now += ms; }
};

// Answers from the request and a counter: codes at the edges, lengths past the buffer, writes
// of bytes of every kind, now and then an overrun, a timeout with a screen, or a crash.
class OddPort final : public script::CallPort {
public:
    explicit OddPort(FixedClock& clock) : clock_(clock) {}
    int calls = 0;
    script::CallResult Call(const script::CallRequest& request, std::int32_t) override {
        ++calls;
        clock_.now += 7;
        const std::uint32_t mix = static_cast<std::uint32_t>(request.function) * 2654435761u +
                                  static_cast<std::uint32_t>(calls) * 40503u + request.buffer.size();
        script::CallResult result;
        result.outcome = script::CallOutcome::Done;
        result.buffer = request.buffer;
        static constexpr std::int32_t kCodes[] = {0, 1, 2, 5, 24, 65535, -1, INT32_MIN, INT32_MAX, 9};
        result.position = kCodes[mix % std::size(kCodes)];
        result.length = (mix >> 4) % 3 == 0 ? INT32_MAX : static_cast<std::int32_t>(mix % 5000);
        for (std::size_t i = 0; i < result.buffer.size() && i < 64; ++i) {
            result.buffer[i] = static_cast<char>((mix >> (i % 24)) + i * 37);
        }
        switch ((mix >> 8) % 16) {
            case 0:
                result.outcome = script::CallOutcome::Overrun;
                result.overrunBytes = mix % 40 + 1;
                break;
            case 1:
                result.outcome = script::CallOutcome::Timeout;
                result.screen = result.buffer;
                break;
            case 2:
                result.outcome = script::CallOutcome::Crash;
                result.exceptionCode = mix;
                break;
            default:
                break;
        }
        return result;
    }

private:
    FixedClock& clock_;
};

// What the fuzzed scripts may include, use and keep secret.
constexpr const char* kIncluded = "inc.hls";
constexpr const char* kIncludedText = "set FROM_INC \"i\"\nconnect A -> rc 0 required\ncopyps -> at 1,1 \"x\"\n";
constexpr const char* kSecret = "S3cr3t-Pw";

HC_NO_COVERAGE bool Mentions(std::string_view bytes, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= bytes.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) {
            char c = bytes[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == word[k];
        }
        if (same) return true;
    }
    return false;
}

HC_NO_COVERAGE void CheckXml(const std::string& xml) {
    for (char b : xml) {
        const unsigned char u = static_cast<unsigned char>(b);
        FUZZ_CHECK(u >= 0x20 || u == '\n' || u == '\t');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    std::unique_ptr<char[]> exact(new char[size]);
    if (size > 0) std::memcpy(exact.get(), data, size);
    const std::string_view bytes(exact.get(), size);
    testing_support::FakeCodePage codePage;

    script::ParseContext context;
    context.variables = {{"USER", "user1"}, {"POS", "1860"}};
    context.secrets = {{"PW", kSecret}};
    context.environment = [](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME_ROW") return std::string("24");
        return std::nullopt;
    };
    context.readFile = [](const std::string& name, std::string& included, std::string& why) {
        if (name != kIncluded) {
            why = "no such file";
            return false;
        }
        included = kIncludedText;
        return true;
    };
    script::ParseResult parsed = script::ParseScript("f.hls", bytes, codePage, context);
    const std::size_t lineCount = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    FUZZ_CHECK(parsed.error.has_value() == !parsed.errors.empty());
    for (const script::ParseError& error : parsed.errors) {
        FUZZ_CHECK(parsed.script.statements.empty());
        FUZZ_CHECK(!error.what.empty());
        FUZZ_CHECK(error.column >= 1);
        if (error.file == kIncluded) continue;
        FUZZ_CHECK(error.file == "f.hls");
        FUZZ_CHECK(error.line >= 1 && static_cast<std::size_t>(error.line) <= lineCount);
        FUZZ_CHECK(static_cast<std::size_t>(error.column) <= size + 1);
        FUZZ_CHECK(error.Text().rfind("f.hls:" + std::to_string(error.line) + ":", 0) == 0);
        // No message shows the secret's value, which the input itself never spells here.
        FUZZ_CHECK(error.what.find(kSecret) == std::string::npos || Mentions(bytes, "s3cr3t-pw"));
    }
    for (std::size_t i = 1; i < parsed.errors.size(); ++i) {
        const bool sameFile = parsed.errors[i].file == parsed.errors[i - 1].file;
        FUZZ_CHECK(!sameFile || parsed.errors[i].line > parsed.errors[i - 1].line || parsed.errors[i].file != "f.hls");
    }
    // Whole-file forms and the width of a row are what the line parser does not share.
    const bool wholeFile = Mentions(bytes, "include") || Mentions(bytes, "teardown") || Mentions(bytes, "columns");

    // The line parser, fed the same lines, reads the same statements or the same first error.
    script::LineParser lines("f.hls", codePage, context);
    std::vector<Statement> byLine;
    std::string lineError;
    std::size_t start = 0;
    while (start < size && lineError.empty()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = size;
        script::LineResult one = lines.Next(bytes.substr(start, end - start));
        if (one.error) lineError = one.error->Text();
        if (one.statement) byLine.push_back(std::move(*one.statement));
        start = end + 1;
    }
    if (!wholeFile) FUZZ_CHECK(lineError == (parsed.error ? parsed.error->Text() : std::string()));
    if (parsed.error) return 0;
    if (!wholeFile) FUZZ_CHECK(byLine.size() == parsed.script.statements.size());

    std::int32_t lastLine = 0;
    for (std::size_t i = 0; i < parsed.script.statements.size(); ++i) {
        const Statement& statement = parsed.script.statements[i];
        if (!wholeFile) FUZZ_CHECK(Same(statement, byLine[i]));
        FUZZ_CHECK(statement.call.data.size() <= static_cast<std::size_t>(script::kMaxBufferArgument));
        for (const script::Expectation& e : statement.expectations) {
            FUZZ_CHECK(e.bytes.size() <= static_cast<std::size_t>(script::kMaxBufferArgument));
        }
        // A secret's pieces join up to the bytes the call sends.
        if (!statement.call.dataPieces.empty()) {
            std::string joined;
            for (const script::Piece& piece : statement.call.dataPieces) joined += piece.bytes;
            FUZZ_CHECK(joined == statement.call.data);
        }
        if (statement.file == kIncluded) continue;
        FUZZ_CHECK(statement.file == "f.hls" && statement.line > lastLine);
        lastLine = statement.line;
        // Its text alone is the same statement, where it holds no variable and no width applies.
        if (wholeFile || statement.text.find("${") != std::string::npos) continue;
        script::ParseResult again = script::ParseScript("f.hls", statement.text, codePage);
        FUZZ_CHECK(!again.error && again.script.statements.size() == 1);
        Statement back = again.script.statements[0];
        back.line = statement.line;
        FUZZ_CHECK(Same(statement, back));
        const std::string buffer = script::CallBuffer(statement.call);
        FUZZ_CHECK(buffer.size() <= std::max<std::size_t>(statement.call.data.size(), script::kMaxBufferArgument) + 1);
        FUZZ_CHECK(buffer.compare(0, statement.call.data.size(), statement.call.data) == 0);
    }
    FUZZ_CHECK(parsed.script.teardownAt == script::Script::kNoTeardown ||
               parsed.script.teardownAt <= parsed.script.statements.size());

    // Run it, within and pause kept short so one input stays quick.
    script::Script script = parsed.script;
    if (script.statements.size() > 64) script.statements.resize(64);
    for (Statement& statement : script.statements) {
        statement.withinMs = std::min(statement.withinMs, 200);
    }
    if (script.teardownAt > script.statements.size() && script.teardownAt != script::Script::kNoTeardown) {
        script.teardownAt = script.statements.size();
    }
    FixedClock clock;
    OddPort port(clock);
    OddPort fresh(clock);
    script::Engine engine(port, clock, codePage, 1000);
    const script::Masker masker({kSecret}, codePage);
    engine.SetMasker(&masker);
    script::RunRules rules;
    rules.failFast = size % 2 == 1;
    int freshPorts = 0;
    rules.freshPort = [&]() -> script::CallPort* { return ++freshPorts == 1 ? &fresh : nullptr; };
    script::Summary summary;
    bool ended = false;
    std::size_t seen = 0;
    script::ScriptRecord record = script::RunScript(
        script, engine,
        [&](const Statement& statement, const script::StatementResult& result) {
            // A host ended before the teardown skips only the rest before it.
            if (seen++ == script.MainEnd()) ended = false;
            FUZZ_CHECK(!ended || result.verdict == script::Verdict::Skip);
            if (result.verdict == script::Verdict::Crash || result.verdict == script::Verdict::Timeout) ended = true;
            const std::string line = script::ReportLine(statement, result);
            FUZZ_CHECK(line.rfind(statement.file + ":" + std::to_string(statement.line) + ": ", 0) == 0);
            FUZZ_CHECK(line.find('\n') == std::string::npos);
            // The library echoes the secret it was sent; only the script's own text may show it.
            if (statement.text.find(kSecret) == std::string::npos) FUZZ_CHECK(line.find(kSecret) == std::string::npos);
            for (const std::string& row : result.screen) FUZZ_CHECK(row.find(kSecret) == std::string::npos);
            summary.Add(result);
        },
        rules);
    FUZZ_CHECK(freshPorts <= 1);
    FUZZ_CHECK(static_cast<std::size_t>(summary.passed + summary.failed + summary.skipped) == script.statements.size());
    const script::ScriptRecord records[] = {record};
    CheckXml(script::JUnitXml(records));
    return 0;
}
