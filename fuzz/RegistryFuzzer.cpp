// The registry value rule over a registry that answers anything: any status, type and size,
// any bytes. The value is read only when the query succeeded with a size inside the buffer,
// and every key that was opened is closed exactly once.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "about/SysInfo.h"
#include "fuzz/FuzzSupport.h"
#include "tests/native/support/Fakes.h"

namespace {

using about::KeyHandle;
using about::KeyLookup;
namespace reg = about::reg;

class WildRegistry final : public about::Registry {
public:
    explicit WildRegistry(FuzzedDataProvider& in) : in_(in) {}

    // What the last query reported, for the checks.
    long status = 0;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::vector<unsigned char> written;
    int opened = 0;
    std::vector<KeyHandle> closed;
    KeyHandle handle = 0;

    long OpenKey(about::RegistryRoot, std::string_view, std::uint32_t access,
                 KeyHandle* key) override {
        FUZZ_CHECK(access == reg::KeyRead);
        if (in_.ConsumeIntegralInRange<int>(0, 7) == 0) {
            *key = 0;
            return reg::FileNotFound;
        }
        ++opened;
        handle = 0x1000 + static_cast<KeyHandle>(opened);
        *key = handle;
        return reg::Success;
    }

    long QueryValue(KeyHandle key, std::string_view, std::uint32_t* typeOut, unsigned char* buffer,
                    std::uint32_t* sizeInOut) override {
        FUZZ_CHECK(key == handle);
        FUZZ_CHECK(*sizeInOut == about::ValueBufferSize);
        static constexpr long kStatuses[] = {reg::Success, reg::Success, reg::Success,
                                             reg::FileNotFound, reg::MoreData, 5};
        status = kStatuses[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(kStatuses) - 1)];
        static constexpr std::uint32_t kTypes[] = {reg::Sz, reg::Sz, reg::ExpandSz, reg::Binary,
                                                   reg::Dword, 0, 7, 0xFFFFFFFFu};
        type = in_.ConsumeBool() ? kTypes[in_.ConsumeIntegralInRange<std::size_t>(0, 7)]
                                 : in_.ConsumeIntegral<std::uint32_t>();
        // The bytes written stay inside the buffer; the size reported may be anything.
        std::size_t n = in_.ConsumeIntegralInRange<std::size_t>(0, *sizeInOut);
        written = in_.ConsumeBytes<unsigned char>(n);
        if (!written.empty()) std::memcpy(buffer, written.data(), written.size());
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: size = static_cast<std::uint32_t>(written.size()); break;
            case 1: size = in_.ConsumeIntegralInRange<std::uint32_t>(0, 1024); break;
            case 2: size = in_.ConsumeIntegralInRange<std::uint32_t>(1025, 1100); break;
            default: size = in_.ConsumeIntegral<std::uint32_t>(); break;
        }
        *typeOut = type;
        *sizeInOut = size;
        // The rest of the buffer is what the caller put there (zeros) or what we wrote.
        bytes_.assign(buffer, buffer + about::ValueBufferSize);
        return status;
    }

    void CloseKey(KeyHandle key) override { closed.push_back(key); }

    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    FuzzedDataProvider& in_;
    std::vector<unsigned char> bytes_;
};

class NoFiles final : public about::FileTest {
public:
    bool FileExists(const std::wstring&) const override { return exists; }
    bool exists = false;
};

class Starter final : public about::ProgramStarter {
public:
    bool Start(const std::wstring& path) override {
        started.push_back(path);
        return result;
    }
    std::vector<std::wstring> started;
    bool result = true;
};

class Boxes final : public platform::MessageBoxes {
public:
    std::vector<std::wstring> texts;
    void Show(const std::wstring& text, const std::wstring&, platform::BoxStyle) override {
        texts.push_back(text);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const testing_support::FakeCodePage codes;
    WildRegistry registry(in);
    NoFiles files;
    Starter starter;
    Boxes boxes;
    about::SysInfoLauncher launcher(registry, files, starter, codes, boxes);

    if (in.ConsumeBool()) {
        files.exists = in.ConsumeBool();
        starter.result = in.ConsumeBool();
        launcher.StartSysInfo();
        // Either a program was started or the one message was shown, never both nor neither.
        bool started = !starter.started.empty() && starter.result;
        FUZZ_CHECK(starter.started.size() <= 1);
        FUZZ_CHECK(boxes.texts.size() == (started ? 0u : 1u));
        if (!started) FUZZ_CHECK(boxes.texts[0] == about::SysInfoUnavailable);
        FUZZ_CHECK(registry.closed.size() == static_cast<std::size_t>(registry.opened));
        return 0;
    }

    const std::wstring before = L"as the caller left it";
    std::wstring value = before;
    bool read = launcher.GetKeyValue(about::RegistryRoot::LocalMachine, about::ToolKey,
                                     about::ToolValue, value);
    // Every key opened is closed once; no other handle is closed.
    FUZZ_CHECK(registry.closed.size() == static_cast<std::size_t>(registry.opened));
    for (KeyHandle key : registry.closed) FUZZ_CHECK(key == registry.handle);
    if (registry.opened == 0) {
        FUZZ_CHECK(!read && value.empty());
        return 0;
    }
    bool usable = registry.status == reg::Success && registry.size >= 1 &&
                  registry.size <= about::ValueBufferSize;
    FUZZ_CHECK(read == usable);
    if (!read) {
        FUZZ_CHECK(value.empty());
        return 0;
    }
    const std::vector<unsigned char>& bytes = registry.Bytes();
    std::size_t n = registry.size;
    if (registry.type == reg::Sz) {
        std::size_t kept = bytes[n - 1] == 0 ? n - 1 : n;
        FUZZ_CHECK(value == codes.FromAnsi(std::string_view(
                                reinterpret_cast<const char*>(bytes.data()), kept)));
    } else if (registry.type == reg::Dword) {
        FUZZ_CHECK(value == about::DwordText(bytes.data(), n));
        FUZZ_CHECK(value.size() == 2 * n);
    } else {
        FUZZ_CHECK(value == before);
    }
    return 0;
}
