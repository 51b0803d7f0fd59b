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
                 std::vector<script::Script>& scripts, std::vector<script::JUnitSuite>* errors) {
    // Every script is read and parsed before anything is called; each broken one is named.
    bool broken = false;
    auto report = [&](const std::string& name, std::int32_t line, std::string caseName,
                      const std::string& text) {
        system.Err(text + "\n");
        broken = true;
        if (errors == nullptr) return;
        errors->push_back({name, script::ClassNameOf(name),
                           {script::ErrorCase(std::move(caseName), name, line, "script error", text)}});
    };
    for (const std::string& name : options.scripts) {
        std::string bytes, error;
        if (!system.ReadScript(name, bytes, error)) {
            report(name, 0, "the script could not be read",
                   std::string(kProgram) + "cannot read " + name + ": " + error);
            continue;
        }
        script::ParseResult parsed = script::ParseScript(name, bytes, codePage);
        if (parsed.error) {
            report(name, parsed.error->line,
                   "line " + std::to_string(parsed.error->line) + ": script error", parsed.error->Text());
            continue;
        }
        scripts.push_back(std::move(parsed.script));
    }
    return !broken;
}

int UnusableLibrary(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
                    script::HtmlOptions page, const std::string& failure) {
    system.Err(std::string(kProgram) + failure + "\n");
    int status = kExitLibrary;
    const script::JUnitSuite suites[] = {
        {"library", "hllapi-run", {script::ErrorCase("the library could not be used", "", 0, "library", failure)}}};
    page.errors.push_back(failure);
    const std::string html = options.html.empty() ? std::string() : script::HtmlReport({}, page, codePage);
    WriteReports(options, system, suites, &html, status);
    return status;
}

void WriteReports(const Options& options, RunnerSystem& system,
                  std::span<const script::JUnitSuite> suites, const std::string* html, int& status) {
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::string error;
        if (system.WriteWholeFile(name, bytes, error)) return;
        system.Err(std::string(kProgram) + "cannot write " + name + ": " + error + "\n");
        if (status == kExitPassed) status = kExitUsage;
    };
    if (!options.junit.empty()) write(options.junit, script::JUnitXml(suites));
    if (!options.html.empty() && html != nullptr) write(options.html, *html);
}

script::EngineOptions EngineOptionsFor(const Options& options) {
    script::EngineOptions engine;
    engine.screens = !options.html.empty();
    engine.copies = engine.screens && options.showScreen;
    return engine;
}

int RunScripts(const Options& options, RunnerSystem& system, script::Clock& clock,
               const platform::CodePage& codePage) {
    std::vector<script::Script> scripts;
    script::HtmlOptions page;
    page.copies = options.showScreen;
    std::vector<script::JUnitSuite> errors;
    if (!ReadScripts(options, system, codePage, scripts, &errors)) {
        int status = kExitUsage;
        for (const script::JUnitSuite& suite : errors) page.errors.push_back(suite.cases.front().message);
        const std::string html = script::HtmlReport({}, page, codePage);
        WriteReports(options, system, errors, &html, status);
        return status;
    }

    std::string failure;
    std::unique_ptr<script::CallPort> port = system.StartHost(options.library, failure);
    if (!port) return UnusableLibrary(options, system, codePage, page, failure);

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
        script::Engine engine(*port, clock, codePage, options.timeoutMs, EngineOptionsFor(options));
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
    std::vector<script::JUnitSuite> suites;
    for (const script::ScriptRecord& record : records) suites.push_back(script::SuiteOf(record));
    page.summary = script::SummaryLine(summary);
    const std::string html = options.html.empty() ? std::string() : script::HtmlReport(records, page, codePage);
    WriteReports(options, system, suites, &html, status);
    return status;
}

int RunStandardInput(const Options& options, RunnerSystem& system, script::Clock& clock,
                     const platform::CodePage& codePage) {
    script::HtmlOptions page;
    page.copies = options.showScreen;
    std::string failure;
    std::unique_ptr<script::CallPort> port = system.StartHost(options.library, failure);
    if (!port) return UnusableLibrary(options, system, codePage, page, failure);
    const script::EngineOptions engineOptions = EngineOptionsFor(options);
    auto engine = std::make_unique<script::Engine>(*port, clock, codePage, options.timeoutMs, engineOptions);
    script::LineParser parser("-", codePage);
    script::ScriptRecord record;
    record.fileName = "-";
    // The cases in the order the lines came: statements and the lines with a script error.
    script::JUnitSuite suite{"-", "-", {}};
    script::Summary summary;
    bool errors = false;
    bool hostFailed = false;
    std::string line;
    while (system.ReadInputLine(line)) {
        script::LineResult parsed = parser.Next(line);
        if (parsed.error) {
            // A person typing is told and goes on; nothing was called for the line, which
            // counts as failed.
            system.Err(parsed.error->Text() + "\n");
            errors = true;
            ++summary.failed;
            suite.cases.push_back(script::ErrorCase(
                "line " + std::to_string(parsed.error->line) + ": " + line, "-", parsed.error->line,
                "script error", parsed.error->Text()));
            page.errors.push_back(parsed.error->Text());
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
            engine = std::make_unique<script::Engine>(*port, clock, codePage, options.timeoutMs,
                                                      engineOptions);
        }
        script::StatementResult result = engine->Run(*parsed.statement);
        summary.Add(result);
        Print(system, options, codePage, *parsed.statement, result);
        suite.cases.push_back(script::CaseOf(*parsed.statement, result));
        record.statements.push_back(*parsed.statement);
        record.results.push_back(std::move(result));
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
    const script::JUnitSuite suites[] = {std::move(suite)};
    page.summary = script::SummaryLine(summary);
    const script::ScriptRecord records[] = {std::move(record)};
    const std::string html = options.html.empty() ? std::string() : script::HtmlReport(records, page, codePage);
    WriteReports(options, system, suites, &html, status);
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
