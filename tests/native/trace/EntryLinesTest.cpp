// The trace's lines for the entry points beside WinHLLAPI: each is the line as written, and
// parses back to the statement that replays it.
#include <gtest/gtest.h>

#include <string>

#include "emulators/trace/EntryLines.h"
#include "emulators/trace/Recorder.h"
#include "hllapi/Extensions.h"
#include "script/Parser.h"
#include "tests/native/support/Fakes.h"

namespace {

namespace ext = hllapi::ext;
using script::StatementKind;

// Times are in microseconds. The start, 1500000, is printed as +1500 ms; none of the lines
// expected below show the 34 us between start and end.
const trace::Stamp kStamp{12, 1500000, 1500034};

// Parses one line by itself and expects one statement without an error. If no statement comes
// back, the caller gets a default one, so reading its kind stays valid after the failure is
// reported.
script::Statement Parsed(const std::string& line) {
    testing_support::FakeCodePage codePage;
    script::ParseResult parsed = script::ParseScript("trace.hls", line, codePage);
    EXPECT_FALSE(parsed.error) << line << parsed.error->Text();
    EXPECT_EQ(parsed.script.statements.size(), 1u) << line;
    return parsed.script.statements.empty() ? script::Statement{} : parsed.script.statements[0];
}

// The checks after the loop pick cases by index, 1 for the refused startup and 4 for startnotify,
// so a new case belongs at the end.
TEST(EntryLines, EachIsAScriptLineThatReplays) {
    struct Case {
        std::string line;
        const char* written;
        StatementKind kind;
    } const cases[] = {
        {trace::StartupLine(ext::MakeVersion(1, 1), 0, ext::MakeVersion(1, 1), "Sim \"A\"", kStamp),
         "startup 1.1 -> rc 0 version 1.1  # +1500 ms thread 12, \"Sim \\\"A\\\"\"\r\n",
         StatementKind::Startup},
        {trace::StartupLine(ext::MakeVersion(0, 9), ext::kVersionNotSupported, ext::MakeVersion(1, 1), "Sim", kStamp),
         "startup 0.9 -> rc 0xF004  # +1500 ms thread 12\r\n", StatementKind::Startup},
        {trace::CleanupLine(1, kStamp), "cleanup -> result 1  # +1500 ms thread 12\r\n",
         StatementKind::Cleanup},
        {trace::AsyncLine(4, "", 0, 0, 3, 0, kStamp),
         "async wait  # +1500 ms thread 12, task 0x3\r\n", StatementKind::Async},
        {trace::AsyncLine(23, "AP", 2, 0, 0x1F, 0, kStamp),
         "async startnotify P  # +1500 ms thread 12, task 0x1F\r\n", StatementKind::Async},
        {trace::AsyncLine(5, "", 0, 0, 0, 10, kStamp),
         "async copyps -> rc 10  # +1500 ms thread 12, not started\r\n", StatementKind::Async},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, c.written);
        EXPECT_EQ(Parsed(c.line).kind, c.kind) << c.line;
    }
    // A refused startup keeps the version asked for, 0.9, and its code as the first expectation.
    // The 1.1 also passed to StartupLine is not written.
    const script::Statement refused = Parsed(cases[1].line);
    EXPECT_EQ(refused.version, ext::MakeVersion(0, 9));
    EXPECT_EQ(refused.expectations[0].number, ext::kVersionNotSupported);
    // The written line shows just P, yet the parsed call holds both bytes, AP, as they were given
    // to AsyncLine.
    EXPECT_EQ(Parsed(cases[4].line).call.data, "AP");
}

}  // namespace

namespace {

class FakeFile : public trace::LineWriter {
  public:
    // Copies the view into a string of its own, so the entry outlives the recorder's buffer.
    void Write(std::string_view lines) override { writes.emplace_back(lines); }
    std::vector<std::string> writes;
};

TEST(EntryLines, ALineOfItsOwnEndsItsThreadsPollAndFollowsAPause) {
    FakeFile file;
    trace::Recorder recorder(file, {});
    trace::CallRecord busy;
    busy.function = 4;  // Wait, answered busy: a poll begins
    busy.returnCode = 4;
    busy.result = 4;
    recorder.Record(busy, {1, 0, 1000});
    ASSERT_EQ(file.writes.size(), 1u);
    // rfind with position 0 matches at the start of the text alone, which makes this a prefix
    // check.
    EXPECT_EQ(file.writes[0].rfind("# trace: waiting: wait -> rc 4", 0), 0u) << file.writes[0];
    // The poll ended at 1000 us and this line starts at 500000 us, so the gap of 499000 us becomes
    // pause 499, stamped +1 ms, where the gap began.
    recorder.Line(trace::CleanupLine(1, {1, 500000, 500010}), {1, 500000, 500010});
    ASSERT_EQ(file.writes.size(), 2u);
    // The poll's line, the program's wait as a pause, then the line itself, in one write.
    EXPECT_EQ(file.writes[1],
              "wait -> rc 4 length 0  # +0 ms thread 1 1000 us\r\n"
              "pause 499  # +1 ms thread 1\r\n"
              "cleanup -> result 1  # +500 ms thread 1\r\n");
}

}  // namespace
