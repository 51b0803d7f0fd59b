// The buffer a call gives the library.
#include "script/Script.h"

#include <algorithm>

namespace script {

std::string CallBuffer(const Call& call) {
    std::size_t size = std::max<std::size_t>(
        {call.data.size(), static_cast<std::size_t>(std::max(call.length, 0)),
         static_cast<std::size_t>(std::max(call.buffer, 0))});
    std::string buffer(size + 1, '\0');
    std::copy(call.data.begin(), call.data.end(), buffer.begin());
    return buffer;
}

}  // namespace script
