// The main window ROZ_UDIVUD: the Function list, the three field rows, Execute and Exit, and the
// menu bar. It shows the engine's field rows and hands the user's actions to the engine.
#pragma once

#include <windows.h>

#include <string>

#include "about/frmAbout_win.h"
#include "console/CommandLine.h"
#include "console/Console.h"
#include "console/FieldRows.h"
#include "console/GuardedCalls_win.h"
#include "console/HostCalls_win.h"
#include "console/Layout.h"
#include "platform/BaseWindow_win.h"
#include "platform/CodePage_win.h"
#include "platform/MessageBox_win.h"
#include "platform/UniqueHandle_win.h"
#include "viewer/Viewer_win.h"

namespace console {

constexpr wchar_t MainWindowClassName[] = L"ROZ_UDIVUD";
constexpr wchar_t MainWindowCaption[] = L"RAVURO3270 DLL Sample Application";

// Control ids. The Exit button is the cancel button, so Esc reaches it through the dialog
// manager wherever the focus is.
enum MainControlId : int {
    IDC_LABEL3 = 1001,
    IDC_FRAME1,
    IDC_LABEL4,
    IDC_CBOFUNCTION,
    IDC_LBLDATA,
    IDC_TXTDATA,
    IDC_LBLLENGTH,
    IDC_TXTDATALENGTH,
    IDC_LBLRETURNCODE,
    IDC_TXTRETURNCODE,
    IDC_CMDEXECUTE,
    IDC_CMDEXIT = IDCANCEL,
};

enum MainMenuId : int {
    IDM_EXIT = 2001,
    IDM_EXECUTE,
    IDM_ABOUT,
};

// The icon resource of the program.
constexpr int IDI_APPLICATION_ICON = 1;

// Designed sizes, in twips.
constexpr int DesignedWidth = 9255;
constexpr int DesignedHeight = 4560;
constexpr TwipsRect Label3Box{0, 120, 3075, 195};
constexpr TwipsRect Frame1Box{1200, 600, 6735, 3495};

class ROZ_UDIVUD final : public platform::BaseWindow, public ConsoleShell, public FieldRowsObserver {
public:
    // The view choice of the screen viewer, owned here for the whole run.
    int result = 0;

    // options: where the library runs and how long a call may take before the user is asked.
    ROZ_UDIVUD(HINSTANCE instance, const ConsoleOptions& options);
    ~ROZ_UDIVUD() override;

    // Creates the window, runs the start-up and shows it; false when no window could be made.
    bool Show(int showCommand);
    // True once the user closed the window; it stays hidden while the About box is open.
    bool Closed() const { return closed_; }
    // The About box this window opens and owns.
    const about::frmAbout& About() const { return about_; }
    // Passes a message to the dialog manager of the open About box or of this window (Tab,
    // Enter, Esc, access keys); true when one of them took it and it must not be dispatched.
    bool RouteDialogMessage(MSG& message);

    void Form_Load();
    void Form_Resize();
    void cboFunction_Click();
    void txtData_Change();
    void cmdExecute_Click();
    void cmdExit_Click();
    void mnuExit_Click();
    void mnuExecute_Click();
    void mnuAbout_Click();

    // ConsoleShell
    void FocusFunctionList() override;
    void EndProgramNow() override;

    // FieldRowsObserver: every write of the engine shows in the row's caption and box.
    void RowCaptionSet(RowId row, const std::wstring& caption) override;
    void RowTextSet(RowId row, const std::wstring& text) override;
    void RowEditableSet(RowId row, bool editable) override;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void AboutClosed();
    void OnCommand(int id, int code);
    void CreateControls();
    void cboFunction_Change();
    void RowEdited(RowId row);
    void CloseWindow();
    HWND& CaptionOf(RowId row);
    HWND& BoxOf(RowId row);
    // A control of the frame at its designed place relative to the frame's origin, in pixels.
    platform::Box InFrame(const TwipsRect& box) const;
    // Move the frame (and its controls with it) or the banner; false, moving nothing, when it
    // is there already.
    bool PlaceFrame(TwipsPoint frame);
    bool PlaceBanner(const TwipsRect& banner);
    TwipsSize OuterSize() const;

    HINSTANCE instance_;
    platform::Win32CodePage codePage_;
    HostLibraryLoader hostLoader_;
    GuardedLibraryLoader inProcessLoader_;
    hllapi::Binding binding_;
    platform::Win32MessageBoxes boxes_;
    viewer::Win32TextViewer viewer_;
    Console console_;
    about::frmAbout about_;

    HWND Label3 = nullptr;
    HWND Frame1 = nullptr;
    HWND Label4 = nullptr;
    HWND cboFunction = nullptr;
    HWND lblData = nullptr;
    HWND txtData = nullptr;
    HWND lblLength = nullptr;
    HWND txtDataLength = nullptr;
    HWND lblReturnCode = nullptr;
    HWND txtReturnCode = nullptr;
    HWND cmdExecute = nullptr;
    HWND cmdExit = nullptr;
    platform::UniqueHfont font_;
    platform::UniqueHfont bannerFont_;
    // Where the banner and the frame are, in twips; the controls are made there.
    TwipsRect bannerAt_ = Label3Box;
    TwipsPoint frameAt_{Frame1Box.left, Frame1Box.top};
    bool loaded_ = false;
    bool writing_ = false;  // the window's own writes to a box are not the user's edits
    bool closed_ = false;
    bool destroying_ = false;  // the object is going: the About box's closing ends nothing
    bool closeAfterCall_ = false;  // asked to close while a call ran
};

}  // namespace console
