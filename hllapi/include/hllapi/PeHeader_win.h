// The headers of a library file on disk, read without loading it.
#pragma once

#include <cstdint>
#include <string>

#include "hllapi/PeHeader.h"

namespace hllapi {

// Reads the file's headers; false, with error the Windows error, when it cannot be opened.
bool ReadImageHeaderOfFile(const std::wstring& path, ImageHeader& header, std::uint32_t& error);

// The library's width from its header, 32 or 64; 0 when it is neither or cannot be read. The
// last error stays as it was, so a failed load can be asked about before its error is read.
int LibraryFileBits(const std::wstring& path);

}  // namespace hllapi
