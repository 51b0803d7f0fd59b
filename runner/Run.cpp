// The run: nothing is called until every script has been read and parsed and the library has
// loaded; each script then gets a host of its own, so one script's crash is not the next one's.
#include "runner/Run.h"

#include <chrono>
#include <thread>
#include <vector>

#include "hllapi/Functions.h"
#include "script/EmitCpp.h"
#include "script/JUnit.h"
#include "script/Parser.h"
#include "script/Report.h"
#include "script/Utf8.h"
#include "viewer/ScreenViews.h"

namespace runner {

namespace {

bool ShowsLine(const Options& options, const script::StatementResult& result) {
    return !options.quiet || result.verdict != script::Verdict::Ok;
}

// The screen a Copy PS gave, shown under its line with --show-screen: the engine shows one
// under a failure already.
std::string CopiedScreen(const script::Statement& statement, const script::StatementResult& result,
                         const platform::CodePage& codePage) {
    if (!result.screen.empty() || statement.kind != script::StatementKind::Call ||
        statement.call.function != hllapi::fn::kCopyPresentationSpace ||
        (result.last.outcome != script::CallOutcome::Done &&
         result.last.outcome != script::CallOutcome::Overrun)) {
        return {};
    }
    std::string text;
    for (const std::wstring& row : viewer::ScreenAsRows(codePage.FromAnsi(result.last.buffer))) {
        text += script::utf8::FromWide(row) + "\n";
    }
    return text;
}

void Print(RunnerSystem& system, const Options& options, const platform::CodePage& codePage,
           const script::Statement& statement, const script::StatementResult& result) {
    if (!ShowsLine(options, result)) return;
    std::string text = script::ReportText(statement, result);
    if (options.showScreen) text += CopiedScreen(statement, result, codePage);
    system.Out(text);
}

// Every line of a script whose host could not be started: skipped, with the reason.
script::ScriptRecord SkipAll(const script::Script& script, const std::string& why) {
    script::ScriptRecord record;
    record.fileName = script.fileName;
    for (const script::Statement& statement : script.statements) {
        script::StatementResult result;
        result.verdict = script::Verdict::Skip;
        result.details = why;
        record.statements.push_back(statement);
        record.results.push_back(std::move(result));
    }
    return record;
}

int StatusOf(const script::Summary& summary) {
    return summary.AllPassed() ? kExitPassed : kExitFailed;
}

}  // namespace

bool ReadScripts(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
                 std::vector<script::Script>& scripts) {
    // Every script is read and parsed before anything is called; each broken one is named.
    bool broken = false;
    for (const std::string& name : options.scripts) {
        std::string bytes, error;
        if (!system.ReadScript(name, bytes, error)) {
            system.Err(std::string(kProgram) + "cannot read " + name + ": " + error + "\n");
            broken = true;
            continue;
        }
        script::ParseResult parsed = script::ParseScript(name, bytes, codePage);
        if (parsed.error) {
            system.Err(parsed.error->Text() + "\n");
            broken = true;
            continue;
        }
        scripts.push_back(std::move(parsed.script));
    }
    return !broken;
}

int RunScripts(const Options& options, RunnerSystem& system, script::Clock& clock,
               const platform::CodePage& codePage) {
    std::vector<script::Script> scripts;
    if (!ReadScripts(options, system, codePage, scripts)) return kExitUsage;

    std::string failure;
    std::unique_ptr<script::CallPort> port = system.StartHost(options.library, failure);
    if (!port) {
        system.Err(std::string(kProgram) + failure + "\n");
        return kExitLibrary;
    }

    std::vector<script::ScriptRecord> records;
    script::Summary summary;
    bool hostFailed = false;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // The first script takes the host that proved the library loads; each later one a fresh
        // one.
        if (i > 0) port = system.StartHost(options.library, failure);
        if (!port) {
            hostFailed = true;
            system.Err(std::string(kProgram) + scripts[i].fileName + ": " + failure + "\n");
            records.push_back(SkipAll(scripts[i], "the library host could not be started"));
            for (std::size_t k = 0; k < records.back().results.size(); ++k) {
                summary.Add(records.back().results[k]);
                Print(system, options, codePage, records.back().statements[k],
                      records.back().results[k]);
            }
            continue;
        }
        script::Engine engine(*port, clock, codePage, options.timeoutMs);
        records.push_back(script::RunScript(
            scripts[i], engine,
            [&](const script::Statement& statement, const script::StatementResult& result) {
                summary.Add(result);
                Print(system, options, codePage, statement, result);
            }));
        port.reset();
    }
    system.Out(script::SummaryLine(summary) + "\n");

    int status = hostFailed ? kExitLibrary : StatusOf(summary);
    if (!options.junit.empty()) {
        std::string error;
        if (!system.WriteWholeFile(options.junit, script::JUnitXml(records), error)) {
            system.Err(std::string(kProgram) + "cannot write " + options.junit + ": " + error +
                       "\n");
            if (status == kExitPassed) status = kExitUsage;
        }
    }
    return status;
}

int RunStandardInput(const Options& options, RunnerSystem& system, script::Clock& clock,
                     const platform::CodePage& codePage) {
    std::string failure;
    std::unique_ptr<script::CallPort> port = system.StartHost(options.library, failure);
    if (!port) {
        system.Err(std::string(kProgram) + failure + "\n");
        return kExitLibrary;
    }
    auto engine = std::make_unique<script::Engine>(*port, clock, codePage, options.timeoutMs);
    script::LineParser parser("-", codePage);
    script::ScriptRecord record;
    record.fileName = "-";
    script::Summary summary;
    bool errors = false;
    bool hostFailed = false;
    std::string line;
    while (system.ReadInputLine(line)) {
        script::LineResult parsed = parser.Next(line);
        if (parsed.error) {
            // A person typing is told and goes on; nothing was called for the line.
            system.Err(parsed.error->Text() + "\n");
            errors = true;
            continue;
        }
        if (!parsed.statement) continue;
        if (!port) {
            // The last call ended its host: this statement gets a fresh one, as a next script
            // would.
            port = system.StartHost(options.library, failure);
            if (!port) {
                system.Err(std::string(kProgram) + failure + "\n");
                hostFailed = true;
                break;
            }
            engine = std::make_unique<script::Engine>(*port, clock, codePage, options.timeoutMs);
        }
        script::StatementResult result = engine->Run(*parsed.statement);
        summary.Add(result);
        Print(system, options, codePage, *parsed.statement, result);
        record.statements.push_back(*parsed.statement);
        record.results.push_back(result);
        if (engine->EndedAtLine() != 0) {
            system.Err(std::string(kProgram) +
                       "the library host ended; the next statement starts a fresh one\n");
            engine.reset();
            port.reset();
        }
    }
    system.Out(script::SummaryLine(summary) + "\n");
    int status = hostFailed                         ? kExitLibrary
                 : (errors || !summary.AllPassed()) ? kExitFailed
                                                    : kExitPassed;
    if (!options.junit.empty()) {
        std::string error;
        script::ScriptRecord records[] = {std::move(record)};
        if (!system.WriteWholeFile(options.junit, script::JUnitXml(records), error)) {
            system.Err(std::string(kProgram) + "cannot write " + options.junit + ": " + error +
                       "\n");
            if (status == kExitPassed) status = kExitUsage;
        }
    }
    return status;
}

int EmitProgram(const Options& options, RunnerSystem& system, const platform::CodePage& codePage) {
    const std::string& name = options.scripts.front();
    std::string bytes, error;
    if (!system.ReadScript(name, bytes, error)) {
        system.Err(std::string(kProgram) + "cannot read " + name + ": " + error + "\n");
        return kExitUsage;
    }
    script::ParseResult parsed = script::ParseScript(name, bytes, codePage);
    if (parsed.error) {
        system.Err(parsed.error->Text() + "\n");
        return kExitUsage;
    }
    system.Out(script::EmitCpp(parsed.script));
    return kExitPassed;
}

std::int64_t SteadyClock::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::SleepMs(std::int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace runner
