// The two views of a copied screen over any screen text: always 48 lines of a fixed length
// ending CR LF, each cell what the screen holds there, and nothing past position 3840.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "tests/native/support/Fakes.h"
#include "viewer/ScreenViews.h"

namespace {

// The checks themselves need no coverage feedback; without it a run is several times faster.
#define HC_NO_COVERAGE __attribute__((no_sanitize("coverage")))

using viewer::ScreenAsHex;
using viewer::ScreenAsText;
using viewer::ScreenCells;
using viewer::ScreenColumns;
using viewer::ScreenRows;

// A double-byte code page: characters from U+0100 take two bytes (lead 0x81-0xFE, trail), so
// the dump has more bytes than the screen has positions.
class DoubleByteCodePage final : public platform::CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override {
        std::string out;
        for (wchar_t c : text) {
            unsigned u = static_cast<unsigned>(c) & 0xFFFF;
            if (u < 0x100) {
                out.push_back(static_cast<char>(u));
            } else {
                out.push_back(static_cast<char>(0x81 + (u >> 8) % 0x7E));
                out.push_back(static_cast<char>(u & 0xFF));
            }
        }
        return out;
    }
    std::wstring FromAnsi(std::string_view bytes) const override {
        std::wstring out;
        for (char b : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
        return out;
    }
};

HC_NO_COVERAGE std::vector<std::wstring> Lines(const std::wstring& view) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < view.size()) {
        std::size_t end = view.find(L"\r\n", start);
        FUZZ_CHECK(end != std::wstring::npos);  // every line, the last too, ends in CR LF
        lines.push_back(view.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Walked by position, not split at CR LF: a CR or an LF of the screen shows as a space, and a
// line that let one through would still be found.
HC_NO_COVERAGE void CheckText(const std::wstring& s) {
    std::wstring view = ScreenAsText(s);
    std::size_t at = 0;
    for (int n = 1; n <= ScreenRows; ++n) {
        std::wstring head = L"Line " + std::to_wstring(n) + (n < 10 ? L":  " : L": ");
        FUZZ_CHECK(view.size() >= at + head.size() + ScreenColumns + 2);
        FUZZ_CHECK(view.compare(at, head.size(), head) == 0);
        at += head.size();
        for (int column = 0; column < ScreenColumns; ++column) {
            std::size_t i = static_cast<std::size_t>((n - 1) * ScreenColumns + column);
            wchar_t expected =
                i < s.size() && static_cast<std::uint32_t>(s[i]) >= 0x20 ? s[i] : L' ';
            FUZZ_CHECK(view[at++] == expected);
        }
        FUZZ_CHECK(view.compare(at, 2, L"\r\n") == 0);
        at += 2;
    }
    FUZZ_CHECK(at == view.size());
    // No zero: the rich-text box would end its text there.
    FUZZ_CHECK(view.find(L'\0') == std::wstring::npos);
}

HC_NO_COVERAGE void CheckHex(const std::wstring& s, const platform::CodePage& codePage) {
    std::wstring view = ScreenAsHex(s, codePage);
    std::vector<std::wstring> lines = Lines(view);
    FUZZ_CHECK(lines.size() == static_cast<std::size_t>(ScreenRows));
    std::size_t shown = s.size() < static_cast<std::size_t>(ScreenCells) ? s.size() : ScreenCells;
    std::string bytes = codePage.ToAnsi(std::wstring_view(s).substr(0, shown));
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    for (int row = 0; row < ScreenRows; ++row) {
        const std::wstring& line = lines[static_cast<std::size_t>(row)];
        // 20 groups of 4 two-character cells, single spaces between the groups.
        FUZZ_CHECK(line.size() == 20 * 8 + 19);
        for (int column = 0; column < ScreenColumns; ++column) {
            std::size_t at = static_cast<std::size_t>(column * 2 + column / 4);
            if (column % 4 == 3 && column != ScreenColumns - 1) FUZZ_CHECK(line[at + 2] == L' ');
            std::size_t i = static_cast<std::size_t>(row * ScreenColumns + column);
            if (i < bytes.size()) {
                unsigned code = static_cast<unsigned char>(bytes[i]);
                FUZZ_CHECK(line[at] == (code < 16 ? L' ' : kDigits[code >> 4]));
                FUZZ_CHECK(line[at + 1] == kDigits[code & 0xF]);
            } else {
                FUZZ_CHECK(line[at] == L' ' && line[at + 1] == L' ');
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const testing_support::FakeCodePage singleByte;
    static const DoubleByteCodePage doubleByte;
    bool twoBytes = in.ConsumeBool();
    const platform::CodePage& codePage =
        twoBytes ? static_cast<const platform::CodePage&>(doubleByte) : singleByte;
    // Mostly the 4000 characters a copy gives, sometimes shorter or longer.
    std::size_t length = in.ConsumeBool() ? 4000 : in.ConsumeIntegralInRange<std::size_t>(0, 8000);
    std::wstring s = fuzzing::WideText(in, length);
    if (s.size() < length && in.ConsumeBool()) s.resize(length, static_cast<wchar_t>(length % 256));
    CheckText(s);
    CheckHex(s, codePage);
    // Whatever follows position 3840 never shows.
    if (s.size() > static_cast<std::size_t>(ScreenCells)) {
        std::wstring other = s.substr(0, ScreenCells) + std::wstring(s.size() - ScreenCells, L'\x7F');
        FUZZ_CHECK(ScreenAsText(s) == ScreenAsText(other));
        FUZZ_CHECK(ScreenAsHex(s, codePage) == ScreenAsHex(other, codePage));
    }
    return 0;
}
