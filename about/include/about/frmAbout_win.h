// The About dialog frmAbout: name, version and description of the program, and the button that
// starts the System Information tool.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "about/AboutContent.h"
#include "platform/BaseWindow_win.h"
#include "platform/UniqueHandle_win.h"

namespace about {

// Control ids, for the dialog manager and for tests that look controls up.
enum AboutControlId : int {
    IDC_ABOUT_PICICON = 101,
    IDC_ABOUT_LBLTITLE,
    IDC_ABOUT_LBLVERSION,
    IDC_ABOUT_LBLDESCRIPTION,
    IDC_ABOUT_LINE1_1,
    IDC_ABOUT_LINE1_0,
    IDC_ABOUT_LBLDISCLAIMER,
    IDC_ABOUT_CMDSYSINFO,
    IDC_ABOUT_CMDOK = IDOK,  // Enter gives IDOK, Esc and the close box IDCANCEL; both close
};

// The icon resource id of the program (its first icon).
constexpr int IDI_APP = 1;

// The About dialog, held by the window that opens it. Modeless and one at a time: Show opens
// it, or brings the open one forward.
class frmAbout final : public platform::BaseWindow {
public:
    // closed: called each time the dialog has been destroyed, once Window() is null: by its own
    // OK button, Enter, Esc or close box, and also when Windows destroys it with its owner (an
    // owned window goes with its owner). The dialog never posts WM_QUIT itself.
    explicit frmAbout(std::function<void()> closed = {});
    ~frmAbout() override;

    // Creates and shows the dialog owned by owner, or activates it when it is already open;
    // never fails from the caller's side.
    void Show(HWND owner);
    bool Open() const { return Window() != nullptr; }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Destroyed() override;

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    HWND AddControl(const wchar_t* className, const std::wstring& text, DWORD style, int id,
                    const PixelBox& box);
    void PlaceWindow();

    std::function<void()> closed_;
    HWND picIcon = nullptr;
    HWND lblTitle = nullptr;
    HWND lblVersion = nullptr;
    HWND lblDescription = nullptr;
    HWND Line1_1 = nullptr;  // Line1(1): grey
    HWND Line1_0 = nullptr;  // Line1(0): white
    HWND lblDisclaimer = nullptr;
    HWND cmdOK = nullptr;
    HWND cmdSysInfo = nullptr;
    platform::UniqueHbrush greyBrush_{CreateSolidBrush(RGB(128, 128, 128))};
    platform::UniqueHbrush whiteBrush_{CreateSolidBrush(RGB(255, 255, 255))};
};

// The program's own version numbers from the VERSIONINFO of the running exe: major, minor and
// revision (the third field); false, with all three 0, when it has none.
bool ReadOwnVersion(unsigned& major, unsigned& minor, unsigned& revision);

}  // namespace about
