// The console beside a whllapi.dll of the other width, driven from outside, with the library in
// the host and with /inprocess: the library fails to load as any unusable one does, the boxes
// name both widths after their usual texts, and only Connect's designed failure ends the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "console/Catalogue.h"
#include "console/Messages.h"
#include "tests/e2e/Boxes_win.h"
#include "tests/e2e/Driver_win.h"
#include "tests/win32/support/OtherWidth_win.h"
#include "tests/win32/support/Fixtures_win.h"

using namespace e2e;
using testing_support::kOtherBits;
using testing_support::kOwnBits;
using testing_support::OtherBinFolder;

namespace {

constexpr int kQueryCursor = 5;

class ConsoleWidth : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        if (OtherBinFolder().empty()) GTEST_SKIP() << "the build names no other width's build";
        other = OtherBinFolder() + L"\\whllapi.dll";
        ASSERT_NE(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the other width's build is not built";
    }

    void Launch(const wchar_t* name) {
        std::wstring folder = testing_support::ExeFolder() + L"\\" + name +
                              (*GetParam() ? L"-inprocess" : L"");
        std::wstring exe = PrepareConsole(folder, nullptr);
        ASSERT_FALSE(exe.empty());
        ASSERT_TRUE(CopyFileW(other.c_str(), (folder + L"\\whllapi.dll").c_str(), FALSE));
        ASSERT_TRUE(console.Start(exe, GetParam())) << "the main window did not appear";
        c = console.Controls();
    }

    std::wstring TakeBox(const std::wstring& caption) { return e2e::TakeBox(console, caption); }

    std::wstring other;
    ConsoleProcess console;
    MainControls c;
};

const std::wstring kWidths = L"The library is " + std::to_wstring(kOtherBits) +
                             L"-bit; this console is " + std::to_wstring(kOwnBits) + L"-bit.";

TEST_P(ConsoleWidth, AnotherFunctionReportsTheLoadFailureWithBothWidthsAndTheConsoleStaysOpen) {
    Launch(L"width-query");
    ASSERT_TRUE(console.Choose(kQueryCursor));
    const std::wstring expected =
        console::CallFailureMessage(console::Catalogue()[kQueryCursor].text,
                                    hllapi::CallFailure::LoadFailure) +
        L"\r\n\r\n" + kWidths;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(console.Click(c.execute));
        EXPECT_EQ(TakeBox(L"RAVURO_ROZ_UDIVUD"), expected);
        EXPECT_TRUE(console.Running());
        EXPECT_TRUE(IsWindowVisible(console.Main()));
        EXPECT_EQ(TextOf(c.boxes[2]), L"");
    }
}

TEST_P(ConsoleWidth, ConnectShowsItsDesignedTextThenTheWidthsAndEnds) {
    Launch(L"width-connect");
    ASSERT_TRUE(console.Click(c.execute));
    EXPECT_EQ(TakeBox(L"Error loading DLL"),
              L"Error loading WHLLAPI DLL\r\n\r\nThis program cannot continue!\r\n\r\n" + kWidths);
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 1u);
}

INSTANTIATE_TEST_SUITE_P(EachPlaceTheLibraryRuns, ConsoleWidth,
                         ::testing::Values(L"", L"/inprocess"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& param) {
                             return std::string(*param.param ? "InProcess" : "InTheHost");
                         });

}  // namespace
