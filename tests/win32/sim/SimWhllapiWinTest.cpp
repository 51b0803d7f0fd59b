// The built simulated-session whllapi.dll under Wine, loaded through the console's own binding
// from the test's application folder, as the console loads it from its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "hllapi/Win32Binding_win.h"
#include "platform/CodePage_win.h"
#include "tests/win32/support/Fixtures_win.h"

using hllapi::Binding;
using hllapi::CallFailure;
using hllapi::HllapiArgs;
using platform::Win32CodePage;
using hllapi::Win32LibraryLoader;
using testing_support::BinFolder;
using testing_support::ExeFolder;

namespace {

class SimDll : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::wstring from = BinFolder() + L"\\whllapi.dll";
        std::wstring to = ExeFolder() + L"\\whllapi.dll";
        installed = CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
    }
    void SetUp() override { ASSERT_TRUE(installed) << "whllapi.dll is not in the bin folder"; }

    // One call through the binding; the code comes back in position.
    HllapiArgs Call(std::int32_t function, std::wstring data, std::int32_t length,
                    std::int32_t position) {
        HllapiArgs args{function, std::move(data), length, position};
        EXPECT_EQ(binding.Call(args), CallFailure::None);
        return args;
    }

    static bool installed;
    Win32CodePage codePage;
    Win32LibraryLoader loader;
    Binding binding{loader, codePage};
};

bool SimDll::installed = false;

TEST_F(SimDll, TypicalSessionThroughTheBinding) {
    // The DLL keeps one session for the whole process: this is the only test that connects.
    EXPECT_EQ(Call(1, L"A", 1, 0).position, 0);

    HllapiArgs copy = Call(5, std::wstring(4000, L' '), 0, 0);
    EXPECT_EQ(copy.position, 0);
    ASSERT_EQ(copy.data.size(), 4000u);
    std::size_t welcome = copy.data.find(L"Welcome");
    EXPECT_NE(welcome, std::wstring::npos);
    EXPECT_EQ(copy.data[1859], L'\0');  // the empty input position 1860 comes back as a null
    EXPECT_EQ(copy.data.substr(1920), std::wstring(2080, L' '));

    HllapiArgs search = Call(6, L"Welcome", 7, 1);
    EXPECT_EQ(search.position, 0);
    EXPECT_EQ(static_cast<std::size_t>(search.length), welcome + 1);

    EXPECT_EQ(Call(15, L"Sample string", 13, 1860).position, 0);
    EXPECT_EQ(Call(40, L"", 0, 1862).position, 0);
    HllapiArgs cursor = Call(7, L"", 0, 0);
    EXPECT_EQ(cursor.position, 0);
    EXPECT_EQ(cursor.length, 1862);

    EXPECT_EQ(Call(3, L"@E", 2, 0).position, 0);
    HllapiArgs answer = Call(5, std::wstring(4000, L' '), 0, 0);
    EXPECT_EQ(answer.position, 0);
    EXPECT_EQ(answer.data.find(L"Welcome"), std::wstring::npos);
    EXPECT_NE(answer.data.find(L"Sample string"), std::wstring::npos);
    EXPECT_NE(answer.data.find(L"ENTER received"), std::wstring::npos);

    EXPECT_EQ(Call(2, L"A", 1, 0).position, 0);
    EXPECT_EQ(Call(2, L"A", 1, 0).position, 1);
    EXPECT_EQ(Call(5, std::wstring(4000, L' '), 0, 0).position, 1);
}

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

TEST_F(SimDll, NullArgumentsAreRefusedWithoutACrash) {
    HMODULE module = LoadLibraryW((ExeFolder() + L"\\whllapi.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto entry =
        reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")));
    ASSERT_NE(entry, nullptr);
    int function = 5;
    int length = 0;
    int rc = -1;
    EXPECT_EQ(entry(nullptr, nullptr, nullptr, &rc), 2);
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(entry(&function, nullptr, &length, nullptr), 2);  // nowhere to put the code
    function = 1;
    rc = -1;
    EXPECT_EQ(entry(&function, nullptr, &length, &rc), 2);
    EXPECT_EQ(rc, 2);
    // A number the session does not answer is not supported, connected or not.
    for (int unknown : {11, 98, 0, -1}) {
        function = unknown;
        rc = -1;
        EXPECT_EQ(entry(&function, nullptr, nullptr, &rc), 10) << unknown;
        EXPECT_EQ(rc, 10) << unknown;
    }
    FreeLibrary(module);
}

TEST_F(SimDll, FunctionsThatNeedNoConnectionAnswerThroughTheExport) {
    HMODULE module = LoadLibraryW((ExeFolder() + L"\\whllapi.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto entry =
        reinterpret_cast<WinHllapiFn>(reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")));
    ASSERT_NE(entry, nullptr);
    // Query System writes its 35 bytes and not one more, whatever the length.
    std::string system(40, '#');
    int function = 20;
    int length = 0;
    int rc = -1;
    EXPECT_EQ(entry(&function, system.data(), &length, &rc), 0);
    EXPECT_EQ(system.substr(12, 2), "UE");
    EXPECT_EQ(system.substr(35), std::string(5, '#'));
    std::string sessions(50, '#');
    function = 10;
    length = 48;
    EXPECT_EQ(entry(&function, sessions.data(), &length, &rc), 0);
    EXPECT_EQ(length, 4) << "A to D";
    EXPECT_EQ(sessions.substr(0, 10), "ASIMHOST H");
    EXPECT_EQ(sessions.substr(36, 10), "DSIMHOST H");
    EXPECT_EQ(sessions.substr(48), "##");
    // Convert answers in the code.
    char rowCol[2] = {'A', 'R'};
    function = 99;
    length = 24;
    rc = 80;
    EXPECT_EQ(entry(&function, rowCol, &length, &rc), 1920);
    EXPECT_EQ(rc, 1920);
    // A session name is read whatever the length: a null one is refused.
    function = 24;
    length = 0;
    EXPECT_EQ(entry(&function, nullptr, &length, &rc), 2);
    function = 18;
    length = 1;
    EXPECT_EQ(entry(&function, nullptr, &length, &rc), 0);
    FreeLibrary(module);
}

}  // namespace
