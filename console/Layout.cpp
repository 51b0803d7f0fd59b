// The centring and resize arithmetic of the main window.
#include "console/Layout.h"

#include "console/FieldText.h"

namespace console {

int RoundHalfEven(double value) {
    // The same rounding as the field numbers; window sizes are far inside the 32-bit range.
    return RoundToInt32(value).value_or(0);
}

// C++ integer division already truncates toward zero; the function names the intent.
int Half(int value) { return value / 2; }

TwipsPoint CentredOnScreen(TwipsSize screen, TwipsSize window) {
    return {Half(RoundHalfEven(screen.width)) - Half(RoundHalfEven(window.width)),
            Half(RoundHalfEven(screen.height)) - Half(RoundHalfEven(window.height))};
}

TwipsPoint StartupFramePosition(TwipsSize window, TwipsSize frame) {
    return {Half(RoundHalfEven(window.width - frame.width)),
            Half(RoundHalfEven(window.height - frame.height))};
}

TwipsSize MinimumWindowSize(TwipsSize frame) {
    return {frame.width + MinimumMarginWidth, frame.height + MinimumMarginHeight};
}

ResizeLayout Resized(TwipsSize window, TwipsSize frame, int bannerHeight) {
    ResizeLayout layout;
    TwipsSize minimum = MinimumWindowSize(frame);
    layout.window = window;
    if (minimum.width > window.width) {
        layout.window.width = minimum.width;
        layout.widthSnapped = true;
    }
    if (minimum.height > window.height) {
        layout.window.height = minimum.height;
        layout.heightSnapped = true;
    }
    layout.banner = {0, BannerTop, RoundHalfEven(layout.window.width), bannerHeight};
    layout.frame = {Half(RoundHalfEven(layout.window.width - frame.width)),
                    Half(RoundHalfEven(layout.window.height - frame.height)) - BannerTop};
    return layout;
}

int PixelsAtLeast(int twips, int dpi) {
    if (dpi <= 0) return 0;
    long long scaled = static_cast<long long>(twips) * dpi;
    long long pixels = scaled / 1440;
    if (pixels * 1440 < scaled) ++pixels;
    return static_cast<int>(pixels);
}

}  // namespace console
