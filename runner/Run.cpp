// The run: nothing is called until every script has been read and parsed and the library has
// loaded; each script then gets a host of its own, so one script's crash is not the next one's.
#include "runner/Run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <optional>
#include <utility>
#include <vector>

#include "hllapi/Functions.h"
#include "platform/Utf8.h"
#include "runner/HostedEngine.h"
#include "runner/SuiteInput.h"
#include "script/EmitCpp.h"
#include "script/Html.h"
#include "script/JUnit.h"
#include "script/Parser.h"
#include "script/Report.h"
#include "screen/ScreenRows.h"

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
    for (const std::wstring& row :
         screen::ScreenAsRows(codePage.FromAnsi(result.last.buffer), result.image.rows, result.image.columns)) {
        text += platform::utf8::FromWide(row) + "\n";
    }
    return text;
}

// What the run prints for a statement: its line and screens, or nothing under --quiet.
std::string Printed(const Options& options, const platform::CodePage& codePage, const script::Statement& statement,
                    const script::StatementResult& result) {
    if (!ShowsLine(options, result)) return {};
    std::string text = script::ReportText(statement, result);
    if (options.showScreen) text += CopiedScreen(statement, result, codePage);
    return text;
}

std::u32string Characters(const std::string& utf8Text) {
    std::u32string text;
    std::size_t badAt = 0;
    platform::utf8::Decode(utf8Text, text, badAt);
    return text;
}

// What kept scripts from running: each named once, and as a testcase of its script's suite.
struct ScriptErrors {
    std::set<std::string> named;
    std::vector<script::JUnitSuite>* suites = nullptr;  // null: none kept
};

// Reads and parses one script with extra variables besides the context's; names each error on
// the error output, once however many rows and sessions repeat it.
std::optional<script::Script> ReadOne(const std::string& name, const RunContext& context, RunnerSystem& system,
                                      const platform::CodePage& codePage,
                                      const std::map<std::string, std::string>& extra, ScriptErrors& errors) {
    auto say = [&](std::int32_t line, std::string caseName, const std::string& text) {
        if (!errors.named.insert(text).second) return;
        const std::string shown = context.masker.Text(text);
        system.Err(shown + "\n");
        if (errors.suites == nullptr) return;
        if (errors.suites->empty() || errors.suites->back().name != name) {
            errors.suites->push_back({name, script::ClassNameOf(name), {}});
        }
        errors.suites->back().cases.push_back(script::ErrorCase(std::move(caseName), name, line, "script error", shown));
    };
    std::string bytes, error;
    if (!system.ReadScript(name, bytes, error)) {
        say(0, "the script could not be read", std::string(kProgram) + "cannot read " + name + ": " + error);
        return std::nullopt;
    }
    script::ParseContext parse = context.parse;
    for (const auto& [variable, value] : extra) parse.variables[variable] = value;
    script::ParseResult parsed = script::ParseScript(name, bytes, codePage, parse);
    if (!parsed.errors.empty()) {
        for (const script::ParseError& e : parsed.errors) {
            // An error in an included file is the including script's: it kept that one from running.
            say(e.file == name ? e.line : 0,
                (e.file == name ? "line " + std::to_string(e.line) : e.file + ":" + std::to_string(e.line)) +
                    ": script error",
                e.Text());
        }
        return std::nullopt;
    }
    return std::move(parsed.script);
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

// The testsuites with every text a reader sees masked.
std::vector<script::JUnitSuite> Masked(std::span<const script::JUnitSuite> suites, const script::Masker& masker) {
    std::vector<script::JUnitSuite> masked(suites.begin(), suites.end());
    if (masker.Empty()) return masked;
    for (script::JUnitSuite& suite : masked) {
        suite.name = masker.Text(suite.name);
        for (script::JUnitCase& c : suite.cases) {
            for (std::string* text : {&c.name, &c.file, &c.message, &c.body, &c.systemOut}) *text = masker.Text(*text);
        }
    }
    return masked;
}

// A library that refused the host's WinHLLAPIStartup is told as a failed line of its own before
// the script's first: the script still runs, unregistered, so its lines say what that costs.
std::optional<std::pair<script::Statement, script::StatementResult>> Refusal(const script::CallPort& port,
                                                                             const std::string& fileName) {
    const std::string refusal = port.StartupRefusal();
    if (refusal.empty()) return std::nullopt;
    script::Statement statement;
    statement.file = fileName;
    statement.kind = script::StatementKind::Startup;
    statement.text = "WinHLLAPIStartup 1.1";
    script::StatementResult result;
    result.verdict = script::Verdict::Fail;
    result.details = refusal + "; the script runs unregistered (--no-startup leaves it out)";
    result.mismatches.push_back({"", result.details});
    return std::make_pair(std::move(statement), std::move(result));
}

int StatusOf(const script::Summary& summary) {
    return summary.AllPassed() ? kExitPassed : kExitFailed;
}

}  // namespace

bool MakeRunContext(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
                    RunContext& context, bool secretsNeeded) {
    script::ParseContext& parse = context.parse;
    parse.columns = options.columns;
    parse.environment = [&system](const std::string& name) { return system.Environment(name); };
    parse.readFile = [&system](const std::string& name, std::string& bytes, std::string& error) {
        return system.ReadScript(name, bytes, error);
    };
    for (const std::string& file : options.varsFiles) {
        std::string bytes, error;
        std::vector<std::pair<std::string, std::string>> vars;
        if (!system.ReadScript(file, bytes, error)) {
            system.Err(std::string(kProgram) + "cannot read " + file + ": " + error + "\n");
            return false;
        }
        if (!ReadVarsFile(bytes, vars, error)) {
            system.Err(std::string(kProgram) + file + ": " + error + "\n");
            return false;
        }
        for (auto& [name, value] : vars) parse.variables[name] = value;
    }
    for (const auto& [name, value] : options.vars) parse.variables[name] = value;
    std::vector<std::string> values;
    for (const std::string& name : options.secrets) {
        std::optional<std::string> value = system.Environment(name);
        if (!value && secretsNeeded) {
            // The name only: the value is what must never be printed.
            system.Err(std::string(kProgram) + "--secret " + name + ": the environment variable " + name +
                       " is not set\n");
            return false;
        }
        parse.secrets[name] = value.value_or("");
        values.push_back(codePage.ToAnsi(platform::utf8::ToWide(Characters(parse.secrets[name]))));
    }
    context.masker = script::Masker(values, codePage);
    return true;
}

bool ReadScripts(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
                 std::vector<script::Script>& scripts, std::vector<script::JUnitSuite>* errors) {
    RunContext context;
    if (!MakeRunContext(options, system, codePage, context)) return false;
    // Every script is read and parsed before anything is called; each broken one is named.
    bool broken = false;
    ScriptErrors said;
    said.suites = errors;
    for (const std::string& name : options.scripts) {
        std::optional<script::Script> parsed = ReadOne(name, context, system, codePage, {}, said);
        if (!parsed) {
            broken = true;
            continue;
        }
        scripts.push_back(std::move(*parsed));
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
    // Every screen shown is drawn at the session's size, in the text report as on the page: a
    // session of 132 columns cut into rows of 80 would put every row but the first out of place.
    script::EngineOptions engine;
    engine.screens = true;
    engine.copies = options.showScreen;
    return engine;
}

std::int32_t ShareOf(const std::string& name, const std::vector<std::string>& names, std::int32_t shards) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto index = std::lower_bound(sorted.begin(), sorted.end(), name) - sorted.begin();
    return static_cast<std::int32_t>(index % shards) + 1;
}

namespace {

// One run of one script: a row of --data, or none.
struct Unit {
    std::size_t script = 0;  // of the scripts that run
    std::size_t row = 0;     // from 1; 0: no --data
};

// What one unit printed and gave, every attempt's lines included.
struct UnitOutcome {
    std::string out;
    std::string err;
    script::ScriptRecord record;  // the last attempt
    script::Summary summary;      // of the last attempt
    std::int32_t attempts = 0;
    bool hostFailed = false;
};

// The scripts of a run, each parsed once per row of --data and per worker's session.
struct Prepared {
    std::vector<std::string> names;            // the scripts that run, as given
    std::vector<std::vector<script::Script>> parsed;  // [script][row * sessions + session]
    std::size_t sessions = 1;
    std::size_t rows = 0;  // rows of --data; 0: none
    std::string dataName;
    const script::Script& For(const Unit& unit, std::size_t worker) const {
        const std::size_t row = unit.row == 0 ? 0 : unit.row - 1;
        return parsed[unit.script][row * sessions + (sessions > 1 ? worker % sessions : 0)];
    }
};

bool Tagged(const script::Script& script, const std::vector<std::string>& tags) {
    return std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) {
        return std::find(script.tags.begin(), script.tags.end(), tag) != script.tags.end();
    });
}

// The output options may not name a file the run reads: --junit a.hls b.hls would write over
// a script.
bool OutputsAreNotInputs(const Options& options, RunnerSystem& system) {
    std::vector<std::string> inputs = options.scripts;
    inputs.insert(inputs.end(), options.varsFiles.begin(), options.varsFiles.end());
    if (!options.data.empty()) inputs.push_back(options.data);
    const std::pair<const char*, const std::string*> outputs[] = {{"--junit", &options.junit},
                                                                  {"--html", &options.html}};
    for (const auto& [option, name] : outputs) {
        if (name->empty()) continue;
        // `--junit a.hls b.hls` is a report's name left out far more often than a wish for a
        // report named like a script.
        std::string lower = *name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
        if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".hls") == 0) {
            system.Err(std::string(kProgram) + option + " " + *name +
                       " names a script, not a report: was the report's file name left out?\n");
            return false;
        }
        const std::string full = system.FullPath(*name);
        for (const std::string& input : inputs) {
            if (system.FullPath(input) == full) {
                system.Err(std::string(kProgram) + option + " " + *name + " is one of the files the run reads (" +
                           input + "): it would be written over\n");
                return false;
            }
        }
    }
    return true;
}

}  // namespace

namespace {

// Reads --data, parses every script for every row and every session before anything is called
// (an error that each of them repeats is named once), and keeps the subset to run: tags first,
// then the share, so every machine of a sharded run agrees. False after a usage or script error.
bool Prepare(const Options& options, RunnerSystem& system, const platform::CodePage& codePage,
             const RunContext& context, Prepared& prepared, std::vector<script::JUnitSuite>& errors) {
    DataTable table;
    if (!options.data.empty()) {
        std::string bytes, error;
        if (!system.ReadScript(options.data, bytes, error)) {
            system.Err(context.masker.Text(std::string(kProgram) + "cannot read " + options.data + ": " + error + "\n"));
            return false;
        }
        if (!ReadDataTable(bytes, table, error)) {
            system.Err(context.masker.Text(std::string(kProgram) + options.data + ": " + error + "\n"));
            return false;
        }
        prepared.rows = table.rows.size();
        prepared.dataName = options.data;
    }
    prepared.sessions = std::max<std::size_t>(1, options.sessions.size());

    bool broken = false;
    ScriptErrors said;
    said.suites = &errors;
    std::vector<std::string> names;
    std::vector<std::vector<script::Script>> parsed;
    for (const std::string& name : options.scripts) {
        std::vector<script::Script> forms;
        bool ok = true;
        for (std::size_t row = 0; ok && row < std::max<std::size_t>(1, prepared.rows); ++row) {
            for (std::size_t session = 0; ok && session < prepared.sessions; ++session) {
                std::map<std::string, std::string> extra;
                if (prepared.rows > 0) {
                    for (std::size_t k = 0; k < table.names.size(); ++k) extra[table.names[k]] = table.rows[row][k];
                }
                if (!options.sessions.empty()) extra["SESSION"] = options.sessions[session];
                std::optional<script::Script> script = ReadOne(name, context, system, codePage, extra, said);
                ok = script.has_value();
                if (ok) forms.push_back(std::move(*script));
            }
        }
        broken = broken || !ok;
        const script::Script* first = forms.empty() ? nullptr : &forms.front();
        if (!ok || (!options.tags.empty() && !Tagged(*first, options.tags)) || Tagged(*first, options.skipTags)) {
            continue;
        }
        names.push_back(name);
        parsed.push_back(std::move(forms));
    }
    if (broken) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (options.shards > 0 && ShareOf(names[i], names, options.shards) != options.shard) continue;
        prepared.names.push_back(names[i]);
        prepared.parsed.push_back(std::move(parsed[i]));
    }
    return true;
}

// What a run of scripts and one of standard input begin with: the page draws copied screens with
// --show-screen, and every script is read in one context. False after a usage error, named.
bool BeginRun(const Options& options, RunnerSystem& system, const platform::CodePage& codePage, RunContext& context,
              script::HtmlOptions& page) {
    // A report that would write over a file of the run is never written, not even to say so.
    if (!OutputsAreNotInputs(options, system)) return false;
    page.copies = options.showScreen;
    return MakeRunContext(options, system, codePage, context);
}

// The reports are written in every outcome, each secret masked.
void WriteMaskedReports(const Options& options, RunnerSystem& system, const script::Masker& masker,
                        std::span<const script::JUnitSuite> suites, const std::string& html, int& status) {
    const std::vector<script::JUnitSuite> masked = Masked(suites, masker);
    const std::string shown = masker.Text(html);
    WriteReports(options, system, masked, &shown, status);
}

// The engines that run scripts keep the screens the reports draw and show no secret.
HostedEngine::Settings ScriptEngineSettings(const Options& options, const script::Masker& masker) {
    return {options.library, options.timeoutMs, EngineOptionsFor(options), &masker};
}

// The running of the prepared units: each with its retries, one at a time or on workers.
class SuiteRun {
  public:
    SuiteRun(const Options& options, RunnerSystem& system, script::Clock& clock, const platform::CodePage& codePage,
             const script::Masker& masker, const Prepared& prepared, std::unique_ptr<script::CallPort> probe)
        : options_(options), system_(system), clock_(clock), codePage_(codePage), masker_(masker),
          prepared_(prepared), probe_(std::move(probe)) {
        for (std::size_t i = 0; i < prepared.names.size(); ++i) {
            if (prepared.rows == 0) units_.push_back({i, 0});
            for (std::size_t row = 1; row <= prepared.rows; ++row) units_.push_back({i, row});
        }
    }

    // Every unit's outcome, in the order given; its text printed as it is known (one at a time)
    // or whole once every unit before it has been (on workers), so no two interleave.
    std::vector<UnitOutcome> RunAll() {
        std::vector<UnitOutcome> outcomes(units_.size());
        auto print = [this](const std::string& text) { system_.Out(masker_.Text(text)); };
        if (options_.jobs <= 1 || units_.size() <= 1) {
            for (std::size_t i = 0; i < units_.size(); ++i) {
                RunUnit(i, 0, print, outcomes[i]);
                if (!outcomes[i].err.empty()) system_.Err(masker_.Text(outcomes[i].err));
            }
            return outcomes;
        }
        std::mutex mutex;
        std::condition_variable finished;
        std::vector<bool> done(units_.size(), false);
        std::size_t next = 0;
        std::vector<std::thread> workers;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(options_.jobs), units_.size());
        for (std::size_t worker = 0; worker < count; ++worker) {
            workers.emplace_back([&, worker] {
                for (;;) {
                    std::size_t index = 0;
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        if (next == units_.size()) return;
                        index = next++;
                    }
                    UnitOutcome outcome;
                    RunUnit(index, worker, [&outcome](const std::string& text) { outcome.out += text; }, outcome);
                    std::lock_guard<std::mutex> lock(mutex);
                    outcomes[index] = std::move(outcome);
                    done[index] = true;
                    finished.notify_all();
                }
            });
        }
        for (std::size_t i = 0; i < units_.size(); ++i) {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[i]; });
            const std::string out = outcomes[i].out, err = outcomes[i].err;
            lock.unlock();
            print(out);
            if (!err.empty()) system_.Err(masker_.Text(err));
        }
        for (std::thread& worker : workers) worker.join();
        return outcomes;
    }

  private:
    // The first unit's first attempt takes the host that proved the library loads; every other
    // attempt, and a teardown after a crash, a fresh one.
    bool StartHost(bool first, HostedEngine& hosted, std::string& why) {
        if (first) {
            std::lock_guard<std::mutex> lock(probeMutex_);
            if (probe_) {
                hosted.Start(std::move(probe_));
                return true;
            }
        }
        return hosted.Start(why);
    }

    void RunUnit(std::size_t index, std::size_t worker, const std::function<void(const std::string&)>& out,
                 UnitOutcome& outcome) {
        const Unit& unit = units_[index];
        const script::Script& script = prepared_.For(unit, worker);
        const std::int32_t attempts = options_.retries + 1;
        for (std::int32_t attempt = 1; attempt <= attempts; ++attempt) {
            outcome.attempts = attempt;
            std::string heading;
            if (unit.row > 0) {
                heading = script.fileName + ", row " + std::to_string(unit.row) + " of " + prepared_.dataName;
            }
            if (attempt > 1) {
                heading = (heading.empty() ? script.fileName : heading) + ", attempt " + std::to_string(attempt) +
                          " of " + std::to_string(attempts);
            }
            if (!heading.empty()) out("== " + heading + "\n");
            script::Summary summary;
            std::string why;
            HostedEngine hosted(system_, clock_, codePage_, ScriptEngineSettings(options_, masker_));
            script::ScriptRecord record;
            if (!StartHost(index == 0 && attempt == 1, hosted, why)) {
                outcome.hostFailed = true;
                outcome.err += std::string(kProgram) + script.fileName + ": " + why + "\n";
                record = SkipAll(script, "the library host could not be started");
                for (std::size_t k = 0; k < record.results.size(); ++k) {
                    summary.Add(record.results[k]);
                    out(Printed(options_, codePage_, record.statements[k], record.results[k]));
                }
            } else {
                script::RunRules rules;
                rules.failFast = options_.failFast;
                rules.freshPort = [&]() -> script::CallPort* {
                    std::string teardownWhy;
                    script::CallPort* fresh = hosted.FreshPort(teardownWhy);
                    if (fresh == nullptr) {
                        outcome.hostFailed = true;
                        outcome.err += std::string(kProgram) + script.fileName + ": " + teardownWhy + "\n";
                    }
                    return fresh;
                };
                const auto refused = Refusal(hosted.Port(), script.fileName);
                if (refused) {
                    summary.Add(refused->second);
                    out(Printed(options_, codePage_, refused->first, refused->second));
                }
                record = script::RunScript(
                    script, hosted.Engine(),
                    [&](const script::Statement& statement, const script::StatementResult& result) {
                        summary.Add(result);
                        out(Printed(options_, codePage_, statement, result));
                    },
                    rules);
                if (refused) {
                    record.statements.insert(record.statements.begin(), refused->first);
                    record.results.insert(record.results.begin(), refused->second);
                }
            }
            record.dataRow = static_cast<std::int32_t>(unit.row);
            outcome.record = std::move(record);
            outcome.summary = summary;
            if (summary.AllPassed()) break;
        }
    }

    const Options& options_;
    RunnerSystem& system_;
    script::Clock& clock_;
    const platform::CodePage& codePage_;
    const script::Masker& masker_;
    const Prepared& prepared_;
    std::vector<Unit> units_;
    std::mutex probeMutex_;
    std::unique_ptr<script::CallPort> probe_;
};

}  // namespace

int RunScripts(const Options& options, RunnerSystem& system, script::Clock& clock,
               const platform::CodePage& codePage) {
    RunContext context;
    script::HtmlOptions page;
    if (!BeginRun(options, system, codePage, context, page)) return kExitUsage;
    const script::Masker& masker = context.masker;
    Prepared prepared;
    std::vector<script::JUnitSuite> errors;
    if (!Prepare(options, system, codePage, context, prepared, errors)) {
        int status = kExitUsage;
        for (const script::JUnitSuite& suite : errors) {
            for (const script::JUnitCase& c : suite.cases) page.errors.push_back(c.message);
        }
        WriteMaskedReports(options, system, masker, errors, script::HtmlReport({}, page, codePage), status);
        return status;
    }

    std::string failure;
    std::unique_ptr<script::CallPort> probe = system.StartHost(options.library, failure);
    if (!probe) return UnusableLibrary(options, system, codePage, page, masker.Text(failure));
    std::vector<UnitOutcome> outcomes =
        SuiteRun(options, system, clock, codePage, masker, prepared, std::move(probe)).RunAll();

    script::Summary summary;
    std::vector<script::ScriptRecord> records;
    bool hostFailed = false, notReady = false;
    std::string retried;
    for (UnitOutcome& outcome : outcomes) {
        summary.passed += outcome.summary.passed;
        summary.failed += outcome.summary.failed;
        summary.skipped += outcome.summary.skipped;
        hostFailed = hostFailed || outcome.hostFailed;
        notReady = notReady || outcome.record.requiredFailedAt != 0;
        if (outcome.attempts > 1 && outcome.summary.AllPassed()) {
            retried += "passed only on a retry: " + outcome.record.fileName +
                       (outcome.record.dataRow > 0 ? ", row " + std::to_string(outcome.record.dataRow) : "") +
                       " (attempt " + std::to_string(outcome.attempts) + ")\n";
        }
        records.push_back(std::move(outcome.record));
    }
    system.Out(masker.Text(retried + script::SummaryLine(summary) + "\n"));

    int status = hostFailed ? kExitLibrary : notReady ? kExitNotReady : StatusOf(summary);
    std::vector<script::JUnitSuite> suites;
    for (const script::ScriptRecord& record : records) suites.push_back(script::SuiteOf(record));
    page.summary = script::SummaryLine(summary);
    WriteMaskedReports(options, system, masker, suites,
                       options.html.empty() ? std::string() : script::HtmlReport(records, page, codePage), status);
    return status;
}

int RunStandardInput(const Options& options, RunnerSystem& system, script::Clock& clock,
                     const platform::CodePage& codePage) {
    RunContext context;
    script::HtmlOptions page;
    if (!BeginRun(options, system, codePage, context, page)) return kExitUsage;
    const script::Masker& masker = context.masker;
    std::string failure;
    HostedEngine hosted(system, clock, codePage, ScriptEngineSettings(options, masker));
    if (!hosted.Start(failure)) return UnusableLibrary(options, system, codePage, page, failure);
    script::LineParser parser("-", codePage, context.parse);
    script::ScriptRecord record;
    record.fileName = "-";
    // The cases in the order the lines came: statements and the lines with a script error.
    script::JUnitSuite suite{"-", "-", {}};
    script::Summary summary;
    // A refused registration, each time a host starts: a line, a case of JUnit, a line of the page.
    auto refusal = [&] {
        if (auto refused = Refusal(hosted.Port(), "-")) {
            summary.Add(refused->second);
            system.Out(masker.Text(Printed(options, codePage, refused->first, refused->second)));
            suite.cases.push_back(script::CaseOf(refused->first, refused->second));
            record.statements.push_back(std::move(refused->first));
            record.results.push_back(std::move(refused->second));
        }
    };
    refusal();
    bool errors = false;
    bool hostFailed = false;
    std::string line;
    while (system.ReadInputLine(line)) {
        script::LineResult parsed = parser.Next(line);
        if (parsed.error) {
            // A person typing is told and goes on; nothing was called for the line, which
            // counts as failed.
            const std::string text = masker.Text(parsed.error->Text());
            system.Err(text + "\n");
            errors = true;
            ++summary.failed;
            suite.cases.push_back(script::ErrorCase("line " + std::to_string(parsed.error->line) + ": " + line, "-",
                                                    parsed.error->line, "script error", text));
            page.errors.push_back(text);
            continue;
        }
        if (!parsed.statement) continue;
        if (!hosted.Running()) {
            // The last call ended its host: this statement gets a fresh one, as a next script
            // would.
            if (!hosted.Start(failure)) {
                system.Err(std::string(kProgram) + failure + "\n");
                hostFailed = true;
                break;
            }
            refusal();
        }
        script::StatementResult result = hosted.Run(*parsed.statement);
        summary.Add(result);
        system.Out(masker.Text(Printed(options, codePage, *parsed.statement, result)));
        suite.cases.push_back(script::CaseOf(*parsed.statement, result));
        record.statements.push_back(*parsed.statement);
        record.results.push_back(std::move(result));
        if (hosted.StopIfEnded()) {
            system.Err(std::string(kProgram) + "the library host ended; the next statement starts a fresh one\n");
        }
    }
    system.Out(script::SummaryLine(summary) + "\n");
    int status = hostFailed                         ? kExitLibrary
                 : (errors || !summary.AllPassed()) ? kExitFailed
                                                    : kExitPassed;
    const script::JUnitSuite suites[] = {std::move(suite)};
    page.summary = script::SummaryLine(summary);
    const script::ScriptRecord records[] = {std::move(record)};
    WriteMaskedReports(options, system, masker, suites,
                       options.html.empty() ? std::string() : script::HtmlReport(records, page, codePage), status);
    return status;
}

int EmitProgram(const Options& options, RunnerSystem& system, const platform::CodePage& codePage) {
    // A secret need not be set here: the program reads it when it runs, and never holds it.
    RunContext context;
    if (!MakeRunContext(options, system, codePage, context, false)) return kExitUsage;
    ScriptErrors said;
    std::optional<script::Script> parsed = ReadOne(options.scripts.front(), context, system, codePage, {}, said);
    if (!parsed) return kExitUsage;
    // The emitted program calls WinHLLAPI alone.
    for (const script::Statement& statement : parsed->statements) {
        if (statement.kind == script::StatementKind::Startup ||
            statement.kind == script::StatementKind::Cleanup ||
            statement.kind == script::StatementKind::Async) {
            system.Err(statement.file + ":" + std::to_string(statement.line) +
                       ": error: --emit cpp writes calls and pauses; not " + statement.text + "\n");
            return kExitUsage;
        }
    }
    system.Out(script::EmitCpp(*parsed));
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
