// The message box an action of the console opened, taken as a user would: found among the
// console's windows, its caption checked, its text read, dismissed and waited for until gone.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/Driver_win.h"

namespace e2e {

// The text of the one box the last action opened; a failure of the test when none opened or
// its caption is another.
inline std::wstring TakeBox(ConsoleProcess& console, const std::wstring& caption) {
    HWND box = console.WaitForWindowOfClass(L"#32770");
    if (!box) {
        ADD_FAILURE() << "no message box";
        return L"";
    }
    EXPECT_EQ(TextOf(box), caption);
    std::wstring text = BoxText(box);
    Dismiss(box);
    EXPECT_TRUE(console.WaitGone(box));
    return text;
}

}  // namespace e2e
