// The console against an emulator library that misbehaves: codes and lengths beyond every
// range, the code in the wrong argument, nothing written at all, and the whole buffer
// overwritten with zeros or high bytes. The console stays up, shows what came back in
// decimal, reports the code, and the viewer shows every byte.
#include <string>
#include <vector>

#include "platform/WideText_win.h"
#include "tests/e2e/robustness/RobustnessSupport_win.h"

using namespace robustness;

namespace {

constexpr int kConnect = 0, kSendKey = 2, kCopy = 3, kSearch = 4, kQuery = 5, kSetCursor = 7;

struct ReturnCase {
    const wchar_t* misbehave;
    int function;              // list position
    const wchar_t* lengthRow;  // what the length row shows afterwards
    const wchar_t* codeRow;
    const wchar_t* meaning;    // line 4 of the report; null: no box
};

const ReturnCase kReturnCases[] = {
    {L"rc=-1", kConnect, L"1", L"-1", L"UNKNOW ERROR"},
    {L"rc=-2147483648", kConnect, L"1", L"-2147483648", L"UNKNOW ERROR"},
    {L"rc=65536", kConnect, L"1", L"65536", L"UNKNOW ERROR"},
    {L"rc=2147483647", kConnect, L"1", L"2147483647", L"UNKNOW ERROR"},
    {L"rc=3", kConnect, L"1", L"3", L"UNKNOW ERROR"},
    {L"rc=10000", kConnect, L"1", L"10000", L"UNKNOW ERROR"},
    {L"rc=9999", kConnect, L"1", L"9999", L"INVALID ROW OR COLUMN CODE"},
    // Lengths beyond every range, both ends.
    {L"len=2147483647", kQuery, L"2147483647", L"0", nullptr},
    {L"len=-2147483648", kQuery, L"-2147483648", L"0", nullptr},
    {L"len=-1;rc=24", kSearch, L"-1", L"24", L"FIELD OR STRING NOT FOUND"},
    // The code written into the length: the position argument comes back as it went.
    {L"rcinlen;rc=7", kQuery, L"7", L"0", nullptr},
    {L"rcinlen;rc=24", kSearch, L"24", L"1", L"NOT CONNECTED"},
    // Nothing written: every argument comes back as the console sent it.
    {L"nothing", kQuery, L"0", L"0", nullptr},
    {L"nothing", kSearch, L"7", L"1", L"NOT CONNECTED"},
    {L"nothing", kSetCursor, L"N/A", L"1862", L"UNKNOW ERROR"},
    // A buffer overwritten to its last byte, its zero included, and a huge length.
    {L"fill=high;len=99999", kSendKey, L"0", L"0", nullptr},
    {L"fill=zeros;rc=-7", kSearch, L"7", L"-7", L"UNKNOW ERROR"},
};

class MisbehavingEmulatorE2e : public RobustnessE2e,
                               public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(MisbehavingEmulatorE2e, ShowsWhatCameBackAndReportsTheCode) {
    const ReturnCase& k = GetParam();
    Launch(L"misbehaving", k.misbehave);
    for (int run = 0; run < 2; ++run) {  // and once more: the console is still usable
        ASSERT_TRUE(console.Choose(k.function));
        ASSERT_TRUE(console.Click(c.execute));
        if (k.meaning) {
            EXPECT_EQ(TakeBox(), Report(k.codeRow, k.meaning)) << run;
        } else {
            EXPECT_TRUE(NoBoxOpen()) << run;
        }
        EXPECT_EQ(Row(kLength), k.lengthRow) << run;
        EXPECT_EQ(Row(kCode), k.codeRow) << run;
        ExpectAlive();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MisbehavingEmulatorE2e, ::testing::ValuesIn(kReturnCases));

// The 3840 cells of a dump line by line: group of four cells, single spaces between groups.
std::wstring DumpLine(const std::string& bytes, std::size_t row) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring line;
    for (std::size_t column = 0; column < 80; ++column) {
        unsigned code = static_cast<unsigned char>(bytes[row * 80 + column]);
        line.push_back(code < 16 ? L' ' : kDigits[code >> 4]);
        line.push_back(kDigits[code & 0xF]);
        if (column % 4 == 3 && column != 79) line.push_back(L' ');
    }
    return line;
}

std::wstring TextLine(const std::wstring& characters, std::size_t row) {
    std::wstring head = L"Line " + std::to_wstring(row + 1) + (row + 1 < 10 ? L":  " : L": ");
    std::wstring line = characters.substr(row * 80, 80);
    for (wchar_t& ch : line) {
        if (ch == L'\0') ch = L' ';
    }
    return head + line;
}

struct ScreenCase {
    const wchar_t* misbehave;
    const wchar_t* meaning;  // the report before the viewer; null: none
    const wchar_t* code;
    std::string bytes;       // the 4000 bytes the library left in the buffer
};

std::string HighBytes() {
    std::string bytes(4000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x80 + i % 0x80);
    return bytes;
}

class MisbehavingScreenE2e : public RobustnessE2e,
                             public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(MisbehavingScreenE2e, TheViewerShowsEveryByte) {
    const ScreenCase& k = GetParam();
    Launch(L"misbehaving", k.misbehave);
    const std::wstring characters = platform::WideFromAnsi(k.bytes);
    ASSERT_EQ(characters.size(), 4000u) << "a single-byte ANSI code page, " << GetACP();
    for (const wchar_t* view : {L"Text", L"Hex"}) {
        ASSERT_TRUE(console.Choose(kCopy));
        ASSERT_TRUE(console.Click(c.execute));
        if (k.meaning) {
            EXPECT_EQ(TakeBox(), Report(k.code, k.meaning));
        }
        EXPECT_EQ(Row(kCode), k.code);
        std::vector<std::wstring> lines;
        ASSERT_TRUE(e2e::ReadView(console, view, lines)) << view;
        ASSERT_GE(lines.size(), 48u) << view;
        for (std::size_t row = 0; row < 48; ++row) {
            std::wstring expected = view[0] == L'H' ? DumpLine(k.bytes, row) : TextLine(characters, row);
            ASSERT_EQ(lines[row], expected) << view << " line " << row + 1;
        }
        // Nothing after the 48 lines but the end of the last one.
        for (std::size_t row = 48; row < lines.size(); ++row) EXPECT_EQ(lines[row], L"") << view;
        ExpectAlive();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MisbehavingScreenE2e,
    ::testing::Values(ScreenCase{L"fill=zeros", nullptr, L"0", std::string(4000, '\0')},
                      ScreenCase{L"fill=high", nullptr, L"0", HighBytes()},
                      ScreenCase{L"fill=high;rc=-5", L"UNKNOW ERROR", L"-5", HighBytes()},
                      ScreenCase{L"nothing", nullptr, L"0", std::string(4000, ' ')}));

}  // namespace
