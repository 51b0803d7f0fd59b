// The shared key notation of Send Key: every mnemonic as its token, the two-key forms, faults
// found where they are, and the notation written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hllapi/KeyNotation.h"

using hllapi::Key;
using hllapi::KeyToken;
using hllapi::Notation;
using hllapi::TokenizeKeys;

namespace {

KeyToken K(Key key, std::size_t offset, int number = 0) {
    return KeyToken{key, 0, number, offset};
}

KeyToken C(char character, std::size_t offset) {
    return KeyToken{Key::Character, character, 0, offset};
}

TEST(KeyNotation, TokenizesEachKeyInOrder) {
    struct Case {
        std::string text;
        std::vector<KeyToken> tokens;
    } cases[] = {
        {"ab", {C('a', 0), C('b', 1)}},
        {"@@", {C('@', 0)}},
        {"@@E", {C('@', 0), C('E', 2)}},
        {"@E@C", {K(Key::Enter, 0), K(Key::Clear, 2)}},
        {"@T@B@0@F@R",
         {K(Key::Tab, 0), K(Key::Backtab, 2), K(Key::Home, 4), K(Key::EraseEof, 6),
          K(Key::Reset, 8)}},
        {"@L@Z@U@V", {K(Key::Left, 0), K(Key::Right, 2), K(Key::Up, 4), K(Key::Down, 6)}},
        {"@D@I@J@N@O@P@q@$@<",
         {K(Key::Delete, 0), K(Key::Insert, 2), K(Key::Jump, 4), K(Key::NewLine, 6),
          K(Key::Space, 8), K(Key::Print, 10), K(Key::End, 12), K(Key::AltCursor, 14),
          K(Key::Backspace, 16)}},
        {"@1@9", {K(Key::Pf, 0, 1), K(Key::Pf, 2, 9)}},
        {"@a@c@e@o", {K(Key::Pf, 0, 10), K(Key::Pf, 2, 12), K(Key::Pf, 4, 14), K(Key::Pf, 6, 24)}},
        {"@x@y@z", {K(Key::Pa, 0, 1), K(Key::Pa, 2, 2), K(Key::Pa, 4, 3)}},
        {"@A@D@A@E@A@F@A@H@A@I@A@J",
         {K(Key::WordDelete, 0), K(Key::FieldExit, 4), K(Key::EraseInput, 8), K(Key::SysReq, 12),
          K(Key::InsertToggle, 16), K(Key::CursorSelect, 20)}},
        {"@A@L@A@U@A@V@A@Z@A@y@A@z",
         {K(Key::FastLeft, 0), K(Key::FastUp, 4), K(Key::FastDown, 8), K(Key::FastRight, 12),
          K(Key::ForwardWordTab, 16), K(Key::BackwardWordTab, 20)}},
        {"@A@Q@A@R@A@T", {K(Key::Attention, 0), K(Key::DeviceCancel, 4), K(Key::PrintScreen, 8)}},
        {"@S@x@S@y", {K(Key::Dup, 0), K(Key::FieldMark, 4)}},
        {"x@Ey", {C('x', 0), K(Key::Enter, 1), C('y', 3)}},
        {"A@A@FS", {C('A', 0), K(Key::EraseInput, 1), C('S', 5)}},  // A and S alone are letters
        {"\xE9\x80", {C('\xE9', 0), C('\x80', 1)}},  // code-page bytes are typed as they are
        {"", {}},
    };
    for (const auto& c : cases) {
        hllapi::KeyTokens parsed = TokenizeKeys(c.text);
        EXPECT_TRUE(parsed.ok) << c.text;
        EXPECT_EQ(parsed.tokens, c.tokens) << c.text;
    }
}

TEST(KeyNotation, FaultsAreFoundWhereTheyAre) {
    struct Case {
        std::string text;
        std::size_t faultAt;
    } cases[] = {
        {"@", 0},
        {"ab@", 2},
        {"@@@", 2},
        {"@Q", 0},
        {"x@p", 1},  // p to w lie between the last PF key and PA1
        {"@e@w", 2},
        {"@H", 0},  // not a 3270 key
        {"@A", 0},
        {"@A@", 0},
        {"@AF", 0},
        {"@A@X", 0},
        {"@A@x", 0},
        {"ok@S@E", 2},
        {"@S@", 0},
        {"@?", 0},
        {std::string("@\0", 2), 0},
        {"a\tb", 1},
        {std::string("ab\0", 3), 2},
        {"\x7F", 0},
        {"@E\r", 2},
    };
    for (const auto& c : cases) {
        hllapi::KeyTokens parsed = TokenizeKeys(c.text);
        EXPECT_FALSE(parsed.ok) << c.text;
        EXPECT_TRUE(parsed.tokens.empty()) << c.text;
        EXPECT_EQ(parsed.faultAt, c.faultAt) << c.text;
    }
}

TEST(KeyNotation, ReadsOnlyTheBytesGiven) {
    // The view ends inside a mnemonic: the @ before the end is a fault, whatever follows it.
    std::string text = "ab@E";
    hllapi::KeyTokens cut = TokenizeKeys(std::string_view(text).substr(0, 3));
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.faultAt, 2u);
    std::string alt = "@A@F";
    EXPECT_FALSE(TokenizeKeys(std::string_view(alt).substr(0, 3)).ok);
}

TEST(KeyNotation, NotationWritesEachTokenBack) {
    const std::string all =
        "a@@@B@C@D@E@F@I@J@L@N@O@P@R@T@U@V@Z@0@1@9@a@o@q@x@z@$@<@A@D@A@E@A@F@A@H@A@I@A@J@A@L"
        "@A@Q@A@R@A@T@A@U@A@V@A@Z@A@y@A@z@S@x@S@y";
    hllapi::KeyTokens parsed = TokenizeKeys(all);
    ASSERT_TRUE(parsed.ok);
    std::string back;
    for (const KeyToken& token : parsed.tokens) {
        std::string one = Notation(token);
        hllapi::KeyTokens again = TokenizeKeys(one);
        ASSERT_TRUE(again.ok) << one;
        ASSERT_EQ(again.tokens.size(), 1u) << one;
        EXPECT_EQ(again.tokens[0].key, token.key) << one;
        EXPECT_EQ(again.tokens[0].number, token.number) << one;
        back += one;
    }
    EXPECT_EQ(back, all);
}

TEST(KeyNotation, AidKeysAreTheOnesThatGoToTheHost) {
    for (Key key : {Key::Enter, Key::Clear, Key::Pf, Key::Pa}) EXPECT_TRUE(hllapi::IsAid(key));
    for (Key key : {Key::Character, Key::Tab, Key::Reset, Key::EraseEof, Key::SysReq, Key::Dup}) {
        EXPECT_FALSE(hllapi::IsAid(key));
    }
}

}  // namespace
