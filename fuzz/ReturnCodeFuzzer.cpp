// The report of any 32-bit return code: four lines joined by CR LF, the code in decimal as it
// came back (minus sign, no leading zeros), and the table's text in upper case.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "hllapi/ReturnCodes.h"

namespace {

class CountingBoxes final : public platform::MessageBoxes {
public:
    int shown = 0;
    std::wstring text, caption;
    platform::BoxStyle style = platform::BoxStyle::Critical;
    void Show(const std::wstring& t, const std::wstring& c, platform::BoxStyle s) override {
        ++shown;
        text = t;
        caption = c;
        style = s;
    }
};

// The decimal text of a code, digit by digit, without the library's formatting.
std::wstring Decimal(std::int32_t code) {
    std::int64_t v = code;
    bool negative = v < 0;
    if (negative) v = -v;
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + v % 10));
        v /= 10;
    } while (v > 0);
    return negative ? L"-" + digits : digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::int32_t code = fuzzing::EdgyInt32(in);
    if (in.ConsumeBool()) code = in.ConsumeIntegralInRange<std::int32_t>(-50, 10050);

    std::wstring message = hllapi::ReturnCodeMessage(code);
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = message.find(L"\r\n", start);
        lines.push_back(message.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) break;
        start = end + 2;
    }
    FUZZ_CHECK(lines.size() == 4);
    for (const std::wstring& line : lines) {
        FUZZ_CHECK(line.find(L'\r') == std::wstring::npos && line.find(L'\n') == std::wstring::npos);
    }
    FUZZ_CHECK(lines[0] == L"The function returned error code" + Decimal(code));
    FUZZ_CHECK(lines[1].empty());
    FUZZ_CHECK(lines[2] == L"The return code is defined as: ");
    std::wstring text = hllapi::ReturnCodeText(code);
    FUZZ_CHECK(!text.empty());
    std::wstring upper;
    for (wchar_t c : text) {
        FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        upper.push_back(c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c);
    }
    FUZZ_CHECK(lines[3] == upper);
    // Only the table's own codes have their own text.
    bool known = (code >= 1 && code <= 43) || (code >= 301 && code <= 311) || code == 9998 ||
                 code == 9999;
    if (!known) FUZZ_CHECK(text == L"Unknow Error");

    CountingBoxes boxes;
    hllapi::DecodeMessage(code, boxes);
    FUZZ_CHECK(boxes.shown == (code == 0 ? 0 : 1));
    if (code != 0) {
        FUZZ_CHECK(boxes.text == message);
        FUZZ_CHECK(boxes.caption == platform::ApplicationTitle);
        FUZZ_CHECK(boxes.style == platform::BoxStyle::Plain);
    }
    return 0;
}
