// The viewer frmText: one read-only rich-text box, rtPS, showing a view of a copied screen.
#pragma once

#include <windows.h>

#include <string>

#include "platform/BaseWindow_win.h"
#include "platform/UniqueHandle_win.h"
#include "viewer/ShowText.h"
#include "viewer/ViewerLayout.h"

namespace viewer {

class frmText final : public ViewWindow, private platform::BaseWindow {
public:
    explicit frmText(HWND owner) : owner_(owner) {}
    ~frmText() override;
    // The window is made, hidden, by the first of these and destroyed when ShowModal returns.
    void SetBoxWidth(int twips) override;
    void SetWindowWidth(int twips) override;
    void ReplaceText(const std::wstring& text) override;
    void ShowModal() override;

    static constexpr DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    static constexpr DWORD ExStyle = WS_EX_DLGMODALFRAME;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Form_Load();
    bool MakeWindow();
    void Form_Unload();
    void Form_GotFocus();
    void Fit();

    HWND owner_;
    bool loaded_ = false;
    bool closed_ = false;
    Box box_ = text::rtPS;           // twips
    int requestedWidth_ = 0;         // outer, pixels
    int requestedHeight_ = 0;
    platform::UniqueHfont font_;
    HWND rtPS = nullptr;
};

// The rich-text control class available in this process (msftedit's, else riched20's), or the
// plain edit class when neither library loads.
const wchar_t* RichTextClass();

}  // namespace viewer
