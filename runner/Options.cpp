// Reading hllapi-run's command line: every error is one line naming the argument at fault.
#include "runner/Options.h"

#include <charconv>

namespace runner {

namespace {

bool ReadTimeout(const std::string& text, std::int32_t& value) {
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, n);
    if (text.empty() || error != std::errc() || stop != end) return false;
    if (n < 1 || n > kMaxTimeoutMs) return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

// The modes that change what a run is: each one's own arguments, and which go together.
template <class Fail>
void CheckModes(const Options& options, Fail& fail) {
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
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options options;
    bool optionsEnded = false;
    std::string error;
    auto fail = [&error](std::string why) {
        if (error.empty()) error = std::move(why);
    };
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
        std::string name = argument;
        std::optional<std::string> inlineValue;
        if (std::size_t eq = argument.find('=');
            argument.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = argument.substr(0, eq);
            inlineValue = argument.substr(eq + 1);
        }
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                fail(name + " needs a value");
                return false;
            }
            out = arguments[++i];
            return true;
        };
        auto noValue = [&]() {
            if (inlineValue) fail(name + " takes no value");
        };
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--quiet" || name == "-q") {
            noValue();
            options.quiet = true;
        } else if (name == "--show-screen") {
            noValue();
            options.showScreen = true;
        } else if (name == "--library") {
            std::string text;
            if (value(text)) {
                if (text.empty()) fail("--library needs a file name");
                options.library = text;
            }
        } else if (name == "--junit") {
            std::string text;
            if (value(text)) {
                if (text.empty()) fail("--junit needs a file name");
                options.junit = text;
            }
        } else if (name == "--emit") {
            std::string text;
            if (value(text)) {
                if (text != "cpp") fail("--emit takes cpp, not '" + text + "'");
                options.emitCpp = true;
            }
        } else if (name == "--conformance") {
            noValue();
            options.conformance = true;
        } else if (name == "--markdown") {
            noValue();
            options.markdown = true;
        } else if (name == "--compare") {
            std::string text;
            if (value(text)) {
                if (text.empty()) fail("--compare needs a file name");
                options.compare = text;
            }
        } else if (name == "--timeout") {
            std::string text;
            if (value(text) && !ReadTimeout(text, options.timeoutMs)) {
                fail("--timeout takes milliseconds from 1 to " + std::to_string(kMaxTimeoutMs) +
                     ", not '" + text + "'");
            }
        } else if (name == "--html") {
            std::string text;
            if (value(text)) {
                if (text.empty()) fail("--html needs a file name");
                options.html = text;
            }
        } else {
            fail("unknown option " + name);
        }
        if (options.help) break;
    }
    if (options.help) {
        parsed.options = std::move(options);
        return parsed;
    }
    if (error.empty() && options.standardInput && !options.scripts.empty()) {
        fail("'-' reads statements from standard input and takes no script files besides");
    }
    if (error.empty()) CheckModes(options, fail);
    if (error.empty() && !options.standardInput && options.scripts.empty() &&
        !options.conformance) {
        fail("no script given");
    }
    if (error.empty() && options.emitCpp &&
        (options.standardInput || options.scripts.size() != 1)) {
        fail("--emit cpp takes exactly one script file");
    }
    if (!error.empty()) {
        parsed.error = std::move(error);
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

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
           "exit status: 0 every line passed (every check, the libraries agreed); 1 a line\n"
           "failed, crashed, timed out or was skipped (a check failed, the libraries differed);\n"
           "2 a usage or script error (nothing was called); 3 the library could not be used\n";
}

}  // namespace runner
