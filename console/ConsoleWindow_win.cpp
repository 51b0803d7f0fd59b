// The main window: builds its controls from one table in twips, keeps them laid out on resize,
// mirrors the engine's field rows and turns the user's actions into the engine's handlers.
#include "console/ConsoleWindow_win.h"

#include <commctrl.h>

#include "platform/Dpi_win.h"
#include "platform/Font_win.h"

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

ROZ_UDIVUD::ROZ_UDIVUD(HINSTANCE instance, const ConsoleOptions& options)
    : instance_(instance),
      hostLoader_(options.callTimeoutMs),
      binding_(options.inProcess ? static_cast<hllapi::LibraryLoader&>(inProcessLoader_)
                                 : hostLoader_,
               codePage_),
      viewer_(nullptr, result, codePage_),
      console_(binding_, boxes_, viewer_, *this),
      about_([this] { AboutClosed(); }) {
    console_.SetObserver(this);
}

ROZ_UDIVUD::~ROZ_UDIVUD() {
    console_.SetObserver(nullptr);
    // The About box goes with the window that owns it; its closing then ends nothing.
    destroying_ = true;
    Destroy();
}

bool ROZ_UDIVUD::Show(int showCommand) {
    // Made hidden where Form_Load and the first display leave it, so showing it moves nothing:
    // under Wine each move of a control is a round trip to the server, and moving every control
    // at each start-up step was most of what the console's start-up cost beyond a bare window.
    const int dpi = platform::SystemDpi();
    FirstDisplay first = FirstDisplayLayout(
        {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
        {platform::Px(DesignedWidth), platform::Px(DesignedHeight)},
        {Frame1Box.width, Frame1Box.height}, Label3Box.height, dpi);
    bannerAt_ = first.banner;
    frameAt_ = first.frame;

    font_ = platform::MakeFont(kFontFace, 825, FW_NORMAL);
    bannerFont_ = platform::MakeFont(kFontFace, 825, FW_BOLD);
    platform::UniqueHmenu menu(MakeMenuBar());
    const platform::WindowClass windowClass{.name = MainWindowClassName,
                                            .instance = instance_,
                                            .dialogManager = true,
                                            .style = CS_HREDRAW | CS_VREDRAW,
                                            .iconResource = IDI_APPLICATION_ICON};
    if (!Create(windowClass, WS_EX_CONTROLPARENT, MainWindowCaption, WS_OVERLAPPEDWINDOW,
                first.window.left, first.window.top, first.window.width, first.window.height,
                nullptr, menu.get())) {
        return false;
    }
    menu.release();  // the window's now
    boxes_.SetOwner(Window());
    viewer_.SetOwner(Window());
    hostLoader_.SetOwner(Window());

    Form_Load();
    ShowWindow(Window(), showCommand);
    // The first display runs the resize rule, whether or not showing sent a size change.
    Form_Resize();
    FocusFunctionList();
    UpdateWindow(Window());
    return true;
}

void ROZ_UDIVUD::CreateControls() {
    auto make = [this](const wchar_t* windowClass, const wchar_t* text, DWORD style,
                       DWORD exStyle, int id, const platform::Box& px) {
        HWND control = CreateWindowExW(exStyle, windowClass, text, style, px.left, px.top,
                                       px.width, px.height, Window(),
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       instance_, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        return control;
    };

    // The banner and the frame come first, so every control of the frame follows them in the
    // tab order and is painted over the frame.
    Label3 = make(L"STATIC", L"RAVURO3270 DLL SAMPLE PROGRAM",
                  WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, WS_EX_TRANSPARENT, IDC_LABEL3,
                  platform::Px(bannerAt_));
    SendMessageW(Label3, WM_SETFONT, reinterpret_cast<WPARAM>(bannerFont_.get()), FALSE);
    Frame1 = make(L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, IDC_FRAME1,
                  {platform::Px(frameAt_.left), platform::Px(frameAt_.top),
                   platform::Px(Frame1Box.width), platform::Px(Frame1Box.height)});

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
    platform::Box list;
    for (const FrameControl& control : kFrameControls) {
        platform::Box px = InFrame(control.box);
        this->*control.member = make(control.windowClass, control.text, control.style,
                                     control.exStyle, control.id, px);
        if (control.member == &ROZ_UDIVUD::cboFunction) list = px;
    }
    // A drop-down list's height includes its open list, which has room for every entry; the
    // item height is known once the list has its font.
    int entries = static_cast<int>(Catalogue().size());
    int itemHeight = static_cast<int>(SendMessageW(cboFunction, CB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(cboFunction, nullptr, 0, 0, list.width, list.height + entries * itemHeight + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    SendMessageW(Window(), DM_SETDEFID, IDC_CMDEXECUTE, 0);
}

platform::Box ROZ_UDIVUD::InFrame(const TwipsRect& box) const {
    return {platform::Px(frameAt_.left) + platform::Px(box.left),
            platform::Px(frameAt_.top) + platform::Px(box.top), platform::Px(box.width),
            platform::Px(box.height)};
}

bool ROZ_UDIVUD::PlaceFrame(TwipsPoint frame) {
    int dx = platform::Px(frame.left) - platform::Px(frameAt_.left);
    int dy = platform::Px(frame.top) - platform::Px(frameAt_.top);
    frameAt_ = frame;
    if (dx == 0 && dy == 0) return false;
    // The frame's controls keep their places relative to it.
    for (HWND control : {Frame1, Label4, cboFunction, lblData, txtData, lblLength, txtDataLength,
                         lblReturnCode, txtReturnCode, cmdExecute, cmdExit}) {
        if (!control) continue;
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    }
    return true;
}

bool ROZ_UDIVUD::PlaceBanner(const TwipsRect& banner) {
    platform::Box was = platform::Px(bannerAt_);
    platform::Box px = platform::Px(banner);
    bannerAt_ = banner;
    if (px == was) return false;
    MoveWindow(Label3, px.left, px.top, px.width, px.height, TRUE);
    return true;
}

TwipsSize ROZ_UDIVUD::OuterSize() const {
    RECT r;
    GetWindowRect(Window(), &r);
    int dpi = platform::SystemDpi();
    return {static_cast<double>(platform::PixelsToTwips(r.right - r.left, dpi)),
            static_cast<double>(platform::PixelsToTwips(r.bottom - r.top, dpi))};
}

void ROZ_UDIVUD::Form_Load() {
    // The window is centred already (Show made it where the start-up puts it).
    for (const CatalogueEntry& entry : Catalogue()) {
        SendMessageW(cboFunction, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
    }
    // Selecting from code sends no notification, so the handler runs here.
    SendMessageW(cboFunction, CB_SETCURSEL, 0, 0);
    cboFunction_Click();
    loaded_ = true;
}

void ROZ_UDIVUD::Form_Resize() {
    if (!loaded_ || IsIconic(Window())) return;
    int dpi = platform::SystemDpi();
    TwipsSize frame{Frame1Box.width, Frame1Box.height};
    TwipsSize minimum = MinimumWindowSize(frame);
    // Each size set here raises a size change of its own, which lays the window out for the
    // enlarged size before this run goes on with the size as it then is.
    if (minimum.width > OuterSize().width) {
        RECT r;
        GetWindowRect(Window(), &r);
        SetWindowPos(Window(), nullptr, 0, 0, PixelsAtLeast(static_cast<int>(minimum.width), dpi),
                     r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    if (minimum.height > OuterSize().height) {
        RECT r;
        GetWindowRect(Window(), &r);
        SetWindowPos(Window(), nullptr, 0, 0, r.right - r.left,
                     PixelsAtLeast(static_cast<int>(minimum.height), dpi),
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    ResizeLayout layout = Resized(OuterSize(), frame, Label3Box.height);
    bool bannerMoved = PlaceBanner(layout.banner);
    bool frameMoved = PlaceFrame(layout.frame);
    // The banner has no background of its own: where it or the frame was is painted afresh.
    if (bannerMoved || frameMoved) InvalidateRect(Window(), nullptr, TRUE);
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
    if (console_.Calling()) return;
    int position = static_cast<int>(SendMessageW(cboFunction, CB_GETCURSEL, 0, 0));
    console_.cmdExecute_Click(position);
    // What another program did to the window while the call ran is done now: an entry chosen
    // meanwhile gets its rows, and a close asked for closes.
    if (!Window()) return;
    if (SendMessageW(cboFunction, CB_GETCURSEL, 0, 0) != position) cboFunction_Click();
    if (closeAfterCall_) {
        closeAfterCall_ = false;
        CloseWindow();
    }
}

void ROZ_UDIVUD::cmdExit_Click() { CloseWindow(); }
void ROZ_UDIVUD::mnuExit_Click() { CloseWindow(); }
void ROZ_UDIVUD::mnuExecute_Click() { cmdExecute_Click(); }
void ROZ_UDIVUD::mnuAbout_Click() { about_.Show(Window()); }

void ROZ_UDIVUD::CloseWindow() {
    if (!Window()) return;
    // The call's results still have rows to go to: the window closes once it is over.
    if (console_.Calling()) {
        closeAfterCall_ = true;
        return;
    }
    closed_ = true;
    // The About box is owned by this window and would go with it: the window hides until the
    // box is closed too, and the program ends then.
    if (about_.Open()) {
        ShowWindow(Window(), SW_HIDE);
        return;
    }
    Destroy();
}

void ROZ_UDIVUD::AboutClosed() {
    if (closed_ && !destroying_) Destroy();
}

void ROZ_UDIVUD::FocusFunctionList() {
    // Through the dialog manager, so the default button follows the focus.
    SendMessageW(Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cboFunction), TRUE);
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
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

bool ROZ_UDIVUD::RouteDialogMessage(MSG& message) {
    if (about_.Open() && IsDialogMessageW(about_.Window(), &message)) return true;
    return Window() && IsDialogMessageW(Window(), &message);
}

}  // namespace console
