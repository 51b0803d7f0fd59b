// What the binding makes of a call that did not simply return: the arguments as the caller gave
// them, the entry let go when the library is gone (and loaded afresh by the next call) or kept
// when it is not, a loader that could not even try, and the older callers that see a failure.
#include <gtest/gtest.h>

#include <deque>

#include "hllapi/Binding.h"
#include "tests/native/support/Fakes.h"

using hllapi::Binding;
using hllapi::CallFailure;
using hllapi::CallFault;
using hllapi::FaultKind;
using hllapi::HllapiArgs;
using testing_support::FakeCodePage;

namespace {

// What the library saw of one call, through the whole buffer.
struct Seen {
    int function = 0, length = 0, position = 0;
    std::string buffer;
};

// A library that writes over every argument and then, as told, ends the call with a fault.
class FaultingEntry final : public hllapi::EntryPoint {
  public:
    FaultingEntry(std::deque<CallFault>& faults, std::vector<Seen>& seen)
        : faults_(faults), seen_(seen) {}
    void Call(std::int32_t*, char*, std::int32_t*, std::int32_t*) override {
        ADD_FAILURE() << "the binding makes every call with its whole buffer";
    }
    CallFault CallWith(std::int32_t* function, std::string& buffer, std::int32_t* length,
                       std::int32_t* position) override {
        seen_.push_back({*function, *length, *position, buffer});
        buffer.assign(buffer.size(), 'Z');
        *length = 4321;
        *position = 99;
        if (faults_.empty()) return {};
        CallFault fault = faults_.front();
        faults_.pop_front();
        return fault;
    }

  private:
    std::deque<CallFault>& faults_;
    std::vector<Seen>& seen_;
};

class FaultingLoader final : public hllapi::LibraryLoader {
  public:
    std::deque<CallFault> faults;       // one per call, front first; none left: the call returns
    std::deque<CallFault> startFaults;  // one per load, front first: the loader could not try
    std::vector<Seen> seen;
    int loads = 0;
    hllapi::LoadResult Load() override {
        ++loads;
        hllapi::LoadResult result;
        result.path = L"C:\\emulator\\whllapi.dll";
        if (!startFaults.empty()) {
            result.fault = startFaults.front();
            startFaults.pop_front();
            return result;
        }
        result.entry = std::make_unique<FaultingEntry>(faults, seen);
        return result;
    }
};

CallFault Fault(FaultKind kind, bool libraryEnded) {
    CallFault fault;
    fault.kind = kind;
    fault.library = L"C:\\emulator\\whllapi.dll";
    fault.detail = L"what happened";
    fault.libraryEnded = libraryEnded;
    return fault;
}

struct BindingFaults : ::testing::Test {
    FaultingLoader loader;
    FakeCodePage codePage;
    Binding binding{loader, codePage};
};

TEST_F(BindingFaults, AFaultLeavesTheArgumentsAsGivenAndSaysWhatHappened) {
    const CallFault cases[] = {
        Fault(FaultKind::Crashed, true),
        Fault(FaultKind::Ended, true),
        Fault(FaultKind::Overran, false),
        Fault(FaultKind::HostFailed, true),
    };
    for (const CallFault& given : cases) {
        SCOPED_TRACE(static_cast<int>(given.kind));
        loader.faults = {given};
        HllapiArgs args{6, L"Welcome", 9, 1};
        CallFault fault;
        EXPECT_EQ(binding.Call(args, fault), CallFailure::None);
        EXPECT_EQ(fault.kind, given.kind);
        EXPECT_EQ(fault.library, given.library);
        EXPECT_EQ(fault.detail, given.detail);
        EXPECT_EQ(args.data, L"Welcome");
        EXPECT_EQ(args.length, 9);
        EXPECT_EQ(args.position, 1);
        // The library still got the buffer the count asks for: the text, zeros to 9, one more.
        EXPECT_EQ(loader.seen.back().buffer, std::string("Welcome\0\0\0", 10));
    }
}

TEST_F(BindingFaults, ALibraryThatIsGoneIsLoadedAfreshByTheNextCallAndOneThatIsNotIsKept) {
    struct Case {
        CallFault fault;
        int loadsAfterNextCall;
    } cases[] = {
        {Fault(FaultKind::Crashed, true), 2},
        {Fault(FaultKind::Ended, true), 2},
        {Fault(FaultKind::HostFailed, true), 2},
        {Fault(FaultKind::Overran, false), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.fault.kind));
        FaultingLoader fresh;
        Binding b(fresh, codePage);
        fresh.faults = {k.fault};
        HllapiArgs first{7, L"", 0, 0};
        CallFault fault;
        b.Call(first, fault);
        EXPECT_EQ(b.IsBound(), !k.fault.libraryEnded);

        HllapiArgs next{7, L"", 0, 0};
        EXPECT_EQ(b.Call(next, fault), CallFailure::None);
        EXPECT_EQ(fault.kind, FaultKind::None);
        EXPECT_EQ(fresh.loads, k.loadsAfterNextCall);
        EXPECT_EQ(next.position, 99) << "the next call's answer is written back";
        EXPECT_EQ(next.length, 4321);
    }
}

TEST_F(BindingFaults, ALoaderThatCouldNotTryReportsItsFaultAndIsAskedAgainNextTime) {
    loader.startFaults = {Fault(FaultKind::HostFailed, true)};
    HllapiArgs args{1, L"A", 1, 0};
    CallFault fault;
    EXPECT_EQ(binding.Call(args, fault), CallFailure::None);
    EXPECT_EQ(fault.kind, FaultKind::HostFailed);
    EXPECT_EQ(fault.detail, L"what happened");
    EXPECT_TRUE(loader.seen.empty());
    EXPECT_EQ(args.position, 0);

    EXPECT_EQ(binding.Call(args, fault), CallFailure::None);
    EXPECT_EQ(fault.kind, FaultKind::None);
    EXPECT_EQ(loader.loads, 2);
    EXPECT_EQ(args.position, 99);
}

// Callers that know only failures are never told a faulted call succeeded.
TEST_F(BindingFaults, TheOneArgumentCallReadsAFaultAsALoadFailure) {
    loader.faults = {Fault(FaultKind::Crashed, true)};
    HllapiArgs args{5, std::wstring(4000, L' '), 0, 0};
    EXPECT_EQ(binding.Call(args), CallFailure::LoadFailure);
    EXPECT_EQ(args.data, std::wstring(4000, L' '));
    EXPECT_EQ(args.position, 0);
    EXPECT_EQ(binding.Call(args), CallFailure::None);
    EXPECT_EQ(args.data, std::wstring(4000, L'Z'));
}

// The default makes the plain call on the buffer itself, so an entry point that only knows Call
// reads and writes the binding's bytes.
TEST(EntryPointCallWith, MakesThePlainCallOnTheWholeBuffer) {
    std::vector<testing_support::SeenCall> seen;
    testing_support::FakeEntryPoint entry(
        &seen, [](std::int32_t*, char* data, std::int32_t* length, std::int32_t* position) {
            data[0] = 'x';
            *length = 3;
            *position = 5;
        });
    std::string buffer("abc\0\0", 5);
    std::int32_t function = 3, length = 4, position = 0;
    CallFault fault = entry.CallWith(&function, buffer, &length, &position);
    EXPECT_EQ(fault.kind, FaultKind::None);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].bytes, std::string("abc\0\0", 5));
    EXPECT_EQ(buffer, std::string("xbc\0\0", 5));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(position, 5);
}

}  // namespace
