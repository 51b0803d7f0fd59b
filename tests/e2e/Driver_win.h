// Drives the console exe from outside, as a user's automation would: starts it, finds its main
// window by caption, its controls by kind and position, and its message boxes, prompt and
// viewer as top-level windows of its process.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/UniqueHandle_win.h"

namespace e2e {

// The console's controls as found from outside.
struct MainControls {
    HWND banner = nullptr;
    HWND list = nullptr;       // the Function list (a combo box)
    HWND listEdit = nullptr;   // its text part
    HWND labels[3] = {};       // the row captions, top to bottom
    HWND boxes[3] = {};        // the row text boxes, top to bottom
    HWND execute = nullptr;    // the left button of the frame
    HWND exit = nullptr;       // the right one
};

// One line of the recording whllapi.dll's log.
struct LoggedCall {
    int function = 0, length = 0, position = 0;
    std::string data;  // the bytes it read
};

class ConsoleProcess {
public:
    ConsoleProcess() = default;
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    // Starts exe (its folder is the application folder) with the arguments given, and waits
    // for the main window.
    bool Start(const std::wstring& exe, const std::wstring& arguments = L"");
    HWND Main() const { return main_; }
    const MainControls& Controls() const { return controls_; }
    DWORD ProcessId() const { return processId_; }

    // Sends a message and returns once the console has handled it, or once a modal window of
    // it (box, prompt, viewer) is open: whichever comes first. False on a timeout.
    bool Send(HWND target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool Click(HWND button) { return Send(button, BM_CLICK); }
    // Chooses an entry the way a user's choice arrives: the selection, then its notification.
    bool Choose(int position);
    // Sets a text box's text as typing would change it (the box tells the console).
    bool SetText(HWND box, const std::wstring& text);
    // Posts a key press to the control that has the focus; returns at once.
    void PressKey(UINT key);

    HWND Focus() const;
    // The focused control, with the list's text part counted as the list.
    HWND FocusedControl() const;

    // A visible top-level window of the process of that class ("#32770" for message boxes).
    HWND FindWindowOfClass(const wchar_t* windowClass) const;
    HWND WaitForWindowOfClass(const wchar_t* windowClass, DWORD timeoutMs = 5000) const;
    // A visible top-level window of the process with that caption.
    HWND WaitForWindowWithCaption(const wchar_t* caption, DWORD timeoutMs = 5000) const;
    bool WaitGone(HWND window, DWORD timeoutMs = 5000) const;
    // Waits for the process to end; false on a timeout.
    bool WaitExit(DWORD timeoutMs, DWORD* exitCode);
    bool Running() const;
    // The library hosts the console started that are still running, by process id.
    std::vector<DWORD> Hosts() const;
    // Clicks a button as a user's click arrives: the mouse button pressed and let go over it,
    // posted, so the console's own message loop takes them. Returns at once.
    void PostClick(HWND button);

private:
    bool FindControls();
    platform::UniqueHandleK process_;
    platform::UniqueHandleK thread_;
    DWORD processId_ = 0;
    HWND main_ = nullptr;
    MainControls controls_;
};

// A message box's text (its static text) and caption; Dismiss presses its OK button.
std::wstring BoxText(HWND box);
std::wstring TextOf(HWND window);
// Reads a window's whole text through WM_GETTEXT, however long.
std::wstring LongTextOf(HWND window);
void Dismiss(HWND box);

// With the view prompt open: presses its button ("Text" or "Hex"), reads the viewer's lines
// (split at CR LF), checks its caption and closes it. False when a window did not appear.
bool ReadView(ConsoleProcess& console, const wchar_t* button, std::vector<std::wstring>& lines);

// Waits until condition holds, polling; true when it did within the time.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

// Reads the recording library's log file.
std::vector<LoggedCall> ReadLog(const std::wstring& path);
std::string Hex(const std::string& bytes);

// Makes folder and copies the console exe and the library hosts into it, with the named fixture
// library beside them (none: no whllapi.dll); returns the exe's path, empty on failure.
std::wstring PrepareConsole(const std::wstring& folder, const wchar_t* fixture);

}  // namespace e2e
