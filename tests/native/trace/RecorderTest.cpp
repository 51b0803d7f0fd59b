// The recorder's lines, call by call: what the trace file holds after each call of a poll that
// settles, one that never does, two threads polling at once, a program's own wait, and a
// program that crashes in the middle of a poll; and that what it holds replays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulators/trace/Recorder.h"
#include "hllapi/Codes.h"
#include "hllapi/Functions.h"
#include "script/Parser.h"
#include "tests/native/support/Fakes.h"
#include "tests/native/trace/TraceRecords.h"

namespace {

using trace::CallRecord;
using trace_testing::Record;

// The trace file: every write kept apart, so a test sees what each call added.
class FakeFile : public trace::LineWriter {
  public:
    // Adds one entry for each call, so the size of writes counts writes and not lines. The view is
    // copied, because it need not outlive the call.
    void Write(std::string_view lines) override { writes.emplace_back(lines); }
    // Joins the writes with nothing between them, since the lines already carry their own \r\n.
    std::string Text() const {
        std::string text;
        for (const std::string& w : writes) text += w;
        return text;
    }
    std::vector<std::string> writes;
};

// Uses the size of the keys both as the length passed in and as the length that came back, so
// "SLOW@E" is written with length 6 and stays in the short sendkey form.
CallRecord Key(const std::string& keys, std::int32_t rc = 0) {
    return Record(hllapi::fn::kSendKey, keys, static_cast<std::int32_t>(keys.size()), 0, rc,
                  static_cast<std::int32_t>(keys.size()));
}

// Leaves the record's before and after buffers unset, so the line has no data part and the
// scenarios compare just the code, the length and the timing.
CallRecord Screen(std::int32_t rc) {
    return Record(hllapi::fn::kCopyPresentationSpace, "", 0, 0, rc, 0);
}

// The found position travels in lengthAfter, which is why a hit at 1841 is written as length 1841
// and a miss as length 0. The start position 1 does not show in the line.
CallRecord Search(const std::string& text, std::int32_t rc, std::int32_t found) {
    return Record(hllapi::fn::kSearchPresentationSpace, text,
                  static_cast<std::int32_t>(text.size()), 1, rc, found);
}

// One call that returned (or, with finish, the end of the process), and what the file gained
// by it: nothing, or whole lines in one write.
struct Step {
    // Polls are kept by thread, so this number decides which open poll a call can continue or end.
    std::uint32_t thread = 1;
    CallRecord call;
    // Both times are microseconds on one clock. A poll's span runs from the startUs of its first
    // call to the endUs of its last: 1000 to 1501200 is 1500200 us, printed as 1501 ms because the
    // count is rounded up.
    std::int64_t startUs = 0;
    std::int64_t endUs = 0;
    // Compared exactly, line ends included. When it is empty, the step must cause no write at all,
    // as for a repeated waiting answer inside a poll.
    std::string written;
    // When set, the test calls Finish on the recorder and ignores the thread, call and times of
    // this step.
    bool finish = false;
};

// One run of a recorder from its first call on. The name is shown with any failure through
// SCOPED_TRACE, since all the scenarios share one loop.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
    // The file as a script: its statements' texts, with within where a poll became one line.
    std::vector<std::string> replayed;
};

// Builds a step that ends the process. An empty argument states that this Finish adds nothing, as
// in the second of two in a row, when the first has already written the open polls.
Step Finish(std::string written) {
    Step step;
    step.finish = true;
    step.written = std::move(written);
    return step;
}

// Each scenario is checked twice: step by step for the bytes a call adds, then as a whole by
// parsing the joined file. The pause threshold shows in the numbers: a call ending at 100 us and
// the next starting at 20099 leave 19999 us and no pause, while 20199 to 40199 is exactly 20000 us
// and gives pause 20. A process that crashes is a scenario without a Finish step, so its open poll
// leaves just the waiting comment.
TEST(RecorderTest, EachCallAddsWhatItCanAlreadyTellAndTheFileReplays) {
    const Scenario scenarios[] = {
        {"a poll that settles is one line with the answer the program took",
         {
             {1, Key("SLOW@E"), 0, 500,
              "sendkey \"SLOW@E\" -> rc 0 length 6  # +0 ms thread 1 500 us\r\n"},
             {1, Screen(4), 1'000, 1'100,
              "# trace: waiting: copyps -> rc 4 length 0  # +1 ms thread 1 100 us\r\n"},
             {1, Screen(4), 51'000, 51'100, ""},
             {1, Screen(4), 101'000, 101'100, ""},
             // 1501 ms seen: twice that and a second, rounded up to 100 ms.
             {1, Screen(0), 1'501'000, 1'501'200,
              "copyps -> rc 0 length 0 within 4100  # +1 ms thread 1, 4 calls in 1501 ms\r\n"},
             {1, Key("@3"), 1'501'300, 1'501'400,
              "sendkey \"@3\" -> rc 0 length 2  # +1501 ms thread 1 100 us\r\n"},
         },
         {"sendkey \"SLOW@E\" -> rc 0 length 6", "copyps -> rc 0 length 0 within 4100",
          "sendkey \"@3\" -> rc 0 length 2"}},

        {"a poll that never settles ends with the answer the program moved on with",
         {
             {1, Screen(4), 0, 100,
              "# trace: waiting: copyps -> rc 4 length 0  # +0 ms thread 1 100 us\r\n"},
             {1, Screen(5), 400'000, 400'100, ""},
             {1, Key("@R"), 400'200, 400'300,
              "copyps -> rc 5 length 0 within 1900  # +0 ms thread 1, 2 calls in 401 ms\r\n"
              "sendkey \"@R\" -> rc 0 length 2  # +400 ms thread 1 100 us\r\n"},
         },
         {"copyps -> rc 5 length 0 within 1900", "sendkey \"@R\" -> rc 0 length 2"}},

        {"one waiting answer alone is its own line, without within",
         {
             {1, Key("@E", 5), 0, 100,
              "# trace: waiting: sendkey \"@E\" -> rc 5 length 2  # +0 ms thread 1 100 us\r\n"},
             {1, Key("@R"), 200, 300,
              "sendkey \"@E\" -> rc 5 length 2  # +0 ms thread 1 100 us\r\n"
              "sendkey \"@R\" -> rc 0 length 2  # +0 ms thread 1 100 us\r\n"},
         },
         {"sendkey \"@E\" -> rc 5 length 2", "sendkey \"@R\" -> rc 0 length 2"}},

        {"a search asked until its text is there is a poll",
         {
             {1, Search("READY", 24, 0), 0, 50,
              "# trace: waiting: search \"READY\" -> rc 24 length 0  # +0 ms thread 1 50 us\r\n"},
             {1, Search("READY", 24, 0), 50'000, 50'050, ""},
             {1, Search("READY", 0, 1841), 100'000, 100'050,
              "search \"READY\" -> rc 0 length 1841 within 1300  # +0 ms thread 1, 3 calls in "
              "101 ms\r\n"},
         },
         {"search \"READY\" -> rc 0 length 1841 within 1300"}},

        {"the same call answered at once each time is each its own line",
         {
             {1, Key("@E"), 0, 100, "sendkey \"@E\" -> rc 0 length 2  # +0 ms thread 1 100 us\r\n"},
             {1, Key("@E"), 200, 300,
              "sendkey \"@E\" -> rc 0 length 2  # +0 ms thread 1 100 us\r\n"},
         },
         {"sendkey \"@E\" -> rc 0 length 2", "sendkey \"@E\" -> rc 0 length 2"}},

        {"a program's own wait is a pause before the later call, a shorter gap nothing",
         {
             {1, Key("a"), 0, 100, "sendkey \"a\" -> rc 0 length 1  # +0 ms thread 1 100 us\r\n"},
             {1, Key("b"), 20'099, 20'199,
              "sendkey \"b\" -> rc 0 length 1  # +20 ms thread 1 100 us\r\n"},
             {1, Key("c"), 40'199, 40'299,
              "pause 20  # +20 ms thread 1\r\n"
              "sendkey \"c\" -> rc 0 length 1  # +40 ms thread 1 100 us\r\n"},
             // A wait before a poll comes before its waiting comment; one after it, after its line.
             {1, Screen(4), 1'040'299, 1'040'399,
              "pause 1000  # +40 ms thread 1\r\n"
              "# trace: waiting: copyps -> rc 4 length 0  # +1040 ms thread 1 100 us\r\n"},
             {1, Screen(0), 2'040'399, 2'040'499,
              "copyps -> rc 0 length 0 within 3100  # +1040 ms thread 1, 2 calls in 1001 ms\r\n"},
             {1, Key("d"), 2'540'499, 2'540'599,
              "pause 500  # +2040 ms thread 1\r\n"
              "sendkey \"d\" -> rc 0 length 1  # +2540 ms thread 1 100 us\r\n"},
         },
         {"sendkey \"a\" -> rc 0 length 1", "sendkey \"b\" -> rc 0 length 1", "pause 20",
          "sendkey \"c\" -> rc 0 length 1", "pause 1000", "copyps -> rc 0 length 0 within 3100",
          "pause 500", "sendkey \"d\" -> rc 0 length 1"}},

        {"two threads polling at once are two polls, and one's calls never end the other's",
         {
             {1, Screen(4), 0, 100,
              "# trace: waiting: copyps -> rc 4 length 0  # +0 ms thread 1 100 us\r\n"},
             {2, Screen(4), 200, 300,
              "# trace: waiting: copyps -> rc 4 length 0  # +0 ms thread 2 100 us\r\n"},
             {2, Key("x"), 400, 500,
              "copyps -> rc 4 length 0  # +0 ms thread 2 100 us\r\n"
              "sendkey \"x\" -> rc 0 length 1  # +0 ms thread 2 100 us\r\n"},
             {1, Screen(4), 600, 700, ""},
             {2, Screen(4), 800, 900,
              "# trace: waiting: copyps -> rc 4 length 0  # +0 ms thread 2 100 us\r\n"},
             {1, Screen(0), 1'000, 1'100,
              "copyps -> rc 0 length 0 within 1100  # +0 ms thread 1, 3 calls in 2 ms\r\n"},
             {2, Screen(0), 1'200, 1'300,
              "copyps -> rc 0 length 0 within 1100  # +0 ms thread 2, 2 calls in 1 ms\r\n"},
         },
         {"copyps -> rc 4 length 0", "sendkey \"x\" -> rc 0 length 1",
          "copyps -> rc 0 length 0 within 1100", "copyps -> rc 0 length 0 within 1100"}},

        {"a program that crashes in the middle of a poll leaves its first answer as a comment",
         {
             {1, Key("SLOW@E"), 0, 500,
              "sendkey \"SLOW@E\" -> rc 0 length 6  # +0 ms thread 1 500 us\r\n"},
             {1, Screen(4), 1'000, 1'100,
              "# trace: waiting: copyps -> rc 4 length 0  # +1 ms thread 1 100 us\r\n"},
             {1, Screen(4), 51'000, 51'100, ""},
         },
         {"sendkey \"SLOW@E\" -> rc 0 length 6"}},

        {"a process that ends in the middle of polls gets their lines, in the order they began",
         {
             {2, Screen(4), 0, 100,
              "# trace: waiting: copyps -> rc 4 length 0  # +0 ms thread 2 100 us\r\n"},
             {1, Search("READY", 24, 0), 200, 300,
              "# trace: waiting: search \"READY\" -> rc 24 length 0  # +0 ms thread 1 100 us\r\n"},
             {2, Screen(4), 1'000, 1'100, ""},
             Finish("copyps -> rc 4 length 0 within 1100  # +0 ms thread 2, 2 calls in 2 ms\r\n"
                    "search \"READY\" -> rc 24 length 0  # +0 ms thread 1 100 us\r\n"),
             Finish(""),
         },
         {"copyps -> rc 4 length 0 within 1100", "search \"READY\" -> rc 24 length 0"}},
    };
    testing_support::FakeCodePage codePage;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new file and recorder for each scenario, because open polls and the end of the last
        // call carry over from step to step and would otherwise leak into the next scenario's
        // pauses and counts. The empty second argument means no secrets to mask.
        FakeFile file;
        trace::Recorder recorder(file, {});
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& step = scenario.steps[i];
            // Taken before the step runs, so the checks below see what this step alone added,
            // whatever earlier steps wrote.
            const std::size_t before = file.writes.size();
            if (step.finish) {
                // Writes the polls still open on any thread, in the order they began and not by
                // thread number: thread 2's copyps comes before thread 1's search.
                recorder.Finish();
            } else {
                // The stamp is thread, start and end, in that order. A call may write the line of
                // an earlier poll ahead of its own, and both must arrive in the same write.
                recorder.Record(step.call, {step.thread, step.startUs, step.endUs});
            }
            // Nothing, or one write of whole lines.
            if (step.written.empty()) {
                EXPECT_EQ(file.writes.size(), before) << "step " << i;
            } else {
                // Must stop the test on failure, because back() on an empty vector is undefined.
                ASSERT_EQ(file.writes.size(), before + 1) << "step " << i;
                EXPECT_EQ(file.writes.back(), step.written) << "step " << i;
            }
        }
        // The waiting comments are in this text too, and they must give no statements. Otherwise a
        // settled poll would replay twice, once from its comment and once from its final line.
        script::ParseResult parsed = script::ParseScript("trace.hls", file.Text(), codePage);
        ASSERT_FALSE(parsed.error) << parsed.error->Text();
        std::vector<std::string> texts;
        for (const script::Statement& statement : parsed.script.statements) {
            // A statement's text ends before the trailing comment, so the times and thread numbers
            // do not appear in replayed.
            texts.push_back(statement.text);
        }
        // Compares order as well as content. With two threads, the statements stand in the order
        // they were written, which for a poll is when it ended and not when it began.
        EXPECT_EQ(texts, scenario.replayed);
    }
}

// The answer depends on the pair of function and code, not on the code alone: kNotFound means
// waiting for the two searches but not for kFindFieldPosition, and kSendKey waits on kInhibited
// but not on kParameterError. A pair wrongly counted as waiting would hold its line back and fold
// repeated calls into one.
TEST(RecorderTest, WaitingAnswersAreBusyLockedAndASearchNotFoundYet) {
    struct Case {
        std::int32_t function, rc;
        bool waiting;
    };
    const Case cases[] = {
        {hllapi::fn::kCopyPresentationSpace, hllapi::rc::kBusy, true},
        {hllapi::fn::kSendKey, hllapi::rc::kInhibited, true},
        {hllapi::fn::kWait, hllapi::rc::kBusy, true},
        {hllapi::fn::kSearchPresentationSpace, hllapi::rc::kNotFound, true},
        {hllapi::fn::kSearchField, hllapi::rc::kNotFound, true},
        {hllapi::fn::kCopyPresentationSpace, hllapi::rc::kOk, false},
        {hllapi::fn::kFindFieldPosition, hllapi::rc::kNotFound, false},
        {hllapi::fn::kConnect, hllapi::rc::kNotConnected, false},
        {hllapi::fn::kSendKey, hllapi::rc::kParameterError, false},
    };
    // The function number and code are printed on failure, because the cases have no names of
    // their own.
    for (const Case& c : cases) {
        EXPECT_EQ(trace::IsWaitingAnswer(c.function, c.rc), c.waiting)
            << c.function << " rc " << c.rc;
    }
}

TEST(RecorderTest, WithinIsTwiceWhatTheRecordingSawAndASecondInTenthsOfASecond) {
    struct Case {
        std::int64_t spanUs;
        std::int32_t within;
    };
    const Case cases[] = {
        {0, 1000},
        {1, 1100},
        {50'000, 1100},
        {1'000'000, 3000},
        {1'000'001, 3100},
        {-5, 1000},
        {std::int64_t{1} << 50, 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(trace::WithinFor(c.spanUs), c.within) << c.spanUs;
}

// Sends one value through three kinds of line: the keys of a call, the waiting comment that opens
// a poll, and the line that settles it. The comment counts as much as the others, since it is
// written to the same file.
TEST(RecorderTest, SecretsNeverReachTheFileWhatEverLineCarriesThem) {
    FakeFile file;
    // Each secret is the value first and then the name that stands for it in ${...}.
    trace::Recorder recorder(file, {{"pw42", "SECRET1"}});
    CallRecord screen = Screen(4);
    // Both buffers are 20 bytes long, so all of the new screen is compared. The trailing blanks
    // are the same in both, which is why the expected data ends right after the masked value.
    screen.before = std::string(20, ' ');
    screen.after = "Password: pw42      ";
    recorder.Record(Key("user1@Tpw42@E"), {1, 0, 100});
    recorder.Record(screen, {1, 200, 300});
    // The two fields change together, because a result that differs from the return code adds a
    // "returned" note to the line's comment.
    screen.returnCode = screen.result = 0;
    recorder.Record(screen, {1, 400, 500});
    const std::string text = file.Text();
    // Searches all the writes joined together, so a value left in any one of them fails here.
    EXPECT_EQ(text.find("pw42"), std::string::npos) << text;
    // The length stays 13, the size of the keys as sent, although the masked text is longer.
    // Masking changes how the data is written, not the recorded length.
    EXPECT_NE(text.find("sendkey \"user1@T${SECRET1}@E\" -> rc 0 length 13  # "), std::string::npos)
        << text;
    EXPECT_NE(
        text.find("# trace: waiting: copyps -> rc 4 length 0 data \"Password: ${SECRET1}\"  # "),
        std::string::npos)
        << text;
    // The leading \r\n ties the match to the start of a line, so text inside the waiting comment
    // cannot satisfy it. The poll spans 200 to 500 us, which gives within 1100.
    EXPECT_NE(
        text.find("\r\ncopyps -> rc 0 length 0 data \"Password: ${SECRET1}\" within 1100  # "),
        std::string::npos)
        << text;
}

}  // namespace
