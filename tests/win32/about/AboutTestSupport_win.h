// Shared by the About box tests: message boxes caught through the seam, the two registry
// values written into the prefix's own HKLM, and the recorder program copied where a test
// wants it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/UniqueHandle_win.h"

namespace about_test {

struct CaughtBox {
    HWND owner;
    std::wstring text, caption;
    UINT flags;
};

// Replaces the message-box function for the life of the object and records every box.
class CaughtBoxes {
public:
    CaughtBoxes();
    ~CaughtBoxes();
    CaughtBoxes(const CaughtBoxes&) = delete;
    CaughtBoxes& operator=(const CaughtBoxes&) = delete;
    const std::vector<CaughtBox>& Boxes() const;
    void Clear();
};

// What a registry value held before a test, to put back afterwards.
struct SavedValue {
    DWORD type;
    std::vector<BYTE> bytes;
};

// The tool's path ("...\Shared Tools\MSINFO", "PATH") and folder ("...\Shared Tools
// Location", "MSINFO") values. Both are removed for the test and restored after it.
class SysInfoValues {
public:
    SysInfoValues();
    ~SysInfoValues();
    SysInfoValues(const SysInfoValues&) = delete;
    SysInfoValues& operator=(const SysInfoValues&) = delete;

    // Bytes are written as they stand (give the terminating zero yourself).
    bool SetTool(const std::string& bytes, DWORD type = REG_SZ);
    bool SetFolder(const std::string& bytes, DWORD type = REG_SZ);
    void RemoveBoth();

private:
    std::optional<SavedValue> savedTool_, savedFolder_;
};

std::string Ansi(const std::wstring& text);  // through CP_ACP
std::string WithZero(const std::wstring& text);

// A fresh empty folder under the temp folder; removed with its files by the destructor.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return path_; }
    // Copies the recorder program to <folder>\<fileName>; returns its full path, empty on failure.
    std::wstring AddRecorder(const std::wstring& fileName);
    std::wstring AddFile(const std::wstring& fileName, const std::string& content);

private:
    std::wstring path_;
};

// The recorder's record of its start, once it appears (polled, up to timeoutMs); empty when it
// never ran.
std::wstring WaitForRecord(const std::wstring& program, DWORD timeoutMs = 5000);
bool Ran(const std::wstring& program);

// Lets started recorders end; the destructor releases them.
class RecorderRelease {
public:
    RecorderRelease();
    ~RecorderRelease();
    RecorderRelease(const RecorderRelease&) = delete;
    RecorderRelease& operator=(const RecorderRelease&) = delete;
    void Release();

private:
    platform::UniqueHandleK event_;
};

}  // namespace about_test
