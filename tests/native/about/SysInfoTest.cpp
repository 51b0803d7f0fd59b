// The System Information lookup over a fake registry, file test and starter: the two locations
// and their order, the 1024-byte query and its terminating zero, value types, and the one
// failure message.
#include "about/SysInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tests/native/support/Fakes.h"

using about::KeyHandle;
using about::KeyLookup;
using about::RegistryRoot;
using about::SysInfoLauncher;
namespace reg = about::reg;

namespace {

struct FakeValue {
    std::uint32_t type = reg::Sz;
    std::string bytes;                          // what the value holds
    std::optional<std::uint32_t> reportedSize;  // a size the query reports instead of bytes.size()
    long status = reg::Success;                 // a failure the query reports instead of reading
};

// A registry of keys under HKEY_LOCAL_MACHINE that behaves as RegQueryValueExA does: a value
// longer than the buffer fails with MoreData and the size it needs.
class FakeRegistry final : public about::Registry {
public:
    std::map<std::string, std::map<std::string, FakeValue>> keys;

    struct Open {
        RegistryRoot root;
        std::string key;
        std::uint32_t access;
    };
    std::vector<Open> opens;
    std::vector<std::uint32_t> sizesGiven;
    bool everyBufferZeroed = true;
    std::vector<KeyHandle> handedOut;
    std::vector<KeyHandle> closed;

    long OpenKey(RegistryRoot root, std::string_view keyName, std::uint32_t access,
                 KeyHandle* key) override {
        opens.push_back({root, std::string(keyName), access});
        *key = 0;
        auto found = keys.find(std::string(keyName));
        if (root != RegistryRoot::LocalMachine || found == keys.end()) return reg::FileNotFound;
        *key = static_cast<KeyHandle>(100 + handedOut.size());
        handedOut.push_back(*key);
        names_[*key] = found->first;
        return reg::Success;
    }

    long QueryValue(KeyHandle key, std::string_view valueName, std::uint32_t* type,
                    unsigned char* buffer, std::uint32_t* size) override {
        sizesGiven.push_back(*size);
        for (std::uint32_t i = 0; i < *size; ++i) {
            if (buffer[i] != 0) everyBufferZeroed = false;
        }
        auto& values = keys.at(names_.at(key));
        auto found = values.find(std::string(valueName));
        if (found == values.end()) return reg::FileNotFound;
        const FakeValue& value = found->second;
        if (value.status != reg::Success) return value.status;
        if (value.bytes.size() > *size) {
            // Windows leaves the buffer undefined here; make that visible.
            for (std::uint32_t i = 0; i < *size; ++i) buffer[i] = 'Z';
            *size = static_cast<std::uint32_t>(value.bytes.size());
            return reg::MoreData;
        }
        std::copy(value.bytes.begin(), value.bytes.end(), buffer);
        *type = value.type;
        *size = value.reportedSize.value_or(static_cast<std::uint32_t>(value.bytes.size()));
        return reg::Success;
    }

    void CloseKey(KeyHandle key) override { closed.push_back(key); }

private:
    std::map<KeyHandle, std::string> names_;
};

class FakeFiles final : public about::FileTest {
public:
    std::set<std::wstring> files;
    mutable std::vector<std::wstring> asked;
    bool FileExists(const std::wstring& path) const override {
        asked.push_back(path);
        return files.count(path) != 0;
    }
};

// Starts only the paths it knows as programs, as CreateProcessW does.
class FakeStarter final : public about::ProgramStarter {
public:
    std::set<std::wstring> programs;
    std::vector<std::wstring> attempts;
    bool Start(const std::wstring& path) override {
        attempts.push_back(path);
        return programs.count(path) != 0;
    }
};

using testing_support::RecordingBoxes;

std::string Bytes(const char* text, std::size_t n) { return std::string(text, n); }
// A REG_SZ value as Windows stores it, with its terminating zero.
FakeValue Sz(const std::string& text) { return {reg::Sz, text + '\0', {}, reg::Success}; }

const std::string ToolKey(about::ToolKey);
const std::string FolderKey(about::FolderKey);
const std::string ToolValue(about::ToolValue);
const std::string FolderValue(about::FolderValue);

struct LauncherFixture : ::testing::Test {
    FakeRegistry registry;
    FakeFiles files;
    FakeStarter starter;
    testing_support::FakeCodePage codePage;
    RecordingBoxes boxes;
    SysInfoLauncher launcher{registry, files, starter, codePage, boxes};

    void SetTool(FakeValue value) { registry.keys[ToolKey][ToolValue] = std::move(value); }
    void SetFolder(FakeValue value) { registry.keys[FolderKey][FolderValue] = std::move(value); }

    // GetKeyValue on the tool's location, starting from a KeyVal the caller chose.
    std::wstring ReadTool(bool expected, std::wstring start = L"caller's value") {
        std::wstring value = std::move(start);
        EXPECT_EQ(launcher.GetKeyValue(RegistryRoot::LocalMachine, about::ToolKey,
                                       about::ToolValue, value),
                  expected);
        return value;
    }

    void ExpectFailureMessageOnly() {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, L"System Information Is Unavailable At This Time");
        EXPECT_EQ(boxes.shown[0].caption, L"RAVURO_ROZ_UDIVUD");
        EXPECT_EQ(boxes.shown[0].style, platform::BoxStyle::Plain);
    }

    void ExpectEveryOpenedKeyClosedOnce() {
        std::multiset<KeyHandle> opened(registry.handedOut.begin(), registry.handedOut.end());
        std::multiset<KeyHandle> closed(registry.closed.begin(), registry.closed.end());
        EXPECT_EQ(opened, closed);
        EXPECT_EQ(std::set<KeyHandle>(closed.begin(), closed.end()).size(), closed.size());
    }
};

TEST_F(LauncherFixture, TerminatingZeroIsDroppedByTheReturnedSize) {
    struct Case {
        const char* what;
        FakeValue value;
        std::wstring expected;
    } cases[] = {
        {"zero-terminated", Sz("C:\\Tools\\info.exe"), L"C:\\Tools\\info.exe"},
        {"without a zero, every byte kept", {reg::Sz, "C:\\x.exe", {}, 0}, L"C:\\x.exe"},
        {"only the zero: empty", Sz(""), L""},
        {"two zeros: only the last dropped", {reg::Sz, Bytes("ab\0\0", 4), {}, 0},
         std::wstring(L"ab\0", 3)},
        {"zero inside, last byte kept", {reg::Sz, Bytes("a\0b", 3), {}, 0},
         std::wstring(L"a\0b", 3)},
        {"size shorter than the text", {reg::Sz, "abcdef", 4u, 0}, L"abcd"},
        {"size past the text: zeros of the buffer", {reg::Sz, Bytes("ab\0", 3), 5u, 0},
         std::wstring(L"ab\0\0", 4)},
        {"fills the buffer, no zero", {reg::Sz, std::string(1024, 'x'), {}, 0},
         std::wstring(1024, L'x')},
        {"fills the buffer with its zero", Sz(std::string(1023, 'y')), std::wstring(1023, L'y')},
        {"ANSI bytes through the code page", Sz("C:\\\x80\\i.exe"), L"C:\\\u20AC\\i.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetTool(c.value);
        EXPECT_EQ(ReadTool(true), c.expected);
    }
    ExpectEveryOpenedKeyClosedOnce();
}

TEST_F(LauncherFixture, DwordBecomesHexOfItsBytesMostSignificantFirst) {
    struct Case {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {Bytes("\x2A\0\0\0", 4), L"0000002A"},  // 42, last byte zero: still all four bytes
        {Bytes("\x78\x56\x34\x12", 4), L"12345678"},
        {Bytes("\0\0\0\0", 4), L"00000000"},
        {Bytes("\xFF\xFF\xFF\xFF", 4), L"FFFFFFFF"},
        {Bytes("\x0A\x0B", 2), L"0B0A"},  // a short DWORD gives the bytes it has
    };
    for (const auto& c : cases) {
        SetTool({reg::Dword, c.bytes, {}, reg::Success});
        EXPECT_EQ(ReadTool(true), c.expected);
    }
}

TEST_F(LauncherFixture, OtherTypesKeepTheCallersValue) {
    for (std::uint32_t type : {reg::ExpandSz, reg::Binary, 7u /* REG_MULTI_SZ */, 0u, 11u}) {
        SetTool({type, Sz("C:\\other.exe").bytes, {}, reg::Success});
        EXPECT_EQ(ReadTool(true, L"kept"), L"kept") << type;
    }
    ExpectEveryOpenedKeyClosedOnce();
}

TEST_F(LauncherFixture, ValuesThatCannotBeReadEmptyTheTextAndFail) {
    struct Case {
        const char* what;
        bool keyExists;
        std::optional<FakeValue> value;
        KeyLookup expected;
    } cases[] = {
        {"no key", false, {}, KeyLookup::NotRead},
        {"key without the value", true, {}, KeyLookup::NotRead},
        {"longer than the buffer", true, Sz(std::string(1024, 'x')), KeyLookup::NotRead},
        {"far longer than the buffer", true, Sz(std::string(5000, 'x')), KeyLookup::NotRead},
        {"access denied", true, FakeValue{reg::Sz, "x", {}, 5}, KeyLookup::NotRead},
        {"size past the buffer", true, FakeValue{reg::Sz, "abc", 2000u, 0}, KeyLookup::NotRead},
        {"size 0", true, FakeValue{reg::Sz, "", {}, 0}, KeyLookup::Fault},
        {"size 0 of a DWORD", true, FakeValue{reg::Dword, "", {}, 0}, KeyLookup::Fault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registry.keys.clear();
        if (c.keyExists) registry.keys[ToolKey];
        if (c.value) SetTool(*c.value);
        std::wstring value = L"caller's value";
        EXPECT_EQ(launcher.LookUpKeyValue(RegistryRoot::LocalMachine, about::ToolKey,
                                          about::ToolValue, value),
                  c.expected);
        EXPECT_EQ(value, L"");
        EXPECT_EQ(ReadTool(false), L"");
    }
    ExpectEveryOpenedKeyClosedOnce();
    // A key that was never opened is not closed.
    EXPECT_EQ(registry.closed.size(), registry.handedOut.size());
}

TEST_F(LauncherFixture, KeysAreOpenedForReadingAndQueriedWith1024ZeroBytes) {
    SetFolder(Sz("C:\\Win"));
    files.files = {L"C:\\Win\\MSINFO32.EXE"};
    starter.programs = {L"C:\\Win\\MSINFO32.EXE"};
    launcher.StartSysInfo();
    ASSERT_EQ(registry.opens.size(), 2u);
    for (const auto& open : registry.opens) {
        EXPECT_EQ(open.access, 0x20019u);
        EXPECT_EQ(open.root, RegistryRoot::LocalMachine);
    }
    ASSERT_EQ(registry.sizesGiven.size(), 1u);
    EXPECT_EQ(registry.sizesGiven[0], 1024u);
    EXPECT_TRUE(registry.everyBufferZeroed);
}

// Each way through StartSysInfo: which program is started, which file is tested, and whether
// the failure message is shown.
TEST_F(LauncherFixture, StartSysInfoTriesTheToolPathThenTheFolder) {
    const std::wstring folderTool = L"C:\\Win\\System32\\MSINFO32.EXE";
    struct Case {
        const char* what;
        std::optional<FakeValue> tool, folder;
        bool folderHasTool;
        std::vector<std::string> keysOpened;
        std::vector<std::wstring> filesAsked;
        std::vector<std::wstring> attempts;
        bool message;
    } cases[] = {
        {"tool path present: started without a file test", Sz("C:\\Info\\info.exe"),
         Sz("C:\\Win\\System32"), true, {ToolKey}, {}, {L"C:\\Info\\info.exe"}, false},
        {"tool path without its zero", FakeValue{reg::Sz, "C:\\Info\\info.exe", {}, 0}, {}, false,
         {ToolKey}, {}, {L"C:\\Info\\info.exe"}, false},
        {"only the folder, tool there", {}, Sz("C:\\Win\\System32"), true, {ToolKey, FolderKey},
         {folderTool}, {folderTool}, false},
        {"only the folder, no MSINFO32.EXE", {}, Sz("C:\\Win\\System32"), false,
         {ToolKey, FolderKey}, {folderTool}, {}, true},
        {"neither", {}, {}, false, {ToolKey, FolderKey}, {}, {}, true},
        {"empty tool path: the start fails", Sz(""), Sz("C:\\Win\\System32"), true, {ToolKey}, {},
         {L""}, true},
        {"tool path that is not a program", Sz("C:\\Info\\readme.txt"), {}, false, {ToolKey}, {},
         {L"C:\\Info\\readme.txt"}, true},
        {"tool path longer than the buffer: the folder is used", Sz(std::string(1500, 'p')),
         Sz("C:\\Win\\System32"), true, {ToolKey, FolderKey}, {folderTool}, {folderTool}, false},
        {"tool path longer than the buffer, no folder", Sz(std::string(1500, 'p')), {}, false,
         {ToolKey, FolderKey}, {}, {}, true},
        {"tool path of size 0 ends the search", FakeValue{reg::Sz, "", {}, 0},
         Sz("C:\\Win\\System32"), true, {ToolKey}, {}, {}, true},
        {"tool path of another type: the empty text is started", FakeValue{reg::ExpandSz,
         Sz("C:\\Info\\info.exe").bytes, {}, 0}, Sz("C:\\Win\\System32"), true, {ToolKey}, {},
         {L""}, true},
        {"folder of size 0", {}, FakeValue{reg::Sz, "", {}, 0}, true, {ToolKey, FolderKey}, {},
         {}, true},
        {"folder longer than the buffer", {}, Sz(std::string(1100, 'f')), false,
         {ToolKey, FolderKey}, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registry = FakeRegistry();
        files.files.clear();
        files.asked.clear();
        starter.attempts.clear();
        boxes.shown.clear();
        if (c.tool) SetTool(*c.tool);
        if (c.folder) SetFolder(*c.folder);
        if (c.folderHasTool) files.files.insert(folderTool);
        starter.programs = {L"C:\\Info\\info.exe", folderTool};

        launcher.StartSysInfo();

        std::vector<std::string> opened;
        for (const auto& open : registry.opens) opened.push_back(open.key);
        EXPECT_EQ(opened, c.keysOpened);
        EXPECT_EQ(files.asked, c.filesAsked);
        EXPECT_EQ(starter.attempts, c.attempts);
        if (c.message) {
            ExpectFailureMessageOnly();
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        ExpectEveryOpenedKeyClosedOnce();
    }
}

TEST(DwordText, BytesFromLastToFirst) {
    const unsigned char bytes[] = {0x01, 0xA0, 0x0F, 0xFE};
    EXPECT_EQ(about::DwordText(bytes, 4), L"FE0FA001");
    EXPECT_EQ(about::DwordText(bytes, 1), L"01");
    EXPECT_EQ(about::DwordText(bytes, 0), L"");
}

}  // namespace
