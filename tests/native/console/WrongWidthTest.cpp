// A library of the other width fails to load as any unusable library does, and the boxes say
// which width it is: the designed texts stay as they are, with one sentence after them.
#include <gtest/gtest.h>

#include "console/Catalogue.h"
#include "console/Messages.h"
#include "tests/native/console/ConsoleFakes.h"

namespace {

using console::RowId;
using console_testing::ConsoleHarness;
using hllapi::CallFailure;
using Lines = std::vector<std::wstring>;

constexpr int kOther = 96 - console::kConsoleBits;

TEST(WrongWidth, TheSentenceNamesBothWidthsOnlyForTheOtherWidth) {
    struct Case {
        int library, consoleBits;
        const wchar_t* sentence;
    };
    const Case cases[] = {
        {64, 32, L"The library is 64-bit; this console is 32-bit."},
        {32, 64, L"The library is 32-bit; this console is 64-bit."},
        {32, 32, L""},
        {64, 64, L""},
        {0, 32, L""},  // the header did not tell
        {0, 64, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::WidthSentence(c.library, c.consoleBits), c.sentence)
            << c.library << " " << c.consoleBits;
    }
}

TEST(WrongWidth, ConnectShowsTheDesignedTextThenTheWidthAndEnds) {
    for (int bits : {kOther, console::kConsoleBits, 0}) {
        SCOPED_TRACE(bits);
        ConsoleHarness h;
        h.Choose(0);
        h.loader.failures = {CallFailure::LoadFailure};
        h.loader.failureBits = bits;
        h.console.cmdExecute_Click(0);
        ASSERT_EQ(h.log.boxes.size(), 1u);
        std::wstring designed = L"Error loading WHLLAPI DLL\r\n\r\nThis program cannot continue!";
        EXPECT_EQ(h.log.boxes[0].text, bits == kOther
                                           ? designed + L"\r\n\r\n" + console::WidthSentence(kOther)
                                           : designed);
        EXPECT_EQ(h.log.boxes[0].caption, L"Error loading DLL");
        EXPECT_EQ(h.log.lines, (Lines{L"box Error loading DLL", L"end"}));
    }
}

TEST(WrongWidth, TheOtherOperationsAddTheWidthAndStayOpen) {
    for (int position = 1; position < 8; ++position) {
        SCOPED_TRACE(position);
        ConsoleHarness h;
        h.Choose(position);
        h.loader.failures = {CallFailure::LoadFailure};
        h.loader.failureBits = kOther;
        h.EmulatorAnswers(0, 5);
        h.console.cmdExecute_Click(position);
        ASSERT_EQ(h.log.boxes.size(), 1u);
        const std::wstring& function = console::Catalogue()[position].text;
        EXPECT_EQ(h.log.boxes[0].text,
                  console::CallFailureMessage(function, CallFailure::LoadFailure) + L"\r\n\r\n" +
                      console::WidthSentence(kOther));
        EXPECT_EQ(h.log.ended, 0);
        // The library of the right width, put in place meanwhile, is bound at the next Execute.
        h.console.cmdExecute_Click(position);
        EXPECT_EQ(h.loader.seen.size(), 1u);
        EXPECT_EQ(h.Text(RowId::Code), L"0");
        EXPECT_EQ(h.binding.FailedLibraryBits(), 0);
    }
}

TEST(WrongWidth, OnlyALoadFailureNamesAWidth) {
    for (CallFailure failure : {CallFailure::LibraryNotFound, CallFailure::EntryPointNotFound}) {
        EXPECT_EQ(console::CallFailureMessage(L"Send Key", failure, kOther),
                  console::CallFailureMessage(L"Send Key", failure));
    }
}

}  // namespace
