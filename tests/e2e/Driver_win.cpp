// Finding and driving the console's windows from another process.
#include "tests/e2e/Driver_win.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/win32/support/Fixtures_win.h"

namespace e2e {

namespace {

constexpr wchar_t kMainCaption[] = L"RAVURO3270 DLL Sample Application";

// The buffer starts zeroed, so a window that vanishes before the call yields an empty name, which
// equals none of the classes searched for.
std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

struct TopLevelSearch {
    DWORD processId;
    const wchar_t* windowClass;  // null: any class
    const wchar_t* caption;      // null: any caption
    HWND found;
};

// TRUE goes on to the next window and FALSE ends the enumeration at the first match. The caption
// is compared last because TextOf sends a message to the window and may wait for its answer.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TopLevelSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (search->windowClass && ClassOf(window) != search->windowClass) return TRUE;
    if (search->caption && TextOf(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindTopLevelOf(DWORD processId, const wchar_t* windowClass, const wchar_t* caption) {
    TopLevelSearch search{processId, windowClass, caption, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct ModalSearch {
    DWORD processId;
    HWND main;
    HWND found;
};

// Any visible top-level window of the process other than the main window and the About box:
// a message box, the prompt or the viewer.
BOOL CALLBACK FindModal(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ModalSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || window == search->main || !IsWindowVisible(window)) {
        return TRUE;
    }
    // A window of another class is passed over, so Send keeps waiting for its callback while only
    // such a window is open.
    std::wstring name = ClassOf(window);
    if (name == L"#32770" || name == L"frmQuestion" || name == L"frmText") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct ChildList {
    HWND parent;
    std::vector<HWND> children;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    auto* list = reinterpret_cast<ChildList*>(data);
    // EnumChildWindows also visits grandchildren. Without this test the edit inside the combo box
    // would join the Edit list, and FindControls would count one too many.
    if (GetParent(window) == list->parent) list->children.push_back(window);
    return TRUE;
}

std::vector<HWND> DirectChildren(HWND parent, const wchar_t* windowClass) {
    ChildList list{parent, {}};
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&list));
    std::vector<HWND> matching;
    for (HWND child : list.children) {
        if (ClassOf(child) == windowClass) matching.push_back(child);
    }
    // By position: top to bottom, then left to right.
    std::sort(matching.begin(), matching.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        // Tops are compared to the pixel: a control at top 100, left 300 comes before one at top
        // 101, left 10.
        if (ra.top != rb.top) return ra.top < rb.top;
        return ra.left < rb.left;
    });
    return matching;
}

// A send's callback may come long after Send has returned on a modal window: at any later pump
// of this thread's messages, in another Send or wait. It therefore carries a number, never a
// pointer into the frame of the Send that made it, and marks that number handled here; the
// callback always runs on the thread that sent, so each thread keeps its own.
thread_local std::set<ULONG_PTR> handledSends;
thread_local ULONG_PTR lastSend = 0;

// When Send has already returned because of a modal window, its number stays in the set. Numbers
// only count up, so a later Send does not take it for its own.
void CALLBACK Handled(HWND, UINT, ULONG_PTR send, LRESULT) { handledSends.insert(send); }

// The system runs a SendMessageCallbackW callback only while the sending thread fetches messages,
// so without this pump Send would not learn that its message was handled. It returns once the
// queue is empty.
void PumpOwnMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

// WM_GETTEXT is sent because GetWindowTextW does not fetch the text of a control in another
// process. A window that does not answer within two seconds gives an empty string, and a text
// longer than 1023 characters is cut.
std::wstring TextOf(HWND window) {
    wchar_t buffer[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    return std::wstring(buffer, std::min<std::size_t>(copied, 1023));
}

std::wstring LongTextOf(HWND window) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    // WM_GETTEXT counts the closing null in the size it is given: for a text of 5 characters the
    // buffer holds 6, and the resize below takes the null off again.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

std::wstring BoxText(HWND box) {
    for (HWND child : DirectChildren(box, L"Static")) {
        std::wstring text = TextOf(child);
        // A static without text, such as one that shows an icon, is stepped over.
        if (!text.empty()) return text;
    }
    return L"";
}

// The click is only posted, so the box may still be open on return; the caller has to wait for it
// with WaitGone.
void Dismiss(HWND box) {
    HWND ok = GetDlgItem(box, IDOK);
    if (ok) {
        PostMessageW(ok, BM_CLICK, 0, 0);
    } else {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

// The condition is tested before the time, so it runs at least once even with a timeout of 0. It
// runs again every few milliseconds and should be cheap and repeatable.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        PumpOwnMessages();
        Sleep(5);
    }
}

ConsoleProcess::~ConsoleProcess() {
    if (Running()) {
        TerminateProcess(process_.get(), 99);
        // TerminateProcess returns before the process is gone, hence the wait, bounded at five
        // seconds.
        WaitForSingleObject(process_.get(), 5000);
    }
}

bool ConsoleProcess::Start(const std::wstring& exe, const std::wstring& arguments) {
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    // The quotes keep a path with blanks together as the first argument. The string must be
    // writable, since CreateProcessW may change the command line in place.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &started)) {
        return false;
    }
    process_.reset(started.hProcess);
    thread_.reset(started.hThread);
    processId_ = started.dwProcessId;
    // The wait also ends when the process dies early; main_ is then null and Start returns false
    // without using up the 15 seconds.
    bool found = WaitUntil([this] {
        main_ = FindTopLevelOf(processId_, nullptr, kMainCaption);
        return main_ != nullptr || !Running();
    }, 15000);
    return found && main_ && FindControls();
}

bool ConsoleProcess::FindControls() {
    std::vector<HWND> statics = DirectChildren(main_, L"Static");
    std::vector<HWND> lists = DirectChildren(main_, L"ComboBox");
    std::vector<HWND> edits = DirectChildren(main_, L"Edit");
    std::vector<HWND> buttons;
    for (HWND button : DirectChildren(main_, L"Button")) {
        // Group boxes have the window class Button too and would spoil the count of two.
        if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX) buttons.push_back(button);
    }
    // The banner, "Function:", then the three row captions.
    if (statics.size() != 5 || lists.size() != 1 || edits.size() != 3 || buttons.size() != 2) {
        return false;
    }
    // Only the left edge counts here, so Execute comes first even if the two buttons differ
    // slightly in height on the window.
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    controls_.banner = statics[0];
    controls_.list = lists[0];
    controls_.listEdit = FindWindowExW(lists[0], nullptr, L"Edit", nullptr);
    for (int i = 0; i < 3; ++i) {
        // The offset skips the banner and "Function:", so labels 0 to 2 are statics 2 to 4, each
        // beside the box with the same index.
        controls_.labels[i] = statics[static_cast<std::size_t>(i) + 2];
        controls_.boxes[i] = edits[static_cast<std::size_t>(i)];
    }
    controls_.execute = buttons[0];
    controls_.exit = buttons[1];
    return true;
}

// True means the message was handled, a modal window is open or the process has ended. The second
// case is needed because a handler that opens a message box does not return until the box is
// closed, which the test does only after Send returns.
bool ConsoleProcess::Send(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    ULONG_PTR send = ++lastSend;
    if (!SendMessageCallbackW(target, message, wParam, lParam, Handled, send)) return false;
    return WaitUntil([&] {
        if (handledSends.erase(send) != 0) return true;
        ModalSearch search{processId_, main_, nullptr};
        EnumWindows(FindModal, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr || !Running();
    });
}

bool ConsoleProcess::SetText(HWND box, const std::wstring& text) {
    // A text travels to another process only with a synchronous send.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                               SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

bool ConsoleProcess::Choose(int position) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(controls_.list, CB_SETCURSEL, static_cast<WPARAM>(position), 0,
                        SMTO_ABORTIFHUNG, 2000, &ignored);
    // CB_SETCURSEL does not make the list notify its parent, so the notification a user's choice
    // would cause is sent by hand.
    return Send(main_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(controls_.list), CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(controls_.list));
}

void ConsoleProcess::PressKey(UINT key) {
    HWND target = Focus();
    if (!target) target = main_;
    UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the next byte the scan code; the key-up adds bits 30
    // and 31, for a key that was down and is released. With scan code 0x1C the values are
    // 0x001C0001 and 0xC01C0001.
    PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
}

// GetFocus tells only of the calling thread's own queue, so the focus is asked of the console's
// window thread.
HWND ConsoleProcess::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    DWORD thread = GetWindowThreadProcessId(main_, nullptr);
    if (!GetGUIThreadInfo(thread, &info)) return nullptr;
    return info.hwndFocus;
}

HWND ConsoleProcess::FocusedControl() const {
    HWND focus = Focus();
    // The focus may be on a child of the combo box, such as its edit; that counts as the list.
    if (focus && GetParent(focus) == controls_.list) return controls_.list;
    return focus;
}

HWND ConsoleProcess::FindWindowOfClass(const wchar_t* windowClass) const {
    return FindTopLevelOf(processId_, windowClass, nullptr);
}

HWND ConsoleProcess::WaitForWindowOfClass(const wchar_t* windowClass, DWORD timeoutMs) const {
    HWND found = nullptr;
    WaitUntil([&] {
        found = FindWindowOfClass(windowClass);
        return found != nullptr;
    }, timeoutMs);
    return found;
}

HWND ConsoleProcess::WaitForWindowWithCaption(const wchar_t* caption, DWORD timeoutMs) const {
    HWND found = nullptr;
    WaitUntil([&] {
        found = FindTopLevelOf(processId_, nullptr, caption);
        return found != nullptr;
    }, timeoutMs);
    return found;
}

bool ConsoleProcess::WaitGone(HWND window, DWORD timeoutMs) const {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

bool ConsoleProcess::Running() const {
    // The wait of 0 ms only polls. Unlike a look at the exit code, it cannot confuse a process
    // that ended with 259 with one still running.
    return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::vector<DWORD> ConsoleProcess::Hosts() const {
    return testing_support::HostsOf(processId_);
}

void ConsoleProcess::PostClick(HWND button) {
    RECT r;
    GetClientRect(button, &r);
    LPARAM middle = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(button, WM_LBUTTONUP, 0, middle);
}

// On a timeout exitCode is left as the caller set it.
bool ConsoleProcess::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!process_) return false;
    DWORD start = GetTickCount();
    while (Running()) {
        if (GetTickCount() - start > timeoutMs) return false;
        PumpOwnMessages();
        Sleep(5);
    }
    return GetExitCodeProcess(process_.get(), exitCode) != 0;
}

bool ReadView(ConsoleProcess& console, const wchar_t* button, std::vector<std::wstring>& lines) {
    lines.clear();
    HWND prompt = console.WaitForWindowOfClass(L"frmQuestion");
    if (!prompt) return false;
    HWND choice = FindWindowExW(prompt, nullptr, L"Button", button);
    if (!choice) return false;
    // The click is posted so that this thread does not hang in it while the viewer it opens is up.
    PostMessageW(choice, BM_CLICK, 0, 0);
    HWND viewer = console.WaitForWindowOfClass(L"frmText");
    if (!viewer || TextOf(viewer) != L"Copy Presentation Space returned this text:") return false;
    HWND rich = GetWindow(viewer, GW_CHILD);
    if (!rich) return false;
    std::wstring shown = LongTextOf(rich);
    // A closing line break adds no empty line: "a\r\nb\r\n" starts lines at 0 and 3, then stops at
    // 6, the size. An empty line between two breaks is kept.
    for (std::size_t start = 0; start < shown.size();) {
        std::size_t end = shown.find(L"\r\n", start);
        if (end == std::wstring::npos) end = shown.size();
        lines.push_back(shown.substr(start, end - start));
        start = end + 2;
    }
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    return console.WaitGone(viewer);
}

// A log that does not exist reads as no calls, which is what a test sees before the first Execute.
std::vector<LoggedCall> ReadLog(const std::wstring& path) {
    std::vector<LoggedCall> calls;
    std::ifstream file(path.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        LoggedCall call;
        char hex[16384] = {};
        // Three fields are enough: a call with empty data leaves hex empty and still counts. Any
        // other line is skipped.
        if (std::sscanf(line.c_str(), "fn=%d len=%d pos=%d data=%16383s", &call.function,
                        &call.length, &call.position, hex) < 3) {
            continue;
        }
        // Two digits make one byte, so "4145" becomes "AE"; a single digit left at the end is
        // dropped.
        for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
            unsigned value = 0;
            std::sscanf(hex + i, "%2x", &value);
            call.data.push_back(static_cast<char>(value));
        }
        calls.push_back(call);
    }
    return calls;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char cell[3];
    // The bytes are taken as unsigned because a negative char would be widened: 0x8A would print
    // as FFFFFF8A and be cut to "FF".
    for (unsigned char c : bytes) {
        std::snprintf(cell, sizeof cell, "%02X", c);
        out += cell;
    }
    return out;
}

// Returns the path of the copied exe, or an empty string when a copy or the fixture's installation
// fails. The folder may exist already; its files are then overwritten.
std::wstring PrepareConsole(const std::wstring& folder, const wchar_t* fixture) {
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring exe = folder + L"\\hllapi-console.exe";
    std::wstring built = testing_support::BinFolder() + L"\\hllapi-console.exe";
    if (!CopyFileW(built.c_str(), exe.c_str(), FALSE)) return L"";
    // The library hosts the console starts sit beside it; the other width's host only where the
    // build made one.
    for (const wchar_t* host : {L"hllapi-host.exe", L"hllapi-host32.exe", L"hllapi-host64.exe"}) {
        std::wstring from = testing_support::BinFolder() + L"\\" + host;
        std::wstring to = folder + L"\\" + host;
        if (GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return L"";
    }
    // This comes before the installation and also runs without a fixture, since an earlier case
    // may have used the same folder.
    testing_support::RemoveLibrary(folder);
    if (fixture && !testing_support::InstallFixture(fixture, folder)) return L"";
    return exe;
}

}  // namespace e2e
