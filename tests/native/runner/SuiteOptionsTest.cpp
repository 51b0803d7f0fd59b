// The options a suite is run with, the files they name, and the share a script belongs to.
#include <gtest/gtest.h>

#include "runner/Options.h"
#include "runner/Run.h"
#include "runner/SuiteInput.h"

namespace {

using runner::ParseOptions;

TEST(SuiteOptions, EachOptionSetsWhatItNames) {
    auto parsed = ParseOptions({"--var", "USER=u1", "--var=EMPTY=", "--vars", "a.env", "--vars=b.env", "--secret",
                                "PASSWORD", "--columns=132", "--tag", "nightly", "--tag=logon", "--skip-tag", "slow",
                                "--data", "users.csv", "--fail-fast", "--retries", "2", "-j", "4", "--sessions",
                                "A,B,C,D", "--shard=2/3", "a.hls"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const runner::Options& o = *parsed.options;
    EXPECT_EQ(o.vars, (std::vector<std::pair<std::string, std::string>>{{"USER", "u1"}, {"EMPTY", ""}}));
    EXPECT_EQ(o.varsFiles, (std::vector<std::string>{"a.env", "b.env"}));
    EXPECT_EQ(o.secrets, (std::vector<std::string>{"PASSWORD"}));
    EXPECT_EQ(o.columns, 132);
    EXPECT_EQ(o.tags, (std::vector<std::string>{"nightly", "logon"}));
    EXPECT_EQ(o.skipTags, (std::vector<std::string>{"slow"}));
    EXPECT_EQ(o.data, "users.csv");
    EXPECT_TRUE(o.failFast);
    EXPECT_EQ(o.retries, 2);
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.sessions, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(o.shard, 2);
    EXPECT_EQ(o.shards, 3);
    EXPECT_EQ(ParseOptions({"-j8", "a"}).options->jobs, 8);
    EXPECT_EQ(ParseOptions({"--jobs=3", "a"}).options->jobs, 3);
}

TEST(SuiteOptions, EachMistakeIsOneLineNamingIt) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    } const cases[] = {
        {{"--var", "USER", "a"}, "--var takes NAME=VALUE, NAME of letters, digits and _, not 'USER'"},
        {{"--var", "1X=2", "a"}, "--var takes NAME=VALUE"},
        {{"--secret", "PASSWORD=hunter2", "a"}, "--secret takes the name of an environment variable, never a value"},
        {{"--secret", "", "a"}, "--secret takes a NAME of letters, digits and _, not ''"},
        {{"--columns", "0", "a"}, "--columns takes a width from 1 to 999, not '0'"},
        {{"--retries", "-1", "a"}, "--retries takes a count from 0 to 100, not '-1'"},
        {{"-j", "0", "a"}, "-j takes a number of scripts at once from 1 to 64, not '0'"},
        {{"-jx", "a"}, "-j takes a number of scripts at once from 1 to 64, not 'x'"},
        {{"-j"}, "-j needs a value"},
        {{"-qx", "a"}, "unknown option -qx"},
        {{"--shard", "0/3", "a"}, "--shard takes K/N, a share K from 1 to N of N shares, not '0/3'"},
        {{"--shard", "4/3", "a"}, "not '4/3'"},
        {{"--shard", "2", "a"}, "not '2'"},
        {{"--sessions", "A,,B", "a"}, "--sessions takes names separated by commas, not 'A,,B'"},
        {{"-j", "3", "--sessions", "A,B", "a"}, "--sessions names 2 for -j 3: each worker needs a session of its own"},
        {{"--data", "", "a"}, "--data needs a file name"},
        {{"--tag", "", "a"}, "--tag needs a word"},
        {{"--fail-fast=yes", "a"}, "--fail-fast takes no value"},
        {{"-j", "2", "-"}, "-j, --shard, --data, --retries, --tag, --skip-tag and --sessions run script files"},
        {{"--shard", "1/2", "--conformance"}, "run script files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto parsed = ParseOptions(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

TEST(SuiteOptions, TheUsageTextNamesEveryNewOptionAndExitFour) {
    const std::string usage = runner::UsageText();
    for (const char* name : {"--var NAME=VALUE", "--vars FILE", "--secret NAME", "--columns N", "--tag WORD",
                             "--skip-tag WORD", "--data FILE.csv", "--fail-fast", "--retries N", "-j N",
                             "--sessions", "--shard K/N", "4 a required line did not pass"}) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    }
}

TEST(SuiteInput, VarsFilesKeepEverythingAfterTheFirstEquals) {
    std::vector<std::pair<std::string, std::string>> vars;
    std::string error;
    ASSERT_TRUE(runner::ReadVarsFile("\xEF\xBB\xBF# comment\r\n\r\nA=1\r\n  B = x=y \n   # indented\nC=", vars, error))
        << error;
    EXPECT_EQ(vars, (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", " x=y "}, {"C", ""}}));
    vars.clear();
    EXPECT_FALSE(runner::ReadVarsFile("A=1\n=2\n", vars, error));
    EXPECT_EQ(error, "line 2: expected NAME=VALUE, NAME of letters, digits and _");
}

TEST(SuiteInput, DataTablesReadQuotedFieldsAndKeepRowsWhole) {
    runner::DataTable table;
    std::string error;
    ASSERT_TRUE(runner::ReadDataTable("USER,NOTE\r\nalice,\"a, \"\"quoted\"\"\nline\"\n\nbob,\n", table, error)) << error;
    EXPECT_EQ(table.names, (std::vector<std::string>{"USER", "NOTE"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"alice", "a, \"quoted\"\nline"}));
    EXPECT_EQ(table.rows[1], (std::vector<std::string>{"bob", ""}));
    EXPECT_FALSE(runner::ReadDataTable("A,A\n1,2\n", table, error));
    EXPECT_EQ(error, "line 1: the variable A is named twice");
    EXPECT_FALSE(runner::ReadDataTable("", table, error));
    EXPECT_EQ(error, "line 1: no first row naming the variables");
}

TEST(SuiteShares, EveryNameHasOneShareWhateverTheOrderOfTheList) {
    const std::vector<std::string> names = {"c.hls", "a.hls", "nightly/b.hls", "a.hls"};
    const std::vector<std::string> sorted = {"a.hls", "c.hls", "nightly/b.hls"};
    EXPECT_EQ(runner::ShareOf("a.hls", names, 2), 1);
    EXPECT_EQ(runner::ShareOf("c.hls", names, 2), 2);
    EXPECT_EQ(runner::ShareOf("nightly/b.hls", names, 2), 1);
    for (const std::string& name : sorted) {
        EXPECT_EQ(runner::ShareOf(name, names, 3), runner::ShareOf(name, sorted, 3)) << name;
        EXPECT_EQ(runner::ShareOf(name, names, 1), 1);
    }
}

}  // namespace
