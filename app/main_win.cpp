// The program: opens the main window and runs the message loop until the last window of the
// program has closed.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/CommandLine.h"
#include "console/ConsoleWindow_win.h"
#include "hllapi/Win32Binding_win.h"
#include "platform/MessageBox.h"

namespace {

// The program's arguments without its own name, as the C runtime split the command line (the
// shell's own splitter would load shell32 into every start of the console).
std::vector<std::wstring> Arguments() {
    std::vector<std::wstring> arguments;
    if (!__wargv) return arguments;
    for (int i = 1; i < __argc; ++i) arguments.emplace_back(__wargv[i]);
    return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Before anything can load a library: a whllapi.dll planted in the current folder is
    // never picked up.
    hllapi::RemoveCurrentDirectoryFromDllSearch();

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    std::vector<std::wstring> arguments = Arguments();
    console::ParsedCommandLine parsed = console::ParseCommandLine(arguments);
    // Said before the window opens; what was understood still applies.
    if (!parsed.error.empty()) {
        MessageBoxW(nullptr, parsed.error.c_str(), platform::ApplicationTitle.c_str(),
                    MB_OK | MB_ICONWARNING);
    }

    console::ROZ_UDIVUD window(instance, parsed.options);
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
