// The shared dispatch of a WinHLLAPI export: the pointer checks, the exception boundary, the
// table's argument rules in their order, and what reaches a library's handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "hllapi/Dispatch.h"

namespace fn = hllapi::fn;
namespace rc = hllapi::rc;

namespace {

std::vector<std::int32_t> AllFunctions() {
    std::vector<std::int32_t> numbers;
    for (const hllapi::FunctionInfo& info : hllapi::Functions()) numbers.push_back(info.number);
    return numbers;
}

// A library that answers the numbers it is given with a code of its own and records each call
// that reaches it.
class RecordingLibrary final : public hllapi::Library {
  public:
    bool connected = true;
    // Every function of the table.
    std::vector<std::int32_t> answered = AllFunctions();
    std::int32_t code = 42;
    bool throws = false;

    struct Seen {
        std::int32_t function;
        char* data;
        std::int32_t* length;
        std::int32_t position;
    };
    std::vector<Seen> seen;

    bool Connected() const override { return connected; }
    bool Answers(std::int32_t function) const override {
        return std::find(answered.begin(), answered.end(), function) != answered.end();
    }
    std::int32_t Answer(const hllapi::Call& call) override {
        seen.push_back({call.info.number, call.data, call.length, call.position});
        if (throws) throw std::runtime_error("broken");
        return code;
    }
};

struct Arguments {
    bool nullData = false;
    bool nullLength = false;
    std::int32_t length = 5;
};

struct Outcome {
    std::int32_t returned = -1;
    std::int32_t position = -1;
    bool reached = false;
};

Outcome CallOn(RecordingLibrary& library, std::int32_t function, Arguments a,
               std::int32_t position = 77) {
    char data[8] = "abcdefg";
    std::int32_t length = a.length;
    std::int32_t f = function;
    std::int32_t p = position;
    std::size_t before = library.seen.size();
    Outcome o;
    o.returned = hllapi::Dispatch(library, &f, a.nullData ? nullptr : data,
                                  a.nullLength ? nullptr : &length, &p);
    o.position = p;
    o.reached = library.seen.size() > before;
    EXPECT_EQ(f, function) << "the function number was written";
    EXPECT_EQ(length, a.length) << "the dispatch wrote the length";
    return o;
}

TEST(Dispatch, TheRulesInTheirOrder) {
    struct Case {
        const char* what;
        std::int32_t function;
        bool connected;
        Arguments args;
        std::int32_t code;  // 42: the library's own answer
    } cases[] = {
        // clang-format off
        {"answered", fn::kSendKey, true, {}, 42},
        {"not in the table", 11, true, {}, rc::kNotSupported},
        {"not in the table, not connected", 98, false, {true, true, 0}, rc::kNotSupported},
        {"negative number", -1, true, {}, rc::kNotSupported},
        {"not connected", fn::kSendKey, false, {}, rc::kNotConnected},
        {"not connected comes before null pointers", fn::kSendKey, false, {true, true, 0},
         rc::kNotConnected},
        {"Connect needs no connection", fn::kConnect, false, {}, 42},
        {"Disconnect needs one", fn::kDisconnect, false, {}, rc::kNotConnected},
        {"null length where it is read", fn::kSendKey, true, {false, true, 5}, rc::kParameterError},
        {"null length where it is written", fn::kQueryCursorLocation, true, {false, true, 5},
         rc::kParameterError},
        {"null length where it is read and written", fn::kSearchPresentationSpace, true,
         {false, true, 5}, rc::kParameterError},
        {"null length where it is not used", fn::kCopyPresentationSpace, true, {false, true, 5},
         42},
        {"null length and data of Set Cursor", fn::kSetCursor, true, {true, true, 5}, 42},
        {"null length and data of Disconnect", fn::kDisconnect, true, {true, true, 5}, 42},
        {"null data read with a positive length", fn::kCopyStringToPresentationSpace, true,
         {true, false, 1}, rc::kParameterError},
        {"null data of Connect", fn::kConnect, false, {true, false, 1}, rc::kParameterError},
        {"null data read with length 0", fn::kSendKey, true, {true, false, 0}, 42},
        {"null data read with a negative length", fn::kSearchPresentationSpace, true,
         {true, false, INT_MIN}, 42},
        {"null buffer to write", fn::kCopyPresentationSpace, true, {true, false, 0},
         rc::kParameterError},
        {"null data of Query Cursor", fn::kQueryCursorLocation, true, {true, false, 0}, 42},
        {"null data of a name read whatever the length", fn::kQueryHostUpdate, false,
         {true, false, 0}, rc::kParameterError},
        {"null data of a code read whatever the length", fn::kFindFieldPosition, true,
         {true, false, -3}, rc::kParameterError},
        {"data read whatever the length, given", fn::kQueryHostUpdate, false, {false, false, 0},
         42},
    };  // clang-format on
    for (const auto& c : cases) {
        RecordingLibrary library;
        library.connected = c.connected;
        Outcome o = CallOn(library, c.function, c.args);
        EXPECT_EQ(o.returned, c.code) << c.what;
        EXPECT_EQ(o.position, c.code) << c.what;
        EXPECT_EQ(o.reached, c.code == 42) << c.what;
    }
}

TEST(Dispatch, AFunctionOfTheTableTheLibraryDoesNotAnswerIsNotSupported) {
    RecordingLibrary library;
    library.answered = {fn::kConnect};
    library.connected = false;
    // Not supported comes first, so a caller learns the function is missing, not the connection.
    EXPECT_EQ(CallOn(library, fn::kSetCursor, {}).returned, rc::kNotSupported);
    EXPECT_EQ(CallOn(library, fn::kConnect, {}).returned, 42);
}

TEST(Dispatch, TheHandlerSeesTheArgumentsAsPassed) {
    RecordingLibrary library;
    char data[4] = "xyz";
    std::int32_t length = 3;
    std::int32_t f = fn::kCopyStringToPresentationSpace;
    std::int32_t position = 1860;
    library.code = rc::kTruncated;
    EXPECT_EQ(hllapi::Dispatch(library, &f, data, &length, &position), rc::kTruncated);
    ASSERT_EQ(library.seen.size(), 1u);
    EXPECT_EQ(library.seen[0].function, fn::kCopyStringToPresentationSpace);
    EXPECT_EQ(library.seen[0].data, data);
    EXPECT_EQ(library.seen[0].length, &length);
    EXPECT_EQ(library.seen[0].position, 1860) << "the position goes in before the code replaces it";
    EXPECT_EQ(position, rc::kTruncated);
}

TEST(Dispatch, NullFunctionOrPositionPointer) {
    RecordingLibrary library;
    char data[2] = "A";
    std::int32_t length = 1;
    std::int32_t position = 77;
    EXPECT_EQ(hllapi::Dispatch(library, nullptr, data, &length, &position), rc::kParameterError);
    EXPECT_EQ(position, rc::kParameterError);
    // With nowhere to put the code, nothing is done at all.
    std::int32_t f = fn::kConnect;
    EXPECT_EQ(hllapi::Dispatch(library, &f, data, &length, nullptr), rc::kParameterError);
    EXPECT_TRUE(library.seen.empty());
}

TEST(Dispatch, AnythingThrownBecomesASystemError) {
    RecordingLibrary library;
    library.throws = true;
    Outcome o = CallOn(library, fn::kSendKey, {});
    EXPECT_TRUE(o.reached);
    EXPECT_EQ(o.returned, rc::kSystemError);
    EXPECT_EQ(o.position, rc::kSystemError);
}

TEST(Guarded, ServesALibraryThatForwardsEveryNumber) {
    // As a library that passes every call on, unknown numbers included, and returns what the
    // other library left in the position.
    std::vector<std::int32_t> forwarded;
    auto forward = [&](std::int32_t number) {
        forwarded.push_back(number);
        if (number == 13) throw std::runtime_error("the other library failed");
        return number * 2;
    };
    for (std::int32_t number : {4, 99, fn::kCopyPresentationSpace, -7}) {
        std::int32_t f = number;
        std::int32_t position = 0;
        EXPECT_EQ(hllapi::Guarded(&f, &position, forward), number * 2);
        EXPECT_EQ(position, number * 2);
    }
    std::int32_t f = 13;
    std::int32_t position = 0;
    EXPECT_EQ(hllapi::Guarded(&f, &position, forward), rc::kSystemError);
    EXPECT_EQ(position, rc::kSystemError);
    EXPECT_EQ(hllapi::Guarded(&f, nullptr, forward), rc::kParameterError);
    EXPECT_EQ(hllapi::Guarded(nullptr, &position, forward), rc::kParameterError);
    EXPECT_EQ(forwarded, (std::vector<std::int32_t>{4, 99, fn::kCopyPresentationSpace, -7, 13}));
}

// A library whose handler tells whether the export's lock is held while it runs.
class LockWatchingLibrary final : public hllapi::Library {
  public:
    explicit LockWatchingLibrary(std::mutex& lock) : lock_(lock) {}
    std::optional<bool> heldDuringAnswer;
    bool Connected() const override { return true; }
    bool Answers(std::int32_t) const override { return true; }
    std::int32_t Answer(const hllapi::Call&) override {
        bool free = false;
        // Another thread may not take the lock while a call is answered.
        std::thread probe([&] {
            free = lock_.try_lock();
            if (free) lock_.unlock();
        });
        probe.join();
        heldDuringAnswer = !free;
        return rc::kOk;
    }

  private:
    std::mutex& lock_;
};

TEST(DispatchInTurn, CallsTakeTurnsAndMakingTheLibraryIsGuarded) {
    std::mutex lock;
    LockWatchingLibrary library(lock);
    std::int32_t f = fn::kSetCursor;
    std::int32_t position = 5;
    EXPECT_EQ(
        hllapi::DispatchInTurn(
            lock, [&]() -> hllapi::Library& { return library; }, &f, nullptr, nullptr, &position),
        rc::kOk);
    ASSERT_TRUE(library.heldDuringAnswer.has_value());
    EXPECT_TRUE(*library.heldDuringAnswer);
    EXPECT_TRUE(lock.try_lock()) << "the lock is left free after the call";
    lock.unlock();

    position = 5;
    auto broken = []() -> hllapi::Library& { throw std::runtime_error("no library"); };
    EXPECT_EQ(hllapi::DispatchInTurn(lock, broken, &f, nullptr, nullptr, &position),
              rc::kSystemError);
    EXPECT_EQ(position, rc::kSystemError);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

}  // namespace
