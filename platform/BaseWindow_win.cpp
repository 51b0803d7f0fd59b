// The window procedures behind every window class of the program. Each finds its object in
// GWLP_USERDATA, where the message that first carries the object's address put it.
#include "platform/BaseWindow_win.h"

#include <utility>

namespace platform {

namespace {

void EndOnUnexpectedError() {
    // A fault of the program: running on in an unknown state would be worse than ending.
    FatalAppExitW(0, L"The console met an unexpected error and must close.");
}

UnexpectedErrorFn g_unexpectedError = &EndOnUnexpectedError;

HINSTANCE InstanceOf(const WindowClass& windowClass) {
    return windowClass.instance ? windowClass.instance : GetModuleHandleW(nullptr);
}

bool RegisterOnce(const WindowClass& windowClass, WNDPROC procedure) {
    HINSTANCE instance = InstanceOf(windowClass);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, windowClass.name, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = windowClass.style;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = windowClass.dialogManager ? DLGWINDOWEXTRA : 0;
    wc.hInstance = instance;
    if (windowClass.iconResource) {
        const wchar_t* resource = MAKEINTRESOURCEW(windowClass.iconResource);
        wc.hIcon = LoadIconW(instance, resource);
        if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, resource, IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    }
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = windowClass.name;
    return RegisterClassExW(&wc) != 0;
}

}  // namespace

UnexpectedErrorFn SetUnexpectedErrorSeam(UnexpectedErrorFn fn) {
    return std::exchange(g_unexpectedError, fn ? fn : &EndOnUnexpectedError);
}

BaseWindow::~BaseWindow() {
    if (!hwnd_) return;
    HWND hwnd = std::exchange(hwnd_, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
}

HWND BaseWindow::Create(const WindowClass& windowClass, DWORD exStyle, const wchar_t* caption,
                        DWORD style, int x, int y, int width, int height, HWND owner,
                        HMENU menu) {
    kind_ = windowClass.dialogManager ? Kind::DialogManager : Kind::Plain;
    WNDPROC procedure = windowClass.dialogManager ? &DialogManagerProcedure : &PlainProcedure;
    if (!RegisterOnce(windowClass, procedure)) return nullptr;
    // The object is known from WM_NCCREATE on, which sets hwnd_; a failed creation has already
    // cleared it again with WM_NCDESTROY.
    CreateWindowExW(exStyle, windowClass.name, caption, style, x, y, width, height, owner, menu,
                    InstanceOf(windowClass), this);
    return hwnd_;
}

HWND BaseWindow::CreateDialogFrom(const DLGTEMPLATE* dialogTemplate, HWND owner) {
    kind_ = Kind::Dialog;
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, owner,
                               &DialogProcedure, reinterpret_cast<LPARAM>(this));
    return hwnd_;
}

void BaseWindow::Destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT BaseWindow::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (kind_) {
        case Kind::Plain:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        case Kind::DialogManager:
            return DefDlgProcW(hwnd_, message, wParam, lParam);
        case Kind::Dialog:
            break;
    }
    return FALSE;
}

BaseWindow* BaseWindow::Attach(HWND hwnd, void* object) {
    auto* self = static_cast<BaseWindow*>(object);
    if (!self) return nullptr;
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return self;
}

BaseWindow* BaseWindow::Found(HWND hwnd, UINT message, LPARAM lParam, UINT firstMessage) {
    if (message == firstMessage) {
        void* object = message == WM_NCCREATE
                           ? reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams
                           : reinterpret_cast<void*>(lParam);
        return Attach(hwnd, object);
    }
    return reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Messages before the first one (WM_GETMINMAXINFO comes before WM_NCCREATE) and after the
// object let go get the system's handling.
LRESULT CALLBACK BaseWindow::PlainProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    BaseWindow* self = Found(hwnd, message, lParam, WM_NCCREATE);
    return self ? self->Dispatch(message, wParam, lParam)
                : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK BaseWindow::DialogManagerProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    BaseWindow* self = Found(hwnd, message, lParam, WM_NCCREATE);
    return self ? self->Dispatch(message, wParam, lParam)
                : DefDlgProcW(hwnd, message, wParam, lParam);
}

// The system's dialog class makes the window itself; WM_INITDIALOG is the first message that
// reaches a dialog procedure with the object.
INT_PTR CALLBACK BaseWindow::DialogProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    BaseWindow* self = Found(hwnd, message, lParam, WM_INITDIALOG);
    return self ? self->Dispatch(message, wParam, lParam) : FALSE;
}

LRESULT BaseWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = hwnd_;
    LRESULT result = 0;
    // No exception leaves a window procedure: unwinding through the system's frames is
    // undefined, so it stops here.
    try {
        result = HandleMessage(message, wParam, lParam);
    } catch (...) {
        g_unexpectedError();
        result = Default(message, wParam, lParam);
    }
    if (message != WM_NCDESTROY) return result;
    // The last message of the window: the object is free of it from here on.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    try {
        Destroyed();
    } catch (...) {
        g_unexpectedError();
    }
    return result;
}

}  // namespace platform
