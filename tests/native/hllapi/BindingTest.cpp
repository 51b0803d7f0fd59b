// The binding's marshalling, failure kinds and retry, over a fake loader and code page.
#include "hllapi/Binding.h"

#include <gtest/gtest.h>

#include "tests/native/support/Fakes.h"

using hllapi::Binding;
using hllapi::CallFailure;
using hllapi::HllapiArgs;
using testing_support::FakeCodePage;
using testing_support::FakeLoader;

namespace {

struct BindingFixture : ::testing::Test {
    FakeLoader loader;
    FakeCodePage codePage;
    Binding binding{loader, codePage};
};

TEST_F(BindingFixture, EmptyTextIsPassedAsASingleZeroByte) {
    HllapiArgs args{7, L"", 0, 0};
    ASSERT_EQ(binding.Call(args), CallFailure::None);
    ASSERT_EQ(loader.seen.size(), 1u);
    EXPECT_EQ(loader.seen[0].bytes, std::string(1, '\0'));
    EXPECT_EQ(args.data, L"");
}

TEST_F(BindingFixture, ArgumentsArePassedAndWrittenBack) {
    loader.behaviour = [](std::int32_t*, char*, std::int32_t* length, std::int32_t* position) {
        *length = 1862;
        *position = 24;
    };
    HllapiArgs args{6, L"Welcome", 7, 1};
    ASSERT_EQ(binding.Call(args), CallFailure::None);
    EXPECT_EQ(loader.seen[0].function, 6);
    EXPECT_EQ(loader.seen[0].bytes, std::string("Welcome\0", 8));
    EXPECT_EQ(loader.seen[0].length, 7);
    EXPECT_EQ(loader.seen[0].position, 1);
    EXPECT_EQ(args.length, 1862);
    EXPECT_EQ(args.position, 24);
    EXPECT_EQ(args.function, 6);
}

TEST_F(BindingFixture, ScreenBufferComesBackWholeWithZeroBytes) {
    loader.behaviour = [](std::int32_t*, char* data, std::int32_t*, std::int32_t* position) {
        for (int i = 0; i < 1920; ++i) data[i] = (i % 80 < 20) ? '\0' : 'x';
        *position = 0;
    };
    HllapiArgs args{5, std::wstring(4000, L' '), 0, 0};
    ASSERT_EQ(binding.Call(args), CallFailure::None);
    ASSERT_EQ(args.data.size(), 4000u);
    EXPECT_EQ(args.data[0], L'\0');
    EXPECT_EQ(args.data[19], L'\0');
    EXPECT_EQ(args.data[20], L'x');
    EXPECT_EQ(args.data[1919], L'x');
    EXPECT_EQ(args.data[1920], L' ');
    EXPECT_EQ(args.data[3999], L' ');
}

TEST_F(BindingFixture, CountBeyondTheTextIsPaddedWithZerosAndPassedAsGiven) {
    HllapiArgs args{15, L"ab", 10, 1860};
    ASSERT_EQ(binding.Call(args), CallFailure::None);
    EXPECT_EQ(loader.seen[0].length, 10);
    EXPECT_EQ(loader.seen[0].bytes, std::string("ab\0\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(args.data, L"ab");  // only the text's own bytes are read back
}

TEST(MarshalBuffer, SizesForTextAndCount) {
    FakeCodePage codePage;
    struct Case {
        std::wstring text;
        std::int32_t count;
        std::size_t size;
    } cases[] = {
        {L"", 0, 1},        {L"abc", 0, 4},   {L"abc", 3, 4},   {L"abc", 2, 4},
        {L"abc", 9, 10},    {L"abc", -5, 4},  {L"", 65535, 65536},
    };
    for (const auto& c : cases) {
        std::size_t textBytes = 0;
        std::string buffer = hllapi::MarshalBuffer(codePage, c.text, c.count, &textBytes);
        EXPECT_EQ(buffer.size(), c.size) << c.count;
        EXPECT_EQ(textBytes, c.text.size());
        EXPECT_EQ(buffer.find_first_not_of('\0', textBytes), std::string::npos);
    }
}

TEST_F(BindingFixture, NonAsciiCharacterGoesThroughTheCodePageBothWays) {
    loader.behaviour = [](std::int32_t*, char* data, std::int32_t*, std::int32_t*) {
        data[1] = '\x80';  // the emulator writes the euro byte
    };
    HllapiArgs args{15, L"\u00E9\u20AC\u4E00", 3, 1};
    ASSERT_EQ(binding.Call(args), CallFailure::None);
    EXPECT_EQ(loader.seen[0].bytes, std::string("\xE9\x80?\0", 4));
    EXPECT_EQ(args.data, L"\u00E9\u20AC?");
}

TEST_F(BindingFixture, EachFailureKindIsReportedAndLeavesTheArgumentsAsGiven) {
    for (CallFailure kind : {CallFailure::LoadFailure, CallFailure::LibraryNotFound,
                             CallFailure::EntryPointNotFound}) {
        loader.failures = {kind};
        HllapiArgs args{3, L"@E", 2, 77};
        EXPECT_EQ(binding.Call(args), kind);
        EXPECT_EQ(args.function, 3);
        EXPECT_EQ(args.data, L"@E");
        EXPECT_EQ(args.length, 2);
        EXPECT_EQ(args.position, 77);
        EXPECT_FALSE(binding.IsBound());
    }
    EXPECT_TRUE(loader.seen.empty());
}

TEST_F(BindingFixture, FailedBindingIsRetriedAndASuccessfulOneKept) {
    loader.failures = {CallFailure::LibraryNotFound};
    HllapiArgs args{1, L"A", 1, 0};
    EXPECT_EQ(binding.Call(args), CallFailure::LibraryNotFound);
    EXPECT_EQ(loader.loads, 1);
    EXPECT_EQ(binding.Call(args), CallFailure::None);
    EXPECT_EQ(loader.loads, 2);
    EXPECT_EQ(binding.Call(args), CallFailure::None);
    EXPECT_EQ(loader.loads, 2);
    EXPECT_EQ(loader.seen.size(), 2u);
}

TEST(DescribeFailure, NamesEachKind) {
    EXPECT_EQ(hllapi::DescribeFailure(CallFailure::None), L"");
    for (CallFailure kind : {CallFailure::LoadFailure, CallFailure::LibraryNotFound,
                             CallFailure::EntryPointNotFound}) {
        EXPECT_NE(hllapi::DescribeFailure(kind).find(L"whllapi.dll"), std::wstring::npos);
    }
    EXPECT_NE(hllapi::DescribeFailure(CallFailure::EntryPointNotFound).find(L"WinHLLAPI"),
              std::wstring::npos);
    EXPECT_NE(hllapi::DescribeFailure(CallFailure::LibraryNotFound).find(L"not found"),
              std::wstring::npos);
}

}  // namespace
