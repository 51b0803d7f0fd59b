// The base of every window of the program: the one window procedure that finds the object
// behind a window and hands it each message, and the one place where an exception a handler
// lets out is stopped before it reaches the system.
#pragma once

#include <windows.h>

namespace platform {

// A window class, registered once for the process by the first window made of it.
struct WindowClass {
    const wchar_t* name = nullptr;
    HINSTANCE instance = nullptr;  // the module the class and its icon belong to; null: the exe
    // The dialog manager's extra bytes and DefDlgProcW: it keeps the default button and the
    // focus, and IsDialogMessage gives Tab, Enter, Esc and the access keys.
    bool dialogManager = false;
    UINT style = 0;
    // The icon resource of the exe the window shows, with the standard application icon where
    // the exe has none; 0 for no icon.
    WORD iconResource = 0;
};

class BaseWindow {
public:
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;

    // The window, or null before it is made and once it has been destroyed.
    HWND Window() const { return hwnd_; }

protected:
    BaseWindow() = default;
    // A window still there is destroyed without its handlers, whose object is already gone.
    virtual ~BaseWindow();

    // Registers the class when it is not yet, and makes a window of it with this object behind
    // it from WM_NCCREATE on; null when either fails.
    HWND Create(const WindowClass& windowClass, DWORD exStyle, const wchar_t* caption,
                DWORD style, int x, int y, int width, int height, HWND owner, HMENU menu);
    // A modeless dialog of the system's dialog class from an in-memory template, with this
    // object behind it from WM_INITDIALOG on (the first message a dialog procedure can tell
    // apart); null when it could not be made.
    HWND CreateDialogFrom(const DLGTEMPLATE* dialogTemplate, HWND owner);
    // Destroys the window with its handlers running; nothing when there is none.
    void Destroy();

    // The class's own window procedure: a thin switch into its named handlers, which hands
    // every message it leaves to Default. For a dialog it returns what a dialog procedure does.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Told once the window is gone, after its last message, when Window() is null again.
    virtual void Destroyed() {}
    // What the system does with a message: DefWindowProcW, DefDlgProcW, or FALSE from a dialog
    // procedure.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    enum class Kind : unsigned char { Plain, DialogManager, Dialog };
    static LRESULT CALLBACK PlainProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam);
    static LRESULT CALLBACK DialogManagerProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                   LPARAM lParam);
    static INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    static BaseWindow* Attach(HWND hwnd, void* object);
    // The object of hwnd: the one firstMessage carries, stored then, or the one stored before.
    static BaseWindow* Found(HWND hwnd, UINT message, LPARAM lParam, UINT firstMessage);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    Kind kind_ = Kind::Plain;
};

// What the window procedure does when a handler lets an exception out: tells the user the
// program must close and ends it. Tests may replace it; should it return, the message gets
// the system's default handling. Returns the previous one.
using UnexpectedErrorFn = void (*)();
UnexpectedErrorFn SetUnexpectedErrorSeam(UnexpectedErrorFn fn);

}  // namespace platform
