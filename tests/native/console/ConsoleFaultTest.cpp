// The console over a library whose calls crash, hang until ended, overrun their buffer or lose
// the process they run in: the box for each (none for a library the user ended), rows left as
// they were, the console going on (and ending after a crash inside itself), one call at a time
// while a call runs, and text the code page cannot hold refused before any call.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "console/Catalogue.h"
#include "console/Messages.h"
#include "tests/native/console/ConsoleFakes.h"

namespace {

using console::RowId;
using console_testing::Rows;
using hllapi::CallFault;
using hllapi::FaultKind;
using platform::BoxStyle;
using Lines = std::vector<std::wstring>;

const std::wstring kLibrary = L"C:\\emulator\\whllapi.dll";
const std::wstring kBox = L"box RAVURO_ROZ_UDIVUD";

// A library that answers code 0, writing 1234 into the length, or ends the call with the next
// fault given; while a call runs it can do what the test asks (as a window would that gets a
// click meanwhile).
class FaultingLoader final : public hllapi::LibraryLoader {
  public:
    std::deque<CallFault> faults;
    std::function<void()> during;
    std::vector<std::string> buffers;  // what each call was given
    int loads = 0;

    hllapi::LoadResult Load() override {
        ++loads;
        hllapi::LoadResult result;
        result.path = kLibrary;
        result.entry = std::make_unique<Entry>(*this);
        return result;
    }

  private:
    class Entry final : public hllapi::EntryPoint {
      public:
        explicit Entry(FaultingLoader& loader) : loader_(loader) {}
        void Call(std::int32_t*, char*, std::int32_t*, std::int32_t*) override {}
        CallFault CallWith(std::int32_t*, std::string& buffer, std::int32_t* length,
                           std::int32_t* position) override {
            loader_.buffers.push_back(buffer);
            if (loader_.during) loader_.during();
            *length = 1234;
            *position = 0;
            if (loader_.faults.empty()) return {};
            CallFault fault = loader_.faults.front();
            loader_.faults.pop_front();
            return fault;
        }

      private:
        FaultingLoader& loader_;
    };
};

struct Harness {
    FaultingLoader loader;
    testing_support::FakeCodePage codePage;
    hllapi::Binding binding{loader, codePage};
    console_testing::Log log;
    console_testing::LogBoxes boxes{log};
    console_testing::LogViewer viewer{log};
    console_testing::LogShell shell{log};
    console_testing::LogObserver observer{log};
    console::Console console{binding, boxes, viewer, shell};

    Harness() { console.SetObserver(&observer); }
    Rows Snapshot() const {
        return {console.Row(RowId::Data), console.Row(RowId::Length), console.Row(RowId::Code)};
    }
    void Choose(int position) {
        console.cboFunction_Click(position);
        log.lines.clear();
    }
};

CallFault Fault(FaultKind kind) {
    CallFault fault;
    fault.kind = kind;
    fault.library = kLibrary;
    switch (kind) {
        case FaultKind::Crashed:
            fault.exceptionCode = 0xC0000005;
            fault.detail = L"exception 0xC0000005: access violation writing 0x00000000";
            fault.libraryEnded = true;
            break;
        case FaultKind::Ended:
            fault.detail = L"no answer";
            fault.libraryEnded = true;
            break;
        case FaultKind::Overran:
            fault.overrunBytes = 4096;
            fault.bufferBytes = 4001;
            break;
        case FaultKind::HostFailed:
            fault.detail = L"the host program is not there";
            fault.libraryEnded = true;
            break;
        case FaultKind::BrokeHost:
            fault.detail = L"the host sent bytes that are not a message (a length of 2147483647 "
                           L"bytes)";
            fault.libraryEnded = true;
            break;
        case FaultKind::None:
            break;
    }
    return fault;
}

// What the host client reports for a library that crashed on a thread of its own before the call.
CallFault BetweenCalls() {
    CallFault fault = Fault(FaultKind::Crashed);
    fault.betweenCalls = true;
    fault.detail = L"the library crashed between calls, on a thread of its own: " + fault.detail;
    return fault;
}

// In every operation: the box for the fault (none for a library the user ended), no row
// written, no viewer, the focus back on the list; then the next Execute is answered, by a library
// loaded afresh where the fault ended it.
TEST(ConsoleFaults, EachFaultIsToldAndNothingIsWritten) {
    for (FaultKind kind :
         {FaultKind::Crashed, FaultKind::Ended, FaultKind::Overran, FaultKind::HostFailed,
          FaultKind::BrokeHost}) {
        for (int position = 0; position < 8; ++position) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << static_cast<int>(kind) << " position " << position);
            Harness h;
            h.Choose(position);
            const CallFault fault = Fault(kind);
            h.loader.faults = {fault};
            const Rows before = h.Snapshot();
            h.console.cmdExecute_Click(position);
            if (kind == FaultKind::Ended) {
                EXPECT_TRUE(h.log.boxes.empty());
                EXPECT_EQ(h.log.lines, (Lines{L"focus"}));
            } else {
                ASSERT_EQ(h.log.boxes.size(), 1u);
                EXPECT_EQ(h.log.boxes[0].text,
                          console::CallFaultMessage(console::Catalogue()[position].text, fault));
                EXPECT_EQ(h.log.boxes[0].style, BoxStyle::Plain);
                EXPECT_EQ(h.log.lines, (Lines{kBox, L"focus"}));
            }
            EXPECT_TRUE(h.Snapshot() == before);
            EXPECT_TRUE(h.log.viewed.empty());
            EXPECT_EQ(h.log.ended, 0);

            h.log.lines.clear();
            h.console.cmdExecute_Click(position);
            EXPECT_EQ(h.loader.loads, fault.libraryEnded ? 2 : 1);
            EXPECT_EQ(h.loader.buffers.size(), 2u);
            EXPECT_EQ(h.console.Row(RowId::Code).text, L"0");
        }
    }
}

// A library that ran inside the console may have damaged it: the box, then the end, and not
// even the focus after it.
TEST(ConsoleFaults, ACrashInsideTheConsoleEndsItAfterTheBox) {
    for (int position : {0, 3, 7}) {
        SCOPED_TRACE(position);
        Harness h;
        h.Choose(position);
        CallFault fault = Fault(FaultKind::Crashed);
        fault.inProcess = true;
        fault.libraryEnded = false;
        h.loader.faults = {fault};
        const Rows before = h.Snapshot();
        h.console.cmdExecute_Click(position);
        ASSERT_EQ(h.log.boxes.size(), 1u);
        EXPECT_EQ(h.log.boxes[0].text,
                  console::CallFaultMessage(console::Catalogue()[position].text, fault));
        EXPECT_EQ(h.log.lines, (Lines{kBox, L"end"}));
        EXPECT_TRUE(h.Snapshot() == before);
    }
}

// A click or a choice of entry that reaches the window while a call runs (the window keeps
// answering meanwhile) starts nothing and changes no row; typing is kept.
TEST(ConsoleFaults, WhileACallRunsNoSecondCallStartsAndNoEntryIsChosen) {
    Harness h;
    h.Choose(2);
    h.console.UserEdited(RowId::Data, L"@E");
    h.log.lines.clear();
    bool calling = false;
    h.loader.during = [&] {
        calling = h.console.Calling();
        h.console.cmdExecute_Click(2);
        h.console.cmdExecute_Click(0);
        h.console.cboFunction_Click(3);
    };
    h.console.cmdExecute_Click(2);
    EXPECT_TRUE(calling);
    EXPECT_FALSE(h.console.Calling());
    EXPECT_EQ(h.loader.buffers.size(), 1u);
    EXPECT_EQ(h.console.Row(RowId::Data).caption, L"Send Key String:");
    EXPECT_EQ(h.log.lines, (Lines{L"text code 0", L"focus"}));

    // Once it is over the next click is taken.
    h.loader.during = nullptr;
    h.console.cmdExecute_Click(2);
    EXPECT_EQ(h.loader.buffers.size(), 2u);
}

struct TextCase {
    const char* what;
    std::wstring typed;
    std::wstring notHeld;  // empty: sent
};

// In each operation whose data row is sent: what the code page cannot hold is named, nothing is
// called and no row changes; what it holds is sent byte for byte.
TEST(ConsoleFaults, TextTheCodePageCannotHoldIsRefusedBeforeAnyCall) {
    // The fake code page holds what is below 256, and the euro sign.
    const TextCase texts[] = {
        {"CJK", L"ABC\u6F22\u5B57DEF", L"\u6F22\u5B57"},
        {"emoji, a surrogate pair", L"x\U0001F600y", L"\U0001F600"},
        {"each character named once", L"\u6F22-\u6F22-\u20AC-\u0100", L"\u6F22\u0100"},
        {"the code page's own characters", L"Gr\u00FC\u00DFe\u20AC", L""},
    };
    for (int position : {2, 4, 6}) {
        for (const TextCase& k : texts) {
            SCOPED_TRACE(testing::Message() << "position " << position << " " << k.what);
            Harness h;
            h.Choose(position);
            h.console.UserEdited(RowId::Data, k.typed);
            h.log.lines.clear();
            const Rows before = h.Snapshot();
            h.console.cmdExecute_Click(position);
            if (k.notHeld.empty()) {
                ASSERT_EQ(h.loader.buffers.size(), 1u);
                EXPECT_EQ(h.loader.buffers[0].substr(0, 6),
                          "Gr\xFC\xDF"
                          "e\x80");
                EXPECT_TRUE(h.log.boxes.empty());
                continue;
            }
            EXPECT_TRUE(h.loader.buffers.empty());
            EXPECT_EQ(h.loader.loads, 0);
            ASSERT_EQ(h.log.boxes.size(), 1u);
            EXPECT_EQ(h.log.boxes[0].text,
                      console::NotHeldMessage(h.console.Row(RowId::Data).caption, k.notHeld));
            EXPECT_EQ(h.log.lines, (Lines{kBox, L"focus"}));
            EXPECT_TRUE(h.Snapshot() == before);
        }
    }
}

TEST(ConsoleFaultTexts, NameWhatHappenedAndWhatFollows) {
    struct Case {
        const char* what;
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {"not held", console::NotHeldMessage(L"Search String:", L"\u6F22\U0001F600\u200B"),
         L"The text in the Search String field holds characters that the ANSI code page of this "
         L"system cannot hold: \"\u6F22\" (U+6F22), \"\U0001F600\" (U+1F600), \"\u200B\" (U+200B)."
         L"\r\n\r\nThe emulator reads text in that code page only; sent, these characters would "
         L"arrive as question marks. Replace or remove them, then try again.\r\n\r\nNothing was "
         L"sent to the emulator."},
        {"crash in the host",
         console::CallFaultMessage(L"Copy Presentation Space", Fault(FaultKind::Crashed)),
         L"Copy Presentation Space could not be completed.\r\n\r\nThe emulator library "
         L"C:\\emulator\\whllapi.dll crashed during the call: exception 0xC0000005: access "
         L"violation writing 0x00000000.\r\n\r\nThe library ran in a process of its own, which "
         L"has been ended: the library's session state is lost. The next call starts the "
         L"library afresh (connect again before the other functions). Nothing was written to "
         L"the fields."},
        {"crash between calls", console::CallFaultMessage(L"Send Key", BetweenCalls()),
         L"Send Key could not be run.\r\n\r\nThe emulator library C:\\emulator\\whllapi.dll "
         L"failed before this call: the library crashed between calls, on a thread of its own: "
         L"exception 0xC0000005: access violation writing 0x00000000.\r\n\r\nThe library ran "
         L"in a process of its own, which has been ended: the library's session state is lost. "
         L"The next call starts the library afresh (connect again before the other functions). "
         L"Nothing was written to the fields."},
        {"wrote into the host's pipe",
         console::CallFaultMessage(L"Send Key", Fault(FaultKind::BrokeHost)),
         L"Send Key could not be run.\r\n\r\nThe emulator library C:\\emulator\\whllapi.dll "
         L"broke the process it runs in: the host sent bytes that are not a message (a length "
         L"of 2147483647 bytes).\r\n\r\nThat is a fault of the library. The process has been "
         L"ended and the library's session state is lost; the next call starts the library "
         L"afresh (connect again before the other functions). Nothing was written to the "
         L"fields."},
        {"overrun",
         console::CallFaultMessage(L"Copy Presentation Space", Fault(FaultKind::Overran)),
         L"Copy Presentation Space could not be completed.\r\n\r\nThe emulator library "
         L"C:\\emulator\\whllapi.dll wrote 4096 bytes past the end of the 4001-byte buffer it "
         L"was given, a fault of the library.\r\n\r\nThe call's results were discarded: nothing "
         L"was written to the fields."},
        {"ended by the user", console::CallFaultMessage(L"Send Key", Fault(FaultKind::Ended)), L""},
        {"hung, whole seconds", console::HungCallText(L"Send Key", kLibrary, 30000),
         L"Send Key has not returned from the emulator library C:\\emulator\\whllapi.dll in 30 "
         L"seconds.\r\n\r\nChoose Retry to wait another 30 seconds, or Cancel to end the "
         L"library. Ending it loses the library's session state, and nothing is written to the "
         L"fields; the next call starts the library afresh."},
    };
    for (const Case& k : cases) EXPECT_EQ(k.text, k.expected) << k.what;
    // The time in the question, as it was given.
    EXPECT_NE(console::HungCallText(L"Pause", kLibrary, 1000).find(L" in 1 second."),
              std::wstring::npos);
    EXPECT_NE(console::HungCallText(L"Pause", kLibrary, 2500).find(L" in 2.5 seconds."),
              std::wstring::npos);
    // A crash inside the console says that the console ends.
    CallFault inside = Fault(FaultKind::Crashed);
    inside.inProcess = true;
    EXPECT_NE(
        console::CallFaultMessage(L"Send Key", inside).find(L"it ends when this message is closed"),
        std::wstring::npos);
    EXPECT_NE(console::CallFaultMessage(L"Send Key", Fault(FaultKind::HostFailed))
                  .find(L"failed: the host program is not there."),
              std::wstring::npos);
}

}  // namespace
