// The ShowText flow with a fake prompt and viewer: the choice is reset, the prompt asked once,
// the chosen view sized, filled and shown in that order, and nothing shown without a choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/support/Fakes.h"
#include "viewer/ScreenViews.h"
#include "viewer/ShowText.h"

using testing_support::FakeCodePage;

namespace {

class FakePrompt final : public viewer::ViewPrompt {
public:
    bool answers = false;
    int answer = 0;
    std::vector<int> resultSeen;  // result as each showing found it
    void ShowModal(int& result) override {
        resultSeen.push_back(result);
        if (answers) result = answer;
    }
};

class FakeWindow final : public viewer::ViewWindow {
public:
    std::vector<std::wstring> log;
    std::wstring text;
    void SetBoxWidth(int twips) override { log.push_back(L"box " + std::to_wstring(twips)); }
    void SetWindowWidth(int twips) override { log.push_back(L"window " + std::to_wstring(twips)); }
    void ReplaceText(const std::wstring& t) override {
        log.push_back(L"text");
        text = t;
    }
    void ShowModal() override { log.push_back(L"show"); }
};

std::wstring SampleScreen() {
    std::wstring s(4000, L' ');
    s[0] = L'\0';
    s[1] = L'A';
    s[3839] = L'\u20AC';
    s[3840] = L'X';
    return s;
}

TEST(ShowText, ChosenViewIsSizedFilledAndShown) {
    const std::wstring s = SampleScreen();
    FakeCodePage codePage;
    struct Case {
        const char* what;
        bool answers;
        int answer;
        bool shown;
        std::wstring expectedText;
    } cases[] = {
        {"text", true, 1, true, viewer::ScreenAsText(s)},
        {"hex", true, 2, true, viewer::ScreenAsHex(s, codePage)},
        {"cancelled", false, 0, false, L""},
        {"unknown choice 3", true, 3, false, L""},
        {"unknown choice -1", true, -1, false, L""},
    };
    for (const auto& c : cases) {
        int result = 2;  // left from an earlier screen
        FakePrompt prompt;
        prompt.answers = c.answers;
        prompt.answer = c.answer;
        FakeWindow window;
        viewer::ScreenViewer screenViewer(result, prompt, window, codePage);
        screenViewer.ShowText(s);

        EXPECT_EQ(prompt.resultSeen, std::vector<int>{0}) << c.what;
        EXPECT_EQ(result, c.answers ? c.answer : 0) << c.what;
        if (c.shown) {
            EXPECT_EQ(window.log, (std::vector<std::wstring>{L"box 9895", L"window 10250", L"text", L"show"}))
                << c.what;
            EXPECT_EQ(window.text, c.expectedText) << c.what;
        } else {
            EXPECT_TRUE(window.log.empty()) << c.what;
        }
    }
}

TEST(ShowText, EachCallAsksAgain) {
    FakeCodePage codePage;
    int result = 0;
    FakePrompt prompt;
    prompt.answers = true;
    prompt.answer = 1;
    FakeWindow window;
    viewer::ScreenViewer screenViewer(result, prompt, window, codePage);
    screenViewer.ShowText(L"first");
    prompt.answers = false;
    screenViewer.ShowText(L"second");
    EXPECT_EQ(prompt.resultSeen, (std::vector<int>{0, 0}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(window.log.size(), 4u);  // only the first call showed a view
    EXPECT_EQ(window.text.substr(0, 14), L"Line 1:  first");
}

}  // namespace
