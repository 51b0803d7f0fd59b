// hllapi-run and libraries of both widths: either runner runs the sample scripts on the simulated
// session of either width through the host of the library's width, --compare gives each library
// a host of its own width, a library found by the default search is the one whose width is read,
// a file no host runs (made here from bytes) is named for what it is, a missing host is named,
// and a library in the system folder reaches a host of the other width.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32/runner/RunnerProcess_win.h"
#include "tests/win32/support/Fixtures_win.h"
#include "tests/win32/support/OtherWidth_win.h"

using runner_test::FreshFolder;
using runner_test::LastLine;
using runner_test::Lines;
using runner_test::ReadTextFile;
using runner_test::RunProgram;
using runner_test::WriteTextFile;
using testing_support::BinFolder;
using testing_support::kOtherBits;
using testing_support::kOwnBits;
using testing_support::OtherBinFolder;
using testing_support::Runs64BitPrograms;

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The bin folder of a build of that width: this build's or the other one's.
std::wstring BinOf(int bits) {
    return bits == kOwnBits ? BinFolder() : OtherBinFolder();
}

std::wstring OtherHost() {
    return L"hllapi-host" + std::to_wstring(kOtherBits) + L".exe";
}

class RunnerWidth : public ::testing::Test {
  protected:
    void SetUp() override {
        if (OtherBinFolder().empty()) GTEST_SKIP() << "the build names no other width's build";
        ASSERT_TRUE(runner_test::FileExists(OtherBinFolder() + L"\\whllapi.dll"))
            << "the other width's build is not built: " << Narrow(OtherBinFolder());
    }
};

TEST_F(RunnerWidth, EitherRunnerRunsTheSampleScriptsOnALibraryOfEitherWidth) {
    for (int runnerBits : {32, 64}) {
        for (int libraryBits : {32, 64}) {
            SCOPED_TRACE(std::to_string(runnerBits) + "-bit runner, " +
                         std::to_string(libraryBits) + "-bit library");
            if (runnerBits == 64 && !Runs64BitPrograms()) continue;  // it cannot start at all
            std::wstring runner = BinOf(runnerBits) + L"\\hllapi-run.exe";
            std::wstring library = BinOf(libraryBits) + L"\\whllapi.dll";
            auto run = RunProgram(
                runner,
                {L"--library", library, L"logon.hls", L"search.hls", L"errors.hls", L"within.hls"},
                BinOf(runnerBits));
            if (libraryBits == 64 && !Runs64BitPrograms()) {
                // A 32-bit Windows: the host of the library's width is chosen, and cannot run.
                EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
                EXPECT_NE(run.err.find("this Windows runs no 64-bit programs"), std::string::npos)
                    << run.err;
                continue;
            }
            EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
            EXPECT_EQ(LastLine(run.out), "41 passed, 0 failed") << run.out;
            EXPECT_TRUE(run.err.empty()) << run.err;
        }
    }
}

TEST_F(RunnerWidth, CompareRunsEachLibraryInAHostOfItsOwnWidth) {
    std::wstring own = BinFolder() + L"\\whllapi.dll";
    std::wstring other = OtherBinFolder() + L"\\whllapi.dll";
    auto run = RunProgram(BinFolder() + L"\\hllapi-run.exe",
                          {L"--library", own, L"--compare", other, L"logon.hls", L"search.hls"},
                          BinFolder());
    if (!Runs64BitPrograms()) {
        EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
        EXPECT_NE(run.err.find("this Windows runs no 64-bit programs"), std::string::npos)
            << run.err;
        return;
    }
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(LastLine(run.out), "20 agree, 0 differ") << run.out;
}

// A folder with the runner and the hosts named, and the library, if any, beside them.
std::wstring RunnerFolder(const std::wstring& name, const std::vector<std::wstring>& hosts,
                          const std::wstring& library) {
    std::wstring folder = FreshFolder(name);
    std::vector<std::wstring> files = hosts;
    files.push_back(L"hllapi-run.exe");
    for (const std::wstring& file : files) {
        EXPECT_TRUE(
            CopyFileW((BinFolder() + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE))
            << Narrow(file);
    }
    if (!library.empty()) {
        EXPECT_TRUE(CopyFileW(library.c_str(), (folder + L"\\whllapi.dll").c_str(), FALSE));
    }
    return folder;
}

TEST_F(RunnerWidth, TheDefaultLibraryOfTheOtherWidthGetsItsHost) {
    if (!Runs64BitPrograms()) GTEST_SKIP() << "this Windows runs no 64-bit programs";
    std::wstring folder = RunnerFolder(L"default-other", {L"hllapi-host.exe", OtherHost()},
                                       OtherBinFolder() + L"\\whllapi.dll");
    WriteTextFile(folder + L"\\s.hls", "connect A -> rc 0\ncopyps -> rc 0 has \"Welcome\"\n");
    auto run = RunProgram(folder + L"\\hllapi-run.exe", {L"s.hls"}, folder);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(LastLine(run.out), "2 passed, 0 failed") << run.out;
}

TEST_F(RunnerWidth, AMissingHostIsNamedAndNothingRuns) {
    struct Case {
        std::vector<std::wstring> hosts;  // the hosts beside the runner
        int libraryBits;
        std::wstring missing;
    };
    const Case cases[] = {
        {{L"hllapi-host.exe"}, kOtherBits, OtherHost()},
        {{OtherHost()}, kOwnBits, L"hllapi-host.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.missing));
        std::wstring library = BinOf(c.libraryBits) + L"\\whllapi.dll";
        std::wstring folder = RunnerFolder(L"missing-host", c.hosts, L"");
        WriteTextFile(folder + L"\\s.hls", "connect A -> rc 0\n");
        auto run =
            RunProgram(folder + L"\\hllapi-run.exe", {L"--library", library, L"s.hls"}, folder);
        EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
        EXPECT_EQ(run.err, "hllapi-run: library " + Narrow(library) + " is " +
                               std::to_string(c.libraryBits) + "-bit, and its host " +
                               Narrow(c.missing) + " is missing from " + Narrow(folder) + "\n");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// Byte images of files no host runs.
std::string Put16(std::string bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    return bytes;
}

std::string WithSignature(const std::string& signature) {
    std::string bytes(0x200, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<char>(0x80);
    bytes.replace(0x80, signature.size(), signature);
    return bytes;
}

std::string Arm64Library() {
    std::string bytes = WithSignature(std::string("PE\0\0", 4));
    bytes = Put16(bytes, 0x84, 0xAA64);
    bytes = Put16(bytes, 0x86, 1);
    bytes = Put16(bytes, 0x94, 0xF0);
    return Put16(bytes, 0x96, 0x2022);
}

TEST_F(RunnerWidth, AFileNoHostRunsExitsThreeSayingWhatItIs) {
    std::string real = ReadTextFile(BinFolder() + L"\\whllapi.dll");
    ASSERT_GT(real.size(), 1000u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* words;
    };
    const Case cases[] = {
        {"arm64", Arm64Library(), "is an ARM64 library"},
        {"win16", WithSignature("NE\x05\x0A"), "is a 16-bit Windows library"},
        {"text", "This is not a library.\r\n", "is not a Windows library"},
        {"truncated", real.substr(0, 100), "is not a Windows library (the file ends inside"},
        {"empty", "", "is not a Windows library (the file is empty)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring folder = FreshFolder(L"foreign");
        std::wstring library = folder + L"\\whllapi.dll";
        WriteTextFile(library, c.bytes);
        WriteTextFile(folder + L"\\s.hls", "connect A -> rc 0\n");
        auto run = RunProgram(BinFolder() + L"\\hllapi-run.exe", {L"--library", library, L"s.hls"},
                              folder);
        EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
        EXPECT_EQ(run.err.rfind(
                      "hllapi-run: library failed to load: " + Narrow(library) + " " + c.words, 0),
                  0u)
            << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST_F(RunnerWidth, TheLibraryTheDefaultSearchFindsIsTheOneRead) {
    // An ARM64 whllapi.dll beside the runner: found first, so it is the one named, even though
    // a usable one is further along the search (the system folder holds none, the fixture
    // folder is not searched).
    std::wstring folder = RunnerFolder(L"default-arm64", {L"hllapi-host.exe"}, L"");
    WriteTextFile(folder + L"\\whllapi.dll", Arm64Library());
    WriteTextFile(folder + L"\\s.hls", "connect A -> rc 0\n");
    auto run = RunProgram(folder + L"\\hllapi-run.exe", {L"s.hls"}, folder);
    EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
    EXPECT_EQ(run.err, "hllapi-run: library failed to load: " + Narrow(folder) +
                           "\\whllapi.dll is an ARM64 library; hllapi-run has hosts for x86 "
                           "(32-bit) and x64 (64-bit) libraries\n");
}

TEST_F(RunnerWidth, ALibraryInTheSystemFolderReachesAHostOfTheOtherWidth) {
    // The system folder is another folder for a 32-bit program on 64-bit Windows: the runner
    // hands the host the file it read, not whatever the same name shows the host.
    if (kOwnBits != 64) GTEST_SKIP() << "the 64-bit build drives both directions";
    wchar_t buffer[MAX_PATH];
    UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    std::wstring system(buffer, n);
    n = GetSystemWow64DirectoryW(buffer, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    std::wstring wow64(buffer, n);
    const std::wstring name = L"\\hc-width-test-whllapi.dll";
    struct Case {
        int runnerBits;
        std::wstring placed;  // where the library of the other width really is
        int libraryBits;
    };
    // Each runner sees its own system folder under the system folder's name.
    const Case cases[] = {{64, system + name, 32}, {32, wow64 + name, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runnerBits);
        ASSERT_TRUE(
            CopyFileW((BinOf(c.libraryBits) + L"\\whllapi.dll").c_str(), c.placed.c_str(), FALSE));
        std::wstring folder = FreshFolder(L"system-folder");
        WriteTextFile(folder + L"\\s.hls", "connect A -> rc 0\ncopyps -> has \"Welcome\"\n");
        auto run = RunProgram(BinOf(c.runnerBits) + L"\\hllapi-run.exe",
                              {L"--library", system + name, L"s.hls"}, folder);
        DeleteFileW(c.placed.c_str());
        EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
        EXPECT_EQ(LastLine(run.out), "2 passed, 0 failed") << run.out;
    }
}

}  // namespace
