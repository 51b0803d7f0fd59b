// The Win32 screen viewer the main window uses: ShowText with the prompt frmQuestion and the
// viewer frmText, both modal to the owner window.
#pragma once

#include <windows.h>

#include <string>

#include "platform/CodePage.h"
#include "viewer/TextViewer.h"

namespace viewer {

// Window classes and control ids, for whoever finds the windows from outside.
constexpr wchar_t QuestionClassName[] = L"frmQuestion";
constexpr wchar_t TextClassName[] = L"frmText";
constexpr int IDC_LABEL1 = 1001;
constexpr int IDC_CMDHEX = 1002;
constexpr int IDC_CMDTEXT = 1003;
constexpr int IDC_CMDCANCEL = IDCANCEL;  // so Esc reaches it through the dialog manager
constexpr int IDC_RTPS = 1101;

class Win32TextViewer final : public TextViewer {
public:
    // owner: the window the prompt and the viewer are modal to (may be null until SetOwner).
    // result: the view choice, owned by the main window. codePage: the binding's ANSI code page.
    Win32TextViewer(HWND owner, int& result, const platform::CodePage& codePage);
    void SetOwner(HWND owner);
    // Returns when the viewer has been closed, or at once when no view was chosen.
    void ShowText(const std::wstring& s) override;

private:
    HWND owner_;
    int& result_;
    const platform::CodePage& codePage_;
};

}  // namespace viewer
