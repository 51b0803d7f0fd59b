// Version negotiation, registration, the asynchronous task table and the blocking hook, the
// same for every library of ours.
#include "hllapi/Extensions.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "hllapi/Codes.h"
#include "hllapi/Functions.h"

namespace hllapi::ext {

namespace {

unsigned Major(std::uint16_t version) {
    return version & 0xFFu;
}
unsigned Minor(std::uint16_t version) {
    return version >> 8;
}

// Versions in the order of their numbers, which their words do not keep (1.1 is 0x0101, 2.0 is
// 0x0002).
unsigned Rank(std::uint16_t version) {
    return Major(version) << 8 | Minor(version);
}

// The bytes of the caller's data the function reads: its fixed bytes, and its count where the
// length counts them. Never more than the interface's largest count.
std::size_t BytesRead(const FunctionInfo& info, const std::int32_t* length) {
    std::size_t bytes = static_cast<std::size_t>(std::max(info.dataBytes, 0));
    if (info.length == Use::In && length && *length > 0) {
        bytes = std::max<std::size_t>(bytes, static_cast<std::size_t>(std::min(*length, 65535)));
    }
    return bytes;
}

thread_local void* t_hook = nullptr;

}  // namespace

std::string VersionText(std::uint16_t version) {
    return std::to_string(Major(version)) + "." + std::to_string(Minor(version));
}

Negotiation Negotiate(std::uint16_t required) {
    if (Rank(required) < Rank(kLowestVersion)) return {kVersionNotSupported, kHighestVersion};
    return {0, Rank(required) < Rank(kHighestVersion) ? required : kHighestVersion};
}

void FillData(char* data, std::uint16_t version, std::string_view description) {
    // The WORD is little-endian, as on every processor the interface runs on.
    data[0] = static_cast<char>(version & 0xFF);
    data[1] = static_cast<char>(version >> 8);
    std::memset(data + 2, 0, kDescriptionBytes);
    std::memcpy(data + 2, description.data(), std::min(description.size(), kDescriptionBytes - 1));
}

std::int32_t Registration::Startup(std::uint16_t required, char* data,
                                   std::string_view description) {
    if (!data) return kInvalid;
    const Negotiation negotiation = Negotiate(required);
    // The version offered is given back also with the refusal, so the application can say what
    // it would have to ask for.
    FillData(data, negotiation.version, description);
    if (negotiation.code != 0) return negotiation.code;
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
    return 0;
}

bool Registration::Cleanup() {
    std::lock_guard<std::mutex> guard(lock_);
    if (count_ == 0) return false;
    --count_;
    return true;
}

int Registration::Registered() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

bool AnswersAsynchronously(std::int32_t function) {
    return function == fn::kWait || function == fn::kStartHostNotification;
}

AsyncTasks::AsyncTasks(Poster& poster, Synchronous call)
    : poster_(poster), call_(std::move(call)) {}

AsyncTasks::~AsyncTasks() {
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        workers.swap(workers_);
    }
    for (Worker& worker : workers) worker.thread.join();
}

void AsyncTasks::JoinFinished() {
    std::vector<Worker> done;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto finished = std::stable_partition(workers_.begin(), workers_.end(),
                                              [](const Worker& w) { return !*w.finished; });
        std::move(finished, workers_.end(), std::back_inserter(done));
        workers_.erase(finished, workers_.end());
    }
    // Each has left Finish already: the join waits for no more than its return.
    for (Worker& worker : done) worker.thread.join();
}

std::uintptr_t AsyncTasks::Start(void* window, std::int32_t* function, char* data,
                                 std::int32_t* length, std::int32_t* returnCode) {
    if (!returnCode) return 0;
    if (!window || !function) {
        *returnCode = rc::kParameterError;
        return 0;
    }
    const FunctionInfo* info = FindFunction(*function);
    if (!info || !AnswersAsynchronously(*function)) {
        *returnCode = rc::kNotSupported;
        return 0;
    }
    const std::size_t reads = BytesRead(*info, length);
    if ((reads > 0 && !data) || (info->length != Use::None && !length)) {
        *returnCode = rc::kParameterError;
        return 0;
    }

    JoinFinished();
    Task task{0, *function, window, data, length, returnCode, false};
    std::string copy(data ? data : "", data ? reads : 0);
    const std::int32_t lengthCopy = length ? *length : 0;
    const std::int32_t positionCopy = *returnCode;
    std::lock_guard<std::mutex> guard(lock_);
    task.id = next_++;
    running_.push_back(task);
    const std::uintptr_t id = task.id;
    const std::int32_t number = task.function;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, id, number, copy, lengthCopy, positionCopy, finished]() mutable {
        std::int32_t f = number, l = lengthCopy, p = positionCopy;
        // One byte more than is read, so a function that ends its text with a zero has room.
        copy.push_back('\0');
        call_(&f, copy.data(), &l, &p);
        copy.pop_back();
        Finish(id, copy, l, p);
        *finished = true;
    });
    workers_.push_back({std::move(thread), std::move(finished)});
    return id;
}

void AsyncTasks::Finish(std::uintptr_t id, const std::string& data, std::int32_t length,
                        std::int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    auto task =
        std::find_if(running_.begin(), running_.end(), [&](const Task& t) { return t.id == id; });
    if (task == running_.end()) return;
    if (!task->cancelled) {
        const FunctionInfo* info = FindFunction(task->function);
        if (task->data && info && info->writes != BufferWrite::Nothing) {
            std::memcpy(task->data, data.data(), data.size());
        }
        if (task->length) *task->length = length;
        *task->returnCode = code;
        poster_.Post(task->window, id, task->function, code);
    }
    running_.erase(task);
}

void AsyncTasks::CancelLocked(Task& task) {
    task.cancelled = true;
    // The caller's code is its own again from here; the message alone says how the task ended.
    poster_.Post(task.window, task.id, task.function, kCancelled);
}

std::int32_t AsyncTasks::Cancel(std::uintptr_t id, std::int32_t function) {
    std::lock_guard<std::mutex> guard(lock_);
    auto task =
        std::find_if(running_.begin(), running_.end(), [&](const Task& t) { return t.id == id; });
    if (task == running_.end()) return id != 0 && id < next_ ? kAlready : kInvalid;
    if (task->function != function) return kInvalid;
    if (task->cancelled) return kAlready;
    CancelLocked(*task);
    return 0;
}

void AsyncTasks::CancelAll() {
    std::lock_guard<std::mutex> guard(lock_);
    for (Task& task : running_) {
        if (!task.cancelled) CancelLocked(task);
    }
}

void* BlockingHooks::Set(void* hook) {
    if (!hook) return nullptr;
    return std::exchange(t_hook, hook);
}

bool BlockingHooks::Unhook() {
    t_hook = nullptr;
    return true;
}

void* BlockingHooks::Current() {
    return t_hook;
}

bool BlockingHooks::IsBlocking() {
    return false;
}

std::int32_t BlockingHooks::CancelBlockingCall() {
    return kInvalid;
}

}  // namespace hllapi::ext
