// trace.ini as outside input, and which setting wins: the variables, then the ini, then the
// defaults; a target is never looked up against the current folder.
#include <gtest/gtest.h>

#include <string>

#include "emulators/trace/TraceSettings.h"

namespace {

using namespace std::string_literals;
using trace::Ini;
using trace::ReadIni;

TEST(TraceIniTest, ReadsTargetAndLogAndDescribesEveryOtherLine) {
    struct Case {
        std::string text;
        std::optional<std::string> target;
        std::optional<std::string> log;
        std::vector<std::string> problems;
        std::optional<std::string> secrets = std::nullopt;
    };
    const Case cases[] = {
        {"target=C:\\emu\\whllapi.dll\nlog=C:\\t\\a.hls\n", "C:\\emu\\whllapi.dll", "C:\\t\\a.hls", {}},
        {"\xEF\xBB\xBF  TARGET = \"C:\\Program Files\\emu\\whllapi.dll\" \r\n", "C:\\Program Files\\emu\\whllapi.dll",
         std::nullopt, {}},
        {"# comment\n; comment\n\n\t\nLog=trace.hls", std::nullopt, "trace.hls", {}},
        {"target=real\\whllapi.dll\ntarget=C:\\b.dll\n", "C:\\b.dll", std::nullopt, {}},
        {"target C:\\x.dll\n", std::nullopt, std::nullopt,
         {"trace.ini line 1: expected key=value; left out"}},
        {"\ntargte=C:\\x.dll\n", std::nullopt, std::nullopt,
         {"trace.ini line 2: unknown key 'targte' (target, log or secrets); left out"}},
        {"target=\nlog=\"\"\n", std::nullopt, std::nullopt,
         {"trace.ini line 1: target has no value; left out",
          "trace.ini line 2: log has no value; left out"}},
        {"target=\\emu\\whllapi.dll\nlog=D:trace.hls\ntarget=\\\\server\\share\\w.dll\n",
         "\\\\server\\share\\w.dll", std::nullopt,
         {"trace.ini line 1: target is neither a full path nor one below this folder; left out",
          "trace.ini line 2: log is neither a full path nor one below this folder; left out"}},
        {"target=C:\\\xC3\xA9mu\\w.dll\nlog=C:\\\xE9\\a.hls\nlog=C:\\a\0b.hls\n"s,
         "C:\\\xC3\xA9mu\\w.dll", std::nullopt,
         {"trace.ini line 2: not UTF-8 text; left out", "trace.ini line 3: not UTF-8 text; left out"}},
        {"secrets=C:\\s.txt\nsecrets=sub/./s.txt\nlog=a\\..\\t.hls\ntarget=x\\..\\..\\w.dll\n",
         std::nullopt, "t.hls",
         {"trace.ini line 4: target does not stay below this folder (x\\..\\..\\w.dll); left out"},
         "sub\\s.txt"},
        {"log=C:\\\xED\xA0\x80.hls\nlog=C:\\\xC0\xAF.hls\nlog=C:\\\xE2\x82", std::nullopt, std::nullopt,
         {"trace.ini line 1: not UTF-8 text; left out", "trace.ini line 2: not UTF-8 text; left out",
          "trace.ini line 3: not UTF-8 text; left out"}},
    };
    for (const Case& c : cases) {
        Ini ini = ReadIni(c.text);
        EXPECT_EQ(ini.target, c.target) << c.text;
        EXPECT_EQ(ini.log, c.log) << c.text;
        EXPECT_EQ(ini.problems, c.problems) << c.text;
        EXPECT_EQ(ini.secrets, c.secrets) << c.text;
    }
}

TEST(TraceIniTest, ARelativePathMustStayBelowTheIniFolder) {
    struct Case {
        const char* relative;
        std::optional<std::string> resolved;
    };
    const Case cases[] = {
        {"whllapi.dll", "whllapi.dll"},
        {"real\\whllapi.dll", "real\\whllapi.dll"},
        {"real/sub//whllapi.dll", "real\\sub\\whllapi.dll"},
        {".\\x\\.\\w.dll", "x\\w.dll"},
        {"a\\..\\w.dll", "w.dll"},
        {"a\\b\\..\\..\\w.dll", "w.dll"},
        {"..\\w.dll", std::nullopt},
        {"../w.dll", std::nullopt},
        {"a\\..\\..\\w.dll", std::nullopt},
        {"a\\..\\..\\trace\\w.dll", std::nullopt},  // back in by name is still out first
        {"a\\..", std::nullopt},                        // the folder itself names no file
        {".", std::nullopt},
        {"...\\w.dll", std::nullopt},
        {"a\\.. \\w.dll", std::nullopt},
        {". .\\w.dll", std::nullopt},
        {"w.dll.", "w.dll."},
    };
    for (const Case& c : cases) EXPECT_EQ(trace::ResolveBelow(c.relative), c.resolved) << c.relative;
}

TEST(TraceIniTest, ReadsNoMoreThanItsLimit) {
    std::string text = "target=C:\\x.dll\n" + std::string(trace::kMostIniBytes, '#') + "\nlog=C:\\late.hls\n";
    Ini ini = ReadIni(text);
    EXPECT_EQ(ini.target, "C:\\x.dll");
    EXPECT_FALSE(ini.log);
    ASSERT_EQ(ini.problems.size(), 1u);
    EXPECT_EQ(ini.problems[0], "trace.ini: only its first 65536 bytes are read");
}

TEST(TraceIniTest, FullPathsNameTheirDriveOrServer) {
    struct Case {
        const char* path;
        bool full;
    };
    const Case cases[] = {
        {"C:\\x\\whllapi.dll", true}, {"c:/x/whllapi.dll", true}, {"\\\\server\\share\\w.dll", true},
        {"//server/share/w.dll", true}, {"whllapi.dll", false}, {".\\whllapi.dll", false},
        {"C:whllapi.dll", false}, {"\\x\\whllapi.dll", false}, {"\\\\\\x", false}, {"", false},
        {"1:\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(trace::IsFullPath(c.path), c.full) << c.path;
}

TEST(TraceSettingsTest, VariablesWinOverTheIniWhichWinsOverTheDefaults) {
    auto sources = [] {
        trace::Sources s;
        s.libraryFolder = "C:\\trace";
        s.tempFolder = "C:\\Temp\\";
        s.processId = 1234;
        return s;
    };
    Ini ini;
    ini.target = "real\\whllapi.dll";
    ini.log = "D:\\logs\\t.hls";

    struct Case {
        const char* name;
        trace::Sources sources;
        std::string target, problem, log;
    };
    trace::Sources none = sources();
    trace::Sources onlyIni = sources();
    onlyIni.ini = ini;
    trace::Sources both = onlyIni;
    both.targetVariable = "E:\\emu\\whllapi.dll";
    both.logVariable = "run.hls";
    trace::Sources relative = onlyIni;
    relative.targetVariable = "whllapi.dll";
    trace::Sources emptyVariables = onlyIni;
    emptyVariables.targetVariable = "";
    emptyVariables.logVariable = "";
    trace::Sources fullInLog = sources();
    fullInLog.ini = Ini{};
    fullInLog.ini->log = "t.hls";
    const Case cases[] = {
        {"nothing set", none, "",
         "no target library: set HLLAPI_TRACE_TARGET or target= in C:\\trace\\trace.ini",
         "C:\\Temp\\hllapi-trace-1234.hls"},
        {"ini only", onlyIni, "C:\\trace\\real\\whllapi.dll", "", "D:\\logs\\t.hls"},
        {"variables", both, "E:\\emu\\whllapi.dll", "", "run.hls"},
        {"relative variable", relative, "",
         "HLLAPI_TRACE_TARGET is not a full path (whllapi.dll); the current folder is never searched",
         "D:\\logs\\t.hls"},
        {"empty variables", emptyVariables, "C:\\trace\\real\\whllapi.dll", "", "D:\\logs\\t.hls"},
        {"relative log in the ini", fullInLog, "",
         "no target library: set HLLAPI_TRACE_TARGET or target= in C:\\trace\\trace.ini",
         "C:\\trace\\t.hls"},
    };
    for (const Case& c : cases) {
        trace::Settings settings = trace::Resolve(c.sources);
        EXPECT_EQ(settings.target, c.target) << c.name;
        EXPECT_EQ(settings.targetProblem, c.problem) << c.name;
        EXPECT_EQ(settings.log, c.log) << c.name;
        EXPECT_EQ(settings.logProblem, "") << c.name;
        EXPECT_EQ(settings.secrets, "") << c.name;
        EXPECT_EQ(settings.secretsProblem, "") << c.name;
    }
}

TEST(TraceSettingsTest, APathTheIniRefusesSaysWhyWhereTheTraceReportsIt) {
    trace::Sources leaving;
    leaving.libraryFolder = "C:\\trace";
    leaving.tempFolder = "C:\\Temp";
    leaving.processId = 7;
    leaving.ini = ReadIni("target=..\\x.dll\nlog=..\\x.hls\nsecrets=..\\s.txt\n");
    trace::Settings refused = trace::Resolve(leaving);
    // The target: none, so every call returns 9 with this as the reason.
    EXPECT_EQ(refused.target, "");
    EXPECT_EQ(refused.targetProblem,
              "trace.ini line 1: target does not stay below this folder (..\\x.dll); left out");
    // The log: the default file, which says why it is written there.
    EXPECT_EQ(refused.log, "C:\\Temp\\hllapi-trace-7.hls");
    EXPECT_EQ(refused.logProblem,
              "trace.ini line 2: log does not stay below this folder (..\\x.hls); left out: the "
              "trace is written here instead");
    // The secrets: none readable, so nothing may be recorded.
    EXPECT_EQ(refused.secrets, "");
    EXPECT_EQ(refused.secretsProblem,
              "trace.ini line 3: secrets does not stay below this folder (..\\s.txt); left out");

    // The variables still win, and a later good line of the ini clears an earlier refusal.
    leaving.targetVariable = "D:\\emu\\w.dll";
    leaving.logVariable = "run.hls";
    leaving.secretsVariable = "s.txt";
    trace::Settings variables = trace::Resolve(leaving);
    EXPECT_EQ(variables.target, "D:\\emu\\w.dll");
    EXPECT_EQ(variables.targetProblem, "");
    EXPECT_EQ(variables.log, "run.hls");
    EXPECT_EQ(variables.logProblem, "");
    EXPECT_EQ(variables.secrets, "s.txt");
    EXPECT_EQ(variables.secretsProblem, "");
    leaving = trace::Sources{};
    leaving.libraryFolder = "C:\\trace";
    leaving.ini = ReadIni("secrets=..\\s.txt\nsecrets=s\\..\\s.txt\n");
    trace::Settings later = trace::Resolve(leaving);
    EXPECT_EQ(later.secrets, "C:\\trace\\s.txt");
    EXPECT_EQ(later.secretsProblem, "");
}

}  // namespace
