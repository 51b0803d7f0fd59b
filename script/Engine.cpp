// Runs statements and judges their results.
#include "script/Engine.h"

namespace script {

std::string_view VerdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok: return "ok";
        case Verdict::Fail: return "FAIL";
        case Verdict::Crash: return "CRASH";
        case Verdict::Timeout: return "TIMEOUT";
        case Verdict::Skip: return "skip";
    }
    return "skip";
}

Engine::Engine(CallPort& port, Clock& clock, const platform::CodePage& codePage,
               std::int32_t callTimeoutMs)
    : port_(port), clock_(clock), codePage_(codePage), callTimeoutMs_(callTimeoutMs) {}

StatementResult Engine::Run(const Statement&) {
    return {};
}

ScriptRecord RunScript(const Script& script, Engine& engine,
                       const std::function<void(const Statement&, const StatementResult&)>& onResult) {
    ScriptRecord record;
    record.fileName = script.fileName;
    for (const Statement& statement : script.statements) {
        record.statements.push_back(statement);
        record.results.push_back(engine.Run(statement));
        if (onResult) onResult(record.statements.back(), record.results.back());
    }
    return record;
}

std::string QuoteBytes(std::string_view, const platform::CodePage&, std::size_t) {
    return {};
}

}  // namespace script
