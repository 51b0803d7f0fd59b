// hllapi-run's command line: what each option sets, and the one-line error of each mistake.
#include <gtest/gtest.h>

#include "runner/Options.h"

namespace {

using runner::ParseOptions;

// Sets no option at all, so each value checked here is the parser's default. Script names keep the
// order they were given in.
TEST(Options, DefaultsForAPlainListOfScripts) {
    auto parsed = ParseOptions({"a.hls", "b.hls"});
    // Stops the test here with the parser's message, since the next line dereferences the
    // optional.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const runner::Options& o = *parsed.options;
    EXPECT_EQ(o.scripts, (std::vector<std::string>{"a.hls", "b.hls"}));
    EXPECT_EQ(o.library, "");
    EXPECT_EQ(o.timeoutMs, 10000);
    EXPECT_EQ(o.junit, "");
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.showScreen);
    EXPECT_FALSE(o.standardInput);
    EXPECT_FALSE(o.help);
}

// A value may follow as the next argument or after an equals sign. The two longer argument lists
// swap the spellings, so --library, --timeout and --junit are each read both ways; -q is the short
// form of --quiet.
TEST(Options, EachOptionInBothSpellings) {
    auto parsed = ParseOptions({"--library", "C:\\emu\\whllapi.dll", "--timeout=250", "--junit",
                                "out.xml", "--quiet", "--show-screen", "x.hls"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->library, "C:\\emu\\whllapi.dll");
    EXPECT_EQ(parsed.options->timeoutMs, 250);
    EXPECT_EQ(parsed.options->junit, "out.xml");
    EXPECT_TRUE(parsed.options->quiet);
    EXPECT_TRUE(parsed.options->showScreen);

    // The first list never mentions --html, so this is its default. The next two lines give it in
    // both spellings, once with standard input as the script.
    EXPECT_EQ(parsed.options->html, "");
    EXPECT_EQ(ParseOptions({"--html", "r.html", "-"}).options->html, "r.html");
    EXPECT_EQ(ParseOptions({"--html=r.html", "x"}).options->html, "r.html");

    auto other = ParseOptions({"--library=lib.dll", "--timeout", "1", "--junit=r.xml", "-q", "x"});
    ASSERT_TRUE(other.options) << other.error;
    EXPECT_EQ(other.options->library, "lib.dll");
    EXPECT_EQ(other.options->timeoutMs, 1);
    EXPECT_EQ(other.options->junit, "r.xml");
    EXPECT_TRUE(other.options->quiet);
}

// A lone - sets standardInput and is not listed among the scripts. After -- nothing is an option
// any more, so --quiet and - both become script names and leave their flags unset.
TEST(Options, StandardInputAndTheEndOfOptions) {
    auto input = ParseOptions({"--timeout", "500", "-"});
    ASSERT_TRUE(input.options) << input.error;
    EXPECT_TRUE(input.options->standardInput);
    EXPECT_TRUE(input.options->scripts.empty());

    auto ended = ParseOptions({"--", "--quiet", "-"});
    ASSERT_TRUE(ended.options) << ended.error;
    EXPECT_FALSE(ended.options->quiet);
    EXPECT_FALSE(ended.options->standardInput);
    EXPECT_EQ(ended.options->scripts, (std::vector<std::string>{"--quiet", "-"}));
}

TEST(Options, ConformanceAndCompare) {
    // Conformance parses without a script, whereas a plain run without one is an error; the
    // scripts list simply stays empty.
    auto builtIn = ParseOptions({"--conformance", "--markdown", "--library", "x.dll"});
    ASSERT_TRUE(builtIn.options) << builtIn.error;
    EXPECT_TRUE(builtIn.options->conformance);
    EXPECT_TRUE(builtIn.options->markdown);
    EXPECT_TRUE(builtIn.options->scripts.empty());

    // A suite file of the user's own arrives in scripts, the same field that holds ordinary script
    // files.
    auto ownSuite = ParseOptions({"--conformance", "mine.hls", "--quiet", "--junit=c.xml"});
    ASSERT_TRUE(ownSuite.options) << ownSuite.error;
    EXPECT_EQ(ownSuite.options->scripts, (std::vector<std::string>{"mine.hls"}));

    // --compare consumes only the argument right after it, here the DLL path. The two names that
    // follow are scripts.
    auto compare = ParseOptions({"--compare", "C:\\new\\whllapi.dll", "a.hls", "b.hls"});
    ASSERT_TRUE(compare.options) << compare.error;
    EXPECT_EQ(compare.options->compare, "C:\\new\\whllapi.dll");
    EXPECT_FALSE(compare.options->conformance);
    EXPECT_EQ(compare.options->scripts, (std::vector<std::string>{"a.hls", "b.hls"}));
    EXPECT_EQ(ParseOptions({"--compare=o.dll", "a"}).options->compare, "o.dll");
}

// Two entry names are accepted and kept as typed. Case matters: the table of mistakes below has
// HLLAPI refused. Startup is on unless --no-startup turns it off.
TEST(Options, EntryPointAndStartup) {
    auto defaults = ParseOptions({"a.hls"});
    EXPECT_EQ(defaults.options->entry, "WinHLLAPI");
    EXPECT_TRUE(defaults.options->startup);
    auto ehllapi = ParseOptions({"--entry", "hllapi", "--no-startup", "a.hls"});
    ASSERT_TRUE(ehllapi.options) << ehllapi.error;
    EXPECT_EQ(ehllapi.options->entry, "hllapi");
    EXPECT_FALSE(ehllapi.options->startup);
    EXPECT_EQ(ParseOptions({"--entry=WinHLLAPI", "a"}).options->entry, "WinHLLAPI");
}

// Repeating an option with a value is no error: 100 is dropped and 200 stays. Script names, by
// contrast, add up.
TEST(Options, ALaterValueReplacesAnEarlierOne) {
    auto parsed = ParseOptions({"--timeout", "100", "--timeout", "200", "s"});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->timeoutMs, 200);
}

// Help must win whether the mistake comes before it, as with --bogus, or after it, as with the bad
// --timeout value. A parser that returned at its first error would fail the third list.
TEST(Options, HelpWinsOverEverythingElse) {
    // Only the first list spells out its type: the element type of the range is deduced from it,
    // and the bare lists after it convert to that type.
    for (auto arguments : {std::vector<std::string>{"--help"},
                           {"-h"},
                           {"--bogus", "--help"},
                           {"--help", "--timeout", "x"}}) {
        auto parsed = ParseOptions(arguments);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_TRUE(parsed.options->help);
    }
    EXPECT_NE(runner::UsageText().find("--timeout MS"), std::string::npos);
}

// The expected text need only occur somewhere in the message, so a row may give just the telling
// part, such as "not '-5'". The message must also hold no line break.
TEST(Options, EachMistakeIsOneLineNamingIt) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // A missing value and an empty one are different mistakes: --library at the end needs a value,
    // while --library= needs a file name. The timeout rows sit just outside both ends of 1 to
    // 3600000, at 0 and 3600001, and add trailing letters, an empty value and a number too large
    // for 64 bits, which must be refused and quoted unchanged instead of wrapping into range. The
    // later rows pair options that exclude each other.
    const Case cases[] = {
        {{}, "no script given"},
        {{"--quiet"}, "no script given"},
        {{"--bogus", "a"}, "unknown option --bogus"},
        {{"-x", "a"}, "unknown option -x"},
        {{"a", "--library"}, "--library needs a value"},
        {{"--library=", "a"}, "--library needs a file name"},
        {{"--junit", "", "a"}, "--junit needs a file name"},
        {{"--timeout", "0", "a"}, "--timeout takes milliseconds from 1 to 3600000, not '0'"},
        {{"--timeout", "-5", "a"}, "not '-5'"},
        {{"--timeout", "3600001", "a"}, "not '3600001'"},
        {{"--timeout", "10s", "a"}, "not '10s'"},
        {{"--timeout", "", "a"}, "not ''"},
        {{"--timeout", "99999999999999999999", "a"}, "not '99999999999999999999'"},
        {{"--quiet=yes", "a"}, "--quiet takes no value"},
        {{"--entry", "HLLAPI", "a"}, "--entry takes WinHLLAPI or hllapi, not 'HLLAPI'"},
        {{"--entry"}, "--entry needs a value"},
        {{"--no-startup=1", "a"}, "--no-startup takes no value"},
        {{"-", "a.hls"}, "'-' reads statements from standard input"},
        {{"--markdown", "a.hls"}, "--markdown goes with --conformance"},
        {{"--conformance", "a.hls", "b.hls"}, "--conformance takes at most one suite file"},
        {{"--conformance", "-"}, "--conformance takes at most one suite file"},
        {{"--conformance=yes"}, "--conformance takes no value"},
        {{"--conformance", "--compare", "o.dll", "a"}, "--conformance and --compare do not go"},
        {{"--compare"}, "--compare needs a value"},
        {{"--compare=", "a"}, "--compare needs a file name"},
        {{"--compare", "o.dll"}, "no script given"},
        {{"--compare", "o.dll", "-"}, "--compare takes script files, not '-'"},
        {{"--compare", "o.dll", "--junit", "j.xml", "a"}, "--junit does not go with --compare"},
        {{"--emit", "cpp", "--conformance"}, "--emit cpp goes with neither"},
        {{"--html", "", "a"}, "--html needs a file name"},
        {{"a", "--html"}, "--html needs a value"},
        {{"--conformance", "--html", "r.html"}, "--html goes with neither --compare nor --conformance"},
        {{"--compare", "o.dll", "--html=r.html", "a"}, "--html goes with neither"},
    };
    for (const Case& c : cases) {
        // Adds the expected text to each failure in this round, which tells the rows apart.
        SCOPED_TRACE(c.error);
        auto parsed = ParseOptions(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
}

}  // namespace
