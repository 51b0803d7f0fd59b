// Starting, talking to and ending the library host: the calls through a block of shared memory,
// the rest over two overlapped named pipes, one each way, that only this user's processes on this
// machine may open; every wait is on the host's process handle too, so a host that dies ends it
// at once.
#include "host/HostProcess_win.h"

#include <bcrypt.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "hllapi/PeHeader_win.h"
#include "hllapi/Win32Binding_win.h"
#include "host/CommandLine.h"
#include "host/CrashText.h"
#include "host/HostChoice.h"
#include "host/Spin_win.h"
#include "platform/ModulePath_win.h"
#include "platform/WideText_win.h"

namespace host {

using platform::Utf8FromWide;
using platform::WideFromUtf8;

namespace {

constexpr int kOwnBits = sizeof(void*) * 8;
constexpr DWORD kChunk = 65536;
constexpr DWORD kDrainMs = 500;  // for what a host that just ended left in the pipe
constexpr std::uint16_t kStartupVersion = 0x0101;  // 1.1, the highest version published
constexpr std::int32_t kCleanupMs = 2000;          // for WinHLLAPICleanup as the host ends
// WHLLAPIDATA: the version word, then a 128-byte description; Startup's buffer in the block.
constexpr std::size_t kStartupDataBytes = 130;

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The same file as a host of the other width sees it. On 64-bit Windows the system folder of a
// 32-bit program is another folder under the same name, so a file found there is handed on by
// a name the system does not redirect.
std::wstring PathForHost(const std::wstring& path, int hostBits) {
    if (hostBits == kOwnBits) return path;
    std::wstring system = platform::SystemFolder();
    std::wstring folder = platform::FolderOf(path);
    if (system.empty() || folder.size() != system.size() ||
        CompareStringOrdinal(folder.data(), static_cast<int>(folder.size()), system.data(),
                             static_cast<int>(system.size()), TRUE) != CSTR_EQUAL) {
        return path;
    }
    std::wstring name = path.substr(folder.size());
    wchar_t buffer[MAX_PATH];
    UINT n = kOwnBits == 64 ? GetWindowsDirectoryW(buffer, MAX_PATH)
                            : GetSystemWow64DirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return path;
    std::wstring seen(buffer, n);
    return (kOwnBits == 64 ? seen + L"\\Sysnative" : seen) + name;
}

std::string SystemMessage(DWORD error) {
    return "Windows error " + std::to_string(error);
}

// Why CreateProcess did not start the host program of hostBits.
std::string NotStartedText(DWORD error, int hostBits) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "the host program is not there";
    if (hostBits > kOwnBits && (error == ERROR_BAD_EXE_FORMAT || error == ERROR_EXE_MACHINE_TYPE_MISMATCH)) {
        return "this Windows runs no " + std::to_string(hostBits) + "-bit programs (" + SystemMessage(error) + ")";
    }
    return "the host program did not start: " + SystemMessage(error);
}

// A name no other process can foresee: 16 random bytes from the system's generator.
std::wstring RandomPipeName() {
    unsigned char bytes[16];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        return {};
    }
    std::wstring name = L"\\\\.\\pipe\\hllapi-host-";
    const wchar_t* digits = L"0123456789abcdef";
    for (unsigned char b : bytes) {
        name.push_back(digits[b >> 4]);
        name.push_back(digits[b & 15]);
    }
    return name;
}

// Full access for this process's user and nobody else; LocalFree the descriptor.
PSECURITY_DESCRIPTOR OnlyThisUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    platform::UniqueHandleK owner(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> storage(size ? size : 1);
    wchar_t* sid = nullptr;
    if (!GetTokenInformation(token, TokenUser, storage.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(storage.data())->User.Sid, &sid)) {
        return nullptr;
    }
    std::wstring text = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return nullptr;
    }
    return descriptor;
}

// One pipe of a pair: the client's end overlapped, the host's end inheritable. The name is random
// and its first instance ours; a name that another process holds already is given up for a new
// one, a few times over.
bool MakePipe(bool toClient, platform::UniqueHandleK& clientEnd, platform::UniqueHandleK& hostEnd) {
    PSECURITY_DESCRIPTOR descriptor = OnlyThisUser();
    if (!descriptor) return false;
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    DWORD access = (toClient ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED |
                   FILE_FLAG_FIRST_PIPE_INSTANCE;
    DWORD mode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
    std::wstring name;
    HANDLE server = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 8 && server == INVALID_HANDLE_VALUE; ++attempt) {
        name = RandomPipeName();
        if (name.empty()) break;
        server = CreateNamedPipeW(name.c_str(), access, mode, 1, kChunk, kChunk, 0, &security);
        DWORD error = GetLastError();
        if (server == INVALID_HANDLE_VALUE && error != ERROR_ACCESS_DENIED &&
            error != ERROR_PIPE_BUSY) {
            break;
        }
    }
    LocalFree(descriptor);
    if (server == INVALID_HANDLE_VALUE) return false;
    clientEnd.reset(server);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE client =
        CreateFileW(name.c_str(), toClient ? GENERIC_WRITE : GENERIC_READ, 0, &inherit,
                    OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (client == INVALID_HANDLE_VALUE) return false;
    hostEnd.reset(client);
    return true;
}

ULONGLONG Now() {
    return GetTickCount64();
}

DWORD Remaining(ULONGLONG deadline) {
    ULONGLONG now = Now();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

}  // namespace

std::wstring HostBesideThisProgram(const std::wstring& host) {
    const std::wstring self = platform::ModulePath();
    if (self.empty()) return host;
    return self.substr(0, self.find_last_of(L"\\/") + 1) + host;
}

std::wstring DescribeStart(const StartReport& report) {
    std::wstring error =
        report.systemError ? L" (Windows error " + std::to_wstring(report.systemError) + L")" : L"";
    switch (report.status) {
        case StartStatus::Loaded:
            return L"loaded " + report.path;
        case StartStatus::NotFound:
            return L"library not found: " + report.path;
        case StartStatus::LoadFailed:
            return L"library failed to load: " + report.path + error +
                   (report.systemError == ERROR_BAD_EXE_FORMAT
                        ? L": not a " +
                              std::to_wstring(report.hostBits ? report.hostBits : kOwnBits) +
                              L"-bit Windows library"
                        : L"");
        case StartStatus::NoEntryPoint:
            return L"library has no " + WideFromUtf8(report.entry) + L" entry point: " +
                   report.path;
        case StartStatus::OtherEntryPoint: {
            const std::wstring other = report.entry == "hllapi" ? L"WinHLLAPI" : L"hllapi";
            return L"library has no " + WideFromUtf8(report.entry) + L" entry point: " +
                   report.path + L": it exports " + other + L"; run with --entry " + other;
        }
        case StartStatus::LoadCrashed:
            return L"library failed to load: " + report.path + L": its start-up code crashed, " +
                   WideFromUtf8(report.detail);
        case StartStatus::LoadTimeout:
            return L"library failed to load: " + report.path + L": " + WideFromUtf8(report.detail);
        case StartStatus::HostFailed:
            return L"the library host could not be started: " + WideFromUtf8(report.detail);
    }
    return {};
}

std::unique_ptr<HostProcess> HostProcess::Start(const HostOptions& options, StartReport& report) {
    report = StartReport{};
    report.path = options.library;
    report.hostBits = options.hostBits;
    report.entry = options.entry;
    std::unique_ptr<HostProcess> host(new HostProcess);
    host->screenDeadlineMs_ = options.screenDeadlineMs;
    host->wait_ = options.wait;
    std::string why;
    if (!host->Launch(options, why)) {
        report.status = StartStatus::HostFailed;
        report.detail = why;
        return nullptr;
    }
    protocol::Message message;
    ULONGLONG deadline =
        Now() + static_cast<ULONGLONG>(options.startTimeoutMs > 0 ? options.startTimeoutMs : 0);
    Wait wait = host->Receive(deadline, message, why);
    if (wait == Wait::Message) {
        if (host->Loaded(message, options, report)) return host;
    } else {
        host->NoLoadReport(wait, options, why, report);
    }
    host->End();
    return nullptr;
}

// What the host's first message says of the load, into report; true when the library loaded
// and, where options ask, the host registered with it.
bool HostProcess::Loaded(const protocol::Message& message, const HostOptions& options, StartReport& report) {
    if (const auto* crash = std::get_if<protocol::Crash>(&message)) {
        report.status = StartStatus::LoadCrashed;
        report.detail = crash->detail;
        return false;
    }
    const auto* hello = std::get_if<protocol::Hello>(&message);
    if (!hello) {
        report.status = StartStatus::HostFailed;
        report.detail = "the host's first message was not its load report";
        return false;
    }
    if (hello->version != protocol::kVersion) {
        report.status = StartStatus::HostFailed;
        report.detail = Utf8FromWide(options.hostExe) +
                        " is from another build: it speaks version " +
                        std::to_string(hello->version) + " of the host's protocol, this " +
                        "program version " + std::to_string(protocol::kVersion);
        return false;
    }
    report.path.assign(hello->path.begin(), hello->path.end());
    report.systemError = hello->systemError;
    switch (hello->kind) {
        case protocol::LoadKind::Loaded:
            report.status = StartStatus::Loaded;
            return !options.startup || Register(options.startTimeoutMs, report);
        case protocol::LoadKind::NotFound:
            report.status = StartStatus::NotFound;
            break;
        case protocol::LoadKind::LoadFailed:
            report.status = StartStatus::LoadFailed;
            // A library of the other width fails as any file that is not one does.
            report.libraryBits = hllapi::LibraryFileBits(report.path);
            break;
        case protocol::LoadKind::NoEntryPoint:
            report.status = StartStatus::NoEntryPoint;
            break;
        case protocol::LoadKind::OtherEntryPoint:
            report.status = StartStatus::OtherEntryPoint;
            break;
        case protocol::LoadKind::StartCrashed:
            // The loader caught the exception and passed its code on as the load's error.
            report.status = StartStatus::LoadCrashed;
            report.detail = "exception " + HexCode(report.systemError) + ": " +
                            DescribeException(report.systemError, false, 0, 0);
            report.systemError = 0;
            break;
    }
    return false;
}

// A host that gave no load report: it ended, the load took too long, or its pipe failed.
void HostProcess::NoLoadReport(Wait wait, const HostOptions& options, const std::string& why,
                               StartReport& report) {
    if (wait == Wait::Ended) {
        report.status = StartStatus::LoadCrashed;
        std::uint32_t code = 0;
        report.detail = Ended(code) ? "the host ended with " + DescribeExitCode(code)
                                    : "the host closed its pipe";
    } else if (wait == Wait::TimedOut) {
        report.status = StartStatus::LoadTimeout;
        report.detail =
            "it did not finish loading within " + std::to_string(options.startTimeoutMs) + " ms";
    } else {
        report.status = StartStatus::HostFailed;
        report.detail = why;
    }
}

bool HostProcess::Launch(const HostOptions& options, std::string& why) {
    platform::UniqueHandleK hostControl, hostOut;
    if (!MakePipe(false, control_, hostControl) || !MakePipe(true, answers_, hostOut)) {
        why = "no pipe to the host: " + SystemMessage(GetLastError());
        return false;
    }
    if (!MakeEvents(why) || !MapBlock(why)) return false;
    chunk_ = std::make_unique<char[]>(kChunk);
    PROCESS_INFORMATION info{};
    if (!CreateHost(options, hostControl, hostOut, info, why)) return false;
    // Ours stay with us: no other program this one starts is to hold them.
    for (HANDLE mine : {mapping_.get(), callEvent_.get(), answerEvent_.get()}) {
        SetHandleInformation(mine, HANDLE_FLAG_INHERIT, 0);
    }
    process_.reset(info.hProcess);
    platform::UniqueHandleK thread(info.hThread);
    processId_ = info.dwProcessId;
    PutInJob();
    ResumeThread(thread.get());
    return true;
}

// The shared block and the two events go to the host by handle, unnamed: only the host
// started here holds them.
bool HostProcess::MakeEvents(std::string& why) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    readEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    writeEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    callEvent_.reset(CreateEventW(&inheritable, FALSE, FALSE, nullptr));
    answerEvent_.reset(CreateEventW(&inheritable, FALSE, FALSE, nullptr));
    if (!readEvent_ || !writeEvent_ || !callEvent_ || !answerEvent_) {
        why = "no event: " + SystemMessage(GetLastError());
        return false;
    }
    return true;
}

bool HostProcess::MapBlock(std::string& why) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(protocol::kSharedBytes), nullptr));
    void* view =
        mapping_ ? MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, protocol::kSharedBytes)
                 : nullptr;
    if (!view) {
        why = "no memory shared with the host: " + SystemMessage(GetLastError());
        return false;
    }
    block_ = static_cast<protocol::SharedBlock*>(view);
    block_->magic = protocol::kMagic;
    block_->version = protocol::kVersion;
    return true;
}

// The host's command line: every handle it inherits by number, and the library and entry
// point it is to use.
std::wstring HostProcess::CommandLine(const HostOptions& options, const platform::UniqueHandleK& hostControl,
                                      const platform::UniqueHandleK& hostOut) const {
    auto number = [](const platform::UniqueHandleK& handle) {
        return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle.get()));
    };
    std::wstring commandLine = QuoteArgument(options.hostExe) + L" --shared " + number(mapping_) +
                               L" --call-event " + number(callEvent_) + L" --answer-event " +
                               number(answerEvent_) + L" --control " + number(hostControl) +
                               L" --out " + number(hostOut);
    if (!options.library.empty()) commandLine += L" --library " + QuoteArgument(options.library);
    if (options.entry != "WinHLLAPI") commandLine += L" --entry " + WideFromUtf8(options.entry);
    return commandLine;
}

// Creates the host suspended, inheriting only what it needs; false, with why in words.
bool HostProcess::CreateHost(const HostOptions& options, const platform::UniqueHandleK& hostControl,
                             const platform::UniqueHandleK& hostOut, PROCESS_INFORMATION& info,
                             std::string& why) {
    // The host's standard handles go nowhere: what a library prints must not mix with the report.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    platform::UniqueHandleK nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                            OPEN_EXISTING, 0, nullptr));
    if (nul.get() == INVALID_HANDLE_VALUE) nul.release();
    std::wstring commandLine = CommandLine(options, hostControl, hostOut);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = nul.get();
    startup.StartupInfo.hStdError = nul.get();
    // The host inherits its pipe ends, the shared block, its events and NUL, nothing else of
    // ours: not our standard handles, where a library scribbling into every pipe it finds would
    // reach the report.
    HANDLE inherited[] = {hostControl.get(), hostOut.get(),      mapping_.get(),
                          callEvent_.get(),  answerEvent_.get(), nul.get()};
    DWORD inheritedCount = nul ? 6 : 5;
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listStorage(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
    bool haveList = listSize > 0 && InitializeProcThreadAttributeList(list, 1, 0, &listSize);
    DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
    if (haveList && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                              inheritedCount * sizeof(HANDLE), nullptr, nullptr)) {
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    BOOL created = CreateProcessW(options.hostExe.c_str(), commandLine.data(), nullptr, nullptr,
                                  TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &info);
    DWORD error = GetLastError();
    if (haveList) DeleteProcThreadAttributeList(list);
    if (!created) why = NotStartedText(error, options.hostBits);
    return created;
}

// In a job that ends with its last handle, so a host, and anything the library started,
// never outlives the runner. Where jobs cannot nest, the host runs without one.
void HostProcess::PutInJob() {
    job_.reset(CreateJobObjectW(nullptr, nullptr));
    if (!job_) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) ||
        !AssignProcessToJobObject(job_.get(), process_.get())) {
        job_.reset();
    }
}

std::unique_ptr<HostProcess> StartHostFor(const std::wstring& library, HostOptions options,
                                          std::wstring& failure) {
    // The file checked is the file loaded: the default is found here, as the host would find it
    // beside itself, and handed to the host by name.
    std::wstring path = library.empty() ? hllapi::FindLibrary(L"whllapi.dll") : library;
    if (path.empty() || !IsFile(path)) {
        failure = L"library not found: " + (path.empty() ? std::wstring(L"whllapi.dll") : path);
        return nullptr;
    }
    hllapi::ImageHeader header;
    std::uint32_t error = 0;
    if (!hllapi::ReadImageHeaderOfFile(path, header, error)) {
        failure = L"library failed to load: " + path + L" (Windows error " +
                  std::to_wstring(error) + L"): it cannot be read";
        return nullptr;
    }
    HostChoice choice = ChooseHost(header, kOwnBits);
    if (choice.bits == 0) {
        failure = L"library failed to load: " + path + L" " + WideFromUtf8(choice.failure);
        return nullptr;
    }
    options.hostExe = HostBesideThisProgram(WideFromUtf8(choice.host));
    if (!IsFile(options.hostExe)) {
        failure = WideFromUtf8(MissingHostText(Utf8FromWide(path), choice.bits, choice.host,
                                               Utf8FromWide(platform::FolderOf(options.hostExe))));
        return nullptr;
    }
    options.library = PathForHost(path, choice.bits);
    options.hostBits = choice.bits;
    StartReport report;
    std::unique_ptr<HostProcess> host = HostProcess::Start(options, report);
    if (!host) failure = DescribeStart(report);
    return host;
}

bool HostProcess::Register(std::int32_t timeoutMs, StartReport& report) {
    script::CallRequest request;
    request.entry = script::Entry::Startup;
    request.version = kStartupVersion;
    const script::CallResult got = Call(request, timeoutMs);
    if (got.outcome != script::CallOutcome::Done && got.outcome != script::CallOutcome::Overrun) {
        report.status = StartStatus::LoadCrashed;
        report.detail = "WinHLLAPIStartup did not return: " + got.detail;
        return false;
    }
    if (got.entryEnd != script::EntryEnd::Answered) return true;  // a library without it
    registered_ = got.result == 0;
    if (!registered_) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(got.result));
        startupRefusal_ = std::string("refused with ") +
                          (got.result >= 0xF000 ? std::string(code) : std::to_string(got.result));
    }
    return true;
}

HostProcess::~HostProcess() {
    if (registered_ && !dead_) {
        script::CallRequest request;
        request.entry = script::Entry::Cleanup;
        Call(request, kCleanupMs);
    }
    End();
}

void HostProcess::End() {
    if (process_) {
        if (!dead_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            Send(protocol::Quit{}, 200);
            WaitForSingleObject(process_.get(), 200);
        }
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 2000);
    }
    dead_ = true;
    if (block_) {
        UnmapViewOfFile(block_);
        block_ = nullptr;
    }
    if (readPending_) {
        // The read must be over before its buffer and overlapped structure go away.
        CancelIoEx(answers_.get(), &readOverlapped_);
        DWORD got = 0;
        GetOverlappedResult(answers_.get(), &readOverlapped_, &got, TRUE);
        readPending_ = false;
    }
    job_.reset();
}

DWORD HostProcess::WaitOn(DWORD count, const HANDLE* handles, DWORD timeoutMs) {
    return wait_ ? wait_->Wait(count, handles, timeoutMs)
                 : WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}

// A pipe that closes before the process has ended says nothing of the exit code yet: the process
// is given a moment to end, and one that still runs is said to have closed its pipe.
bool HostProcess::Ended(std::uint32_t& code) {
    DWORD exitCode = 0;
    if (!process_ || WaitForSingleObject(process_.get(), kDrainMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_.get(), &exitCode)) {
        return false;
    }
    code = exitCode;
    return true;
}

std::string HostProcess::HowItEnded(const char* when) {
    std::uint32_t code = 0;
    if (!Ended(code)) return std::string("the library host closed its pipe ") + when;
    return std::string("the library host ended ") + when + " (" + DescribeExitCode(code) + ")";
}

bool HostProcess::Send(const protocol::Message& message, DWORD timeoutMs) {
    std::optional<std::string> encoded = protocol::Encode(message);
    if (!encoded) return false;
    const std::string& frame = *encoded;
    HANDLE pipe = control_.get();
    // The write resets the event itself; a write that fits the pipe's buffer is done at once,
    // and only one that is not is waited for, with the host's end in view.
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeEvent_.get();
    DWORD wrote = 0;
    if (!WriteFile(pipe, frame.data(), static_cast<DWORD>(frame.size()), nullptr, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        HANDLE waits[] = {writeEvent_.get(), process_.get()};
        if (WaitOn(2, waits, timeoutMs) != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &overlapped);
            GetOverlappedResult(pipe, &overlapped, &wrote, TRUE);
            return false;
        }
    }
    return GetOverlappedResult(pipe, &overlapped, &wrote, FALSE) && wrote == frame.size();
}

bool HostProcess::StartRead() {
    readOverlapped_ = OVERLAPPED{};
    readOverlapped_.hEvent = readEvent_.get();
    if (ReadFile(answers_.get(), chunk_.get(), kChunk, nullptr, &readOverlapped_) ||
        GetLastError() == ERROR_IO_PENDING) {
        readPending_ = true;
        return true;
    }
    pipeClosed_ = true;
    return false;
}

// What has arrived on the host's pipe, without waiting: a message, bytes that are not one, the
// pipe's end, or nothing yet (Wait::TimedOut), in which case a read is pending.
HostProcess::Wait HostProcess::TakeRead(protocol::Message& message, std::string& why) {
    for (;;) {
        if (std::optional<std::string> payload = reader_.Next()) {
            std::string error;
            std::optional<protocol::Message> decoded = protocol::Decode(*payload, &error);
            if (!decoded) {
                why = "the host sent a message that is not one (" + error + ")";
                return Wait::Garbage;
            }
            message = std::move(*decoded);
            return Wait::Message;
        }
        if (reader_.Broken()) {
            why = "the host sent bytes that are not a message (a length of " +
                  std::to_string(reader_.BrokenLength()) + " bytes)";
            return Wait::Garbage;
        }
        if (pipeClosed_) return Wait::Ended;
        if (readPending_) {
            if (!HasOverlappedIoCompleted(&readOverlapped_)) return Wait::TimedOut;
            DWORD got = 0;
            readPending_ = false;
            if (GetOverlappedResult(answers_.get(), &readOverlapped_, &got, FALSE) ||
                GetLastError() == ERROR_MORE_DATA) {
                reader_.Append(std::string_view(chunk_.get(), got));
            } else {
                pipeClosed_ = true;
            }
            continue;
        }
        StartRead();
    }
}

HostProcess::Wait HostProcess::Receive(ULONGLONG deadline, protocol::Message& message,
                                       std::string& why) {
    bool processEnded = false;
    for (;;) {
        Wait taken = TakeRead(message, why);
        if (taken != Wait::TimedOut) return taken;
        HANDLE waits[] = {readEvent_.get(), process_.get()};
        DWORD which = WaitOn(processEnded ? 1 : 2, waits, Remaining(deadline));
        if (which == WAIT_OBJECT_0) {
            continue;
        } else if (which == WAIT_OBJECT_0 + 1) {
            // What the host wrote before it ended is still in the pipe; a program the library
            // started may hold the pipe open, so the rest is waited for only briefly.
            processEnded = true;
            ULONGLONG drain = Now() + kDrainMs;
            if (drain < deadline) deadline = drain;
        } else {
            return processEnded ? Wait::Ended : Wait::TimedOut;
        }
    }
}

bool HostProcess::Answered(std::uint32_t number) const {
    return block_->answerNumber.load(std::memory_order_acquire) == number;
}

// Whether the host's pipe holds anything, or has closed, since the last look: a host writes
// there only when it fails, so after an answer anything at all is a fault.
bool HostProcess::PipeHasSomething() {
    return reader_.Pending() > 0 || pipeClosed_ ||
           (readPending_ && HasOverlappedIoCompleted(&readOverlapped_));
}

// Spins a little, then sleeps on the answer's event, the host's pipe and its process at once.
HostProcess::Wait HostProcess::AwaitAnswer(std::uint32_t number, ULONGLONG deadline,
                                           protocol::Message& message, std::string& why) {
    if (SpinFor(protocol::kClientSpinMicroseconds, [this, number] { return Answered(number); })) {
        return Wait::Answered;
    }
    block_->clientWaiting.store(1);
    for (;;) {
        if (Answered(number)) break;
        Wait taken = TakeRead(message, why);
        if (taken != Wait::TimedOut) {
            block_->clientWaiting.store(0);
            return taken;
        }
        HANDLE waits[] = {answerEvent_.get(), readEvent_.get(), process_.get()};
        DWORD which = WaitOn(3, waits, Remaining(deadline));
        if (which == WAIT_OBJECT_0 || which == WAIT_OBJECT_0 + 1) continue;
        block_->clientWaiting.store(0);
        if (which == WAIT_OBJECT_0 + 2) {
            // An answer the host gave just before it ended stands; otherwise what it said last.
            if (Answered(number)) return Wait::Answered;
            return Receive(Now() + kDrainMs, message, why);
        }
        return Wait::TimedOut;
    }
    block_->clientWaiting.store(0);
    return Wait::Answered;
}

script::CallResult HostProcess::Lost(std::string detail, Loss loss) {
    End();
    loss_ = loss;
    script::CallResult result;
    result.outcome = script::CallOutcome::LostHost;
    result.detail = std::move(detail);
    return result;
}

// A host that ended between calls (a thread of the library crashed, or ended the process), or
// that sent something nobody asked for, is not trusted with the call: what is on its pipe says
// what became of it.
script::CallResult HostProcess::LostBetweenCalls(const char* when) {
    protocol::Message message;
    std::string why;
    Wait wait = Receive(Now() + kDrainMs, message, why);
    if (wait == Wait::Message) {
        if (auto* crash = std::get_if<protocol::Crash>(&message)) {
            return Lost(
                "the library crashed between calls, on a thread of its own: " + crash->detail,
                Loss::LibraryBetweenCalls);
        }
        return Lost("the library host sent a message between calls");
    }
    if (wait == Wait::Garbage) return Lost(why, Loss::LibraryWroteIntoPipe);
    std::uint32_t code = 0;
    if (!Ended(code)) return Lost(HowItEnded(when), Loss::LibraryWroteIntoPipe);
    return Lost(HowItEnded(when), Loss::LibraryBetweenCalls);
}

std::string HostProcess::SideScreen(std::int32_t& code, bool& answered) {
    answered = false;
    if (!Send(protocol::ScreenRequest{screenDeadlineMs_}, 200)) return {};
    ULONGLONG deadline = Now() + static_cast<ULONGLONG>(screenDeadlineMs_) + 500;
    for (;;) {
        protocol::Message message;
        std::string why;
        if (Receive(deadline, message, why) != Wait::Message) return {};
        if (auto* screen = std::get_if<protocol::Screen>(&message)) {
            answered = screen->answered;
            code = screen->code;
            return std::move(screen->buffer);
        }
        // A copy that crashed the library took its host down: there is no screen.
        if (std::holds_alternative<protocol::Crash>(message)) return {};
    }
}

script::CallResult HostProcess::Call(const script::CallRequest& request, std::int32_t timeoutMs) {
    if (dead_) return Lost("the library host has already ended");
    if (request.buffer.size() > protocol::kMaxBuffer) {
        return Lost("a buffer of " + std::to_string(request.buffer.size()) +
                    " bytes is more than the host takes (" + std::to_string(protocol::kMaxBuffer) +
                    ")");
    }
    DWORD timeout = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 0;
    // A host already ended is lost before the call even while its pipe does not show it yet:
    // the closing of its end of the pipe may reach this process a moment after the end itself.
    if (PipeHasSomething() || WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
        return LostBetweenCalls("before the call");
    }
    // An asynchronous call may take its wait for the message on top of the call's own time.
    if (request.messageWaitMs > 0) timeout += static_cast<DWORD>(request.messageWaitMs);
    std::uint32_t bytes = 0;
    const std::uint32_t number = Post(request, bytes);

    ULONGLONG deadline = Now() + timeout;
    protocol::Message message;
    std::string why;
    switch (AwaitAnswer(number, deadline, message, why)) {
        case Wait::Answered:
            // The library may have written into the pipe during the call: its answer is not taken.
            if (std::optional<script::CallResult> lost = WroteDuringCall()) return std::move(*lost);
            return TakeAnswer(request.entry == script::Entry::Startup, bytes);
        case Wait::Message:
            return NotAnswered(message);
        case Wait::Ended:
            return EndedDuringCall();
        case Wait::Garbage:
            return Lost(why, Loss::LibraryWroteIntoPipe);
        case Wait::TimedOut:
            break;
    }
    return TimedOut(timeout);
}

// Puts the call into the shared block and wakes a host that sleeps; the call's number, and in
// bytes the size of the buffer sent.
std::uint32_t HostProcess::Post(const script::CallRequest& request, std::uint32_t& bytes) {
    // Startup's WHLLAPIDATA is its buffer, in the block as any call's buffer is.
    const bool startup = request.entry == script::Entry::Startup;
    const std::string sent = startup ? std::string(kStartupDataBytes, '\0') : request.buffer;
    bytes = static_cast<std::uint32_t>(sent.size());
    char* shared = reinterpret_cast<char*>(block_);
    block_->function = request.function;
    block_->length = request.length;
    block_->position = request.position;
    block_->bufferBytes = bytes;
    block_->entry = static_cast<std::uint32_t>(request.entry);
    block_->startupVersion = request.version;
    block_->waitMs = request.messageWaitMs;
    block_->entryEnd = 0;
    std::memcpy(shared + protocol::kDataOffset, sent.data(), bytes);
    const std::uint32_t number = ++callNumber_;
    block_->callNumber.store(number);
    if (block_->hostWaiting.load()) SetEvent(callEvent_.get());
    return number;
}

// After an answer, what the host's pipe holds says the host is lost: what the library wrote
// there, a crash on a thread of its own, or the pipe's end. Empty while it holds nothing.
std::optional<script::CallResult> HostProcess::WroteDuringCall() {
    if (!PipeHasSomething()) return std::nullopt;
    protocol::Message message;
    std::string why;
    Wait taken = TakeRead(message, why);
    if (taken == Wait::Garbage) return Lost(why, Loss::LibraryWroteIntoPipe);
    if (taken == Wait::Message) {
        if (auto* crash = std::get_if<protocol::Crash>(&message)) {
            return Lost("the library crashed on a thread of its own: " + crash->detail,
                        Loss::LibraryBetweenCalls);
        }
        return Lost("the library host sent a message other than an answer");
    }
    if (taken == Wait::Ended) return LostBetweenCalls("during the call");
    return std::nullopt;
}

// The answer in the shared block, checked against what was sent.
script::CallResult HostProcess::TakeAnswer(bool startup, std::uint32_t bytes) {
    std::string bad = protocol::CheckAnswer(*block_, bytes);
    if (!bad.empty()) return Lost(bad);
    const char* shared = reinterpret_cast<const char*>(block_);
    script::CallResult result;
    result.outcome =
        block_->overrunBytes > 0 ? script::CallOutcome::Overrun : script::CallOutcome::Done;
    result.buffer.assign(shared + protocol::kDataOffset, bytes);
    result.length = block_->answerLength;
    result.position = block_->answerPosition;
    result.result = block_->result;
    result.overrunBytes = block_->overrunBytes;
    result.libraryOutput.assign(shared + protocol::kOutputOffset, block_->outputBytes);
    result.libraryOutputDropped = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(block_->outputDroppedHigh) << 32) |
        block_->outputDroppedLow);
    result.entryEnd = static_cast<script::EntryEnd>(block_->entryEnd);
    if (startup) {
        // The version Startup gave back, and its description without the zeros after it.
        const std::string data = result.buffer;
        result.length = static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8;
        result.buffer = data.substr(2);
    }
    return result;
}

// A message in place of the answer: the library's crash during the call, or a broken host.
script::CallResult HostProcess::NotAnswered(const protocol::Message& message) {
    if (const auto* crash = std::get_if<protocol::Crash>(&message)) {
        End();
        script::CallResult result;
        result.outcome = script::CallOutcome::Crash;
        result.exceptionCode = crash->code;
        result.detail = crash->detail;
        return result;
    }
    return Lost("the library host sent a message other than an answer");
}

script::CallResult HostProcess::EndedDuringCall() {
    script::CallResult result;
    std::uint32_t code = 0;
    result.detail = HowItEnded("during the call");
    result.exceptionCode = Ended(code) ? code : 0;
    End();
    result.outcome = script::CallOutcome::Crash;
    return result;
}

// No answer in time: the host is ended, with the screen a side copy could still take.
script::CallResult HostProcess::TimedOut(DWORD timeout) {
    script::CallResult result;
    std::int32_t code = 0;
    bool answered = false;
    std::string screen = screenDeadlineMs_ > 0 ? SideScreen(code, answered) : std::string();
    End();
    result.outcome = script::CallOutcome::Timeout;
    result.detail = "no answer within " + std::to_string(timeout) + " ms";
    if (answered) {
        result.screen = std::move(screen);
    } else if (screenDeadlineMs_ > 0) {
        result.detail += "; the screen could not be copied either";
    }
    return result;
}

}  // namespace host
