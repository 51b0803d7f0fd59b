// The eight operations and the Execute command over a real binding on a fake emulator: what is
// sent, what is written back and in which order, what is reported, and every failure path.
#include <gtest/gtest.h>

#include <climits>

#include "console/Catalogue.h"
#include "console/Messages.h"
#include "hllapi/ReturnCodes.h"
#include "tests/native/console/ConsoleFakes.h"

namespace {

using console::RowId;
using console_testing::ConsoleHarness;
using console_testing::Rows;
using hllapi::CallFailure;
using platform::BoxStyle;
using Lines = std::vector<std::wstring>;

// What the emulator reads: the text and its closing zero.
std::string Z(const std::string& text) {
    return text + '\0';
}

struct Edit {
    RowId row;
    std::wstring text;
};

void Apply(ConsoleHarness& h, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) h.console.UserEdited(e.row, e.text);
    h.log.lines.clear();
}

struct SentCase {
    const char* name;
    int position;
    std::vector<Edit> edits;
    int function;
    std::string bytes;
    int length;
    int fourth;
};

// With nothing typed, or with the texts given, each operation sends what its rules resolve.
TEST(Operations, SendWhatTheRulesResolve) {
    const SentCase cases[] = {
        {"connect after start-up", 0, {}, 1, Z("A"), 1, 0},
        {"disconnect", 1, {}, 2, Z("A"), 1, 0},
        {"send key, empty", 2, {}, 3, Z("@E"), 2, 0},
        {"send key, text", 2, {{RowId::Data, L"@C"}}, 3, Z("@C"), 2, 0},
        {"send key, tab is not blank", 2, {{RowId::Data, L"\t"}}, 3, Z("\t"), 1, 0},
        // The length rule put 2 into the length row, so 2 is the count of "@E".
        {"send key, two spaces", 2, {{RowId::Data, L"  "}}, 3, Z("@E"), 2, 0},
        // Three spaces give a count beyond "@E": the buffer is padded, the count sent as is.
        {"send key, three spaces", 2, {{RowId::Data, L"   "}}, 3, Z("@E") + '\0', 3, 0},
        {"copy screen", 3, {}, 5, Z(std::string(4000, ' ')), 0, 0},
        {"search, all empty", 4, {}, 6, Z("Welcome"), 7, 1},
        {"search, two spaces", 4, {{RowId::Data, L"  "}}, 6, Z("  "), 2, 1},
        {"search, count and start typed",
         4,
         {{RowId::Data, L"Welcome"}, {RowId::Length, L"3.5"}, {RowId::Code, L"12.5"}},
         6,
         Z("Welcome"),
         4,
         12},
        {"search, length 0 takes the text's count",
         4,
         {{RowId::Data, L"abc"}, {RowId::Length, L"0"}, {RowId::Code, L"-3"}},
         6,
         Z("abc"),
         3,
         1},
        {"query cursor", 5, {}, 7, Z(""), 0, 0},
        {"copy string, all empty", 6, {}, 15, Z("Sample string"), 13, 1860},
        // The length row holds the 2 the length rule wrote for the two spaces.
        {"copy string, two spaces", 6, {{RowId::Data, L"  "}}, 15, Z("Sample string"), 2, 1860},
        {"copy string, text and position",
         6,
         {{RowId::Data, L" x "}, {RowId::Code, L"&H10"}},
         15,
         Z(" x "),
         3,
         16},
        {"set cursor, empty", 7, {}, 40, Z(""), 0, 1862},
        {"set cursor, 0", 7, {{RowId::Code, L"0"}}, 40, Z(""), 0, 1862},
        {"set cursor, negative", 7, {{RowId::Code, L"-5"}}, 40, Z(""), 0, 1862},
        {"set cursor, no number", 7, {{RowId::Code, L"abc"}}, 40, Z(""), 0, 1862},
        {"set cursor, 12.5", 7, {{RowId::Code, L"12.5"}}, 40, Z(""), 0, 12},
        {"set cursor, 1 space 9", 7, {{RowId::Code, L"1 9"}}, 40, Z(""), 0, 19},
        {"set cursor, 0.4", 7, {{RowId::Code, L"0.4"}}, 40, Z(""), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleHarness h;
        h.Choose(c.position);
        Apply(h, c.edits);
        h.EmulatorAnswers(0);
        h.console.cmdExecute_Click(c.position);
        ASSERT_EQ(h.loader.seen.size(), 1u);
        EXPECT_EQ(h.loader.seen[0].function, c.function);
        EXPECT_EQ(h.loader.seen[0].bytes, c.bytes);
        EXPECT_EQ(h.loader.seen[0].length, c.length);
        EXPECT_EQ(h.loader.seen[0].position, c.fourth);
        EXPECT_TRUE(h.log.boxes.empty());
        EXPECT_EQ(h.Text(RowId::Code), L"0");
        EXPECT_EQ(h.log.focus, 1);
        EXPECT_EQ(h.log.ended, 0);
    }
}

struct WriteBackCase {
    const char* name;
    int position;
    std::int32_t returnCode;
    std::int32_t lengthOut;  // -1: the emulator leaves the length alone
    Lines lines;
};

// The code row is written, then DecodeMessage reports, then (Copy PS only) the viewer opens,
// then the focus goes back to the list. The data row is never written.
TEST(Operations, WriteBackReportAndFocusInOrder) {
    const std::wstring box = L"box RAVURO_ROZ_UDIVUD";
    const WriteBackCase cases[] = {
        {"connect, 0", 0, 0, -1, {L"text code 0", L"focus"}},
        {"connect, 9998", 0, 9998, -1, {L"text code 9998", box, L"focus"}},
        {"disconnect, 1", 1, 1, -1, {L"text code 1", box, L"focus"}},
        {"send key, negative", 2, -5, -1, {L"text code -5", box, L"focus"}},
        {"send key, length out ignored", 2, 0, 99, {L"text code 0", L"focus"}},
        {"copy screen, 0", 3, 0, -1, {L"text code 0", L"viewer", L"focus"}},
        {"copy screen, 1", 3, 1, -1, {L"text code 1", box, L"focus"}},
        {"copy screen, 9", 3, 9, -1, {L"text code 9", box, L"viewer", L"focus"}},
        {"search, found", 4, 0, 1862, {L"text length 1862", L"text code 0", L"focus"}},
        {"search, not found", 4, 24, 0, {L"text length 0", L"text code 24", box, L"focus"}},
        {"query cursor", 5, 0, 1862, {L"text length 1862", L"text code 0", L"focus"}},
        {"copy string, 6", 6, 6, -1, {L"text code 6", box, L"focus"}},
        {"copy string, length out ignored", 6, 0, 4, {L"text code 0", L"focus"}},
        {"set cursor, 7", 7, 7, -1, {L"text code 7", box, L"focus"}},
        {"set cursor, 37", 7, 37, -1, {L"text code 37", box, L"focus"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleHarness h;
        h.Choose(c.position);
        const std::wstring dataBefore = h.Text(RowId::Data);
        h.EmulatorAnswers(c.returnCode, c.lengthOut);
        h.console.cmdExecute_Click(c.position);
        EXPECT_EQ(h.log.lines, c.lines);
        EXPECT_EQ(h.Text(RowId::Data), dataBefore);
        if (c.returnCode != 0) {
            ASSERT_EQ(h.log.boxes.size(), 1u);
            EXPECT_EQ(h.log.boxes[0].text, hllapi::ReturnCodeMessage(c.returnCode));
            EXPECT_EQ(h.log.boxes[0].style, BoxStyle::Plain);
        }
    }
}

TEST(Operations, ReportShowsTheFourLinesOfTheReturnedCode) {
    ConsoleHarness h;
    h.Choose(4);
    h.EmulatorAnswers(24, 0);
    h.console.cmdExecute_Click(4);
    ASSERT_EQ(h.log.boxes.size(), 1u);
    EXPECT_EQ(h.log.boxes[0].text,
              L"The function returned error code24\r\n\r\nThe return code is defined as: \r\n"
              L"FIELD OR STRING NOT FOUND");
    EXPECT_EQ(h.log.boxes[0].caption, L"RAVURO_ROZ_UDIVUD");
}

TEST(Operations, CopyScreenHandsTheBufferAsTheEmulatorLeftIt) {
    ConsoleHarness h;
    h.Choose(3);
    h.loader.behaviour = [](std::int32_t*, char* data, std::int32_t*, std::int32_t* position) {
        for (int i = 0; i < 1920; ++i) data[i] = (i % 80 < 10) ? '\0' : 'x';
        data[0] = 'W';
        *position = 0;
    };
    h.console.cmdExecute_Click(3);
    ASSERT_EQ(h.log.viewed.size(), 1u);
    const std::wstring& s = h.log.viewed[0];
    ASSERT_EQ(s.size(), 4000u);
    EXPECT_EQ(s[0], L'W');
    EXPECT_EQ(s[1], L'\0');
    EXPECT_EQ(s[10], L'x');
    EXPECT_EQ(s[1919], L'x');
    EXPECT_EQ(s[1920], L' ');
    EXPECT_EQ(s[3999], L' ');
}

struct TwiceCase {
    const char* name;
    int position;
    std::int32_t firstCode;
    std::int32_t firstLength;
    std::string secondBytes;
    int secondLength;
    int secondFourth;
};

// The second run reads what the first one wrote back.
TEST(Operations, ExecutingTwiceReadsWhatTheFirstRunWrote) {
    const TwiceCase cases[] = {
        // The found position becomes the count (beyond the text: padded), the code 0 gives the
        // default start.
        {"search found", 4, 0, 42, Z("Welcome") + std::string(35, '\0'), 42, 1},
        {"search not found", 4, 24, 0, Z("Welcome"), 7, 24},
        {"set cursor, 0", 7, 0, -1, Z(""), 0, 1862},
        {"set cursor, 7", 7, 7, -1, Z(""), 0, 7},
        {"copy string, 0", 6, 0, -1, Z("Sample string"), 13, 1860},
        {"copy string, 7", 6, 7, -1, Z("Sample string"), 13, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleHarness h;
        h.Choose(c.position);
        h.EmulatorAnswers(c.firstCode, c.firstLength);
        h.console.cmdExecute_Click(c.position);
        h.EmulatorAnswers(0);
        h.console.cmdExecute_Click(c.position);
        ASSERT_EQ(h.loader.seen.size(), 2u);
        EXPECT_EQ(h.loader.seen[1].bytes, c.secondBytes);
        EXPECT_EQ(h.loader.seen[1].length, c.secondLength);
        EXPECT_EQ(h.loader.seen[1].position, c.secondFourth);
    }
}

TEST(Execute, WithoutAFunctionShowsTheInformationBox) {
    for (int position : {-1, 8, 42, INT_MIN}) {
        ConsoleHarness h;
        h.Choose(0);
        const Rows before = h.Snapshot();
        h.console.cmdExecute_Click(position);
        ASSERT_EQ(h.log.boxes.size(), 1u);
        EXPECT_EQ(h.log.boxes[0].text, L"Invalid Function Call or\r\nFunction not defined yet");
        EXPECT_EQ(h.log.boxes[0].caption, L"Error in 'DLL Test' program");
        EXPECT_EQ(h.log.boxes[0].style, BoxStyle::Information);
        EXPECT_EQ(h.log.lines, (Lines{L"box Error in 'DLL Test' program", L"focus"}));
        EXPECT_EQ(h.loader.loads, 0);
        EXPECT_TRUE(h.Snapshot() == before);
    }
}

TEST(Failures, ConnectLoadFailureEndsTheProgramAfterTheCriticalBox) {
    ConsoleHarness h;
    h.Choose(0);
    h.loader.failures = {CallFailure::LoadFailure};
    const Rows before = h.Snapshot();
    h.console.cmdExecute_Click(0);
    ASSERT_EQ(h.log.boxes.size(), 1u);
    EXPECT_EQ(h.log.boxes[0].text,
              L"Error loading WHLLAPI DLL\r\n\r\nThis program cannot continue!");
    EXPECT_EQ(h.log.boxes[0].caption, L"Error loading DLL");
    EXPECT_EQ(h.log.boxes[0].style, BoxStyle::Critical);
    // Ends once the box is dismissed, and nothing is done after.
    EXPECT_EQ(h.log.lines, (Lines{L"box Error loading DLL", L"end"}));
    EXPECT_TRUE(h.Snapshot() == before);
}

struct FailureCase {
    CallFailure failure;
    const wchar_t* connectText;
};

// A missing library or entry point on Connect is reported, not taken for success: the code row
// stays empty and no return code is reported. The next Execute tries the library again.
TEST(Failures, ConnectReportsAMissingLibraryOrEntryPoint) {
    const FailureCase cases[] = {
        {CallFailure::LibraryNotFound,
         L"Connect Presentation Space could not be run.\r\n\r\n"
         L"The emulator library whllapi.dll was not found.\r\n\r\n"
         L"Install the emulator, or put its whllapi.dll in this program's folder or in a folder "
         L"on the PATH, then try again."},
        {CallFailure::EntryPointNotFound,
         L"Connect Presentation Space could not be run.\r\n\r\n"
         L"The emulator library whllapi.dll does not export the WinHLLAPI entry point.\r\n\r\n"
         L"Another program's whllapi.dll may have been found first. Make sure the emulator's "
         L"own whllapi.dll is found, then try again."},
    };
    for (const auto& c : cases) {
        ConsoleHarness h;
        h.Choose(0);
        h.loader.failures = {c.failure};
        const Rows before = h.Snapshot();
        h.console.cmdExecute_Click(0);
        ASSERT_EQ(h.log.boxes.size(), 1u);
        EXPECT_EQ(h.log.boxes[0].text, c.connectText);
        EXPECT_EQ(h.log.boxes[0].caption, L"RAVURO_ROZ_UDIVUD");
        EXPECT_EQ(h.log.boxes[0].style, BoxStyle::Plain);
        EXPECT_EQ(h.log.lines, (Lines{L"box RAVURO_ROZ_UDIVUD", L"focus"}));
        EXPECT_EQ(h.Text(RowId::Code), L"");
        EXPECT_TRUE(h.Snapshot() == before);
        EXPECT_TRUE(h.loader.seen.empty());

        h.log.lines.clear();
        h.console.cmdExecute_Click(0);
        EXPECT_EQ(h.loader.loads, 2);
        EXPECT_EQ(h.loader.seen.size(), 1u);
        EXPECT_EQ(h.log.lines, (Lines{L"text code 0", L"focus"}));
    }
}

// In the other seven a call failure is reported; nothing is written back, no viewer opens, the
// program goes on, and the next Execute binds and calls.
TEST(Failures, OtherOperationsReportTheFailureAndStayOpen) {
    for (int position = 1; position < 8; ++position) {
        for (CallFailure failure : {CallFailure::LoadFailure, CallFailure::LibraryNotFound,
                                    CallFailure::EntryPointNotFound}) {
            SCOPED_TRACE(testing::Message()
                         << "position " << position << " failure " << static_cast<int>(failure));
            ConsoleHarness h;
            h.Choose(position);
            h.loader.failures = {failure};
            h.EmulatorAnswers(0, 5);
            const Rows before = h.Snapshot();
            h.console.cmdExecute_Click(position);
            ASSERT_EQ(h.log.boxes.size(), 1u);
            EXPECT_EQ(h.log.boxes[0].text,
                      console::CallFailureMessage(console::Catalogue()[position].text, failure));
            EXPECT_EQ(h.log.boxes[0].caption, L"RAVURO_ROZ_UDIVUD");
            EXPECT_EQ(h.log.boxes[0].style, BoxStyle::Plain);
            EXPECT_EQ(h.log.lines, (Lines{L"box RAVURO_ROZ_UDIVUD", L"focus"}));
            EXPECT_TRUE(h.Snapshot() == before);
            EXPECT_TRUE(h.log.viewed.empty());
            EXPECT_EQ(h.log.ended, 0);

            h.console.cmdExecute_Click(position);
            EXPECT_EQ(h.loader.seen.size(), 1u);
            EXPECT_EQ(h.Text(RowId::Code), L"0");
        }
    }
}

TEST(Failures, CallFailureTextsOfTheOtherOperations) {
    EXPECT_EQ(console::CallFailureMessage(L"Send Key", CallFailure::LoadFailure),
              L"Send Key could not be run.\r\n\r\n"
              L"The emulator library whllapi.dll was found but could not be loaded.\r\n\r\n"
              L"The file may be damaged, made for another version of Windows, or missing a "
              L"library it needs. Reinstall the emulator, then try again.");
    EXPECT_EQ(console::CallFailureMessage(L"Set Cursor Position", CallFailure::LibraryNotFound),
              L"Set Cursor Position could not be run.\r\n\r\n"
              L"The emulator library whllapi.dll was not found.\r\n\r\n"
              L"Install the emulator, or put its whllapi.dll in this program's folder or in a "
              L"folder on the PATH, then try again.");
}

struct RefusalCase {
    const char* name;
    int position;
    std::vector<Edit> edits;
    const wchar_t* text;
};

// A number the emulator cannot be given makes no call: the box names the field and the range,
// and nothing changes.
TEST(Failures, OutOfRangeNumbersAreRefusedWithoutACall) {
    const wchar_t* const searchLength =
        L"The number in the String Length field is too large.\r\n\r\n"
        L"Enter a length from 1 to 65535, or clear the field to use the length of the text."
        L"\r\n\r\nNothing was sent to the emulator.";
    const RefusalCase cases[] = {
        {"search, count above 65535", 4, {{RowId::Length, L"65536"}}, searchLength},
        {"search, count rounds above 65535", 4, {{RowId::Length, L"65535.5"}}, searchLength},
        {"search, count beyond 32 bits", 4, {{RowId::Length, L"1E10"}}, searchLength},
        // The count is refused first; the position is not looked at.
        {"search, both", 4, {{RowId::Length, L"1E400"}, {RowId::Code, L"1E400"}}, searchLength},
        {"search, start beyond 32 bits",
         4,
         {{RowId::Code, L"3000000000"}},
         L"The number in the Position field is too large.\r\n\r\n"
         L"Enter a position from 1 to 2147483647, or clear the field to use the default "
         L"position, 1.\r\n\r\nNothing was sent to the emulator."},
        {"copy string, target beyond 32 bits",
         6,
         {{RowId::Code, L"2147483647.5"}},
         L"The number in the Position field is too large.\r\n\r\n"
         L"Enter a position from 1 to 2147483647, or clear the field to use the default "
         L"position, 1860.\r\n\r\nNothing was sent to the emulator."},
        {"copy string, count above 65535",
         6,
         {{RowId::Length, L"70000"}},
         L"The number in the String Length field is too large.\r\n\r\n"
         L"Enter a length from 1 to 65535, or clear the field to use the length of the text."
         L"\r\n\r\nNothing was sent to the emulator."},
        {"copy string, text above 65535",
         6,
         {{RowId::Data, std::wstring(65536, L'x')}, {RowId::Length, L"0"}},
         L"The text in the String to Copy field is too long.\r\n\r\n"
         L"At most 65535 characters can be sent in one call.\r\n\r\n"
         L"Nothing was sent to the emulator."},
        {"set cursor, beyond 32 bits",
         7,
         {{RowId::Code, L"1E400"}},
         L"The number in the Cursor Position field is too large.\r\n\r\n"
         L"Enter a position from 1 to 2147483647, or clear the field to use the default "
         L"position, 1862.\r\n\r\nNothing was sent to the emulator."},
        // The length row here only shows the text's count, so the text is what to shorten.
        {"send key, text above 65535",
         2,
         {{RowId::Data, std::wstring(65536, L'x')}},
         L"The text in the Send Key String field is too long.\r\n\r\n"
         L"At most 65535 characters can be sent in one call.\r\n\r\n"
         L"Nothing was sent to the emulator."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleHarness h;
        h.Choose(c.position);
        Apply(h, c.edits);
        const Rows before = h.Snapshot();
        h.console.cmdExecute_Click(c.position);
        EXPECT_EQ(h.loader.loads, 0);
        EXPECT_TRUE(h.loader.seen.empty());
        ASSERT_EQ(h.log.boxes.size(), 1u);
        EXPECT_EQ(h.log.boxes[0].text, c.text);
        EXPECT_EQ(h.log.boxes[0].caption, L"RAVURO_ROZ_UDIVUD");
        EXPECT_EQ(h.log.boxes[0].style, BoxStyle::Plain);
        EXPECT_EQ(h.log.lines, (Lines{L"box RAVURO_ROZ_UDIVUD", L"focus"}));
        EXPECT_TRUE(h.Snapshot() == before);
    }
}

TEST(Failures, LargestAcceptedNumbersAreSent) {
    ConsoleHarness h;
    h.Choose(4);
    Apply(h, {{RowId::Data, L"ab"}, {RowId::Length, L"65535"}, {RowId::Code, L"2147483647"}});
    h.console.cmdExecute_Click(4);
    ASSERT_EQ(h.loader.seen.size(), 1u);
    EXPECT_EQ(h.loader.seen[0].length, 65535);
    EXPECT_EQ(h.loader.seen[0].position, 2147483647);
    EXPECT_EQ(h.loader.seen[0].bytes.size(), 65536u);  // padded so the emulator stays inside
}

}  // namespace
