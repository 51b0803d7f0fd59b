// Reading hllapi-run's command line: every error is one line naming the argument at fault. The
// options are a table, so each is one row: its names, whether it takes a value, what it sets.
#include "runner/Options.h"

#include <charconv>
#include <functional>

#include "runner/SuiteInput.h"

namespace runner {

namespace {

// Accepts a whole decimal number and nothing around it: "12x", " 12", "+12" and an empty text are
// refused. The number is read as 64 bits and held to the range before it is narrowed, so the
// caller's most must fit 32 bits. On failure value keeps what it had.
bool ReadWhole(const std::string& text, std::int64_t least, std::int64_t most, std::int32_t& value) {
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, n);
    if (text.empty() || error != std::errc() || stop != end) return false;
    if (n < least || n > most) return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

// The modes that change what a run is: each one's own arguments, and which go together.
template <class Fail>
void CheckModes(const Options& options, Fail& fail) {
    // Several of these tests can fail for one command line. The fail object keeps the first, so
    // their order decides which error the user sees.
    const bool comparing = !options.compare.empty();
    if (options.markdown && !options.conformance) fail("--markdown goes with --conformance");
    if (options.conformance && comparing) {
        fail("--conformance and --compare do not go together: compare with the suite as a script");
    }
    if (options.emitCpp && (options.conformance || comparing)) {
        fail("--emit cpp goes with neither --conformance nor --compare");
    }
    if (options.conformance && (options.standardInput || options.scripts.size() > 1)) {
        fail("--conformance takes at most one suite file (none: the suite beside the runner)");
    }
    if (comparing && options.standardInput) fail("--compare takes script files, not '-'");
    if (comparing && !options.junit.empty()) fail("--junit does not go with --compare");
    if (!options.html.empty() && (comparing || options.conformance)) {
        fail("--html goes with neither --compare nor --conformance");
    }
    // What runs a suite of scripts: not the line-at-a-time input, nor the one-script modes.
    const bool suite = options.jobs > 1 || options.shards > 0 || !options.data.empty() || options.retries > 0 ||
                       !options.tags.empty() || !options.skipTags.empty() || !options.sessions.empty();
    if (suite && (options.standardInput || options.conformance || comparing || options.emitCpp)) {
        fail("-j, --shard, --data, --retries, --tag, --skip-tag and --sessions run script files: not with '-', "
             "--conformance, --compare or --emit");
    }
    // Fewer names than workers is an error: two sessions with -j 4 leave two workers without one.
    // More names than workers pass.
    if (!options.sessions.empty() && options.sessions.size() < static_cast<std::size_t>(options.jobs)) {
        fail("--sessions names " + std::to_string(options.sessions.size()) + " for -j " +
             std::to_string(options.jobs) + ": each worker needs a session of its own");
    }
}

struct Option {
    const char* name;
    const char* shortName;  // or null
    bool takesValue;
    // Reads the value into options; returns the error, or empty.
    std::function<std::string(Options&, const std::string&)> read;
};

// The pointer to member lets one function serve the plain switches; it can set a switch but not
// clear it.
std::string Flag(bool Options::*member, Options& options) {
    options.*member = true;
    return {};
}

// Stores the text even when it is empty and reports the error afterwards. That does no harm, since
// ParseOptions does not hand out the options when an error stands. A repeated option replaces the
// earlier name.
std::string FileName(std::string Options::*member, const char* name, Options& options, const std::string& text) {
    options.*member = text;
    return text.empty() ? std::string(name) + " needs a file name" : std::string();
}

std::string ReadVar(Options& options, const std::string& text) {
    // Splits at the first equals sign, so the value may hold more of them: A=b=c gives the name A
    // and the value b=c. An empty value is accepted, an empty or missing name is left to
    // IsVariableName.
    const std::size_t eq = text.find('=');
    const std::string name = text.substr(0, eq);
    if (eq == std::string::npos || !IsVariableName(name)) {
        return "--var takes NAME=VALUE, NAME of letters, digits and _, not '" + text + "'";
    }
    // Appended in the order given, with repeated names kept as separate entries.
    options.vars.emplace_back(name, text.substr(eq + 1));
    return {};
}

std::string ReadSecret(Options& options, const std::string& text) {
    // A value here would be on the command line, which other users of the machine can read.
    if (text.find('=') != std::string::npos) {
        // This error does not quote the argument as its neighbours do, because that would print
        // the value again.
        return "--secret takes the name of an environment variable, never a value";
    }
    if (!IsVariableName(text)) return "--secret takes a NAME of letters, digits and _, not '" + text + "'";
    options.secrets.push_back(text);
    return {};
}

std::string ReadSessions(Options& options, const std::string& text) {
    // A second --sessions replaces the first list instead of adding to it.
    options.sessions.clear();
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        options.sessions.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // Catches an empty name at the start, in the middle or at the end: for "A," the second
        // round starts at the end of the text, reads an empty piece and stops here.
        if (options.sessions.back().empty()) return "--sessions takes names separated by commas, not '" + text + "'";
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
}

// N is read first because it is the upper limit for K: "3/2" sets n to 2 and then refuses 3. The
// test for the slash must stay in front, as the positions are meaningless without one. Both fields
// are set together, after both numbers have passed.
std::string ReadShard(Options& options, const std::string& text) {
    const std::size_t slash = text.find('/');
    std::int32_t k = 0, n = 0;
    if (slash == std::string::npos || !ReadWhole(text.substr(slash + 1), 1, 1000000, n) ||
        !ReadWhole(text.substr(0, slash), 1, n, k)) {
        return "--shard takes K/N, a share K from 1 to N of N shares, not '" + text + "'";
    }
    options.shard = k;
    options.shards = n;
    return {};
}

// Built at the first call and kept for the whole program, so the pointers that Find returns stay
// valid. A new option needs its row here and its lines in UsageText, which is not made from the
// table.
const std::vector<Option>& Table() {
    static const std::vector<Option> table = {
        {"--help", "-h", false, [](Options& o, const std::string&) { return Flag(&Options::help, o); }},
        {"--quiet", "-q", false, [](Options& o, const std::string&) { return Flag(&Options::quiet, o); }},
        {"--show-screen", nullptr, false, [](Options& o, const std::string&) { return Flag(&Options::showScreen, o); }},
        {"--library", nullptr, true,
         [](Options& o, const std::string& v) { return FileName(&Options::library, "--library", o, v); }},
        {"--junit", nullptr, true,
         [](Options& o, const std::string& v) { return FileName(&Options::junit, "--junit", o, v); }},
        {"--emit", nullptr, true,
         [](Options& o, const std::string& v) {
             // Set before the word is checked; with a wrong word the returned error keeps these
             // options from being used.
             o.emitCpp = true;
             return v == "cpp" ? std::string() : "--emit takes cpp, not '" + v + "'";
         }},
        {"--conformance", nullptr, false, [](Options& o, const std::string&) { return Flag(&Options::conformance, o); }},
        {"--markdown", nullptr, false, [](Options& o, const std::string&) { return Flag(&Options::markdown, o); }},
        {"--compare", nullptr, true,
         [](Options& o, const std::string& v) { return FileName(&Options::compare, "--compare", o, v); }},
        {"--html", nullptr, true,
         [](Options& o, const std::string& v) { return FileName(&Options::html, "--html", o, v); }},
        {"--timeout", nullptr, true,
         [](Options& o, const std::string& v) {
             return ReadWhole(v, 1, kMaxTimeoutMs, o.timeoutMs)
                        ? std::string()
                        : "--timeout takes milliseconds from 1 to " + std::to_string(kMaxTimeoutMs) + ", not '" + v + "'";
         }},
        {"--entry", nullptr, true,
         [](Options& o, const std::string& v) {
             o.entry = v;
             return v == "WinHLLAPI" || v == "hllapi" ? std::string()
                                                      : "--entry takes WinHLLAPI or hllapi, not '" + v + "'";
         }},
        {"--no-startup", nullptr, false,
         [](Options& o, const std::string&) {
             // Clears its field, so Flag, which sets one to true, does not fit here.
             o.startup = false;
             return std::string();
         }},
        {"--var", nullptr, true, ReadVar},
        {"--vars", nullptr, true,
         [](Options& o, const std::string& v) {
             o.varsFiles.push_back(v);
             return v.empty() ? std::string("--vars needs a file name") : std::string();
         }},
        {"--secret", nullptr, true, ReadSecret},
        {"--columns", nullptr, true,
         [](Options& o, const std::string& v) {
             return ReadWhole(v, 1, kMaxColumns, o.columns)
                        ? std::string()
                        : "--columns takes a width from 1 to " + std::to_string(kMaxColumns) + ", not '" + v + "'";
         }},
        {"--tag", nullptr, true,
         [](Options& o, const std::string& v) {
             o.tags.push_back(v);
             return v.empty() ? std::string("--tag needs a word") : std::string();
         }},
        {"--skip-tag", nullptr, true,
         [](Options& o, const std::string& v) {
             o.skipTags.push_back(v);
             return v.empty() ? std::string("--skip-tag needs a word") : std::string();
         }},
        {"--data", nullptr, true,
         [](Options& o, const std::string& v) { return FileName(&Options::data, "--data", o, v); }},
        {"--fail-fast", nullptr, false, [](Options& o, const std::string&) { return Flag(&Options::failFast, o); }},
        {"--retries", nullptr, true,
         [](Options& o, const std::string& v) {
             return ReadWhole(v, 0, kMaxRetries, o.retries)
                        ? std::string()
                        : "--retries takes a count from 0 to " + std::to_string(kMaxRetries) + ", not '" + v + "'";
         }},
        {"--jobs", "-j", true,
         [](Options& o, const std::string& v) {
             return ReadWhole(v, 1, kMaxJobs, o.jobs)
                        ? std::string()
                        : "-j takes a number of scripts at once from 1 to " + std::to_string(kMaxJobs) + ", not '" +
                              v + "'";
         }},
        {"--sessions", nullptr, true, ReadSessions},
        {"--shard", nullptr, true, ReadShard},
    };
    return table;
}

const Option* Find(const std::string& name) {
    for (const Option& option : Table()) {
        // Names must match in full: a shortened "--time" is not taken for --timeout. The short
        // name may be null and is tested before it is compared.
        if (name == option.name || (option.shortName != nullptr && name == option.shortName)) return &option;
    }
    return nullptr;
}

// The first fault found in a command line: the one its usage error names.
class FirstError {
  public:
    // Later errors are dropped, so callers may go on checking after one was found. An empty text
    // means no error and leaves the object as it was.
    void operator()(std::string why) {
        if (text_.empty()) text_ = std::move(why);
    }
    bool Any() const { return !text_.empty(); }
    // Moves the text out, so this is the last use of the object; Any should be asked before it.
    std::string Take() { return std::move(text_); }

  private:
    std::string text_;
};

// An option's name and the value given in the same argument, if any: "--name=value", or a
// short option's value after it, "-j4".
std::pair<std::string, std::optional<std::string>> NameAndInlineValue(const std::string& argument) {
    // Splits at the first equals sign, so "--var=A=b" gives --var and "A=b". With nothing after
    // the sign, as in "--junit=", the value is present but empty, which is not the same as no
    // value: the next argument is then left alone.
    if (std::size_t eq = argument.find('='); argument.rfind("--", 0) == 0 && eq != std::string::npos) {
        return {argument.substr(0, eq), argument.substr(eq + 1)};
    }
    // A short name is one dash and one letter, and what follows is its value as it stands: "-j4"
    // gives "4", while "-j=4" gives "=4", which is then refused as a number.
    if (argument.rfind("--", 0) != 0 && argument.size() > 2) return {argument.substr(0, 2), argument.substr(2)};
    return {argument, std::nullopt};
}

// Reads the option that arguments[i] names into options, its value from the next argument when
// it takes one there (i then moves on to it); naming through fail what is wrong.
void ReadOption(const std::vector<std::string>& arguments, std::size_t& i, Options& options, FirstError& fail) {
    const std::string& argument = arguments[i];
    const auto [name, inlineValue] = NameAndInlineValue(argument);
    const Option* option = Find(name);
    // Letters after a short switch make it an unknown option, named in full: "-qx" is not read as
    // -q. The long form "--quiet=1" is let through to the clearer message below that it takes no
    // value.
    if (option == nullptr || (!option->takesValue && inlineValue && name.rfind("--", 0) != 0)) {
        fail("unknown option " + (option == nullptr ? name : argument));
        return;
    }
    std::string value;
    if (!option->takesValue) {
        if (inlineValue) fail(name + " takes no value");
    } else if (inlineValue) {
        value = *inlineValue;
    } else if (i + 1 >= arguments.size()) {
        fail(name + " needs a value");
        return;
    } else {
        // The next argument is taken whatever it looks like, so in "--junit -q" the file name is
        // "-q". Moving i here keeps ReadArguments from reading it a second time.
        value = arguments[++i];
    }
    // The table's reader checks the value and returns its error as text; an empty text means the
    // value was taken.
    if (std::string why = option->read(options, value); !why.empty()) fail(why);
}

// Every argument in order: "-" and the scripts, the options, and "--" that ends them. Stops at
// --help.
void ReadArguments(const std::vector<std::string>& arguments, Options& options, FirstError& fail) {
    // After "--" the arguments are script names even when they begin with a dash, which is how a
    // file with such a name can be given. A single "-" is then a file name too and no longer
    // standard input.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (argument == "-" && !optionsEnded) {
                options.standardInput = true;
            } else {
                options.scripts.push_back(argument);
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Reading goes on after an error, so a --help further along is still found and can take
        // precedence over it.
        ReadOption(arguments, i, options, fail);
        if (options.help) break;
    }
}

// What the whole command line must hold once every argument is read: what a run reads, and
// the modes that go together.
void CheckWhole(const Options& options, FirstError& fail) {
    // These rules need the complete command line, as options may stand before or after the
    // scripts. They run just when the arguments themselves held no error, so a mistyped option is
    // reported before a clash of modes.
    if (!fail.Any() && options.standardInput && !options.scripts.empty()) {
        fail("'-' reads statements from standard input and takes no script files besides");
    }
    if (!fail.Any()) CheckModes(options, fail);
    // Conformance is the one mode that may go without a script, because it has a built-in suite to
    // fall back on. This stands after CheckModes, so a clash of modes is named before a missing
    // script.
    if (!fail.Any() && !options.standardInput && options.scripts.empty() && !options.conformance) {
        fail("no script given");
    }
    // A missing script was reported above, so what is left to catch here is standard input or more
    // than one file.
    if (!fail.Any() && options.emitCpp && (options.standardInput || options.scripts.size() != 1)) {
        fail("--emit cpp takes exactly one script file");
    }
}

}  // namespace

// Gives back either an error or the options, not both. A request for help wins over errors found
// before it: "--bogus --help" returns options with help set and skips the checks of the whole
// line.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options options;
    FirstError fail;
    ReadArguments(arguments, options, fail);
    if (!options.help) CheckWhole(options, fail);
    if (fail.Any() && !options.help) {
        parsed.error = fail.Take();
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

// Plain text kept by hand: the defaults it states, such as 10000 for --timeout and 80 for
// --columns, are not taken from the code, so a changed default or limit has to be changed here as
// well.
std::string UsageText() {
    return "usage: hllapi-run [options] SCRIPT...   run call scripts, each in a fresh library "
           "host\n"
           "       hllapi-run [options] -           read statements from standard input\n"
           "       hllapi-run [options] --conformance [SUITE]   check the library\n"
           "       hllapi-run [options] --compare OTHER SCRIPT...  compare two libraries\n"
           "\n"
           "options:\n"
           "  --library PATH   the emulator library (default: whllapi.dll, found as the console\n"
           "                   finds it: this program's folder, the system folders, PATH)\n"
           "  --timeout MS     the longest one call may take (default 10000)\n"
           "  --entry NAME     the entry point to call: WinHLLAPI (the default) or the EHLLAPI\n"
           "                   hllapi, which takes the same arguments\n"
           "  --no-startup     call no WinHLLAPIStartup before a script's first call and no\n"
           "                   WinHLLAPICleanup at its end\n"
           "  --junit FILE     also write the results as JUnit XML\n"
           "  --quiet          print failures and the summary only\n"
           "  --show-screen    print the screen under every line that copied it (and draw it\n"
           "                   in the --html page)\n"
           "  --emit cpp       print the script as a standalone C++ program; nothing is called\n"
           "  --conformance    run the conformance suite (the one script given, or else\n"
           "                   conformance.hls beside this program) and print a table of its\n"
           "                   checks and the share that passed\n"
           "  --markdown       with --conformance: print the table as Markdown\n"
           "  --compare OTHER  run each script on the library and on OTHER side by side and\n"
           "                   print every line where their results differ\n"
           "  --html FILE      also write the report as one HTML page, with the screens\n"
           "  --help           print this text\n"
           "\n"
           "suites:\n"
           "  --var NAME=VALUE   define ${NAME} before the first line (repeatable)\n"
           "  --vars FILE        NAME=VALUE lines, # comments (repeatable)\n"
           "  --secret NAME      ${NAME} is the environment variable NAME, printed as ***\n"
           "  --columns N        the width of a row for R,C positions (default 80)\n"
           "  --tag WORD         only scripts tagged WORD (# tags: ...; repeatable: any)\n"
           "  --skip-tag WORD    no script tagged WORD (repeatable)\n"
           "  --data FILE.csv    each script once per row; the first row names the variables\n"
           "  --fail-fast        a script stops at its first line that does not pass\n"
           "  --retries N        a script that failed runs again, up to N times\n"
           "  -j N               up to N scripts at once, each in its own host\n"
           "  --sessions A,B     each worker's ${SESSION}, one per worker of -j\n"
           "  --shard K/N        only the K-th of N shares of the scripts\n"
           "\n"
           "exit status: 0 every line passed (every check, the libraries agreed); 1 a line\n"
           "failed, crashed, timed out or was skipped (a check failed, the libraries differed);\n"
           "2 a usage or script error (nothing was called); 3 the library could not be used;\n"
           "4 a required line did not pass\n";
}

}  // namespace runner
