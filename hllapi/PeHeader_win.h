// The headers of a library file on disk, read without loading it.
#pragma once

#include <cstdint>
#include <string>

#include "hllapi/PeHeader.h"

namespace hllapi {

// Reads the file's headers; false, with error the Windows error, when it cannot be opened.
bool ReadImageHeaderOfFile(const std::wstring& path, ImageHeader& header, std::uint32_t& error);

}  // namespace hllapi
