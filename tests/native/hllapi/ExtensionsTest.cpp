// The extension entry points' semantics: version negotiation, registration, the asynchronous
// task table with a fake poster and a synchronous call the test releases, and the blocking hook.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hllapi/Codes.h"
#include "hllapi/Extensions.h"
#include "hllapi/Functions.h"

namespace ext = hllapi::ext;
namespace fn = hllapi::fn;
namespace rc = hllapi::rc;

namespace {

TEST(Negotiation, AnswersEachVersionAsked) {
    struct Case {
        std::uint16_t asked;
        std::int32_t code;
        std::uint16_t offered;
    } cases[] = {
        {ext::MakeVersion(1, 0), 0, ext::MakeVersion(1, 0)},
        {ext::MakeVersion(1, 1), 0, ext::MakeVersion(1, 1)},
        // Above what we offer: our highest, and the application decides.
        {ext::MakeVersion(1, 2), 0, ext::MakeVersion(1, 1)},
        {ext::MakeVersion(2, 0), 0, ext::MakeVersion(1, 1)},
        // 2.0 is the word 0x0002, below 1.1's 0x0101: the order is by number, not by word.
        {0x0002, 0, ext::MakeVersion(1, 1)},
        {ext::MakeVersion(0, 9), ext::kVersionNotSupported, ext::MakeVersion(1, 1)},
        {0, ext::kVersionNotSupported, ext::MakeVersion(1, 1)},
    };
    for (const Case& c : cases) {
        const ext::Negotiation got = ext::Negotiate(c.asked);
        EXPECT_EQ(got.code, c.code) << ext::VersionText(c.asked);
        EXPECT_EQ(got.version, c.offered) << ext::VersionText(c.asked);
    }
    EXPECT_EQ(ext::VersionText(ext::MakeVersion(1, 1)), "1.1");
    EXPECT_EQ(ext::VersionText(0x0A02), "2.10");
}

TEST(Registration, StartupFillsTheDataAndCountsUntilCleanup) {
    ext::Registration registration;
    char data[ext::kDataBytes + 1];
    std::memset(data, 'x', sizeof data);
    EXPECT_FALSE(registration.Cleanup()) << "no Startup yet";
    EXPECT_EQ(registration.Startup(ext::MakeVersion(1, 1), data, "Simulated session"), 0);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 1);
    EXPECT_STREQ(data + 2, "Simulated session");
    EXPECT_EQ(data[ext::kDataBytes - 1], '\0') << "the description is zero-filled";
    EXPECT_EQ(data[ext::kDataBytes], 'x') << "nothing past WHLLAPIDATA";
    EXPECT_EQ(registration.Startup(ext::MakeVersion(1, 0), data, "again"), 0);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(registration.Registered(), 2);
    EXPECT_TRUE(registration.Cleanup());
    EXPECT_TRUE(registration.Cleanup());
    EXPECT_FALSE(registration.Cleanup());
}

TEST(Registration, RefusalsRegisterNothing) {
    ext::Registration registration;
    char data[ext::kDataBytes];
    EXPECT_EQ(registration.Startup(ext::MakeVersion(0, 5), data, "d"), ext::kVersionNotSupported);
    EXPECT_EQ(data[0], 1) << "the refusal says what is offered";
    EXPECT_EQ(data[1], 1);
    EXPECT_EQ(registration.Startup(ext::MakeVersion(1, 1), nullptr, "d"), ext::kInvalid);
    EXPECT_EQ(registration.Registered(), 0);
}

TEST(Registration, LongDescriptionIsCutAndEnded) {
    char data[ext::kDataBytes];
    ext::FillData(data, ext::kHighestVersion, std::string(300, 'd'));
    EXPECT_EQ(std::strlen(data + 2), ext::kDescriptionBytes - 1);
}

struct Posted {
    void* window;
    std::uintptr_t task;
    std::int32_t function;
    std::int32_t code;
};

class FakePoster final : public ext::Poster {
  public:
    void Post(void* window, std::uintptr_t task, std::int32_t function,
              std::int32_t code) override {
        std::lock_guard<std::mutex> guard(lock);
        posted.push_back({window, task, function, code});
        changed.notify_all();
    }
    // Waits until n messages have been posted (each test's calls all end).
    std::vector<Posted> WaitFor(std::size_t n) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return posted.size() >= n; });
        return posted;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Posted> posted;
};

// A synchronous entry point that holds each call until the test opens it, answering with the
// code it is set to and recording what it was given.
class HeldLibrary {
  public:
    void Call(std::int32_t* function, char* data, std::int32_t* length, std::int32_t* position) {
        std::unique_lock<std::mutex> guard(lock);
        seen.push_back({*function, data ? std::string(data) : std::string(), *length});
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
        *length = 77;
        *position = code;
    }
    void Open() {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
    void WaitForCalls(std::size_t n) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return seen.size() >= n; });
    }
    struct Seen {
        std::int32_t function;
        std::string data;
        std::int32_t length;
    };
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::int32_t code = 0;
    std::vector<Seen> seen;
};

class Async : public ::testing::Test {
  protected:
    FakePoster poster;
    HeldLibrary library;
    // Reset by a test to wait for the workers.
    std::unique_ptr<ext::AsyncTasks> owned = std::make_unique<ext::AsyncTasks>(
        poster, [this](std::int32_t* f, char* d, std::int32_t* l, std::int32_t* p) {
            library.Call(f, d, l, p);
        });
    ext::AsyncTasks& tasks = *owned;
    int window = 0;
};

TEST_F(Async, CompletedTaskWritesBackAndPostsItsCode) {
    std::int32_t function = fn::kStartHostNotification, length = 0, code = -1;
    char data[] = "AB";
    library.code = rc::kOk;
    const std::uintptr_t task = tasks.Start(&window, &function, data, &length, &code);
    ASSERT_NE(task, 0u);
    library.WaitForCalls(1);
    EXPECT_EQ(library.seen[0].function, fn::kStartHostNotification);
    EXPECT_EQ(library.seen[0].data, "AB") << "the call works on a copy of the caller's bytes";
    EXPECT_EQ(code, -1) << "nothing is written back before the call ends";
    library.Open();
    const std::vector<Posted> posted = poster.WaitFor(1);
    EXPECT_EQ(posted[0].window, &window);
    EXPECT_EQ(posted[0].task, task);
    EXPECT_EQ(posted[0].function, fn::kStartHostNotification);
    EXPECT_EQ(posted[0].code, rc::kOk);
    EXPECT_EQ(code, rc::kOk);
    EXPECT_EQ(tasks.Cancel(task, fn::kStartHostNotification), ext::kAlready);
}

TEST_F(Async, CancelledTaskPostsCancelAndLeavesTheCallerAlone) {
    std::int32_t function = fn::kWait, length = 5, code = -1;
    library.code = rc::kBusy;
    const std::uintptr_t task = tasks.Start(&window, &function, nullptr, &length, &code);
    ASSERT_NE(task, 0u);
    library.WaitForCalls(1);
    EXPECT_EQ(tasks.Cancel(task, fn::kStartHostNotification), ext::kInvalid) << "another function";
    EXPECT_EQ(tasks.Cancel(task, fn::kWait), 0);
    const std::vector<Posted> posted = poster.WaitFor(1);
    EXPECT_EQ(posted[0].task, task);
    EXPECT_EQ(posted[0].code, ext::kCancelled);
    EXPECT_EQ(tasks.Cancel(task, fn::kWait), ext::kAlready);
    library.Open();
    owned.reset();
    EXPECT_EQ(poster.posted.size(), 1u) << "the call's own end posts nothing more";
    EXPECT_EQ(code, -1);
    EXPECT_EQ(length, 5);
}

TEST_F(Async, CancelAllEndsEveryRunningTask) {
    std::int32_t wait = fn::kWait, notify = fn::kStartHostNotification, length = 0, a = 0, b = 0;
    char data[] = "AB";
    const std::uintptr_t first = tasks.Start(&window, &wait, nullptr, &length, &a);
    const std::uintptr_t second = tasks.Start(&window, &notify, data, &length, &b);
    EXPECT_NE(first, second);
    library.WaitForCalls(2);
    tasks.CancelAll();
    const std::vector<Posted> posted = poster.WaitFor(2);
    EXPECT_EQ(posted[0].code, ext::kCancelled);
    EXPECT_EQ(posted[1].code, ext::kCancelled);
    library.Open();
}

TEST_F(Async, RefusesWhatItCannotStart) {
    struct Case {
        const char* what;
        bool window;
        std::int32_t function;
        bool data;
        std::int32_t code;
    } cases[] = {
        {"no window", false, fn::kWait, true, rc::kParameterError},
        {"no asynchronous form", true, fn::kCopyPresentationSpace, true, rc::kNotSupported},
        {"not a function", true, 9999, true, rc::kNotSupported},
        {"Start Host Notification without its session bytes", true, fn::kStartHostNotification,
         false, rc::kParameterError},
    };
    for (const Case& c : cases) {
        std::int32_t function = c.function, length = 0, code = -1;
        char data[] = "AB";
        EXPECT_EQ(tasks.Start(c.window ? &window : nullptr, &function, c.data ? data : nullptr,
                              &length, &code),
                  0u)
            << c.what;
        EXPECT_EQ(code, c.code) << c.what;
    }
    std::int32_t function = fn::kWait, length = 0;
    EXPECT_EQ(tasks.Start(&window, &function, nullptr, &length, nullptr), 0u);
    EXPECT_EQ(tasks.Cancel(0, fn::kWait), ext::kInvalid);
    EXPECT_EQ(tasks.Cancel(12345, fn::kWait), ext::kInvalid) << "never started";
    EXPECT_TRUE(library.seen.empty());
}

// Blocking hook of the calling thread only.
void* const kHook = reinterpret_cast<void*>(0x1234);
void* const kOther = reinterpret_cast<void*>(0x5678);

TEST(BlockingHooks, EachThreadKeepsItsOwn) {
    EXPECT_EQ(ext::BlockingHooks::Set(kHook), nullptr);
    EXPECT_EQ(ext::BlockingHooks::Set(kOther), kHook);
    EXPECT_EQ(ext::BlockingHooks::Set(nullptr), nullptr) << "a null hook changes nothing";
    EXPECT_EQ(ext::BlockingHooks::Current(), kOther);
    void* seenElsewhere = kHook;
    std::thread([&] { seenElsewhere = ext::BlockingHooks::Current(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_TRUE(ext::BlockingHooks::Unhook());
    EXPECT_EQ(ext::BlockingHooks::Current(), nullptr);
    EXPECT_FALSE(ext::BlockingHooks::IsBlocking());
    EXPECT_EQ(ext::BlockingHooks::CancelBlockingCall(), ext::kInvalid);
}

}  // namespace
