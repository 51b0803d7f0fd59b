// hllapi-run --emit cpp: the option takes exactly one script and the word cpp, and the run
// prints the program without starting a host, or names the script error and calls nothing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/Options.h"
#include "runner/Run.h"
#include "tests/native/support/Fakes.h"

namespace {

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
        for (const std::string& a : c.arguments) joined += a + " ";
        EXPECT_EQ(parsed.error, c.error) << joined;
        EXPECT_EQ(parsed.options.has_value(), c.error.empty()) << joined;
        if (parsed.options) {
            EXPECT_EQ(parsed.options->emitCpp, c.emits) << joined;
        }
    }
    EXPECT_NE(runner::UsageText().find("--emit cpp"), std::string::npos);
}

class FakeSystem final : public runner::RunnerSystem {
public:
    std::map<std::string, std::string> files;
    std::string out, err;
    int hosts = 0;

    bool ReadScript(const std::string& name, std::string& bytes, std::string& error) override {
        auto it = files.find(name);
        if (it == files.end()) {
            error = "no such file";
            return false;
        }
        bytes = it->second;
        return true;
    }
    std::unique_ptr<script::CallPort> StartHost(const std::string&, std::string& failure) override {
        ++hosts;
        failure = "no host in this test";
        return nullptr;
    }
    bool ReadInputLine(std::string&) override { return false; }
    void Out(std::string_view text) override { out += text; }
    void Err(std::string_view text) override { err += text; }
    bool WriteWholeFile(const std::string&, const std::string&, std::string&) override {
        return false;
    }
};

runner::Options EmitOptions(const std::string& script) {
    runner::ParsedOptions parsed = runner::ParseOptions({"--emit", "cpp", script});
    EXPECT_TRUE(parsed.options);
    return parsed.options.value_or(runner::Options{});
}

TEST(EmitOptionTest, PrintsTheProgramAndCallsNothing) {
    testing_support::FakeCodePage codePage;
    FakeSystem system;
    system.files["demo.hls"] = "connect A -> rc 0\nquerycursor -> length 656\n";
    EXPECT_EQ(runner::EmitProgram(EmitOptions("demo.hls"), system, codePage), runner::kExitPassed);
    EXPECT_EQ(system.hosts, 0);
    EXPECT_EQ(system.err, "");
    EXPECT_NE(system.out.find("    // demo.hls:2: querycursor -> length 656\n"), std::string::npos);
    EXPECT_NE(system.out.find("int main("), std::string::npos);
}

TEST(EmitOptionTest, AScriptErrorOrAMissingFileIsAUsageError) {
    testing_support::FakeCodePage codePage;
    FakeSystem system;
    system.files["bad.hls"] = "connect A -> rc 0\ncopyps -> rc\n";
    EXPECT_EQ(runner::EmitProgram(EmitOptions("bad.hls"), system, codePage), runner::kExitUsage);
    EXPECT_EQ(system.out, "");
    EXPECT_EQ(system.err.rfind("bad.hls:2:", 0), 0u) << system.err;
    system.err.clear();
    EXPECT_EQ(runner::EmitProgram(EmitOptions("gone.hls"), system, codePage), runner::kExitUsage);
    EXPECT_EQ(system.err, "hllapi-run: cannot read gone.hls: no such file\n");
    EXPECT_EQ(system.hosts, 0);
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
    EXPECT_EQ(system.hosts, 0);
}

}  // namespace
