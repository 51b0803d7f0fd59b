// The prompt frmQuestion: asks whether to view the copied screen as text or as hex.
#pragma once

#include <windows.h>

#include "platform/BaseWindow_win.h"
#include "platform/UniqueHandle_win.h"
#include "viewer/ShowText.h"

namespace viewer {

class frmQuestion final : public ViewPrompt, private platform::BaseWindow {
public:
    explicit frmQuestion(HWND owner) : owner_(owner) {}
    ~frmQuestion() override;
    // Creates the prompt, shows it modal to the owner and destroys it when it closes.
    void ShowModal(int& result) override;

    // The window's styles, for the size arithmetic and for tests.
    static constexpr DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    static constexpr DWORD ExStyle = WS_EX_DLGMODALFRAME;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Form_Load();
    void cmdHex_Click();
    void cmdText_Click();
    void cmdCancel_Click();
    void Form_Unload();

    HWND owner_;
    int* result_ = nullptr;
    bool closed_ = false;
    platform::UniqueHfont font_;
    HWND Label1 = nullptr;
    HWND cmdHex = nullptr;
    HWND cmdText = nullptr;
    HWND cmdCancel = nullptr;
};

}  // namespace viewer
