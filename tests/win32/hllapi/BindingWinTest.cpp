// The binding through the real loader under Wine: each failure kind, retry once the library
// appears, no loading from the current directory, and the bytes that reach the emulator.
#include <windows.h>

#include <gtest/gtest.h>

#include "hllapi/Win32Binding_win.h"
#include "platform/CodePage_win.h"
#include "tests/win32/support/Fixtures_win.h"

using hllapi::Binding;
using hllapi::CallFailure;
using hllapi::HllapiArgs;
using platform::Win32CodePage;
using hllapi::Win32LibraryLoader;
using testing_support::ExeFolder;
using testing_support::InstallFixture;
using testing_support::RemoveLibrary;

namespace {

using SetReplyFn = void(__stdcall*)(int, int, int, const char*, int);
using LastCallFn = int(__stdcall*)(int*, int*, int*, char*, int, int*);

template <typename Fn>
Fn FixtureExport(const char* name) {
    HMODULE module = GetModuleHandleW(L"whllapi.dll");
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class BindingWin : public ::testing::Test {
protected:
    void SetUp() override { RemoveLibrary(); }
    void TearDown() override { RemoveLibrary(); }
    Win32CodePage codePage;
};

TEST_F(BindingWin, EachFailureKindFromTheRealLoader) {
    struct Case {
        const wchar_t* fixture;  // null: no library at all
        CallFailure expected;
    } cases[] = {
        {nullptr, CallFailure::LibraryNotFound},
        {L"noentry", CallFailure::EntryPointNotFound},
        {L"notadll", CallFailure::LoadFailure},
        {L"failingmain", CallFailure::LoadFailure},
    };
    for (const auto& c : cases) {
        RemoveLibrary();
        if (c.fixture) {
            ASSERT_TRUE(InstallFixture(c.fixture)) << c.fixture;
        }
        Win32LibraryLoader loader;
        Binding binding(loader, codePage);
        HllapiArgs args{1, L"A", 1, 42};
        EXPECT_EQ(binding.Call(args), c.expected) << (c.fixture ? c.fixture : L"(none)");
        EXPECT_EQ(args.data, L"A");
        EXPECT_EQ(args.length, 1);
        EXPECT_EQ(args.position, 42);
        EXPECT_FALSE(binding.IsBound());
        // A failed load keeps nothing loaded, so the file can be replaced.
        EXPECT_EQ(GetModuleHandleW(L"whllapi.dll"), nullptr);
    }
}

TEST_F(BindingWin, NotFoundThenTheLibraryAppearsAndTheNextCallSucceeds) {
    Win32LibraryLoader loader;
    Binding binding(loader, codePage);
    HllapiArgs first{1, L"A", 1, 0};
    EXPECT_EQ(binding.Call(first), CallFailure::LibraryNotFound);
    ASSERT_TRUE(InstallFixture(L"recording"));
    HllapiArgs second{1, L"A", 1, 0};
    EXPECT_EQ(binding.Call(second), CallFailure::None);
    EXPECT_TRUE(binding.IsBound());
}

TEST_F(BindingWin, LibraryInTheCurrentDirectoryOnlyIsNotLoaded) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring folder = std::wstring(temp) + L"hc-cwd-plant";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(InstallFixture(L"recording", folder));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

    Win32LibraryLoader loader;
    Binding binding(loader, codePage);
    HllapiArgs args{1, L"A", 1, 0};
    CallFailure failure = binding.Call(args);

    SetCurrentDirectoryW(previous);
    RemoveLibrary(folder);
    RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(failure, CallFailure::LibraryNotFound);
    EXPECT_EQ(GetModuleHandleW(L"whllapi.dll"), nullptr);
}

TEST_F(BindingWin, RecordingLibrarySeesExactlyWhatWasSentAndTheCallerWhatItWrote) {
    ASSERT_TRUE(InstallFixture(L"recording"));
    Win32LibraryLoader loader;
    Binding binding(loader, codePage);
    HllapiArgs connect{1, L"A", 1, 0};
    ASSERT_EQ(binding.Call(connect), CallFailure::None);

    auto setReply = FixtureExport<SetReplyFn>("FixtureSetReply");
    auto lastCall = FixtureExport<LastCallFn>("FixtureLastCall");
    ASSERT_NE(setReply, nullptr);
    ASSERT_NE(lastCall, nullptr);

    const char fill[] = {'W', '\0', 'x'};
    setReply(24, 1, 1862, fill, 3);
    HllapiArgs args{6, L"Welcome", 9, 17};
    ASSERT_EQ(binding.Call(args), CallFailure::None);

    int function = 0, length = 0, position = 0, bytes = 0;
    char data[64] = {};
    EXPECT_EQ(lastCall(&function, &length, &position, data, sizeof data, &bytes), 2);
    EXPECT_EQ(function, 6);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(position, 17);
    // Nine bytes read: the text and the zeros that pad it to the count.
    EXPECT_EQ(std::string(data, static_cast<std::size_t>(bytes)), std::string("Welcome\0\0", 9));
    EXPECT_EQ(args.position, 24);
    EXPECT_EQ(args.length, 1862);
    EXPECT_EQ(args.data, std::wstring(L"W\0xcome", 7));
}

TEST(CodePageWin, ZeroBytesAndHighBytesSurviveARoundTrip) {
    Win32CodePage codePage;
    std::string bytes("A\0B\x7F", 4);
    std::wstring text = codePage.FromAnsi(bytes);
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(text[1], L'\0');
    EXPECT_EQ(codePage.ToAnsi(text), bytes);
    EXPECT_EQ(codePage.ToAnsi(L""), "");
    if (GetACP() == 1252) {
        EXPECT_EQ(codePage.ToAnsi(L"\u00E9\u20AC"), "\xE9\x80");
        EXPECT_EQ(codePage.FromAnsi("\xE9\x80"), L"\u00E9\u20AC");
    }
}

}  // namespace
