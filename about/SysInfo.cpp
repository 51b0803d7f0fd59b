// The System Information lookup: two registry locations in order, a 1024-byte query whose
// terminating zero is dropped, and the one failure message for everything that goes wrong.
#include "about/SysInfo.h"

#include <array>

namespace about {

namespace {

// An open key, closed once on every way out of the lookup.
class OpenedKey {
public:
    OpenedKey(Registry& registry, KeyHandle key) : registry_(registry), key_(key) {}
    ~OpenedKey() { registry_.CloseKey(key_); }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    KeyHandle get() const { return key_; }

private:
    Registry& registry_;
    KeyHandle key_;
};

}  // namespace

std::wstring DwordText(const unsigned char* bytes, std::size_t count) {
    static constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(count * 2);
    for (std::size_t i = count; i > 0; --i) {
        text.push_back(digits[bytes[i - 1] >> 4]);
        text.push_back(digits[bytes[i - 1] & 0x0F]);
    }
    return text;
}

SysInfoLauncher::SysInfoLauncher(Registry& registry, const FileTest& files,
                                 ProgramStarter& starter, const platform::CodePage& codePage,
                                 platform::MessageBoxes& boxes)
    : registry_(registry), files_(files), starter_(starter), codePage_(codePage), boxes_(boxes) {}

bool SysInfoLauncher::GetKeyValue(RegistryRoot KeyRoot, std::string_view KeyName,
                                  std::string_view SubKeyRef, std::wstring& KeyVal) {
    return LookUpKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal) == KeyLookup::Read;
}

KeyLookup SysInfoLauncher::LookUpKeyValue(RegistryRoot KeyRoot, std::string_view KeyName,
                                          std::string_view SubKeyRef, std::wstring& KeyVal) {
    KeyHandle key = 0;
    // Reading is all the lookup does; asking for more is refused to standard users.
    if (registry_.OpenKey(KeyRoot, KeyName, reg::KeyRead, &key) != reg::Success) {
        KeyVal.clear();
        return KeyLookup::NotRead;
    }
    const OpenedKey opened(registry_, key);
    std::array<unsigned char, ValueBufferSize> buffer{};
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    std::uint32_t type = 0;
    long status = registry_.QueryValue(opened.get(), SubKeyRef, &type, buffer.data(), &size);
    // A value longer than the buffer fails with MoreData and is treated as not there; a size
    // beyond the buffer would mean the registry wrote past it, and is not trusted either.
    if (status != reg::Success || size > buffer.size()) {
        KeyVal.clear();
        return KeyLookup::NotRead;
    }
    if (size == 0) {
        KeyVal.clear();
        return KeyLookup::Fault;
    }
    // A string value usually ends in its terminating zero, which is not part of the text; one
    // stored without it keeps all its bytes.
    std::size_t n = size;
    std::size_t kept = buffer[n - 1] == 0 ? n - 1 : n;
    if (type == reg::Sz) {
        KeyVal = codePage_.FromAnsi(
            std::string_view(reinterpret_cast<const char*>(buffer.data()), kept));
    } else if (type == reg::Dword) {
        // The zero rule is for strings: a DWORD's text is made from every byte it returned.
        KeyVal = DwordText(buffer.data(), n);
    }
    return KeyLookup::Read;
}

void SysInfoLauncher::StartSysInfo() {
    bool started = false;
    try {
        std::wstring path;
        bool found = false;
        switch (LookUpKeyValue(RegistryRoot::LocalMachine, ToolKey, ToolValue, path)) {
            case KeyLookup::Read:
                // The recorded path is used as it stands; the start tells whether it is a program.
                found = true;
                break;
            case KeyLookup::NotRead:
                if (LookUpKeyValue(RegistryRoot::LocalMachine, FolderKey, FolderValue, path) ==
                    KeyLookup::Read) {
                    path += ToolFileName;
                    found = files_.FileExists(path);
                }
                break;
            case KeyLookup::Fault:
                break;
        }
        started = found && starter_.Start(path);
    } catch (...) {
        started = false;
    }
    if (!started) {
        boxes_.Show(SysInfoUnavailable, platform::ApplicationTitle, platform::BoxStyle::Plain);
    }
}

}  // namespace about
