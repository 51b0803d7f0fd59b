// Window and control sizes are designed in twips (1/1440 inch); this is the one conversion to
// pixels at a given DPI, rounding to the nearest pixel.
#pragma once

namespace platform {

constexpr int TwipsPerInch = 1440;

constexpr int TwipsToPixels(int twips, int dpi) {
    long long scaled = static_cast<long long>(twips) * dpi;
    long long half = TwipsPerInch / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / TwipsPerInch
                                        : -((-scaled + half) / TwipsPerInch));
}

constexpr int PixelsToTwips(int pixels, int dpi) {
    return dpi > 0 ? static_cast<int>(static_cast<long long>(pixels) * TwipsPerInch / dpi) : 0;
}

}  // namespace platform
