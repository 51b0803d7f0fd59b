// The argument rules over any field texts, the buffer they lead to, and the whole engine driven
// by an emulator that writes anything at all back. No count beyond the 16-bit interface is
// sent, no buffer is shorter than its count + 1, and what comes back is shown as it came.
#include <cstdint>
#include <string>
#include <vector>

#include "console/ArgumentRules.h"
#include "console/Console.h"
#include "console/FieldText.h"
#include "fuzz/FuzzSupport.h"
#include "hllapi/ReturnCodes.h"
#include "tests/native/support/Fakes.h"

namespace {

using console::Argument;
using console::Refusal;

// The code page is built on first use and kept for the whole run. It is const, so every input
// shares it and none can change it for the next.
const testing_support::FakeCodePage& Codes() {
    static const testing_support::FakeCodePage codes;
    return codes;
}

// Works out the expected count again from NumericValue and RoundToInt32 and holds CountRule to it.
// A positive number in the length text wins over the data: "5" with 70000 characters of data must
// give 5, not a refusal for long data.
void CheckCountRule(const std::wstring& lengthText, const std::wstring& dataSent) {
    Argument count = console::CountRule(lengthText, dataSent);
    double value = console::NumericValue(lengthText);
    // Zero, a negative number and NaN all fail this test and leave the count to the size of the
    // data.
    if (value > 0) {
        std::optional<std::int32_t> rounded = console::RoundToInt32(value);
        if (!rounded || *rounded > console::kMaxCount) {
            FUZZ_CHECK(count.refusal == Refusal::CountOutOfRange);
        } else {
            // A fraction that rounds to 0 stays a count of 0; it does not fall back to the data's
            // size.
            FUZZ_CHECK(!count.Refused() && count.value == *rounded);
        }
    } else if (dataSent.size() > static_cast<std::size_t>(console::kMaxCount)) {
        FUZZ_CHECK(count.refusal == Refusal::DataTooLong);
    } else {
        FUZZ_CHECK(!count.Refused() && count.value == static_cast<std::int32_t>(dataSent.size()));
    }
    if (!count.Refused()) {
        FUZZ_CHECK(count.value >= 0 && count.value <= console::kMaxCount);
        // The buffer for that count: the text, then zeros up to at least count + 1 bytes.
        std::size_t textBytes = 0;
        // The buffer must hold the larger of text and count, plus one byte. Three bytes of text
        // with a count of 10 need at least 11 bytes, zero from byte 3 on; ten bytes of text with a
        // count of 3 also need 11.
        std::string buffer = hllapi::MarshalBuffer(Codes(), dataSent, count.value, &textBytes);
        std::string ansi = Codes().ToAnsi(dataSent);
        FUZZ_CHECK(textBytes == ansi.size());
        FUZZ_CHECK(buffer.size() >= textBytes + 1);
        FUZZ_CHECK(buffer.size() >= static_cast<std::size_t>(count.value) + 1);
        FUZZ_CHECK(buffer.compare(0, textBytes, ansi) == 0);
        FUZZ_CHECK(buffer.find_first_not_of('\0', textBytes) == std::string::npos);
    }
}

// Unlike the count, a position has no data to fall back on: text without a positive number must
// give the default unchanged, whatever its value.
void CheckPositionRule(const std::wstring& codeText, std::int32_t defaultPosition) {
    Argument position = console::PositionRule(codeText, defaultPosition);
    double value = console::NumericValue(codeText);
    if (value > 0) {
        std::optional<std::int32_t> rounded = console::RoundToInt32(value);
        if (!rounded) {
            FUZZ_CHECK(position.refusal == Refusal::PositionOutOfRange);
        } else {
            FUZZ_CHECK(!position.Refused() && position.value == *rounded && *rounded >= 0);
        }
    } else {
        FUZZ_CHECK(!position.Refused() && position.value == defaultPosition);
    }
}

// The list grows over all the steps of one run, so a check compares its size with the size taken
// before the call.
class RecordingBoxes final : public platform::MessageBoxes {
public:
    std::vector<std::wstring> texts;
    void Show(const std::wstring& text, const std::wstring&, platform::BoxStyle) override {
        texts.push_back(text);
    }
};

class RecordingViewer final : public viewer::TextViewer {
public:
    std::vector<std::wstring> shown;
    void ShowText(const std::wstring& s) override { shown.push_back(s); }
};

class Shell final : public console::ConsoleShell {
public:
    bool ended = false;
    void FocusFunctionList() override {}
    void EndProgramNow() override { ended = true; }
};

// What the misbehaving emulator wrote back on the last call.
struct Answer {
    // Cleared before each execution, so an answer left from an earlier step cannot pass for a new
    // one.
    bool called = false;
    std::int32_t length = 0;
    std::int32_t position = 0;
};

// The engine through a few executions, each against an emulator that overwrites the whole
// buffer it was given and both numbers with whatever the input says.
void DriveConsole(FuzzedDataProvider& in) {
    testing_support::FakeLoader loader;
    for (int i = in.ConsumeIntegralInRange<int>(0, 2); i > 0; --i) {
        loader.failures.push_back(static_cast<hllapi::CallFailure>(in.ConsumeIntegralInRange<int>(1, 3)));
    }
    Answer answer;
    loader.behaviour = [&in, &answer](std::int32_t*, char* data, std::int32_t* length,
                                      std::int32_t* position) {
        // The console guarantees max(text, count) + 1 bytes; all of them get overwritten.
        std::size_t n = std::strlen(data);
        // Both lengths are read before anything is overwritten. With "abc" and a length of 10, n
        // is 10 and the loops write bytes 0 to 10, which is 11 bytes, the last one the buffer is
        // sure to have.
        if (*length > 0 && static_cast<std::size_t>(*length) > n) n = static_cast<std::size_t>(*length);
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: std::memset(data, 0, n + 1); break;
            case 1:
                // Gives bytes 0x80 to 0xFF and then 0x80 again, never a zero, so the buffer comes
                // back without a terminator.
                for (std::size_t i = 0; i <= n; ++i) data[i] = static_cast<char>(0x80 + i % 128);
                break;
            case 2:
                for (std::size_t i = 0; i <= n; ++i) data[i] = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
                break;
            default: break;  // leaves the buffer alone
        }
        // The length changes first because the position may copy it on the next line; the answer
        // is stored after both, as the console will see them.
        if (in.ConsumeBool()) *length = fuzzing::EdgyInt32(in);
        *position = in.ConsumeBool() ? fuzzing::EdgyInt32(in) : *length;
        answer = {true, *length, *position};
    };
    hllapi::Binding binding(loader, Codes());
    RecordingBoxes boxes;
    RecordingViewer viewer;
    Shell shell;
    // Declared last, so it is destroyed before the objects it was given.
    console::Console console(binding, boxes, viewer, shell);
    console.cboFunction_Click(0);

    for (int step = 0; step < 8 && in.remaining_bytes() > 0 && !shell.ended; ++step) {
        int position = in.ConsumeIntegralInRange<int>(-1, 8);
        console.cboFunction_Click(position);
        if (in.ConsumeBool()) console.UserEdited(console::RowId::Data, fuzzing::WideText(in, 300));
        if (in.ConsumeBool()) console.UserEdited(console::RowId::Length, fuzzing::WideText(in, 40));
        if (in.ConsumeBool()) console.UserEdited(console::RowId::Code, fuzzing::WideText(in, 40));

        // Sizes before the execution; the checks below look only at what this step adds.
        std::size_t calls = loader.seen.size();
        std::size_t boxesBefore = boxes.texts.size();
        std::size_t viewsBefore = viewer.shown.size();
        answer = {};
        console.cmdExecute_Click(position);
        // No new call reached the emulator, so there is no answer to compare.
        if (loader.seen.size() == calls) continue;  // refused, failed or no function
        FUZZ_CHECK(loader.seen.size() == calls + 1 && answer.called);
        const testing_support::SeenCall& call = loader.seen.back();
        FUZZ_CHECK(call.length >= 0 && call.length <= console::kMaxCount);
        // Once the program has ended, the rows, boxes and viewer are not checked.
        if (shell.ended) break;
        // The code row shows exactly what came back.
        FUZZ_CHECK(console.Row(console::RowId::Code).text == std::to_wstring(answer.position));
        if (call.function == 6 || call.function == 7) {
            FUZZ_CHECK(console.Row(console::RowId::Length).text == std::to_wstring(answer.length));
        }
        // Reported once when not 0, with the report's own text.
        if (answer.position == 0) {
            FUZZ_CHECK(boxes.texts.size() == boxesBefore);
        } else {
            FUZZ_CHECK(boxes.texts.size() == boxesBefore + 1);
            FUZZ_CHECK(boxes.texts.back() == hllapi::ReturnCodeMessage(answer.position));
        }
        // For this function the box and the viewer are independent: code 0 gives only the view, 1
        // only the box, and any other code both. The view is 4000 characters whatever length came
        // back.
        if (call.function == 5) {
            FUZZ_CHECK(viewer.shown.size() == viewsBefore + (answer.position != 1 ? 1 : 0));
            if (answer.position != 1) FUZZ_CHECK(viewer.shown.back().size() == 4000);
        } else {
            FUZZ_CHECK(viewer.shown.size() == viewsBefore);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order of the draws is the format of an input: moving one changes what saved inputs mean.
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        std::wstring lengthText = fuzzing::WideText(in, 200);
        std::wstring codeText = fuzzing::WideText(in, 200);
        std::size_t dataChars = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, 70000) : 0;
        std::wstring dataSent = fuzzing::WideText(in, 2000);
        // Pads with blanks and never shortens, so a small input can still reach data longer than
        // the largest count.
        if (dataSent.size() < dataChars) dataSent.resize(dataChars, L' ');
        CheckCountRule(lengthText, dataSent);
        CheckPositionRule(codeText, fuzzing::EdgyInt32(in));
    } else {
        DriveConsole(in);
    }
    return 0;
}
