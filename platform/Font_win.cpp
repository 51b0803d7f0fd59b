// CreateFontW with a negative height: the em height, not the cell height, is the point size.
#include "platform/Font_win.h"

#include "platform/Dpi_win.h"

namespace platform {

UniqueHfont MakeFont(const wchar_t* face, int centipoints, int weight, BYTE pitchAndFamily) {
    return UniqueHfont(CreateFontW(-MulDiv(centipoints, SystemDpi(), 7200), 0, 0, 0, weight,
                                   FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face));
}

}  // namespace platform
