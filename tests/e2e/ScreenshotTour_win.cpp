// Walks the console on the simulated session through the states the pages in docs/ show, and at
// each one asks the screenshot script to take its picture: it writes <folder>\<name>.rect with the
// screen rectangle to crop ("left top width height"), then one line per window, bottom to top
// ("xid left top width height", xid the window's X11 window under Wine, 0 when unknown), and
// waits for <folder>\<name>.done.
// Usage: screenshot-tour <folder>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/Driver_win.h"
#include "tests/win32/support/Fixtures_win.h"

using namespace e2e;

namespace {

std::wstring g_folder;

bool Shoot(const wchar_t* name, std::initializer_list<HWND> windows) {
    RECT all{};
    bool first = true;
    for (HWND window : windows) {
        if (!window) continue;
        RECT r;
        GetWindowRect(window, &r);
        if (first) {
            all = r;
            first = false;
        } else {
            UnionRect(&all, &all, &r);
        }
    }
    Sleep(500);  // let every window finish painting
    std::wstring rect = g_folder + L"\\" + name + L".rect";
    std::wstring done = g_folder + L"\\" + name + L".done";
    DeleteFileW(done.c_str());
    FILE* file = _wfopen(rect.c_str(), L"w");
    if (!file) return false;
    std::fprintf(file, "%ld %ld %ld %ld\n", all.left, all.top, all.right - all.left,
                 all.bottom - all.top);
    for (HWND window : windows) {
        if (!window) continue;
        RECT r;
        GetWindowRect(window, &r);
        // Some windows read back black from the root window of a virtual display; the script
        // then takes each window by its own X11 window, which Wine keeps as this property.
        auto xid = reinterpret_cast<UINT_PTR>(GetPropW(window, L"__wine_x11_whole_window"));
        std::fprintf(file, "%lu %ld %ld %ld %ld\n", static_cast<unsigned long>(xid), r.left,
                     r.top, r.right - r.left, r.bottom - r.top);
    }
    std::fclose(file);
    bool taken = WaitUntil([&] { return GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES; },
                           30000);
    std::printf("%ls: %s\n", name, taken ? "taken" : "not taken");
    return taken;
}

int Fail(const char* what) {
    std::printf("screenshot tour: %s\n", what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return Fail("usage: screenshot-tour <folder>");
    g_folder = argv[1];
    ConsoleProcess console;
    if (!console.Start(testing_support::BinFolder() + L"\\hllapi-console.exe")) {
        return Fail("the console did not start");
    }
    const MainControls& c = console.Controls();
    HWND main = console.Main();

    // Connected, with a string copied onto the screen.
    console.PressKey(VK_RETURN);
    if (!WaitUntil([&] { return TextOf(c.boxes[2]) == L"0"; })) return Fail("connect");
    console.Choose(6);
    console.SetText(c.boxes[0], L"HELLO FROM THE CONSOLE");
    console.Click(c.execute);
    if (!WaitUntil([&] { return TextOf(c.boxes[2]) == L"0"; })) return Fail("copy string");
    if (!Shoot(L"main-window", {main})) return 1;

    console.Choose(3);
    console.Click(c.execute);
    HWND prompt = console.WaitForWindowOfClass(L"frmQuestion");
    if (!prompt) return Fail("the prompt did not appear");
    if (!Shoot(L"view-prompt", {main, prompt})) return 1;
    PostMessageW(FindWindowExW(prompt, nullptr, L"Button", L"Text"), BM_CLICK, 0, 0);
    HWND viewer = console.WaitForWindowOfClass(L"frmText");
    if (!viewer) return Fail("the text view did not appear");
    if (!Shoot(L"text-view", {viewer})) return 1;
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    console.WaitGone(viewer);

    console.Click(c.execute);
    prompt = console.WaitForWindowOfClass(L"frmQuestion");
    if (!prompt) return Fail("the prompt did not appear again");
    PostMessageW(FindWindowExW(prompt, nullptr, L"Button", L"Hex"), BM_CLICK, 0, 0);
    viewer = console.WaitForWindowOfClass(L"frmText");
    if (!viewer) return Fail("the hex view did not appear");
    if (!Shoot(L"hex-view", {viewer})) return 1;
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    console.WaitGone(viewer);

    // A cursor position off the screen: the emulator answers 7.
    console.Choose(7);
    console.SetText(c.boxes[2], L"5000");
    console.Click(c.execute);
    HWND box = console.WaitForWindowOfClass(L"#32770");
    if (!box) return Fail("the return-code box did not appear");
    if (!Shoot(L"return-code-box", {main, box})) return 1;
    Dismiss(box);
    console.WaitGone(box);

    // Help -> About, where the About box is built.
    PostMessageW(main, WM_SYSCOMMAND, SC_KEYMENU, L'h');
    Sleep(200);
    console.PressKey('A');
    HWND about = console.WaitForWindowWithCaption(L"About RAVURO3270 DLL Sample App", 3000);
    if (about) {
        if (!Shoot(L"about-box", {about})) return 1;
        PostMessageW(about, WM_COMMAND, IDOK, 0);
        console.WaitGone(about);
    }

    console.PressKey(VK_ESCAPE);
    DWORD code = 0;
    console.WaitExit(5000, &code);
    return 0;
}
