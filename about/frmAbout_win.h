// The About dialog frmAbout: name, version and description of the program, and the button that
// starts the System Information tool. Modeless; one at a time (see AboutDialog_win.h).
#pragma once

#include <windows.h>

#include <string>

#include "about/AboutContent.h"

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

// The dialog's own solid brush, deleted with the dialog.
class OwnedBrush {
public:
    explicit OwnedBrush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
    ~OwnedBrush() {
        if (brush_) DeleteObject(brush_);
    }
    OwnedBrush(const OwnedBrush&) = delete;
    OwnedBrush& operator=(const OwnedBrush&) = delete;
    HBRUSH get() const { return brush_; }

private:
    HBRUSH brush_;
};

class frmAbout {
public:
    // Creates the dialog, hidden; null when Windows refused. The object deletes itself when
    // its window is destroyed.
    static HWND Create(HINSTANCE instance, HWND owner, frmAbout* form);

    HWND Window() const { return hwnd_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    HWND AddControl(const wchar_t* className, const std::wstring& text, DWORD style, int id,
                    const PixelBox& box);
    void PlaceWindow();

    HWND hwnd_ = nullptr;
    HWND picIcon = nullptr;
    HWND lblTitle = nullptr;
    HWND lblVersion = nullptr;
    HWND lblDescription = nullptr;
    HWND Line1_1 = nullptr;  // Line1(1): grey
    HWND Line1_0 = nullptr;  // Line1(0): white
    HWND lblDisclaimer = nullptr;
    HWND cmdOK = nullptr;
    HWND cmdSysInfo = nullptr;
    OwnedBrush greyBrush_{RGB(128, 128, 128)};
    OwnedBrush whiteBrush_{RGB(255, 255, 255)};
};

// The program's own version numbers from the VERSIONINFO of the running exe: major, minor and
// revision (the third field); false, with all three 0, when it has none.
bool ReadOwnVersion(unsigned& major, unsigned& minor, unsigned& revision);

}  // namespace about
