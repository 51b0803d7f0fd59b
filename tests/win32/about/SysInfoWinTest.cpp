// The System Information launcher against the registry of the test's own prefix, with the
// recorder program standing in for the tool: which program starts, how it is started, and
// the one failure message.
#include <windows.h>

#include <gtest/gtest.h>

#include "about/SysInfo_win.h"
#include "tests/win32/about/AboutTestSupport_win.h"

using about_test::CaughtBoxes;
using about_test::RecorderRelease;
using about_test::SysInfoValues;
using about_test::TempFolder;
using about_test::WithZero;

namespace {

class SysInfoWin : public ::testing::Test {
protected:
    void ExpectFailureMessage() {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const auto& box = boxes.Boxes()[0];
        EXPECT_EQ(box.text, L"System Information Is Unavailable At This Time");
        EXPECT_EQ(box.caption, L"RAVURO_ROZ_UDIVUD");
        EXPECT_EQ(box.flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        EXPECT_EQ(box.flags & MB_ICONMASK, 0u);
    }

    SysInfoValues values;
    CaughtBoxes boxes;
    TempFolder folder{L"hc about sysinfo"};
    RecorderRelease release;  // declared last: lets the recorders end before the folder goes
};

TEST_F(SysInfoWin, ToolPathStartsThatProgramNormallyAsAProgramWithoutWaiting) {
    // "Sys.exe" beside "Sys Info.exe" is what a parsed command line would start instead.
    std::wstring program = folder.AddRecorder(L"Sys Info.exe");
    std::wstring decoy = folder.AddRecorder(L"Sys.exe");
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(decoy.empty());
    ASSERT_TRUE(values.SetTool(WithZero(program)));

    DWORD before = GetTickCount();
    about::StartSysInfo(nullptr);
    DWORD took = GetTickCount() - before;

    std::wstring record = about_test::WaitForRecord(program);
    // The recorder waits for its release; a launcher that waited for it would take 10 s.
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(record, L"1|1|\"" + program + L"\"");  // STARTF_USESHOWWINDOW, SW_SHOWNORMAL
    EXPECT_FALSE(about_test::Ran(decoy));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SysInfoWin, FolderValueStartsMsinfo32FromThatFolder) {
    std::wstring program = folder.AddRecorder(L"MSINFO32.EXE");
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(values.SetFolder(WithZero(folder.Path())));
    about::StartSysInfo(nullptr);
    EXPECT_EQ(about_test::WaitForRecord(program), L"1|1|\"" + program + L"\"");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SysInfoWin, ToolPathWithoutItsTerminatingZeroStillStarts) {
    std::wstring program = folder.AddRecorder(L"info.exe");
    ASSERT_TRUE(values.SetTool(about_test::Ansi(program)));
    about::StartSysInfo(nullptr);
    EXPECT_FALSE(about_test::WaitForRecord(program).empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Each way to the failure message, with the real registry, file system and CreateProcessW.
TEST_F(SysInfoWin, FailuresShowTheOneMessage) {
    std::wstring msinfo = folder.AddRecorder(L"MSINFO32.EXE");
    std::wstring text = folder.AddFile(L"readme.txt", "not a program\r\n");
    TempFolder empty(L"hc about empty");
    struct Case {
        const char* what;
        std::optional<std::string> tool, folder;
        DWORD toolType = REG_SZ;
    } cases[] = {
        {"neither value", {}, {}},
        {"only the folder, without MSINFO32.EXE", {}, WithZero(empty.Path())},
        {"only the folder, which does not exist", {}, WithZero(empty.Path() + L"\\gone")},
        {"empty tool path, even with a good folder", std::string(1, '\0'),
         WithZero(folder.Path())},
        {"tool path to a text file", WithZero(text), {}},
        {"tool path to a folder", WithZero(folder.Path()), {}},
        {"tool path to nothing", WithZero(folder.Path() + L"\\none.exe"), {}},
        {"tool path longer than the buffer", std::string(1500, 'x') + '\0', {}},
        {"folder longer than the buffer", {}, std::string(1100, 'y') + '\0'},
        {"tool path of a DWORD", std::string("\x2A\0\0\0", 4), {}, REG_DWORD},
        {"tool path of another type", WithZero(msinfo), {}, REG_EXPAND_SZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        values.RemoveBoth();
        boxes.Clear();
        if (c.tool) {
            ASSERT_TRUE(values.SetTool(*c.tool, c.toolType));
        }
        if (c.folder) {
            ASSERT_TRUE(values.SetFolder(*c.folder));
        }
        about::StartSysInfo(nullptr);
        ExpectFailureMessage();
    }
    // The good folder's MSINFO32.EXE was never started: a tool path that exists wins.
    EXPECT_FALSE(about_test::Ran(msinfo));
}

TEST_F(SysInfoWin, ToolPathLongerThanTheBufferFallsBackToTheFolder) {
    std::wstring program = folder.AddRecorder(L"MSINFO32.EXE");
    ASSERT_TRUE(values.SetTool(std::string(1500, 'x') + '\0'));
    ASSERT_TRUE(values.SetFolder(WithZero(folder.Path())));
    about::StartSysInfo(nullptr);
    EXPECT_FALSE(about_test::WaitForRecord(program).empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(SysInfoWinParts, RegistryReadsTheValueAsStoredAndMoreDataWhenTooLong) {
    SysInfoValues values;
    ASSERT_TRUE(values.SetTool(std::string("C:\\a b\\c.exe") + '\0'));
    about::Win32Registry registry;
    about::KeyHandle key = 0;
    ASSERT_EQ(registry.OpenKey(about::RegistryRoot::LocalMachine, about::ToolKey,
                               about::reg::KeyRead, &key),
              ERROR_SUCCESS);
    ASSERT_NE(key, 0u);
    unsigned char buffer[1024] = {};
    std::uint32_t size = sizeof(buffer), type = 0;
    EXPECT_EQ(registry.QueryValue(key, about::ToolValue, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<std::uint32_t>(REG_SZ));
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size),
              std::string("C:\\a b\\c.exe\0", 13));
    registry.CloseKey(key);

    ASSERT_TRUE(values.SetTool(std::string(1024, 'x') + '\0'));
    ASSERT_EQ(registry.OpenKey(about::RegistryRoot::LocalMachine, about::ToolKey,
                               about::reg::KeyRead, &key),
              ERROR_SUCCESS);
    size = sizeof(buffer);
    EXPECT_EQ(registry.QueryValue(key, about::ToolValue, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 1025u);
    registry.CloseKey(key);

    about::KeyHandle missing = 123;
    EXPECT_EQ(registry.OpenKey(about::RegistryRoot::LocalMachine, "SOFTWARE\\hc-no-such-key",
                               about::reg::KeyRead, &missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, 0u);
}

TEST(SysInfoWinParts, FileTestAndStarterRefuseWhatIsNoProgram) {
    TempFolder folder(L"hc about parts");
    std::wstring text = folder.AddFile(L"a.txt", "text");
    about::Win32FileTest files;
    EXPECT_TRUE(files.FileExists(text));
    EXPECT_FALSE(files.FileExists(folder.Path()));  // a folder is not a file
    EXPECT_FALSE(files.FileExists(folder.Path() + L"\\none"));
    EXPECT_FALSE(files.FileExists(L""));

    about::Win32ProgramStarter starter;
    EXPECT_FALSE(starter.Start(L""));
    EXPECT_FALSE(starter.Start(text));
    EXPECT_FALSE(starter.Start(folder.Path()));
    EXPECT_FALSE(starter.Start(std::wstring(L"C:\\x.exe\0y", 10)));
}

}  // namespace
