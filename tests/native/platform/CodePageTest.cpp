// Which characters a code page cannot hold: the round trip of each one, judged on a fake
// single-byte code page (Latin-1 plus the euro sign at 0x80).
#include <gtest/gtest.h>

#include "tests/native/support/Fakes.h"

namespace {

TEST(CharactersNotHeld, NamesEachLostCharacterOnceInOrder) {
    const testing_support::FakeCodePage codePage;
    struct Case {
        const wchar_t* text;
        const wchar_t* lost;
    } cases[] = {
        {L"", L""},
        {L"Sample string", L""},
        {L"Gr\u00FC\u00DFe\u20AC", L""},              // all in the code page
        {L"?", L""},                                  // the default character itself is held
        {L"ABC\u6F22\u5B57DEF", L"\u6F22\u5B57"},     // CJK
        {L"\u6F22x\u6F22", L"\u6F22"},                // once, however often it occurs
        {L"a\U0001F600b", L"\U0001F600"},             // a surrogate pair is one character
        {L"\u0100\u20AC\u0101", L"\u0100\u0101"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codePage.CharactersNotHeld(c.text), c.lost) << "text of " << wcslen(c.text);
    }
}

}  // namespace
