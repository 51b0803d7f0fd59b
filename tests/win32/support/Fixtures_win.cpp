// Locating and installing test libraries for the Win32 tests.
#include "tests/win32/support/Fixtures_win.h"

#include "platform/ModulePath_win.h"

namespace testing_support {

std::wstring ExeFolder() { return platform::FolderOf(platform::ModulePath()); }

std::wstring FixtureFolder() {
    // Test exes live in <build>\tests\<name>\; the fixtures in <build>\fixtures\.
    std::wstring exe = ExeFolder();
    std::wstring tests = exe.substr(0, exe.find_last_of(L"\\/"));
    return tests.substr(0, tests.find_last_of(L"\\/")) + L"\\fixtures";
}

std::wstring BinFolder() {
    std::wstring exe = ExeFolder();
    std::wstring tests = exe.substr(0, exe.find_last_of(L"\\/"));
    return tests.substr(0, tests.find_last_of(L"\\/")) + L"\\bin";
}

bool InstallFixture(const std::wstring& name, const std::wstring& folder) {
    std::wstring from = FixtureFolder() + L"\\" + name + L"\\whllapi.dll";
    std::wstring to = folder + L"\\whllapi.dll";
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

void RemoveLibrary(const std::wstring& folder) {
    std::wstring path = folder + L"\\whllapi.dll";
    DeleteFileW(path.c_str());
}

}  // namespace testing_support
