// The console's calls through the library host, on the hostile library beside this test with
// the host beside it: a library that crashes on a thread of its own between calls, or writes
// into the host's pipe, is named as the library's fault, not the host's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console/HostCalls_win.h"
#include "console/Messages.h"
#include "tests/win32/support/Fixtures_win.h"

namespace {

using testing_support::BinFolder;
using testing_support::ExeFolder;
using testing_support::HostsOf;
using testing_support::WaitEnded;

class ConsoleHostCalls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::InstallFixture(L"hostile"));
        ASSERT_TRUE(CopyFileW((BinFolder() + L"\\hllapi-host.exe").c_str(),
                              (ExeFolder() + L"\\hllapi-host.exe").c_str(), FALSE));
    }

    // Function 900 with the hostile library's data, as the console's binding makes a call.
    hllapi::CallFault Call(hllapi::EntryPoint& entry, std::int32_t function, std::string data) {
        std::string buffer = data;
        buffer.resize(data.size() + 1, '\0');
        std::int32_t length = static_cast<std::int32_t>(data.size());
        std::int32_t position = 0;
        return entry.CallWith(&function, buffer, &length, &position);
    }
};

TEST_F(ConsoleHostCalls, ALibraryThatFailsOutsideACallIsBlamedNotTheHost) {
    struct Case {
        const char* what;
        hllapi::FaultKind kind;
        const wchar_t* words;
    };
    const Case cases[] = {
        {"crash-later", hllapi::FaultKind::Crashed,
         L"failed before this call: the library crashed between calls, on a thread of its own: "
         L"exception 0xC0000005: access violation writing 0x00000000."},
        {"exit-later 9", hllapi::FaultKind::Crashed,
         L"failed before this call: the library host ended before the call (exit code 9)."},
        {"garbage", hllapi::FaultKind::BrokeHost, L"broke the process it runs in: the host sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console::HostLibraryLoader loader(30000);
        hllapi::LoadResult loaded = loader.Load();
        ASSERT_TRUE(loaded.entry);
        ASSERT_EQ(Call(*loaded.entry, 1, "A").kind, hllapi::FaultKind::None);
        const std::vector<DWORD> hosts = HostsOf(GetCurrentProcessId());
        ASSERT_EQ(hosts.size(), 1u);
        hllapi::CallFault fault = Call(*loaded.entry, 900, c.what);
        if (fault.kind == hllapi::FaultKind::None) {
            // The library ends its host a moment after the call; the next call comes once it
            // has, however long the host was kept off the processor.
            ASSERT_TRUE(WaitEnded(hosts[0]));
            fault = Call(*loaded.entry, 7, "");
        }
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_TRUE(fault.libraryEnded);
        std::wstring box = console::CallFaultMessage(L"Query Cursor Position", fault);
        EXPECT_NE(box.find(c.words), std::wstring::npos) << std::string(box.begin(), box.end());
        EXPECT_EQ(box.find(L"hllapi-host.exe"), std::wstring::npos);
    }
}

}  // namespace
