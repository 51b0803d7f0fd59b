// The program: opens the main window and runs the message loop until the last window of the
// program has closed.
#include <windows.h>

#include <commctrl.h>

#include "console/ConsoleWindow_win.h"
#include "hllapi/Win32Binding_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Before anything can load a library: a whllapi.dll planted in the current folder is
    // never picked up.
    hllapi::RemoveCurrentDirectoryFromDllSearch();

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    console::ROZ_UDIVUD window(instance);
    if (!window.Show(showCommand)) return 1;

    // The main window posts the quit message when it is destroyed, which it is only once no
    // About box is open any more.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.RouteDialogMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
