// hllapi-run --emit cpp: the option takes exactly one script and the word cpp, and the run
// prints the program without starting a host, or names the script error and calls nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/Options.h"
#include "runner/Run.h"
#include "tests/native/runner/RunnerFakes.h"
#include "tests/native/support/Fakes.h"

namespace {

using runner_fakes::FakeSystem;

// Each row parses one argument list and must end in exactly one of two ways: options, or an error
// message. An empty error string marks a row that must parse, so emits is compared only there and
// the false in the failing rows is never read.
TEST(EmitOptionTest, TakesTheWordCppAndOneScript) {
    struct Case {
        std::vector<std::string> arguments;
        bool emits;
        std::string error;
    };
    const Case cases[] = {
        {{"--emit", "cpp", "a.hls"}, true, ""},
        {{"a.hls", "--emit=cpp"}, true, ""},
        {{"a.hls"}, false, ""},
        {{"--emit", "c", "a.hls"}, false, "--emit takes cpp, not 'c'"},
        {{"--emit"}, false, "--emit needs a value"},
        {{"--emit", "cpp", "a.hls", "b.hls"}, false, "--emit cpp takes exactly one script file"},
        {{"--emit", "cpp", "-"}, false, "--emit cpp takes exactly one script file"},
        {{"--emit", "cpp"}, false, "no script given"},
    };
    for (const Case& c : cases) {
        runner::ParsedOptions parsed = runner::ParseOptions(c.arguments);
        std::string joined;
        // The arguments are joined for the failure text, so a failing row can be told from the
        // others.
        for (const std::string& a : c.arguments) joined += a + " ";
        EXPECT_EQ(parsed.error, c.error) << joined;
        EXPECT_EQ(parsed.options.has_value(), c.error.empty()) << joined;
        if (parsed.options) {
            EXPECT_EQ(parsed.options->emitCpp, c.emits) << joined;
        }
    }
    EXPECT_NE(runner::UsageText().find("--emit cpp"), std::string::npos);
}

// The tests below get their options through the real parser. The check is EXPECT_TRUE because an
// ASSERT macro cannot be used in a function that returns a value; value_or then hands back default
// options instead of reading an empty optional.
runner::Options EmitOptions(const std::string& script) {
    runner::ParsedOptions parsed = runner::ParseOptions({"--emit", "cpp", script});
    EXPECT_TRUE(parsed.options);
    return parsed.options.value_or(runner::Options{});
}

TEST(EmitOptionTest, PrintsTheProgramAndCallsNothing) {
    testing_support::FakeCodePage codePage;
    FakeSystem system;
    // querycursor stands on the second line, which is why the program is expected to carry it
    // under demo.hls:2.
    system.files["demo.hls"] = "connect A -> rc 0\nquerycursor -> length 656\n";
    EXPECT_EQ(runner::EmitProgram(EmitOptions("demo.hls"), system, codePage), runner::kExitPassed);
    EXPECT_TRUE(system.started.empty());
    EXPECT_EQ(system.err, "");
    EXPECT_NE(system.out.find("    // demo.hls:2: querycursor -> length 656\n"), std::string::npos);
    EXPECT_NE(system.out.find("int main("), std::string::npos);
}

TEST(EmitOptionTest, AScriptErrorOrAMissingFileIsAUsageError) {
    testing_support::FakeCodePage codePage;
    FakeSystem system;
    // The first statement is valid and the second lacks a value after rc. Empty output then shows
    // that the good line was not printed before the error was found.
    system.files["bad.hls"] = "connect A -> rc 0\ncopyps -> rc\n";
    EXPECT_EQ(runner::EmitProgram(EmitOptions("bad.hls"), system, codePage), runner::kExitUsage);
    EXPECT_EQ(system.out, "");
    // rfind from position 0 can match only at the very start, so this is a prefix test: 0 when the
    // message begins with bad.hls:2:, npos otherwise.
    EXPECT_EQ(system.err.rfind("bad.hls:2:", 0), 0u) << system.err;
    // The same system serves the second run, and the exact comparison below would otherwise still
    // see the first message.
    system.err.clear();
    EXPECT_EQ(runner::EmitProgram(EmitOptions("gone.hls"), system, codePage), runner::kExitUsage);
    EXPECT_EQ(system.err, "hllapi-run: cannot read gone.hls: no such file\n");
    EXPECT_TRUE(system.started.empty());
}

TEST(EmitOptionTest, TheEntryPointLinesAreNotWrittenAndNamed) {
    testing_support::FakeCodePage codePage;
    FakeSystem system;
    for (const char* line : {"startup 1.1 -> rc 0", "cleanup", "async wait -> rc 0"}) {
        system.files["e.hls"] = std::string("connect A -> rc 0\n") + line + "\n";
        system.out.clear();
        system.err.clear();
        EXPECT_EQ(runner::EmitProgram(EmitOptions("e.hls"), system, codePage), runner::kExitUsage) << line;
        EXPECT_EQ(system.out, "") << line;
        EXPECT_EQ(system.err, std::string("e.hls:2: error: --emit cpp writes calls and pauses; not ") + line + "\n");
    }
    // Nothing clears this list between rounds, so one check after the loop covers all three runs.
    EXPECT_TRUE(system.started.empty());
}

}  // namespace
