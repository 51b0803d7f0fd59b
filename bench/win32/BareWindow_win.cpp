// The start-up baseline: a program made the way the console is (the same process set-up, the
// same common-controls manifest, a window class with the same settings, the same message loop
// with the dialog manager) with a window of the same kinds of controls: a bold banner, labels,
// edits, a drop-down list with eight entries, two buttons, a frame and a menu bar. It has no
// engine, no layout rule and no fonts of its own: the floor any such window costs.
#include <windows.h>

#include <commctrl.h>

namespace {

constexpr wchar_t kClassName[] = L"BareBenchWindow";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // Not to the dialog procedure, which would turn the close into a Cancel command.
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefDlgProcW(hwnd, message, wParam, lParam);
    }
}

HMENU MakeMenuBar() {
    HMENU bar = CreateMenu();
    const wchar_t* titles[] = {L"&File", L"F&unction", L"&Help"};
    const wchar_t* items[] = {L"E&xit", L"&Execute", L"&About"};
    for (int i = 0; i < 3; ++i) {
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(2001 + i), items[i]);
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), titles[i]);
    }
    return bar;
}

struct Control {
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = kChild | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;

constexpr Control kControls[] = {
    {L"STATIC", L"BARE WINDOW BANNER", kChild | SS_CENTER | SS_NOPREFIX, 0, 0, 15, 617, 13},
    {L"BUTTON", L"", kChild | BS_GROUPBOX, 0, 84, 39, 449, 233},
    {L"STATIC", L"Label:", kLabel, 0, 100, 71, 92, 13},
    {L"COMBOBOX", L"",
     kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 196, 71, 321, 150},
    {L"STATIC", L"Label:", kLabel, 0, 100, 113, 94, 13},
    {L"EDIT", L"", kEdit, WS_EX_CLIENTEDGE, 197, 107, 321, 19},
    {L"STATIC", L"Label:", kLabel, 0, 100, 151, 94, 13},
    {L"EDIT", L"", kEdit, WS_EX_CLIENTEDGE, 196, 143, 321, 21},
    {L"STATIC", L"Label:", kLabel, 0, 100, 189, 95, 13},
    {L"EDIT", L"", kEdit, WS_EX_CLIENTEDGE, 197, 183, 321, 19},
    {L"BUTTON", L"Button", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 172, 223, 105, 33},
    {L"BUTTON", L"Button", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 364, 223, 81, 33},
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    SetDllDirectoryW(L"");
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass)) return 1;

    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"Bare window",
                                  WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 617, 340,
                                  nullptr, MakeMenuBar(), instance, nullptr);
    if (!window) return 1;
    auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    HWND list = nullptr;
    int id = 1001;
    for (const Control& c : kControls) {
        HWND control = CreateWindowExW(c.exStyle, c.windowClass, c.text, c.style, c.left, c.top,
                                       c.width, c.height, window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)),
                                       instance, nullptr);
        SendMessageW(control, WM_SETFONT, font, FALSE);
        if (c.style & CBS_DROPDOWN) list = control;
    }
    for (int i = 0; i < 8; ++i) {
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Entry"));
    }
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    ShowWindow(window, showCommand);
    SetFocus(list);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
