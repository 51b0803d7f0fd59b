// Parsing of the bridge's settings.
#include "emulators/s3270/Settings.h"

#include <charconv>

namespace s3270 {

namespace {

bool Digits(std::string_view text, long long high, long long* value) {
    if (text.empty() || text.size() > 9) return false;
    long long v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || v < 0 || v > high) return false;
    *value = v;
    return true;
}

}  // namespace

std::optional<Address> ParseAddress(std::string_view text) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    if (host.find_first_of(" \t\r\n:") != std::string_view::npos) return std::nullopt;
    long long port = 0;
    if (!Digits(text.substr(colon + 1), 65535, &port) || port < 1) return std::nullopt;
    return Address{std::string(host), static_cast<int>(port)};
}

std::optional<std::chrono::milliseconds> ParseTimeout(std::string_view text) {
    long long ms = 0;
    if (!Digits(text, kMaxTimeout.count(), &ms) || ms < kMinTimeout.count()) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

Settings SettingsFrom(const char* address, const char* timeout) {
    Settings settings;
    auto parsedAddress = ParseAddress(address ? std::string_view(address) : kDefaultAddress);
    std::optional<std::chrono::milliseconds> parsedTimeout = kDefaultTimeout;
    if (timeout) parsedTimeout = ParseTimeout(timeout);
    if (!parsedAddress || !parsedTimeout) return settings;
    settings.valid = true;
    settings.address = *parsedAddress;
    settings.timeout = *parsedTimeout;
    return settings;
}

}  // namespace s3270
