// Fonts by their size in points at the system DPI, owned by the window that uses them.
#pragma once

#include <windows.h>

#include "platform/UniqueHandle_win.h"

namespace platform {

// face at centipoints (hundredths of a point) as its em height in pixels at the system DPI;
// empty when no font is made. pitchAndFamily guides the font mapper where the face is missing.
UniqueHfont MakeFont(const wchar_t* face, int centipoints, int weight,
                     BYTE pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE);

}  // namespace platform
