// The About box as the main window sees it: one modeless dialog at a time, owned by the main
// window, and a notice when it closes so the program can end once no window of it is open.
#pragma once

#include <windows.h>

namespace about {

// Creates and shows the About dialog owned by owner, or activates it when it is already open,
// so opening it twice shows the one dialog. Never fails from the caller's side.
void ShowAboutDialog(HINSTANCE instance, HWND owner);

// The open dialog, or null when none is open. The message loop passes it to IsDialogMessage
// (when not null), so Enter, Esc, Tab and the access keys work in it.
HWND AboutDialogWindow();
bool AboutDialogOpen();

// Called once each time the dialog has been destroyed (after AboutDialogWindow() became null):
// by its own OK button, Enter, Esc or close box, and also when Windows destroys it with its
// owner. Null removes the callback. The dialog never posts WM_QUIT itself.
// An owned window is destroyed with its owner, so a main window that should stay "alive" until
// the About box is closed hides itself instead of being destroyed, and ends on this callback.
void SetAboutClosedCallback(void (*callback)());

}  // namespace about
