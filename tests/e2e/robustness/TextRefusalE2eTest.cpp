// Text the system's ANSI code page cannot hold, typed into each row that carries data: the box
// names the row and the characters, nothing reaches the library and no row changes; the code
// page's own characters go as their bytes. The same with the library in the host and inside the
// console.
#include <string>
#include <vector>

#include "console/Messages.h"
#include "tests/e2e/robustness/RobustnessSupport_win.h"

using namespace robustness;

namespace {

constexpr int kSendKey = 2, kSearch = 4, kCopyString = 6;

struct Typed {
    const wchar_t* what;
    std::wstring text;
    std::wstring notHeld;  // empty: sent
};

class TextRefusalE2e : public RobustnessE2e,
                       public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(TextRefusalE2e, CharactersTheCodePageCannotHoldAreRefusedInEveryDataRow) {
    ASSERT_EQ(GetACP(), 1252u) << "the cases are written for Windows-1252";
    Launch(L"recording", L"", L"rc=0", GetParam());
    const Typed cases[] = {
        {L"CJK", L"ABC\u6F22\u5B57DEF", L"\u6F22\u5B57"},
        {L"emoji", L"PRICE \U0001F600 EUR", L"\U0001F600"},
        {L"the code page's own", L"Gr\u00FC\u00DFe\u20AC", L""},
    };
    std::size_t calls = 0;
    for (int function : {kSendKey, kSearch, kCopyString}) {
        for (const Typed& k : cases) {
            SCOPED_TRACE(testing::Message() << "function " << function);
            ASSERT_TRUE(console.Choose(function));
            ASSERT_TRUE(console.SetText(c.boxes[kData], k.text));
            std::wstring rows[3] = {Row(kData), Row(kLength), Row(kCode)};
            ASSERT_TRUE(console.Click(c.execute));
            std::vector<e2e::LoggedCall> log_ = ReadWholeLog(log);
            if (k.notHeld.empty()) {
                EXPECT_TRUE(NoBoxOpen()) << k.what;
                ASSERT_EQ(log_.size(), ++calls) << k.what;
                EXPECT_TRUE(log_.back().data.substr(0, 6) ==
                            "Gr\xFC\xDF"
                            "e\x80")
                    << e2e::Hex(log_.back().data);
                continue;
            }
            std::wstring caption = e2e::TextOf(c.labels[kData]);
            EXPECT_EQ(TakeBox(), console::NotHeldMessage(caption, k.notHeld)) << k.what;
            EXPECT_EQ(log_.size(), calls) << k.what << ": a refused text reached the library";
            for (int row = 0; row < 3; ++row) EXPECT_EQ(Row(row), rows[row]) << k.what;
            ExpectAlive();
        }
    }
}

std::string ModeName(const ::testing::TestParamInfo<const wchar_t*>& info) {
    return info.param[0] ? "InProcess" : "Host";
}

INSTANTIATE_TEST_SUITE_P(Modes, TextRefusalE2e, ::testing::Values(L"", L"/inprocess"), ModeName);

}  // namespace
