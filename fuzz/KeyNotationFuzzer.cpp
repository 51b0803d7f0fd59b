// The shared key notation under any bytes: what it reads writes back to the same bytes, a fault
// is an @ or a control byte with only tokens before it, and the bridge's actions exist for
// exactly the strings whose every key it presses. The bytes are a heap block of exactly their
// size, so a read past the string is an AddressSanitizer report.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "emulators/s3270/KeyActions.h"
#include "fuzz/FuzzSupport.h"
#include "hllapi/KeyNotation.h"
#include "tests/native/support/Fakes.h"

namespace {

using Latin1 = testing_support::Latin1CodePage;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> exact(new char[size]);
    if (size > 0) std::memcpy(exact.get(), data, size);
    std::string_view keys(exact.get(), size);
    hllapi::KeyTokens parsed = hllapi::TokenizeKeys(keys);
    std::size_t typed = 0;
    bool pressed = true;
    if (parsed.ok) {
        FUZZ_CHECK(parsed.tokens.size() <= size);
        std::string back;
        std::size_t next = 0;
        for (const hllapi::KeyToken& token : parsed.tokens) {
            // Each token starts where the one before it ended, and is its own notation.
            FUZZ_CHECK(token.offset == next);
            std::string one = hllapi::Notation(token);
            FUZZ_CHECK(!one.empty());
            FUZZ_CHECK(keys.substr(token.offset, one.size()) == one);
            next += one.size();
            back += one;
            if (token.key == hllapi::Key::Character) {
                ++typed;
            } else if (!s3270::StepFor(token)) {
                pressed = false;
            }
        }
        FUZZ_CHECK(back == keys);
    } else {
        FUZZ_CHECK(parsed.tokens.empty());
        FUZZ_CHECK(parsed.faultAt < size);
        unsigned char at = static_cast<unsigned char>(keys[parsed.faultAt]);
        FUZZ_CHECK(at == '@' || at < 0x20 || at == 0x7F);
        // Everything before the fault reads as keys.
        FUZZ_CHECK(hllapi::TokenizeKeys(keys.substr(0, parsed.faultAt)).ok);
    }

    static const Latin1 codePage;
    auto steps = s3270::ParseKeyString(keys, codePage);
    FUZZ_CHECK(steps.has_value() == (parsed.ok && pressed));
    if (steps) {
        std::size_t characters = 0;
        for (const s3270::KeyStep& step : *steps) {
            FUZZ_CHECK(step.IsTyping() != step.text.empty());
            characters += step.text.size();
        }
        FUZZ_CHECK(characters == typed);
    }
    return 0;
}
