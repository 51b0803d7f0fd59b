// The system DPI and twips-to-pixels at it; the manifest declares system DPI awareness.
#pragma once

#include "platform/Twips.h"

namespace platform {

int SystemDpi();
inline int Px(int twips) { return TwipsToPixels(twips, SystemDpi()); }
inline Box Px(const Box& twips) { return ToPixels(twips, SystemDpi()); }

}  // namespace platform
