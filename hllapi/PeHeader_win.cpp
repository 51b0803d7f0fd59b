// Reading a file's headers with ReadFile at the offsets the portable reader asks for.
#include "hllapi/PeHeader_win.h"

#include <windows.h>

#include "platform/UniqueHandle_win.h"

namespace hllapi {

bool ReadImageHeaderOfFile(const std::wstring& path, ImageHeader& header, std::uint32_t& error) {
    // Shared for writing and deleting too: an emulator that has its library open is no reason to
    // refuse reading its header.
    platform::UniqueHandleK file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        error = GetLastError();
        return false;
    }
    HANDLE handle = file.get();
    header = ReadImageHeader([handle](std::uint64_t offset, std::size_t count) {
        std::string bytes(count, '\0');
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(handle, bytes.data(), static_cast<DWORD>(count), &got, &at)) got = 0;
        bytes.resize(got);
        return bytes;
    });
    error = 0;
    return true;
}

int LibraryFileBits(const std::wstring& path) {
    DWORD lastError = GetLastError();
    ImageHeader header;
    std::uint32_t error = 0;
    int bits = ReadImageHeaderOfFile(path, header, error) ? ImageBits(header) : 0;
    SetLastError(lastError);
    return bits;
}

}  // namespace hllapi
