// The quoting of one command-line argument: quotes around it, and backslashes doubled only where
// a quote follows them, so a folder's trailing backslash does not swallow the closing quote.
#include <gtest/gtest.h>

#include <string>

#include "host/CommandLine.h"

namespace {

TEST(QuoteArgument, EscapesOnlyTheQuotesAndTheBackslashesBeforeThem) {
    struct Case {
        const wchar_t* argument;
        const wchar_t* quoted;
    } const cases[] = {
        {L"", L"\"\""},
        {L"whllapi.dll", L"\"whllapi.dll\""},
        {L"C:\\Program Files\\emu\\whllapi.dll", L"\"C:\\Program Files\\emu\\whllapi.dll\""},
        {L"\\\\server\\share\\x", L"\"\\\\server\\share\\x\""},
        {L"C:\\folder\\", L"\"C:\\folder\\\\\""},
        {L"C:\\folder\\\\", L"\"C:\\folder\\\\\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"\"", L"\"\\\"\""},
        {L"tab\there", L"\"tab\there\""},
        {L"caf\u00E9", L"\"caf\u00E9\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::QuoteArgument(c.argument), c.quoted) << testing::PrintToString(std::wstring(c.argument));
    }
}

}  // namespace
