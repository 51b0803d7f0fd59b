// Window and control sizes are designed in twips (1/1440 inch); this is the one conversion
// between twips and pixels at a given DPI.
#pragma once

#include "platform/Geometry.h"

namespace platform {

constexpr int TwipsPerInch = 1440;

// To the nearest pixel, halves away from zero.
constexpr int TwipsToPixels(int twips, int dpi) {
    long long scaled = static_cast<long long>(twips) * dpi;
    long long half = TwipsPerInch / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / TwipsPerInch
                                        : -((-scaled + half) / TwipsPerInch));
}

// Truncated toward zero; 0 for a DPI that is not above 0.
constexpr int PixelsToTwips(int pixels, int dpi) {
    return dpi > 0 ? static_cast<int>(static_cast<long long>(pixels) * TwipsPerInch / dpi) : 0;
}

// Pixels that, converted back to twips at dpi, are never below twips (rounding up), so a window
// set to a minimum size in pixels does not fall short of it.
constexpr int PixelsAtLeast(int twips, int dpi) {
    if (dpi <= 0) return 0;
    long long scaled = static_cast<long long>(twips) * dpi;
    long long pixels = scaled / TwipsPerInch;
    if (pixels * TwipsPerInch < scaled) ++pixels;
    return static_cast<int>(pixels);
}

// Each edge and length on its own, so a box keeps the size its twips give at any position.
constexpr Box ToPixels(const Box& twips, int dpi) {
    return {TwipsToPixels(twips.left, dpi), TwipsToPixels(twips.top, dpi),
            TwipsToPixels(twips.width, dpi), TwipsToPixels(twips.height, dpi)};
}

}  // namespace platform
