// Message-box capture, registry values and the recorder program for the About box tests.
#include "tests/win32/about/AboutTestSupport_win.h"

#include "platform/CodePage_win.h"
#include "platform/MessageBox_win.h"
#include "platform/UniqueHandle_win.h"
#include "tests/win32/support/Fixtures_win.h"

namespace about_test {

namespace {

std::vector<CaughtBox> g_boxes;
platform::MessageBoxFn g_previous = nullptr;

int __stdcall CatchBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
    g_boxes.push_back({owner, text ? text : L"", caption ? caption : L"", flags});
    return IDOK;
}

const wchar_t ToolKey[] = L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const wchar_t FolderKey[] = L"SOFTWARE\\Microsoft\\Shared Tools Location";

std::optional<SavedValue> Save(const wchar_t* key, const wchar_t* value) {
    DWORD type = 0, size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    SavedValue saved{type, std::vector<BYTE>(size)};
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_ANY | RRF_NOEXPAND, &type,
                     saved.bytes.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    saved.bytes.resize(size);
    return saved;
}

// The key under HKLM, made when it is not there, open for setting values; empty on failure.
platform::UniqueHkey KeyToSet(const wchar_t* key) {
    platform::UniqueHkey opened;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.put(),
                    nullptr);
    return opened;
}

bool Write(const wchar_t* key, const char* value, DWORD type, const BYTE* bytes, DWORD size) {
    platform::UniqueHkey opened = KeyToSet(key);
    return opened && RegSetValueExA(opened.get(), value, 0, type, bytes, size) == ERROR_SUCCESS;
}

void Remove(const wchar_t* key, const wchar_t* value) {
    platform::UniqueHkey opened;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, opened.put()) != ERROR_SUCCESS) {
        return;
    }
    RegDeleteValueW(opened.get(), value);
}

void Restore(const wchar_t* key, const wchar_t* value, const std::optional<SavedValue>& saved) {
    Remove(key, value);
    if (!saved) return;
    platform::UniqueHkey opened = KeyToSet(key);
    if (!opened) return;
    RegSetValueExW(opened.get(), value, 0, saved->type, saved->bytes.data(),
                   static_cast<DWORD>(saved->bytes.size()));
}

std::wstring ReadWholeFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::wstring text;
    wchar_t chunk[512];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
        text.append(chunk, read / sizeof(wchar_t));
    }
    CloseHandle(file);
    return text;
}

}  // namespace

CaughtBoxes::CaughtBoxes() {
    g_boxes.clear();
    g_previous = platform::SetMessageBoxSeam(&CatchBox);
}
CaughtBoxes::~CaughtBoxes() { platform::SetMessageBoxSeam(g_previous); }
const std::vector<CaughtBox>& CaughtBoxes::Boxes() const { return g_boxes; }
void CaughtBoxes::Clear() { g_boxes.clear(); }

SysInfoValues::SysInfoValues()
    : savedTool_(Save(ToolKey, L"PATH")), savedFolder_(Save(FolderKey, L"MSINFO")) {
    RemoveBoth();
}

SysInfoValues::~SysInfoValues() {
    Restore(ToolKey, L"PATH", savedTool_);
    Restore(FolderKey, L"MSINFO", savedFolder_);
}

bool SysInfoValues::SetTool(const std::string& bytes, DWORD type) {
    return Write(ToolKey, "PATH", type, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
}

bool SysInfoValues::SetFolder(const std::string& bytes, DWORD type) {
    return Write(FolderKey, "MSINFO", type, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
}

void SysInfoValues::RemoveBoth() {
    Remove(ToolKey, L"PATH");
    Remove(FolderKey, L"MSINFO");
}

std::string Ansi(const std::wstring& text) { return platform::Win32CodePage().ToAnsi(text); }

std::string WithZero(const std::wstring& text) { return Ansi(text) + '\0'; }

TempFolder::TempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + name;
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = path_ + L"\\" + name;
            // A recorder that is still running keeps its file; give it a moment to end.
            for (int i = 0; i < 50 && !DeleteFileW(full.c_str()); ++i) Sleep(20);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
}

std::wstring TempFolder::AddRecorder(const std::wstring& fileName) {
    std::wstring from = testing_support::ExeFolder() + L"\\about_sysinfo_recorder.exe";
    std::wstring to = path_ + L"\\" + fileName;
    return CopyFileW(from.c_str(), to.c_str(), FALSE) ? to : std::wstring();
}

std::wstring TempFolder::AddFile(const std::wstring& fileName, const std::string& content) {
    std::wstring to = path_ + L"\\" + fileName;
    HANDLE file = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    return to;
}

std::wstring WaitForRecord(const std::wstring& program, DWORD timeoutMs) {
    std::wstring marker = program + L".ran";
    DWORD start = GetTickCount();
    do {
        std::wstring record = ReadWholeFile(marker);
        if (!record.empty()) return record;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return {};
}

bool Ran(const std::wstring& program) {
    return GetFileAttributesW((program + L".ran").c_str()) != INVALID_FILE_ATTRIBUTES;
}

RecorderRelease::RecorderRelease()
    : event_(CreateEventW(nullptr, TRUE, FALSE, L"hc-about-recorder-release")) {}
RecorderRelease::~RecorderRelease() { Release(); }
void RecorderRelease::Release() {
    if (event_) SetEvent(event_.get());
}

}  // namespace about_test
