// The main window: builds its controls from one table in twips, keeps them laid out on resize,
// mirrors the engine's field rows and turns the user's actions into the engine's handlers.
#include "console/ConsoleWindow_win.h"

#include <commctrl.h>

#include <iterator>

#include "about/AboutDialog_win.h"
#include "platform/Dpi_win.h"

namespace console {

namespace {

constexpr wchar_t kFontFace[] = L"MS Sans Serif";

// The controls inside Frame1, in tab order, with their places relative to the frame.
struct FrameControl {
    HWND ROZ_UDIVUD::*member;
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    int id;
    TwipsRect box;
};

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

ROZ_UDIVUD* g_window = nullptr;  // the one main window, for the About box's closing notice

HFONT MakeFont(int weight) {
    // 8.25 pt at the system DPI: the em height in pixels, as a negative cell height.
    LOGFONTW font{};
    font.lfHeight = -MulDiv(825, platform::SystemDpi(), 7200);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, kFontFace, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

std::wstring TextOf(HWND control) {
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

HMENU MakeMenuBar() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, IDM_EXIT, L"E&xit");
    HMENU function = CreatePopupMenu();
    AppendMenuW(function, MF_STRING, IDM_EXECUTE, L"&Execute");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, IDM_ABOUT, L"&About");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(function), L"F&unction");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return bar;
}

}  // namespace

ROZ_UDIVUD::ROZ_UDIVUD(HINSTANCE instance)
    : instance_(instance),
      binding_(loader_, codePage_),
      viewer_(nullptr, result, codePage_),
      console_(binding_, boxes_, viewer_, *this) {
    console_.SetObserver(this);
}

ROZ_UDIVUD::~ROZ_UDIVUD() {
    console_.SetObserver(nullptr);
    if (g_window == this) {
        about::SetAboutClosedCallback(nullptr);
        g_window = nullptr;
    }
    if (hwnd_) DestroyWindow(hwnd_);
}

bool ROZ_UDIVUD::Show(int showCommand) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    if (!GetClassInfoExW(instance_, MainWindowClassName, &windowClass)) {
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        // A dialog's extra bytes: the dialog manager keeps the default button and the focus.
        windowClass.cbWndExtra = DLGWINDOWEXTRA;
        windowClass.hInstance = instance_;
        windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_APPLICATION_ICON));
        if (!windowClass.hIcon) windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageW(instance_, MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = MainWindowClassName;
        if (!RegisterClassExW(&windowClass)) return false;
    }

    font_.reset(MakeFont(FW_NORMAL));
    bannerFont_.reset(MakeFont(FW_BOLD));
    HMENU menu = MakeMenuBar();
    HWND created = CreateWindowExW(
        WS_EX_CONTROLPARENT, MainWindowClassName, MainWindowCaption, WS_OVERLAPPEDWINDOW,
        CW_USEDEFAULT, CW_USEDEFAULT, platform::Px(DesignedWidth), platform::Px(DesignedHeight),
        nullptr, menu, instance_, this);
    if (!created) {
        DestroyMenu(menu);
        return false;
    }
    boxes_.SetOwner(hwnd_);
    viewer_.SetOwner(hwnd_);
    g_window = this;
    about::SetAboutClosedCallback(AboutClosed);

    Form_Load();
    ShowWindow(hwnd_, showCommand);
    // The first display runs the resize rule, whether or not showing sent a size change.
    Form_Resize();
    FocusFunctionList();
    UpdateWindow(hwnd_);
    return true;
}

void ROZ_UDIVUD::CreateControls() {
    auto make = [this](const wchar_t* windowClass, const wchar_t* text, DWORD style,
                       DWORD exStyle, int id) {
        HWND control = CreateWindowExW(exStyle, windowClass, text, style, 0, 0, 0, 0, hwnd_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       instance_, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        return control;
    };

    // The banner and the frame come first, so every control of the frame follows them in the
    // tab order and is painted over the frame.
    Label3 = make(L"STATIC", L"RAVURO3270 DLL SAMPLE PROGRAM",
                  WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, WS_EX_TRANSPARENT, IDC_LABEL3);
    SendMessageW(Label3, WM_SETFONT, reinterpret_cast<WPARAM>(bannerFont_.get()), FALSE);
    Frame1 = make(L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, IDC_FRAME1);

    static const FrameControl kFrameControls[] = {
        {&ROZ_UDIVUD::Label4, L"STATIC", L"Function:", kLabel, 0, IDC_LABEL4, {240, 480, 1380, 195}},
        {&ROZ_UDIVUD::cboFunction, L"COMBOBOX", L"",
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0,
         IDC_CBOFUNCTION, {1680, 480, 4815, 315}},
        {&ROZ_UDIVUD::lblData, L"STATIC", L"Data String:", kLabel, 0, IDC_LBLDATA, {240, 1110, 1410, 195}},
        {&ROZ_UDIVUD::txtData, L"EDIT", L"", kEdit, WS_EX_CLIENTEDGE, IDC_TXTDATA, {1695, 1020, 4815, 285}},
        {&ROZ_UDIVUD::lblLength, L"STATIC", L"Data Length:", kLabel, 0, IDC_LBLLENGTH, {240, 1680, 1410, 195}},
        {&ROZ_UDIVUD::txtDataLength, L"EDIT", L"", kEdit, WS_EX_CLIENTEDGE, IDC_TXTDATALENGTH, {1680, 1560, 4815, 315}},
        {&ROZ_UDIVUD::lblReturnCode, L"STATIC", L"Return Code:", kLabel, 0, IDC_LBLRETURNCODE, {240, 2250, 1425, 195}},
        {&ROZ_UDIVUD::txtReturnCode, L"EDIT", L"", kEdit, WS_EX_CLIENTEDGE, IDC_TXTRETURNCODE, {1695, 2160, 4815, 285}},
        {&ROZ_UDIVUD::cmdExecute, L"BUTTON", L"Execute", kButton | BS_DEFPUSHBUTTON, 0, IDC_CMDEXECUTE, {1320, 2760, 1575, 495}},
        {&ROZ_UDIVUD::cmdExit, L"BUTTON", L"Exit Program", kButton | BS_PUSHBUTTON, 0, IDC_CMDEXIT, {4200, 2760, 1215, 495}},
    };
    for (const FrameControl& control : kFrameControls) {
        this->*control.member = make(control.windowClass, control.text, control.style, control.exStyle, control.id);
    }
    PlaceFrame(frameAt_);
    for (const FrameControl& control : kFrameControls) {
        PlaceInFrame(this->*control.member, control.box);
    }
    MoveWindow(Label3, platform::Px(Label3Box.left), platform::Px(Label3Box.top),
               platform::Px(Label3Box.width), platform::Px(Label3Box.height), FALSE);
    SendMessageW(hwnd_, DM_SETDEFID, IDC_CMDEXECUTE, 0);
}

void ROZ_UDIVUD::PlaceInFrame(HWND control, const TwipsRect& box) {
    int height = platform::Px(box.height);
    if (control == cboFunction) {
        // A drop-down list's height includes its open list: room for all eight entries.
        height += 8 * static_cast<int>(SendMessageW(control, CB_GETITEMHEIGHT, 0, 0)) + 2;
    }
    SetWindowPos(control, nullptr, platform::Px(frameAt_.left) + platform::Px(box.left),
                 platform::Px(frameAt_.top) + platform::Px(box.top), platform::Px(box.width),
                 height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ROZ_UDIVUD::PlaceFrame(TwipsPoint frame) {
    int dx = platform::Px(frame.left) - platform::Px(frameAt_.left);
    int dy = platform::Px(frame.top) - platform::Px(frameAt_.top);
    frameAt_ = frame;
    SetWindowPos(Frame1, nullptr, platform::Px(frame.left), platform::Px(frame.top),
                 platform::Px(Frame1Box.width), platform::Px(Frame1Box.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (dx == 0 && dy == 0) return;
    // The frame's controls keep their places relative to it.
    for (HWND control : {Label4, cboFunction, lblData, txtData, lblLength, txtDataLength,
                         lblReturnCode, txtReturnCode, cmdExecute, cmdExit}) {
        if (!control) continue;
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    }
}

TwipsSize ROZ_UDIVUD::OuterSize() const {
    RECT r;
    GetWindowRect(hwnd_, &r);
    int dpi = platform::SystemDpi();
    return {static_cast<double>(platform::PixelsToTwips(r.right - r.left, dpi)),
            static_cast<double>(platform::PixelsToTwips(r.bottom - r.top, dpi))};
}

void ROZ_UDIVUD::Form_Load() {
    int dpi = platform::SystemDpi();
    TwipsSize screen{static_cast<double>(platform::PixelsToTwips(GetSystemMetrics(SM_CXSCREEN), dpi)),
                     static_cast<double>(platform::PixelsToTwips(GetSystemMetrics(SM_CYSCREEN), dpi))};
    TwipsSize window = OuterSize();
    TwipsPoint at = CentredOnScreen(screen, window);
    SetWindowPos(hwnd_, nullptr, platform::Px(at.left), platform::Px(at.top), 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);

    MoveWindow(Label3, 0, platform::Px(Label3Box.top), platform::Px(RoundHalfEven(window.width)),
               platform::Px(Label3Box.height), FALSE);
    PlaceFrame(StartupFramePosition(window, {Frame1Box.width, Frame1Box.height}));

    for (const CatalogueEntry& entry : Catalogue()) {
        SendMessageW(cboFunction, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
    }
    // Selecting from code sends no notification, so the handler runs here.
    SendMessageW(cboFunction, CB_SETCURSEL, 0, 0);
    cboFunction_Click();
    loaded_ = true;
}

void ROZ_UDIVUD::Form_Resize() {
    if (!loaded_ || IsIconic(hwnd_)) return;
    int dpi = platform::SystemDpi();
    TwipsSize frame{Frame1Box.width, Frame1Box.height};
    TwipsSize minimum = MinimumWindowSize(frame);
    // Each size set here raises a size change of its own, which lays the window out for the
    // enlarged size before this run goes on with the size as it then is.
    if (minimum.width > OuterSize().width) {
        RECT r;
        GetWindowRect(hwnd_, &r);
        SetWindowPos(hwnd_, nullptr, 0, 0, PixelsAtLeast(static_cast<int>(minimum.width), dpi),
                     r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    if (minimum.height > OuterSize().height) {
        RECT r;
        GetWindowRect(hwnd_, &r);
        SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left,
                     PixelsAtLeast(static_cast<int>(minimum.height), dpi),
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    ResizeLayout layout = Resized(OuterSize(), frame, Label3Box.height);
    MoveWindow(Label3, platform::Px(layout.banner.left), platform::Px(layout.banner.top),
               platform::Px(layout.banner.width), platform::Px(layout.banner.height), TRUE);
    PlaceFrame(layout.frame);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void ROZ_UDIVUD::cboFunction_Click() {
    int position = static_cast<int>(SendMessageW(cboFunction, CB_GETCURSEL, 0, 0));
    console_.cboFunction_Click(position);
}

void ROZ_UDIVUD::cboFunction_Change() {
    // Typed text selects no entry, even when it matches one or an entry was selected before.
    if (writing_ || SendMessageW(cboFunction, CB_GETCURSEL, 0, 0) == CB_ERR) return;
    std::wstring text = TextOf(cboFunction);
    DWORD selection = static_cast<DWORD>(SendMessageW(cboFunction, CB_GETEDITSEL, 0, 0));
    writing_ = true;
    SendMessageW(cboFunction, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(cboFunction, text.c_str());
    SendMessageW(cboFunction, CB_SETEDITSEL, 0, MAKELPARAM(LOWORD(selection), HIWORD(selection)));
    writing_ = false;
}

void ROZ_UDIVUD::txtData_Change() { RowEdited(RowId::Data); }

void ROZ_UDIVUD::RowEdited(RowId row) {
    if (writing_) return;
    console_.UserEdited(row, TextOf(BoxOf(row)));
}

void ROZ_UDIVUD::cmdExecute_Click() {
    int position = static_cast<int>(SendMessageW(cboFunction, CB_GETCURSEL, 0, 0));
    console_.cmdExecute_Click(position);
}

void ROZ_UDIVUD::cmdExit_Click() { CloseWindow(); }
void ROZ_UDIVUD::mnuExit_Click() { CloseWindow(); }
void ROZ_UDIVUD::mnuExecute_Click() { cmdExecute_Click(); }
void ROZ_UDIVUD::mnuAbout_Click() { about::ShowAboutDialog(instance_, hwnd_); }

void ROZ_UDIVUD::CloseWindow() {
    if (!hwnd_) return;
    closed_ = true;
    // The About box is owned by this window and would go with it: the window hides until the
    // box is closed too, and the program ends then.
    if (about::AboutDialogOpen()) {
        ShowWindow(hwnd_, SW_HIDE);
        return;
    }
    DestroyWindow(hwnd_);
}

void ROZ_UDIVUD::AboutClosed() {
    if (g_window && g_window->closed_ && g_window->hwnd_) DestroyWindow(g_window->hwnd_);
}

void ROZ_UDIVUD::FocusFunctionList() {
    // Through the dialog manager, so the default button follows the focus.
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cboFunction), TRUE);
}

void ROZ_UDIVUD::EndProgramNow() { ExitProcess(1); }

HWND& ROZ_UDIVUD::CaptionOf(RowId row) {
    switch (row) {
        case RowId::Data:
            return lblData;
        case RowId::Length:
            return lblLength;
        case RowId::Code:
            break;
    }
    return lblReturnCode;
}

HWND& ROZ_UDIVUD::BoxOf(RowId row) {
    switch (row) {
        case RowId::Data:
            return txtData;
        case RowId::Length:
            return txtDataLength;
        case RowId::Code:
            break;
    }
    return txtReturnCode;
}

void ROZ_UDIVUD::RowCaptionSet(RowId row, const std::wstring& caption) {
    SetWindowTextW(CaptionOf(row), caption.c_str());
}

void ROZ_UDIVUD::RowTextSet(RowId row, const std::wstring& text) {
    bool was = writing_;
    writing_ = true;
    SetWindowTextW(BoxOf(row), text.c_str());
    writing_ = was;
}

void ROZ_UDIVUD::RowEditableSet(RowId row, bool editable) {
    EnableWindow(BoxOf(row), editable ? TRUE : FALSE);
}

void ROZ_UDIVUD::OnCommand(int id, int code) {
    switch (id) {
        case IDM_EXIT:
            mnuExit_Click();
            return;
        case IDM_EXECUTE:
            mnuExecute_Click();
            return;
        case IDM_ABOUT:
            mnuAbout_Click();
            return;
        case IDOK:  // Enter when the dialog manager finds no default button
        case IDC_CMDEXECUTE:
            if (code == BN_CLICKED) cmdExecute_Click();
            return;
        case IDC_CMDEXIT:
            if (code == BN_CLICKED) cmdExit_Click();
            return;
        case IDC_CBOFUNCTION:
            if (code == CBN_SELCHANGE) cboFunction_Click();
            if (code == CBN_EDITCHANGE) cboFunction_Change();
            return;
        case IDC_TXTDATA:
            if (code == EN_CHANGE) txtData_Change();
            return;
        case IDC_TXTDATALENGTH:
            if (code == EN_CHANGE) RowEdited(RowId::Length);
            return;
        case IDC_TXTRETURNCODE:
            if (code == EN_CHANGE) RowEdited(RowId::Code);
            return;
        default:
            return;
    }
}

LRESULT ROZ_UDIVUD::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            CreateControls();
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) Form_Resize();
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lParam) == Label3) {
                // The banner has no background of its own.
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
                return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            }
            break;
        case WM_CLOSE:
            CloseWindow();
            return 0;
        case WM_DESTROY:
            hwnd_ = nullptr;
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefDlgProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK ROZ_UDIVUD::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ROZ_UDIVUD* self = nullptr;
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<ROZ_UDIVUD*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    } else {
        self = reinterpret_cast<ROZ_UDIVUD*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self || !self->hwnd_) return DefDlgProcW(hwnd, message, wParam, lParam);
    // No exception leaves the window procedure: one that reaches here is a fault of the
    // console, and the program ends with it rather than run on in an unknown state.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        FatalAppExitW(0, L"The console met an unexpected error and must close.");
        return 0;
    }
}

bool RouteDialogMessage(HWND mainWindow, MSG& message) {
    HWND aboutBox = about::AboutDialogWindow();
    if (aboutBox && IsDialogMessageW(aboutBox, &message)) return true;
    return mainWindow && IsWindow(mainWindow) && IsDialogMessageW(mainWindow, &message);
}

}  // namespace console
