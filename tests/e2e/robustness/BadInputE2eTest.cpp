// Bad input from the user, against the recording library: numbers beyond 32 bits, &H and &O
// values that overflow, exponents, a data text at the edit control's limit, control
// characters, and Execute pressed over and over. Each is refused with a message that names
// the field, or carried out exactly; none crashes, and the library's log shows that no call
// came with fewer data bytes than its count.
#include <string>
#include <vector>

#include "console/ArgumentRules.h"
#include "console/Messages.h"
#include "tests/e2e/robustness/RobustnessSupport_win.h"

using namespace robustness;

namespace {

constexpr int kSendKey = 2, kCopy = 3, kSearch = 4, kCopyString = 6, kSetCursor = 7;

class BadInputE2e : public RobustnessE2e {
protected:
    void SetUp() override { Launch(L"recording", L""); }

    // Chooses the function, then types each given row (null: left as the function set it).
    void Fill(int function, const wchar_t* data, const wchar_t* length, const wchar_t* code) {
        ASSERT_TRUE(console.Choose(function));
        if (data) {
            ASSERT_TRUE(console.SetText(c.boxes[kData], data));
        }
        if (length) {
            ASSERT_TRUE(console.SetText(c.boxes[kLength], length));
        }
        if (code) {
            ASSERT_TRUE(console.SetText(c.boxes[kCode], code));
        }
    }

    // True once the log holds exactly n calls (and no more come within a moment).
    bool WaitForCalls(std::size_t n) {
        if (!e2e::WaitUntil([&] { return ReadWholeLog(log).size() >= n; }, 15000)) return false;
        Sleep(100);
        return ReadWholeLog(log).size() == n;
    }
};

struct Refused {
    int function;
    const wchar_t *data, *length, *code;
    console::Refusal refusal;
    const wchar_t* caption;  // of the field the message names
    int defaultPosition;
};

TEST_F(BadInputE2e, NumbersBeyondTheirRangeAreRefusedAndNothingIsSent) {
    const Refused cases[] = {
        {kCopyString, L"abc", L"4294967296", nullptr, console::Refusal::CountOutOfRange, L"String Length:", 1860},
        {kCopyString, L"abc", L"&HFFFFFFFFFF", nullptr, console::Refusal::CountOutOfRange, L"String Length:", 1860},
        {kSearch, L"abc", L"&O77777777777777", nullptr, console::Refusal::CountOutOfRange, L"String Length:", 1},
        {kSearch, L"abc", L"65536", nullptr, console::Refusal::CountOutOfRange, L"String Length:", 1},
        {kCopyString, L"abc", L"1E10", nullptr, console::Refusal::CountOutOfRange, L"String Length:", 1860},
        {kCopyString, L"abc", L"", L"2147483648", console::Refusal::PositionOutOfRange, L"Position:", 1860},
        {kSearch, L"abc", L"", L"1D10", console::Refusal::PositionOutOfRange, L"Position:", 1},
        {kSetCursor, nullptr, nullptr, L"&H100000000", console::Refusal::PositionOutOfRange, L"Cursor Position:", 1862},
        {kSetCursor, nullptr, nullptr, L"2147483647.5", console::Refusal::PositionOutOfRange, L"Cursor Position:", 1862},
        {kSetCursor, nullptr, nullptr, L"99999999999999999999999", console::Refusal::PositionOutOfRange, L"Cursor Position:", 1862},
    };
    for (const Refused& k : cases) {
        Fill(k.function, k.data, k.length, k.code);
        std::wstring rows[3] = {Row(kData), Row(kLength), Row(kCode)};
        ASSERT_TRUE(console.Click(c.execute));
        EXPECT_EQ(TakeBox(), console::RefusalMessage(k.refusal, k.caption, k.defaultPosition))
            << (k.length ? k.length : L"") << " " << (k.code ? k.code : L"");
        for (int row = 0; row < 3; ++row) EXPECT_EQ(Row(row), rows[row]) << "row " << row;
        ExpectAlive();
    }
    EXPECT_TRUE(ReadWholeLog(log).empty()) << "a refused call reached the library";
}

struct Sent {
    int function;
    const wchar_t *data, *length, *code;
    int fn, len, pos;
    std::string text;  // the data's own bytes; the rest up to len must be zeros
};

TEST_F(BadInputE2e, NumbersAtTheEdgesAndExponentsAreSentExactly) {
    const Sent cases[] = {
        {kSetCursor, nullptr, nullptr, L"2147483647", 40, 0, 2147483647, ""},
        {kSetCursor, nullptr, nullptr, L"2147483646.5", 40, 0, 2147483646, ""},
        {kSetCursor, nullptr, nullptr, L"1E3", 40, 0, 1000, ""},
        {kSetCursor, nullptr, nullptr, L"1d2", 40, 0, 100, ""},
        {kSetCursor, nullptr, nullptr, L"-1E10", 40, 0, 1862, ""},
        {kCopyString, L"abc", L"&HFFFF", L"", 15, 65535, 1860, "abc"},
        {kCopyString, L"abc", L"&O17", L"1E1", 15, 15, 10, "abc"},
        {kSearch, L"abc", L"2.5", L"", 6, 2, 1, "abc"},
        {kSearch, L"abc", L"1.5E0", L"3.5", 6, 2, 4, "abc"},
    };
    std::size_t calls = 0;
    for (const Sent& k : cases) {
        Fill(k.function, k.data, k.length, k.code);
        ASSERT_TRUE(console.Click(c.execute));
        if (!NoBoxOpen()) {
            ADD_FAILURE() << "refused: " << (k.code ? k.code : L"") << " " << (k.length ? k.length : L"")
                          << ": " << TakeBox();
            continue;
        }
        std::vector<e2e::LoggedCall> log_ = ReadWholeLog(log);
        ASSERT_EQ(log_.size(), ++calls);
        const e2e::LoggedCall& call = log_.back();
        EXPECT_EQ(call.function, k.fn);
        EXPECT_EQ(call.length, k.len);
        EXPECT_EQ(call.position, k.pos) << (k.code ? k.code : L"");
        // The library read max(text, count) bytes: the text, then zeros to the count.
        std::string expected = k.text;
        if (static_cast<std::size_t>(k.len) > expected.size()) expected.resize(static_cast<std::size_t>(k.len), '\0');
        EXPECT_EQ(call.data.size(), expected.size());
        EXPECT_TRUE(call.data == expected);
        ExpectAlive();
    }
}

TEST_F(BadInputE2e, ADataTextAtTheEditLimitIsSentWholeAndNoLonger) {
    ASSERT_TRUE(console.Choose(kSendKey));
    DWORD_PTR limit = 0;
    ASSERT_NE(SendMessageTimeoutW(c.boxes[kData], EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 2000, &limit), 0);
    std::printf("data box limit: %lu characters\n", static_cast<unsigned long>(limit));
    // At the limit, or one past the largest count when the box takes more than that.
    std::size_t n = limit > 65535 ? 65536 : limit;
    std::wstring text(n, L' ');
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<wchar_t>(L'a' + i % 26);
    ASSERT_TRUE(console.SetText(c.boxes[kData], text));
    ASSERT_EQ(Row(kData).size(), n);
    EXPECT_EQ(Row(kLength), std::to_wstring(n));
    if (n == limit) {
        // A key typed at the limit is not taken.
        ASSERT_TRUE(console.Send(c.boxes[kData], WM_CHAR, L'z', 1));
        EXPECT_EQ(Row(kData).size(), n);
    }
    ASSERT_TRUE(console.Click(c.execute));
    std::vector<e2e::LoggedCall> calls = ReadWholeLog(log);
    if (n <= 65535) {
        EXPECT_TRUE(NoBoxOpen());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].function, 3);
        EXPECT_EQ(calls[0].length, static_cast<int>(n));
        EXPECT_EQ(calls[0].data.size(), n);
        EXPECT_TRUE(calls[0].data == std::string(text.begin(), text.end()));
    } else {
        EXPECT_EQ(TakeBox(), console::RefusalMessage(console::Refusal::DataTooLong, L"Send Key String:", 0));
        EXPECT_TRUE(calls.empty());
    }
    ExpectAlive();
}

TEST_F(BadInputE2e, ControlCharactersAreSentAsTheyStandAndSkippedInNumbers) {
    const wchar_t* texts[] = {L"a\tb\x01" L"c\x1B~", L"one\r\ntwo", L"\x7F@E\x08"};
    std::size_t calls = 0;
    for (const wchar_t* typed : texts) {
        Fill(kSendKey, typed, nullptr, nullptr);
        // Whatever the box kept of it is what the user sees, and what must be sent.
        std::wstring kept = Row(kData);
        EXPECT_EQ(Row(kLength), std::to_wstring(kept.size()));
        ASSERT_TRUE(console.Click(c.execute));
        EXPECT_TRUE(NoBoxOpen());
        std::vector<e2e::LoggedCall> log_ = ReadWholeLog(log);
        ASSERT_EQ(log_.size(), ++calls);
        EXPECT_EQ(log_.back().length, static_cast<int>(kept.size()));
        EXPECT_TRUE(log_.back().data == std::string(kept.begin(), kept.end())) << e2e::Hex(log_.back().data);
        ExpectAlive();
    }
    // Tabs and line feeds inside a number are skipped: 1, tab, 2, line feed, 5 reads 125.
    Fill(kSetCursor, nullptr, nullptr, L"\t1\t2\n5");
    ASSERT_TRUE(console.Click(c.execute));
    std::vector<e2e::LoggedCall> log_ = ReadWholeLog(log);
    ASSERT_EQ(log_.size(), ++calls);
    EXPECT_EQ(log_.back().position, 125);
}

TEST_F(BadInputE2e, ExecutePressedOverAndOverRunsOnceForEachPress) {
    // Clicks and Enter keys queued faster than the console handles them.
    constexpr int kClicks = 25, kKeys = 15;
    for (int i = 0; i < kClicks; ++i) PostMessageW(c.execute, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitForCalls(kClicks));
    for (int i = 0; i < kKeys; ++i) console.PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForCalls(kClicks + kKeys));
    for (const e2e::LoggedCall& call : ReadWholeLog(log)) {
        EXPECT_EQ(call.function, 1);
        EXPECT_EQ(call.length, 1);
        EXPECT_TRUE(call.data == "A");
    }
    EXPECT_EQ(Row(kCode), L"0");
    EXPECT_TRUE(NoBoxOpen());
    ExpectAlive();
}

}  // namespace

namespace {

struct WindowCount {
    DWORD processId;
    int prompts;
};

BOOL CALLBACK CountPrompts(HWND window, LPARAM data) {
    auto* count = reinterpret_cast<WindowCount*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner == count->processId && IsWindowVisible(window) && std::wstring(name) == L"frmQuestion") {
        ++count->prompts;
    }
    return TRUE;
}

TEST_F(BadInputE2e, EnterPressedOverAndOverOnACopyOpensOnePromptAtATime) {
    ASSERT_TRUE(console.Choose(kCopy));
    for (int i = 0; i < 3; ++i) console.PressKey(VK_RETURN);
    // Each press either runs Execute or reaches the prompt that the first one opened; never is
    // a second copy made while a prompt is open.
    int prompts = 0;
    for (;;) {
        HWND prompt = console.WaitForWindowOfClass(L"frmQuestion", prompts == 0 ? 5000 : 700);
        if (!prompt) break;
        WindowCount count{console.ProcessId(), 0};
        EnumWindows(CountPrompts, reinterpret_cast<LPARAM>(&count));
        EXPECT_EQ(count.prompts, 1);
        EXPECT_EQ(ReadWholeLog(log).size(), static_cast<std::size_t>(prompts + 1));
        ++prompts;
        PostMessageW(GetDlgItem(prompt, IDCANCEL), BM_CLICK, 0, 0);
        ASSERT_TRUE(console.WaitGone(prompt));
        ASSERT_LE(prompts, 3);
    }
    EXPECT_GE(prompts, 1);
    EXPECT_EQ(ReadWholeLog(log).size(), static_cast<std::size_t>(prompts));
    EXPECT_TRUE(NoBoxOpen());
    ExpectAlive();
}

}  // namespace
