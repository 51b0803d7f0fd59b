// The window base under Wine: each kind of window finds its object from the first message that
// carries it to the last, an exception from a handler stops at the window procedure, and a
// window outliving its object is destroyed without calling into it.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BaseWindow_win.h"

namespace {

constexpr UINT kThrow = WM_APP + 1;
constexpr UINT kAnswer = WM_APP + 2;

// What a window's handlers saw; kept outside the window, so it outlives it.
struct Seen {
    std::vector<UINT> messages;
    bool windowKnownAtFirst = false;
    int destroyed = 0;
    bool windowGoneWhenDestroyed = false;
};

class TestWindow final : public platform::BaseWindow {
public:
    explicit TestWindow(Seen& seen) : seen_(seen) {}
    ~TestWindow() override = default;

    HWND MakeWindow(const wchar_t* className, bool dialogManager) {
        return Create({.name = className, .dialogManager = dialogManager}, 0, L"base test",
                      WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr);
    }
    HWND MakeDialog() {
        // An empty template, DWORD-aligned: style, extended style, no controls, at 0,0 and
        // 40 x 20 dialog units, no menu, the system's dialog class, no title.
        alignas(4) static const WORD words[] = {LOWORD(WS_POPUP | WS_CAPTION),
                                                HIWORD(WS_POPUP | WS_CAPTION), 0, 0, 0, 0, 0,
                                                40, 20, 0, 0, 0};
        return CreateDialogFrom(reinterpret_cast<const DLGTEMPLATE*>(words), nullptr);
    }
    void DestroyNow() { Destroy(); }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (seen_.messages.empty()) seen_.windowKnownAtFirst = Window() != nullptr;
        seen_.messages.push_back(message);
        if (message == kThrow) throw std::runtime_error("a handler's fault");
        if (message == kAnswer) return 42;
        return Default(message, wParam, lParam);
    }
    void Destroyed() override {
        ++seen_.destroyed;
        seen_.windowGoneWhenDestroyed = Window() == nullptr;
    }

    Seen& seen_;
};

int g_unexpected = 0;
void CountUnexpected() { ++g_unexpected; }

class BaseWindowWin : public ::testing::Test {
protected:
    void SetUp() override {
        g_unexpected = 0;
        previous_ = platform::SetUnexpectedErrorSeam(&CountUnexpected);
    }
    void TearDown() override { platform::SetUnexpectedErrorSeam(previous_); }

    platform::UnexpectedErrorFn previous_ = nullptr;
};

struct Kind {
    const char* what;
    UINT firstMessage;
    // A window procedure's result is the message's; a dialog procedure's only says whether it
    // handled the message.
    bool resultIsTheMessages;
    HWND (*make)(TestWindow&);
};

const Kind kKinds[] = {
    {"plain window", WM_NCCREATE, true,
     [](TestWindow& w) { return w.MakeWindow(L"HcBasePlain", false); }},
    {"dialog manager window", WM_NCCREATE, true,
     [](TestWindow& w) { return w.MakeWindow(L"HcBaseDialogManager", true); }},
    {"dialog from a template", WM_INITDIALOG, false,
     [](TestWindow& w) { return w.MakeDialog(); }},
};

// Sends kAnswer: the handler sees it, and where the result is the message's it is 42.
void ExpectAnswered(const Kind& kind, HWND hwnd, const Seen& seen) {
    LRESULT result = SendMessageW(hwnd, kAnswer, 0, 0);
    ASSERT_FALSE(seen.messages.empty());
    EXPECT_EQ(seen.messages.back(), kAnswer);
    if (kind.resultIsTheMessages) {
        EXPECT_EQ(result, 42);
    }
}

TEST_F(BaseWindowWin, TheObjectHasEveryMessageFromTheFirstThatCarriesItToTheLast) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Seen seen;
        TestWindow window(seen);
        HWND hwnd = kind.make(window);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(window.Window(), hwnd);
        ASSERT_FALSE(seen.messages.empty());
        EXPECT_EQ(seen.messages.front(), kind.firstMessage);
        EXPECT_TRUE(seen.windowKnownAtFirst);
        EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA),
                  reinterpret_cast<LONG_PTR>(static_cast<platform::BaseWindow*>(&window)));
        ExpectAnswered(kind, hwnd, seen);

        window.DestroyNow();
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(window.Window(), nullptr);
        EXPECT_EQ(seen.messages.back(), static_cast<UINT>(WM_NCDESTROY));
        EXPECT_EQ(seen.destroyed, 1);
        EXPECT_TRUE(seen.windowGoneWhenDestroyed);
        EXPECT_EQ(g_unexpected, 0);
    }
}

TEST_F(BaseWindowWin, AnExceptionStopsAtTheWindowProcedureAndTheWindowGoesOn) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        g_unexpected = 0;
        Seen seen;
        TestWindow window(seen);
        HWND hwnd = kind.make(window);
        ASSERT_NE(hwnd, nullptr);
        SendMessageW(hwnd, kThrow, 0, 0);
        EXPECT_EQ(g_unexpected, 1);
        EXPECT_TRUE(IsWindow(hwnd));
        ExpectAnswered(kind, hwnd, seen);
        EXPECT_EQ(g_unexpected, 1);
    }
}

TEST_F(BaseWindowWin, AWindowThatOutlivesItsObjectGoesWithoutCallingIntoIt) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Seen seen;
        HWND hwnd = nullptr;
        {
            TestWindow window(seen);
            hwnd = kind.make(window);
            ASSERT_NE(hwnd, nullptr);
            seen.messages.clear();
        }
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_TRUE(seen.messages.empty());
        EXPECT_EQ(seen.destroyed, 0);
    }
}

TEST_F(BaseWindowWin, TheDialogManagerKindKeepsTheDefaultButton) {
    Seen plainSeen, managedSeen;
    TestWindow plain(plainSeen), managed(managedSeen);
    ASSERT_NE(plain.MakeWindow(L"HcBasePlain", false), nullptr);
    ASSERT_NE(managed.MakeWindow(L"HcBaseDialogManager", true), nullptr);
    SendMessageW(managed.Window(), DM_SETDEFID, 1234, 0);
    EXPECT_EQ(LOWORD(SendMessageW(managed.Window(), DM_GETDEFID, 0, 0)), 1234);
    // A second window of a class already registered is made too.
    Seen secondSeen;
    TestWindow second(secondSeen);
    EXPECT_NE(second.MakeWindow(L"HcBaseDialogManager", true), nullptr);
    wchar_t name[64] = {};
    GetClassNameW(second.Window(), name, 64);
    EXPECT_STREQ(name, L"HcBaseDialogManager");
}

}  // namespace
