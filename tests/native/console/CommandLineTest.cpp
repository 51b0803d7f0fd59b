// The console's switches: where the library runs, the call time, and every argument the console
// does not understand named back, with what it did understand still applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/CommandLine.h"

namespace {

using console::ParseCommandLine;

struct Case {
    const char* what;
    std::vector<std::wstring> arguments;
    bool inProcess;
    std::int32_t timeoutMs;
    const wchar_t* error;  // the start of the message; null: none
};

TEST(CommandLine, SwitchesAndWhatIsNotUnderstood) {
    const Case cases[] = {
        {"none", {}, false, 30000, nullptr},
        {"in process", {L"/inprocess"}, true, 30000, nullptr},
        {"any case, either prefix", {L"-InProcess"}, true, 30000, nullptr},
        {"timeout in seconds", {L"/timeout:5"}, false, 5000, nullptr},
        {"a fraction", {L"/TIMEOUT:0.25"}, false, 250, nullptr},
        {"a millisecond", {L"/timeout:0.001"}, false, 1, nullptr},
        {"a day", {L"/timeout:86400"}, false, 86400000, nullptr},
        {"both, either order", {L"/timeout:2", L"/inprocess"}, true, 2000, nullptr},
        {"empty arguments are skipped", {L"", L"/inprocess"}, true, 30000, nullptr},
        {"zero", {L"/timeout:0"}, false, 30000, L"The time in \"/timeout:0\" is not"},
        {"below a millisecond", {L"/timeout:0.0004"}, false, 30000, L"The time in"},
        {"more than a day", {L"/timeout:86401"}, false, 30000, L"The time in"},
        {"no number", {L"/timeout:abc"}, false, 30000, L"The time in"},
        {"no value", {L"/timeout"}, false, 30000, L"The time in \"/timeout\""},
        {"a sign", {L"/timeout:-5"}, false, 30000, L"The time in"},
        {"two points", {L"/timeout:1.2.3"}, false, 30000, L"The time in"},
        {"a value on inprocess",
         {L"/inprocess:yes"},
         false,
         30000,
         L"The console does not know the argument \"/inprocess:yes\"."},
        {"an unknown switch, the rest applies",
         {L"/fast", L"/inprocess"},
         true,
         30000,
         L"The console does not know the argument \"/fast\"."},
        {"a word that is no switch",
         {L"whllapi.dll"},
         false,
         30000,
         L"The console does not know the argument \"whllapi.dll\"."},
        {"the first of several is named",
         {L"/a", L"/b"},
         false,
         30000,
         L"The console does not know the argument \"/a\"."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        console::ParsedCommandLine parsed = ParseCommandLine(k.arguments);
        EXPECT_EQ(parsed.options.inProcess, k.inProcess);
        EXPECT_EQ(parsed.options.callTimeoutMs, k.timeoutMs);
        if (!k.error) {
            EXPECT_EQ(parsed.error, L"");
            continue;
        }
        EXPECT_EQ(parsed.error.rfind(k.error, 0), 0u)
            << std::string(parsed.error.begin(), parsed.error.end());
        // The message also says what the console takes.
        EXPECT_NE(parsed.error.find(L"/inprocess"), std::wstring::npos);
        EXPECT_NE(parsed.error.find(L"/timeout:SECONDS"), std::wstring::npos);
    }
}

}  // namespace
