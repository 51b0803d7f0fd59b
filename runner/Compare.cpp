// The comparison: both libraries make the same call for each statement, one after the other, and
// what they gave back is set side by side. Expectations still steer `within`, but only the
// results are compared.
#include "runner/Compare.h"

#include <algorithm>

#include "runner/HostedEngine.h"
#include "script/Parser.h"

namespace runner {

namespace {

// Characters of data shown on each side of a difference.
constexpr std::size_t kDataShown = 40;

using script::ReturnCodeWords;

bool Returned(const script::StatementResult& result) {
    return result.verdict == script::Verdict::Ok || result.verdict == script::Verdict::Fail;
}

// A side whose call did not return, or the whole result of one that did.
std::string Outcome(const script::StatementResult& result) {
    switch (result.verdict) {
        case script::Verdict::Crash:
            return "CRASH " + result.details;
        case script::Verdict::Timeout:
            return "TIMEOUT " + result.details;
        case script::Verdict::Skip:
            return "not run";
        case script::Verdict::Ok:
        case script::Verdict::Fail:
            break;
    }
    return ReturnCodeWords(result.last.position) + ", length " + std::to_string(result.last.length);
}

std::string Overrun(const script::CallResult& call) {
    return call.outcome == script::CallOutcome::Overrun
               ? "wrote " + std::to_string(call.overrunBytes) + " bytes past its buffer"
               : "wrote nothing past its buffer";
}

std::string Summary(int agree, int differ) {
    return std::to_string(agree) + (agree == 1 ? " agrees, " : " agree, ") +
           std::to_string(differ) + (differ == 1 ? " differs" : " differ");
}

}  // namespace

std::vector<std::string> Differences(const script::Statement& statement,
                                     const script::StatementResult& first,
                                     const script::StatementResult& other,
                                     const platform::CodePage& codePage) {
    std::vector<std::string> pieces;
    if (statement.kind != script::StatementKind::Call) return pieces;
    if (!Returned(first) || !Returned(other)) {
        const std::string a = Outcome(first), b = Outcome(other);
        if (a != b) pieces.push_back(a + " against " + b);
        return pieces;
    }
    const script::CallResult& x = first.last;
    const script::CallResult& y = other.last;
    if (x.position != y.position) {
        pieces.push_back(ReturnCodeWords(x.position) + " against " + ReturnCodeWords(y.position));
    }
    if (x.length != y.length) {
        pieces.push_back("length " + std::to_string(x.length) + " against length " +
                         std::to_string(y.length));
    }
    if (x.outcome != y.outcome || x.overrunBytes != y.overrunBytes) {
        pieces.push_back(Overrun(x) + " against " + Overrun(y));
    }
    if (x.buffer != y.buffer) {
        const auto [at, unused] = std::mismatch(
            x.buffer.begin(),
            x.buffer.begin() +
                static_cast<std::ptrdiff_t>(std::min(x.buffer.size(), y.buffer.size())),
            y.buffer.begin());
        (void)unused;
        const std::size_t from = static_cast<std::size_t>(at - x.buffer.begin());
        const std::string_view a = std::string_view(x.buffer).substr(from);
        const std::string_view b = std::string_view(y.buffer).substr(from);
        pieces.push_back("data from byte " + std::to_string(from + 1) + ": " +
                         script::QuoteBytes(a, codePage, kDataShown) + " against " +
                         script::QuoteBytes(b, codePage, kDataShown));
    }
    return pieces;
}

std::string DifferenceLine(const script::Statement& statement,
                           const std::vector<std::string>& differences) {
    std::string line = statement.file + ":" + std::to_string(statement.line) + ": DIFFER  " +
                       statement.text + "  ";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        line += (i == 0 ? "" : "; ") + differences[i];
    }
    return line;
}

int RunCompare(const Options& options, RunnerSystem& system, script::Clock& clock,
               const platform::CodePage& codePage) {
    std::vector<script::Script> scripts;
    if (!ReadScripts(options, system, codePage, scripts)) return kExitUsage;

    const std::string firstName =
        options.library.empty() ? "whllapi.dll (as the console finds it)" : options.library;
    std::string failure;
    HostedEngine first(system, clock, codePage, {options.library, options.timeoutMs, {}, nullptr});
    HostedEngine other(system, clock, codePage, {options.compare, options.timeoutMs, {}, nullptr});
    if (!first.Start(failure) || !other.Start(failure)) {
        system.Err(std::string(kProgram) + failure + "\n");
        return kExitLibrary;
    }
    system.Out("compare: " + firstName + " against " + options.compare + "\n");

    int agree = 0, differ = 0;
    bool hostFailed = false;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // The first script takes the hosts that proved both libraries load; a call that ended
        // one leaves the rest of its script not run on that side, as a run would.
        if (i > 0 && (!first.Start(failure) || !other.Start(failure))) {
            first.Stop();
            other.Stop();
            hostFailed = true;
            system.Err(std::string(kProgram) + scripts[i].fileName + ": " + failure +
                       "; the script was not compared\n");
            continue;
        }
        for (const script::Statement& statement : scripts[i].statements) {
            const script::StatementResult a = first.Run(statement);
            const script::StatementResult b = other.Run(statement);
            std::vector<std::string> differences = Differences(statement, a, b, codePage);
            if (differences.empty()) {
                ++agree;
            } else {
                ++differ;
                system.Out(DifferenceLine(statement, differences) + "\n");
            }
        }
    }
    system.Out(Summary(agree, differ) + "\n");
    return hostFailed ? kExitLibrary : differ == 0 ? kExitPassed : kExitFailed;
}

}  // namespace runner
