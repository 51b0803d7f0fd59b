// The guard bytes the host puts after a call's buffer, and how far a library wrote into them:
// the pattern is the one an emitted program puts after its buffers, so both see an overrun alike.
#pragma once

#include <cstddef>

#include "script/Judging.h"

namespace host {

using judging::GuardByte;
using judging::kGuardBytes;

void FillGuard(unsigned char* guard, std::size_t bytes);

// How far past the buffer's end the guard was changed: the offset of the last changed byte plus
// one, or 0 when it is intact.
std::size_t OverrunBytes(const unsigned char* guard, std::size_t bytes);

}  // namespace host
