// The console exe itself through the s3270 bridge, driven from outside as a user's automation
// would: started from the bridge's folder (argument 1: the exe), Connect with the start-up
// selection, then Copy Presentation Space viewed as text, which must show the host's screen.
// Run by tests/chain/run with HLLAPI_S3270 pointing at a live s3270; exits non-zero on failure.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts the console exe, finds its windows by process id, works its controls with window messages
// and compares what they show with what is expected. wmain stores the new process's id here before
// the first search, because CollectTopLevel accepts only windows of that process. The searches
// poll with a time limit, since the console reacts in its own process and its own time. Once the
// console is started, a failed check goes through Fail, which ends the console and supplies the
// exit code 1.
DWORD g_process = 0;

struct Found {
    std::vector<HWND> windows;
};

std::wstring ClassOf(HWND w) {
    wchar_t name[128] = {};
    GetClassNameW(w, name, 128);
    return name;
}

std::wstring TextOf(HWND w) {
    DWORD_PTR length = 0;
    // A timed send keeps a hung console from blocking the test. A window that cannot be asked
    // reads as empty text, the same as one that has none.
    if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    // WM_GETTEXT counts the terminator in the size it is given but not in its result: for "abc"
    // the length is 3, the buffer 4 and got 3, so the resize drops the null.
    SendMessageTimeoutW(w, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &got);
    text.resize(got);
    return text;
}

// An ampersand in a button's caption marks its access key, so "E&xecute" has to compare equal to
// "Execute".
std::wstring WithoutAmpersands(std::wstring text) {
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    return text;
}

BOOL CALLBACK CollectTopLevel(HWND w, LPARAM data) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == g_process && IsWindowVisible(w)) reinterpret_cast<Found*>(data)->windows.push_back(w);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND w, LPARAM data) {
    reinterpret_cast<Found*>(data)->windows.push_back(w);
    return TRUE;
}

// EnumChildWindows visits descendants at every depth, so controls nested inside other controls are
// returned too.
std::vector<HWND> Children(HWND parent) {
    Found found;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// A visible top-level window of the console whose caption is given, or that holds a button
// with that text; waits up to timeoutMs.
HWND WaitForWindow(const std::wstring& caption, const std::wstring& button, DWORD timeoutMs) {
    // Only the sleeps are counted: 10000 ms means at most 200 rounds, and the time spent asking
    // windows for their text comes on top.
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        Found found;
        EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&found));
        for (HWND w : found.windows) {
            // An empty caption or button switches that test off; otherwise an empty caption would
            // match the first untitled window.
            if (!caption.empty() && TextOf(w) == caption) return w;
            if (!button.empty()) {
                for (HWND c : Children(w)) {
                    if (ClassOf(c) == L"Button" && WithoutAmpersands(TextOf(c)) == button) return w;
                }
            }
        }
        Sleep(50);
    }
    return nullptr;
}

HWND ChildButton(HWND parent, const std::wstring& text) {
    for (HWND c : Children(parent)) {
        if (ClassOf(c) == L"Button" && WithoutAmpersands(TextOf(c)) == text) return c;
    }
    return nullptr;
}

// The row text boxes, top to bottom (the list's own text part is not one of them).
std::vector<HWND> RowBoxes(HWND main) {
    std::vector<HWND> boxes;
    for (HWND c : Children(main)) {
        if (ClassOf(c) == L"Edit" && ClassOf(GetParent(c)) != L"ComboBox") boxes.push_back(c);
    }
    // Windows are enumerated in z-order, which need not follow the layout. Sorting by screen
    // position is what lets wmain take boxes[2] as the third row.
    std::sort(boxes.begin(), boxes.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top < rb.top;
    });
    return boxes;
}

bool WaitForText(HWND box, const std::wstring& text, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (TextOf(box) == text) return true;
        Sleep(50);
    }
    return false;
}

// Ends the console so that a failed run leaves none behind, and returns 1 so that wmain can return
// the call directly.
int Fail(const char* what, PROCESS_INFORMATION& pi) {
    std::printf("console case FAILED: %s\n", what);
    TerminateProcess(pi.hProcess, 1);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: s3270_console_chain <path of hllapi-console.exe>\n");
        return 2;
    }
    std::wstring exe = argv[1];
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &si, &pi)) {
        std::printf("console case FAILED: cannot start the console (%lu)\n", GetLastError());
        return 1;
    }
    g_process = pi.dwProcessId;
    WaitForInputIdle(pi.hProcess, 10000);

    HWND main = WaitForWindow(L"RAVURO3270 DLL Sample Application", L"", 10000);
    if (!main) return Fail("no main window", pi);
    HWND execute = ChildButton(main, L"Execute");
    std::vector<HWND> boxes = RowBoxes(main);
    HWND list = nullptr;
    for (HWND c : Children(main)) {
        if (ClassOf(c) == L"ComboBox") list = c;
    }
    // The size check must come before boxes[2] is read below.
    if (!execute || boxes.size() < 3 || !list) return Fail("the main window's controls", pi);
    HWND codeRow = boxes[2];

    // Connect is the entry selected at start-up.
    PostMessageW(execute, BM_CLICK, 0, 0);
    // The click was only posted, so the call may still be running; the row is polled until the
    // code appears.
    if (!WaitForText(codeRow, L"0", 10000)) return Fail("Connect did not give 0", pi);

    // CB_SETCURSEL moves the selection (index 3 is the fourth entry) without notifying the parent.
    // The CBN_SELCHANGE is therefore sent by hand, and because it is sent rather than posted, the
    // console has handled it before Execute is clicked.
    SendMessageW(list, CB_SETCURSEL, 3, 0);
    SendMessageW(GetParent(list), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    SetWindowTextW(codeRow, L"");
    // Posted, because a sent click would not return while its handler waits on a prompt, and the
    // test could then never answer that prompt.
    PostMessageW(execute, BM_CLICK, 0, 0);
    HWND prompt = WaitForWindow(L"", L"Text", 10000);
    if (!prompt) return Fail("Copy Presentation Space showed no prompt", pi);
    if (TextOf(codeRow) != L"0") return Fail("Copy Presentation Space did not give 0", pi);
    PostMessageW(ChildButton(prompt, L"Text"), BM_CLICK, 0, 0);
    HWND viewer = WaitForWindow(L"Copy Presentation Space returned this text:", L"", 10000);
    if (!viewer) return Fail("no viewer", pi);
    std::wstring text;
    for (HWND c : Children(viewer)) {
        std::wstring kind = ClassOf(c);
        // The rich edit class name varies in case and suffix with the control's version, such as
        // RichEdit20W and RICHEDIT50W, so part of the name is matched in both spellings.
        if (kind.find(L"RichEdit") != std::wstring::npos || kind.find(L"RICHEDIT") != std::wstring::npos) {
            text = TextOf(c);
        }
    }
    bool welcome = text.find(L"Welcome") != std::wstring::npos;
    bool command = text.find(L"Line 24: ") != std::wstring::npos &&
                   text.find(L" Command ==>") != std::wstring::npos;
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    if (!welcome || !command) return Fail("the viewer does not show the host's screen", pi);

    PostMessageW(main, WM_CLOSE, 0, 0);
    // A pass also needs the console to end by itself after its main window is asked to close.
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
        return Fail("the console did not end", pi);
    }
    std::printf("console case passed: Connect 0, Copy Presentation Space 0, the host's screen in the viewer\n");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
