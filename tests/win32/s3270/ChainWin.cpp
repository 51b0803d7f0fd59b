// WinHLLAPI functions through the s3270 bridge against a real TN3270 host. Not a ctest: the
// chain script (tests/chain/run) starts the host and s3270, points HLLAPI_S3270 at s3270's
// script port, and runs this under Wine. The host shows our logo screen: protected text with
// "Welcome" and an input field on row 24 from column 20; it never answers an AID key.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "hllapi/Win32Binding_win.h"
#include "platform/CodePage_win.h"

using hllapi::Binding;
using hllapi::CallFailure;
using hllapi::HllapiArgs;

namespace {

constexpr int kScreen = 1920;
// Row 24, column 20: 23 * 80 + 20.
constexpr int kInput = 1860;       // the first position of the input field
constexpr int kInputLength = 59;  // up to the attribute in the last column

// The host and s3270 outlive the single test and keep what it typed, locked or moved, so SetUp
// brings them back to a known state and the tests do not depend on their order. Loader, code page
// and binding are shared by all of them.
class S3270Chain : public ::testing::Test {
protected:
    void SetUp() override {
        // The session parameters at their defaults, notification stopped.
        ASSERT_EQ(Call(21, L"", 0).position, 0);
        ASSERT_EQ(Call(1, L"A", 1).position, 0) << "s3270 is not reachable or has no host";
        // Leave the screen as the host drew it: keyboard unlocked, input field empty.
        ASSERT_EQ(Call(3, L"@R", 2).position, 0);
        ASSERT_EQ(Call(40, L"", 0, kInput).position, 0);
        ASSERT_EQ(Call(3, L"@F", 2).position, 0);
    }

    // The return code comes back in position, replacing the screen position passed in, and results
    // such as the cursor's come back in length.
    HllapiArgs Call(std::int32_t function, std::wstring data, std::int32_t length,
                    std::int32_t position = 0) {
        HllapiArgs args{function, std::move(data), length, position};
        EXPECT_EQ(binding.Call(args), CallFailure::None);
        return args;
    }
    // Returns the code of Send Key. The length counts the characters of the mnemonics, so @E
    // counts as 2.
    std::int32_t Keys(const std::wstring& keys) {
        return Call(3, keys, static_cast<std::int32_t>(keys.size())).position;
    }
    HllapiArgs CopyScreen() { return Call(5, std::wstring(4000, L' '), 0); }
    std::wstring InputField() {
        // Position 1 is offset 0, hence kInput - 1.
        return CopyScreen().data.substr(kInput - 1, kInputLength);
    }
    std::int32_t Cursor() { return Call(7, L"", 0).length; }

    static hllapi::Win32LibraryLoader loader;
    static platform::Win32CodePage codePage;
    static Binding binding;
};

// The binding is built from the other two, so their definitions must stand above its own: within
// one source file statics are initialised in the order of definition.
hllapi::Win32LibraryLoader S3270Chain::loader;
platform::Win32CodePage S3270Chain::codePage;
Binding S3270Chain::binding{S3270Chain::loader, S3270Chain::codePage};

std::wstring Blanks(std::size_t n) { return std::wstring(n, L' '); }

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

// One call of the bridge's export with a buffer of exactly the data's bytes, for the functions
// whose data holds binary numbers the binding's text conversion would change.
struct RawCall {
    int code;
    int length;
    std::string data;
};
// Works on the session that SetUp opened through the binding, so the DLL loaded by name here has
// to be the same module. The export is looked up at the first call and the library is never freed,
// which keeps the pointer valid for the later tests.
RawCall Raw(int function, std::string data, int length, int position = 0) {
    static WinHllapiFn entry = reinterpret_cast<WinHllapiFn>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"whllapi.dll"), "WinHLLAPI")));
    EXPECT_NE(entry, nullptr);
    // Returns a code of -1, which no test expects, instead of calling through a null pointer.
    if (!entry) return {-1, -1, {}};
    data.push_back('\0');
    entry(&function, data.data(), &length, &position);
    data.pop_back();
    return {position, length, data};
}

TEST_F(S3270Chain, ConnectAndDisconnect) {
    // B is not a session of the bridge. The refused Connect leaves A connected, as the Disconnect
    // below shows by returning 0.
    EXPECT_EQ(Call(1, L"B", 1).position, 1);
    EXPECT_EQ(Call(2, L"A", 1).position, 0);
    EXPECT_EQ(Call(2, L"A", 1).position, 1);
    EXPECT_EQ(CopyScreen().position, 1);
    EXPECT_EQ(Call(3, L"@E", 2).position, 1);
    EXPECT_EQ(Call(1, L"A", 1).position, 0);
    EXPECT_EQ(CopyScreen().position, 0);
}

TEST_F(S3270Chain, CopyPresentationSpaceIsTheHostsScreen) {
    HllapiArgs screen = CopyScreen();
    EXPECT_EQ(screen.position, 0);
    ASSERT_EQ(screen.data.size(), 4000u);
    EXPECT_NE(screen.data.substr(0, 80).find(L"Welcome"), std::wstring::npos);
    // Offset 1840 is where row 24 begins. The C after the blank is offset 1841, so position 1842,
    // which the search test finds.
    EXPECT_EQ(screen.data.substr(1840, 12), L" Command ==>");
    EXPECT_EQ(screen.data.substr(kInput - 1, kInputLength), Blanks(kInputLength));
    EXPECT_EQ(screen.data.substr(kScreen), Blanks(4000 - kScreen)) << "nothing past the screen";
}

TEST_F(S3270Chain, SearchPresentationSpace) {
    std::wstring screen = CopyScreen().data;
    HllapiArgs found = Call(6, L"Welcome", 7, 1);
    EXPECT_EQ(found.position, 0);
    // find counts from 0 and the bridge from 1. The expected position comes from the screen
    // itself, not from a fixed number.
    EXPECT_EQ(found.length, static_cast<std::int32_t>(screen.find(L"Welcome")) + 1);
    HllapiArgs command = Call(6, L"Command ==>", 11, 1);
    EXPECT_EQ(command.length, 1842);
    HllapiArgs missing = Call(6, L"Goodbye", 7, 1);
    EXPECT_EQ(missing.position, 24);
    EXPECT_EQ(missing.length, 0);
}

TEST_F(S3270Chain, SetAndQueryCursor) {
    // Takes in both ends of the screen. 817 is 10 * 80 + 17, row 11 and column 17; as the last one
    // it is where the cursor must still be after the two refusals.
    for (int position : {1862, 1, 1920, 817}) {
        EXPECT_EQ(Call(40, L"", 0, position).position, 0) << position;
        HllapiArgs cursor = Call(7, L"", 0);
        EXPECT_EQ(cursor.position, 0);
        EXPECT_EQ(cursor.length, position);
    }
    // s3270 itself would clamp these silently.
    EXPECT_EQ(Call(40, L"", 0, 0).position, 7);
    EXPECT_EQ(Call(40, L"", 0, 1921).position, 7);
    EXPECT_EQ(Cursor(), 817);
}

TEST_F(S3270Chain, CopyStringToPresentationSpace) {
    // Inside the range that the copy is about to fill, 1860 to 1872, and not at its start, so a
    // copy that moved the cursor would show.
    ASSERT_EQ(Call(40, L"", 0, 1862).position, 0);
    EXPECT_EQ(Call(15, L"Sample string", 13, kInput).position, 0);
    EXPECT_EQ(InputField().substr(0, 13), L"Sample string");
    EXPECT_EQ(Cursor(), 1862) << "the cursor stays where it was";

    EXPECT_EQ(Call(15, L"x", 1, 2).position, 5) << "protected text";
    EXPECT_EQ(Call(15, L"x", 1, kInput - 1).position, 5) << "the field's attribute";
    EXPECT_EQ(Call(15, L"x", 1, 1921).position, 7);

    std::wstring tooLong(70, L'y');
    // 59 of the 70 characters fit; they are written, the other 11 are dropped, and code 6 reports
    // it.
    EXPECT_EQ(Call(15, tooLong, 70, kInput).position, 6);
    EXPECT_EQ(InputField(), std::wstring(kInputLength, L'y'));
    EXPECT_EQ(CopyScreen().position, 0) << "truncation does not lock the keyboard";

    // Through UTF-8 and back, as far as the ANSI code page holds the text.
    std::wstring accented = codePage.FromAnsi(codePage.ToAnsi(L"Caf\u00e9 cr\u00e8me"));
    // The cursor is still at 1862, so this clears the field from there on and leaves two y at its
    // start. The text below goes to 1870, past them.
    ASSERT_EQ(Call(3, L"@F", 2).position, 0);
    auto count = static_cast<std::int32_t>(accented.size());
    EXPECT_EQ(Call(15, accented, count, 1870).position, 0);
    EXPECT_EQ(CopyScreen().data.substr(1869, accented.size()), accented);
}

TEST_F(S3270Chain, SendKey) {
    // @@ types a single @, so five characters of input make four on the screen and move the cursor
    // by four.
    EXPECT_EQ(Keys(L"abc@@"), 0);
    EXPECT_EQ(InputField().substr(0, 5), L"abc@ ");
    EXPECT_EQ(Cursor(), kInput + 4);
    // Two steps left bring the cursor from 1864 to 1862, on the c; erasing to the end of the field
    // then removes c and @.
    EXPECT_EQ(Keys(L"@L@L@F"), 0);
    EXPECT_EQ(InputField().substr(0, 4), L"ab  ");
    EXPECT_EQ(Keys(L"@0"), 0);
    EXPECT_EQ(Cursor(), kInput) << "Home goes to the input field";
    EXPECT_EQ(Keys(L"@Z@Z"), 0);
    EXPECT_EQ(Cursor(), kInput + 2);
    EXPECT_EQ(Keys(L"@p"), 5) << "not a key";

    // Typing into protected text locks the keyboard until Reset; nothing more is typed.
    ASSERT_EQ(Call(40, L"", 0, 3).position, 0);
    EXPECT_EQ(Keys(L"x"), 5);
    // The second x meets the lock left by the first, and gets the same code as the refused typing
    // itself.
    EXPECT_EQ(Keys(L"x"), 5);
    EXPECT_EQ(CopyScreen().position, 5);
    EXPECT_EQ(Keys(L"@R"), 0);
    EXPECT_EQ(CopyScreen().position, 0);

    // The host never answers Enter: the session stays busy until Reset.
    EXPECT_EQ(Keys(L"@E"), 0);
    EXPECT_EQ(CopyScreen().position, 4);
    // The position is valid; it is the busy session that refuses it, with 4 and not 7.
    EXPECT_EQ(Call(40, L"", 0, kInput).position, 4);
    EXPECT_EQ(Keys(L"abc"), 4);
    EXPECT_EQ(Keys(L"@R"), 0);
    EXPECT_EQ(CopyScreen().position, 0);
    EXPECT_EQ(Call(40, L"", 0, kInput).position, 0);
    EXPECT_EQ(Keys(L"@1"), 0) << "PF1";
    EXPECT_EQ(Keys(L"@R"), 0);
    EXPECT_EQ(InputField().substr(0, 3), L"ab ") << "nothing typed while locked";
}

TEST_F(S3270Chain, TheFieldFunctions) {
    EXPECT_EQ(Raw(14, "", 0, 1).length, 0xE8) << "the title's attribute as the host sent it";
    EXPECT_EQ(Raw(14, "", 0, 1845).length, 0xE0);
    EXPECT_EQ(Raw(31, "NU", 2, 1).length, kInput);
    // Any position in the field will do: from the eleventh one the length of the whole field still
    // comes back.
    EXPECT_EQ(Raw(32, "T ", 2, kInput + 10).length, kInputLength);
    RawCall command = Raw(30, "==>", 3, 1845);
    EXPECT_EQ(command.code, 0);
    // Command starts at 1842 and takes seven positions, a blank follows at 1849, so ==> is at
    // 1850.
    EXPECT_EQ(command.length, 1850);
    EXPECT_EQ(Raw(30, "Welcome", 7, 1845).code, 24) << "only the field holding the position";

    // The text lands at the start of the field although the position given is 30 further on.
    EXPECT_EQ(Raw(33, "into the field", 14, kInput + 30).code, 0);
    EXPECT_EQ(InputField().substr(0, 15), L"into the field ");
    // The lowest bit of the attribute marks a field as modified, and the copy above has set it.
    EXPECT_EQ(Raw(14, "", 0, kInput).length, 0xC1) << "modified";
    RawCall field = Raw(34, std::string(14, '#'), 14, kInput + 40);
    EXPECT_EQ(field.code, 6) << "the field is longer than the buffer";
    EXPECT_EQ(field.data, "into the field");
    EXPECT_EQ(Raw(33, "x", 1, 3).code, 5) << "a protected field";
    EXPECT_EQ(Raw(8, std::string(11, '#'), 11, 1842).data, "Command ==>");
}

TEST_F(S3270Chain, QueriesAndConversion) {
    RawCall status = Raw(22, "A" + std::string(17, '#'), 18);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.data.substr(0, 11), "AS3270   D\x80") << "s3270 is a 3279 with extended attributes";
    EXPECT_EQ(status.data.substr(11, 6), std::string("\x18\0\x50\0\x25\0", 6))
        << "24 rows, 80 columns, code page 37";
    RawCall sessions = Raw(10, std::string(12, '#'), 12);
    EXPECT_EQ(sessions.length, 1);
    // Low byte first: 0x0780 is 1920, the size of the screen.
    EXPECT_EQ(sessions.data.substr(10, 2), "\x80\x07");
    RawCall converted = Raw(99, "AP", 0, kScreen);
    // The column, not an error. The last position is the edge case: 1920 divides evenly by 80 and
    // must still give row 24, column 80, not column 0 of a row 25.
    EXPECT_EQ(converted.code, 80);
    EXPECT_EQ(converted.length, 24);
    // The way back: row 24 goes in as length and column 20 as position, and 23 * 80 + 20 = 1860
    // comes out as the code.
    EXPECT_EQ(Raw(99, "AR", 24, 20).code, kInput);
}

TEST_F(S3270Chain, WaitOiaAndHostNotification) {
    ASSERT_EQ(Raw(23, "AB", 2).code, 0);
    EXPECT_EQ(Raw(4, "", 0).code, 0) << "the keyboard is free";
    EXPECT_EQ(Raw(24, "A", 1).code, 0);
    EXPECT_EQ(Call(15, L"typed", 5, kInput).position, 0);
    EXPECT_EQ(Raw(24, "A", 1).code, 0) << "the caller's own typing is no host update";

    // The host never answers Enter: the keyboard waits for it (X SYSTEM).
    ASSERT_EQ(Keys(L"@E"), 0);
    // The query also takes the update away. The pause at TWAIT below relies on it: with an update
    // still pending it would end with 26.
    EXPECT_EQ(Raw(24, "A", 1).code, 21) << "the OIA: input inhibited";
    RawCall oia = Raw(13, std::string(103, '#'), 103);
    EXPECT_EQ(oia.code, 4) << "busy";
    EXPECT_EQ(oia.data.substr(9, 8), "X SYSTEM");
    EXPECT_EQ(oia.data[91], '\x20') << "system wait";
    ASSERT_EQ(Raw(9, "NWAIT", 5).code, 0);
    EXPECT_EQ(Raw(4, "", 0).code, 4) << "NWAIT does not wait";
    ASSERT_EQ(Raw(9, "TWAIT,IPAUSE", 12).code, 0);
    EXPECT_EQ(Raw(4, "", 0).code, 4) << "TWAIT waits until the bridge's timeout";
    // The pause is counted in half seconds, so 1 is the shortest; it runs out with 0 because
    // nothing happens meanwhile.
    EXPECT_EQ(Raw(18, "", 1).code, 0) << "no host output within half a second";
    ASSERT_EQ(Keys(L"@R"), 0);
    EXPECT_EQ(Raw(18, "", 20).code, 26) << "Reset changed the OIA, still pending";
    // Clears the pending update, so that the next 21 belongs to the operator error and its Reset.
    EXPECT_EQ(Raw(24, "A", 1).code, 21);

    // An operator error: waiting does not clear it.
    ASSERT_EQ(Call(40, L"", 0, 3).position, 0);
    EXPECT_EQ(Keys(L"x"), 5);
    // Returns 5 although TWAIT is still set: no answer from the host could free this lock, it
    // takes a Reset.
    EXPECT_EQ(Raw(4, "", 0).code, 5);
    EXPECT_EQ(Raw(13, std::string(103, '#'), 103).data.substr(9, 8), "X PROT  ");
    ASSERT_EQ(Keys(L"@R"), 0);
    // The lock and the Reset both changed the OIA since the last query, and one 21 reports them
    // together.
    EXPECT_EQ(Raw(24, "A", 1).code, 21);
    EXPECT_EQ(Raw(25, "A", 1).code, 0);
    EXPECT_EQ(Raw(24, "A", 1).code, 8) << "stopped";
}

}  // namespace
