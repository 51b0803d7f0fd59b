// ShowText on Win32: the portable flow with the prompt frmQuestion and the viewer frmText.
#include "viewer/Viewer_win.h"

#include "viewer/ShowText.h"
#include "viewer/frmQuestion_win.h"
#include "viewer/frmText_win.h"

namespace viewer {

Win32TextViewer::Win32TextViewer(HWND owner, int& result, const platform::CodePage& codePage)
    : owner_(owner), result_(result), codePage_(codePage) {}

void Win32TextViewer::SetOwner(HWND owner) { owner_ = owner; }

void Win32TextViewer::ShowText(const std::wstring& s) {
    // Both windows are made for this call alone and are gone when it returns.
    frmQuestion prompt(owner_);
    frmText viewerWindow(owner_);
    ScreenViewer(result_, prompt, viewerWindow, codePage_).ShowText(s);
}

}  // namespace viewer
