// The console against a library that crashes, hangs or writes past its buffer in Copy PS, each
// click arriving as a user's click does (posted, through the console's own message loop) and
// by SendMessage: the box that names the library, the function and the exception, rows that
// stay as they were, a console that goes on, and the next call answered by a fresh host. With
// /inprocess a crash is still reported, and the console ends after its box.
#include <string>
#include <tuple>
#include <vector>

#include "console/Messages.h"
#include "tests/e2e/robustness/RobustnessSupport_win.h"

using namespace robustness;

namespace {

constexpr int kCopy = 3, kQuery = 5;
const std::wstring kCopyText = L"Copy Presentation Space";

enum class Delivery { Posted, Sent };

struct CrashCase {
    const wchar_t* how;  // the fixture's crash=
    std::uint32_t code;
    const wchar_t* words;  // the exception in words, as the report gives it
};

// A C++ exception thrown out of a 32-bit mingw library finds no handler and ends in abort(); a
// 64-bit one raises GCC's own exception code.
constexpr bool k64 = sizeof(void*) == 8;

const CrashCase kCrashes[] = {
    {L"av", 0xC0000005, L"access violation writing 0x00000000"},
    {L"seh", 0xE0000042, L"exception"},
    {L"throw", k64 ? 0x20474343u : 0x40000015u, k64 ? L"C++ exception (GCC)" : L"abort() called"},
    {L"abort", 0x40000015, L"abort() called"},
    {L"stack", 0xC00000FD, L"stack overflow"},
};

std::wstring Hex(std::uint32_t code) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%08X", static_cast<unsigned>(code));
    return text;
}

class LibraryFaultE2e : public RobustnessE2e {
  protected:
    void Deliver(Delivery delivery, HWND button) {
        if (delivery == Delivery::Posted) {
            console.PostClick(button);
        } else {
            ASSERT_TRUE(console.Click(button));
        }
    }

    // The rows as Copy PS leaves them before any call: whatever a faulty call did, they read so.
    void ExpectCopyRowsUntouched() {
        EXPECT_EQ(Row(kData), L"N/A");
        EXPECT_EQ(Row(kLength), L"N/A");
        EXPECT_EQ(Row(kCode), L"");
        EXPECT_EQ(console.FindWindowOfClass(L"frmQuestion"), nullptr) << "no screen to view";
    }

    // Query Cursor answered code 0, by a host that is not the one before.
    void ExpectTheNextCallAnsweredByAFreshHost() {
        ASSERT_TRUE(e2e::WaitUntil([&] { return console.Hosts().empty(); }))
            << "the crashed host is still there";
        ASSERT_TRUE(console.Choose(kQuery));
        ASSERT_TRUE(console.Click(c.execute));
        EXPECT_TRUE(NoBoxOpen());
        EXPECT_TRUE(e2e::WaitUntil([&] { return Row(kCode) == L"0"; }));
        std::vector<DWORD> pids = Attachments(log);
        ASSERT_EQ(pids.size(), 2u) << "one host for the crash, one for the next call";
        EXPECT_NE(pids[0], pids[1]);
        EXPECT_NE(pids[1], console.ProcessId());
        EXPECT_EQ(console.Hosts(), std::vector<DWORD>{pids[1]});
        ExpectAlive();
    }

    hllapi::CallFault Crash(const CrashCase& k, bool inProcess) const {
        hllapi::CallFault fault;
        fault.kind = hllapi::FaultKind::Crashed;
        fault.library = library;
        fault.exceptionCode = k.code;
        fault.detail = L"exception " + Hex(k.code) + L": " + k.words;
        fault.inProcess = inProcess;
        return fault;
    }
};

class LibraryCrashE2e : public LibraryFaultE2e,
                        public ::testing::WithParamInterface<std::tuple<CrashCase, Delivery>> {};

TEST_P(LibraryCrashE2e, IsReportedAndTheNextCallStartsAFreshHost) {
    const auto& [k, delivery] = GetParam();
    Launch(L"misbehaving", std::wstring(L"on=5;crash=") + k.how);
    ASSERT_TRUE(console.Choose(kCopy));
    Deliver(delivery, c.execute);
    EXPECT_EQ(TakeBox(), console::CallFaultMessage(kCopyText, Crash(k, false)));
    ExpectCopyRowsUntouched();
    ExpectAlive();
    ExpectTheNextCallAnsweredByAFreshHost();
}

TEST_P(LibraryCrashE2e, InsideTheConsoleIsReportedBeforeTheConsoleEnds) {
    const auto& [k, delivery] = GetParam();
    Launch(L"misbehaving", std::wstring(L"on=5;crash=") + k.how, L"rc=0", L"/inprocess");
    ASSERT_TRUE(console.Choose(kCopy));
    Deliver(delivery, c.execute);
    EXPECT_EQ(TakeBox(), console::CallFaultMessage(kCopyText, Crash(k, true)));
    DWORD code = 99;
    ASSERT_TRUE(console.WaitExit(5000, &code));
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(Attachments(log), std::vector<DWORD>{console.ProcessId()}) << "no host";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<CrashCase, Delivery>>& info) {
    const wchar_t* how = std::get<0>(info.param).how;
    return std::string(how, how + wcslen(how)) +
           (std::get<1>(info.param) == Delivery::Posted ? "_posted" : "_sent");
}

INSTANTIATE_TEST_SUITE_P(Crashes, LibraryCrashE2e,
                         ::testing::Combine(::testing::ValuesIn(kCrashes),
                                            ::testing::Values(Delivery::Posted, Delivery::Sent)),
                         CaseName);

class LibraryOverrunE2e : public LibraryFaultE2e, public ::testing::WithParamInterface<Delivery> {};

// The host's guard bytes take the 4 KB; the library's session goes on in the same host.
TEST_P(LibraryOverrunE2e, IsTheLibrarysFaultAndItsResultsAreDiscarded) {
    Launch(L"misbehaving", L"on=5;overrun=4096;fill=high;rc=9");
    ASSERT_TRUE(console.Choose(kCopy));
    Deliver(GetParam(), c.execute);
    hllapi::CallFault fault;
    fault.kind = hllapi::FaultKind::Overran;
    fault.library = library;
    fault.overrunBytes = 4096;
    fault.bufferBytes = 4001;  // the 4000 spaces Copy PS sends and their zero
    EXPECT_EQ(TakeBox(), console::CallFaultMessage(kCopyText, fault));
    ExpectCopyRowsUntouched();
    ExpectAlive();

    ASSERT_TRUE(console.Choose(kQuery));
    ASSERT_TRUE(console.Click(c.execute));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Row(kCode) == L"0"; }));
    std::vector<DWORD> pids = Attachments(log);
    ASSERT_EQ(pids.size(), 1u) << "the same host answers";
    EXPECT_EQ(console.Hosts(), pids);
    ExpectAlive();
}

std::string OverrunName(const ::testing::TestParamInfo<Delivery>& info) {
    return info.param == Delivery::Posted ? "posted" : "sent";
}

INSTANTIATE_TEST_SUITE_P(Deliveries, LibraryOverrunE2e,
                         ::testing::Values(Delivery::Posted, Delivery::Sent), OverrunName);

// The calls the library logged for a function.
std::size_t CallsOf(const std::wstring& log, int function) {
    std::size_t n = 0;
    for (const e2e::LoggedCall& call : ReadWholeLog(log)) n += call.function == function;
    return n;
}

// Moves a window 20 pixels right and 10 down, as another program would; the move of another
// thread's window waits until that window has taken it.
DWORD WINAPI MoveTheWindow(void* window) {
    RECT r;
    GetWindowRect(static_cast<HWND>(window), &r);
    SetWindowPos(static_cast<HWND>(window), nullptr, r.left + 20, r.top + 10, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

class HungLibraryE2e : public LibraryFaultE2e, public ::testing::WithParamInterface<Delivery> {
  protected:
    // The call is in the library once the library has logged it. A sent click is not waited
    // for: it returns only once the call is over.
    void StartTheCopy() {
        ASSERT_TRUE(console.Choose(kCopy));
        if (GetParam() == Delivery::Posted) {
            console.PostClick(c.execute);
        } else {
            ASSERT_TRUE(SendNotifyMessageW(c.execute, BM_CLICK, 0, 0));
        }
        ASSERT_TRUE(e2e::WaitUntil([&] { return CallsOf(log, 5) == 1; }));
    }

    HWND TakePrompt() {
        HWND box = console.WaitForWindowOfClass(L"#32770", 10000);
        if (!box) {
            ADD_FAILURE() << "no prompt";
            return nullptr;
        }
        EXPECT_EQ(e2e::TextOf(box), L"RAVURO_ROZ_UDIVUD");
        EXPECT_EQ(e2e::BoxText(box), console::HungCallText(kCopyText, library, 2000));
        EXPECT_NE(GetDlgItem(box, IDRETRY), nullptr);
        EXPECT_NE(GetDlgItem(box, IDCANCEL), nullptr);
        return box;
    }

    void Press(HWND box, int button) {
        PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        EXPECT_TRUE(console.WaitGone(box));
    }
};

TEST_P(HungLibraryE2e, TheWindowKeepsAnsweringAndEndingTheLibraryReturnsControl) {
    Launch(L"misbehaving", L"on=5;hang", L"rc=0", L"/timeout:2");
    StartTheCopy();

    // While the call waits: the window answers what is sent to it and paints what is invalid.
    RECT frame;
    GetWindowRect(console.Main(), &frame);
    DWORD_PTR hit = 0;
    ASSERT_NE(SendMessageTimeoutW(console.Main(), WM_NCHITTEST, 0,
                                  MAKELPARAM(frame.left + 100, frame.top + 8), SMTO_ABORTIFHUNG,
                                  1000, &hit),
              0);
    EXPECT_EQ(hit, static_cast<DWORD_PTR>(HTCAPTION));
    DWORD_PTR painted = 0;
    EXPECT_NE(SendMessageTimeoutW(console.Main(), WM_PAINT, 0, 0, SMTO_ABORTIFHUNG, 1000, &painted),
              0);
    InvalidateRect(console.Main(), nullptr, TRUE);
    EXPECT_TRUE(
        e2e::WaitUntil([&] { return !GetUpdateRect(console.Main(), nullptr, FALSE); }, 1000))
        << "the invalid window was not painted";
    // It follows a move another program makes.
    RECT before, after;
    GetWindowRect(console.Main(), &before);
    HANDLE mover = CreateThread(nullptr, 0, MoveTheWindow, console.Main(), 0, nullptr);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(WaitForSingleObject(mover, 3000), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the move waited on the window";
    CloseHandle(mover);
    GetWindowRect(console.Main(), &after);
    EXPECT_EQ(after.left, before.left + 20);
    EXPECT_EQ(after.top, before.top + 10);
    // A click that arrives meanwhile is not taken: no second call starts.
    ASSERT_TRUE(console.Click(c.execute));
    EXPECT_EQ(CallsOf(log, 5), 1u);

    // Waiting again brings the question back; ending the library gives the window back.
    HWND box = TakePrompt();
    ASSERT_NE(box, nullptr);
    Press(box, IDRETRY);
    box = TakePrompt();
    ASSERT_NE(box, nullptr);
    Press(box, IDCANCEL);
    EXPECT_TRUE(e2e::WaitUntil([&] { return console.Hosts().empty(); }));
    Sleep(200);
    EXPECT_TRUE(NoBoxOpen()) << "the user who ended it is told nothing more";
    ExpectCopyRowsUntouched();
    EXPECT_EQ(CallsOf(log, 5), 1u);
    ExpectAlive();
    ExpectTheNextCallAnsweredByAFreshHost();
}

TEST_P(HungLibraryE2e, WaitingAgainGetsTheAnswerOfASlowLibrary) {
    Launch(L"misbehaving", L"on=5;sleep=2500", L"rc=0", L"/timeout:2");
    StartTheCopy();
    HWND box = TakePrompt();
    ASSERT_NE(box, nullptr);
    Press(box, IDRETRY);
    // The answer arrives: code 0, and the copied screen is offered for viewing.
    HWND prompt = console.WaitForWindowOfClass(L"frmQuestion", 5000);
    ASSERT_NE(prompt, nullptr);
    PostMessageW(GetDlgItem(prompt, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(console.WaitGone(prompt));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Row(kCode) == L"0"; }));
    EXPECT_EQ(Attachments(log).size(), 1u);
    ExpectAlive();
}

std::string DeliveryName(const ::testing::TestParamInfo<Delivery>& info) {
    return info.param == Delivery::Posted ? "posted" : "sent";
}

INSTANTIATE_TEST_SUITE_P(Deliveries, HungLibraryE2e,
                         ::testing::Values(Delivery::Posted, Delivery::Sent), DeliveryName);

}  // namespace
