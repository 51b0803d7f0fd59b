// Fakes of the binding's interfaces shared by the native tests, and message boxes that record.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hllapi/Binding.h"
#include "platform/MessageBox.h"

namespace testing_support {

// A single-byte code page without gaps: every byte is its own character, anything above 255 '?'.
class Latin1CodePage final : public platform::CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override {
        std::string out;
        for (wchar_t c : text) out.push_back(c >= 0 && c < 256 ? static_cast<char>(c) : '?');
        return out;
    }
    std::wstring FromAnsi(std::string_view bytes) const override {
        std::wstring out;
        for (char b : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
        return out;
    }
};

// A single-byte code page: characters below 256 are their own byte, L'\u20AC' (euro) is 0x80,
// anything else is '?'. Bytes 0x80 come back as the euro sign, all others as themselves.
class FakeCodePage final : public platform::CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override {
        std::string out;
        for (wchar_t c : text) {
            if (c == L'\u20AC') out.push_back('\x80');
            else if (c >= 0 && c < 256 && c != 0x80) out.push_back(static_cast<char>(c));
            else out.push_back('?');
        }
        return out;
    }
    std::wstring FromAnsi(std::string_view bytes) const override {
        std::wstring out;
        for (char b : bytes) {
            unsigned char u = static_cast<unsigned char>(b);
            out.push_back(u == 0x80 ? L'\u20AC' : static_cast<wchar_t>(u));
        }
        return out;
    }
};

// Reads a script from a set of files held in memory, named as the script names them: false with
// "no such file" for a name that is not in it.
inline bool ReadFakeFile(const std::map<std::string, std::string>& files, const std::string& name,
                         std::string& bytes, std::string& error) {
    auto found = files.find(name);
    if (found == files.end()) {
        error = "no such file";
        return false;
    }
    bytes = found->second;
    return true;
}

// A message box as it was asked to show.
struct ShownBox {
    std::wstring text;
    std::wstring caption;
    platform::BoxStyle style;
};

// Message boxes that show nothing and keep each one asked for.
class RecordingBoxes final : public platform::MessageBoxes {
public:
    std::vector<ShownBox> shown;
    void Show(const std::wstring& text, const std::wstring& caption,
              platform::BoxStyle style) override {
        shown.push_back({text, caption, style});
    }
};

// What one call of the entry point saw.
struct SeenCall {
    int function = 0;
    std::string bytes;  // what the emulator read, up to and including the closing zero
    int length = 0;
    int position = 0;
};

// An entry point that records each call and lets the test act as the emulator.
class FakeEntryPoint final : public hllapi::EntryPoint {
public:
    using Behaviour = std::function<void(std::int32_t*, char*, std::int32_t*, std::int32_t*)>;
    FakeEntryPoint(std::vector<SeenCall>* seen, Behaviour behaviour)
        : seen_(seen), behaviour_(std::move(behaviour)) {}
    // Reads as an emulator that trusts the count would: max(text, count) bytes and the zero
    // after them. Under AddressSanitizer a buffer shorter than that is a reported fault.
    void Call(std::int32_t* function, char* data, std::int32_t* length,
              std::int32_t* position) override {
        std::size_t n = std::strlen(data);
        if (*length > 0 && static_cast<std::size_t>(*length) > n) n = static_cast<std::size_t>(*length);
        seen_->push_back({*function, std::string(data, n + 1), *length, *position});
        if (behaviour_) behaviour_(function, data, length, position);
    }

private:
    std::vector<SeenCall>* seen_;
    Behaviour behaviour_;
};

// A loader that fails as told, then succeeds, handing out FakeEntryPoints.
class FakeLoader final : public hllapi::LibraryLoader {
public:
    std::vector<hllapi::CallFailure> failures;  // consumed front to back, one per Load
    int failureBits = 0;                         // the library width each failure reports
    int loads = 0;
    std::vector<SeenCall> seen;
    FakeEntryPoint::Behaviour behaviour;

    hllapi::LoadResult Load() override {
        ++loads;
        hllapi::LoadResult result;
        if (!failures.empty()) {
            result.failure = failures.front();
            result.libraryBits = failureBits;
            failures.erase(failures.begin());
            return result;
        }
        result.entry = std::make_unique<FakeEntryPoint>(&seen, behaviour);
        return result;
    }
};

}  // namespace testing_support
