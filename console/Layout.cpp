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

FirstDisplay FirstDisplayLayout(platform::Size screenPixels, platform::Size designedPixels,
                                TwipsSize frame, int bannerHeight, int dpi) {
    auto twips = [dpi](int pixels) { return static_cast<double>(platform::PixelsToTwips(pixels, dpi)); };
    TwipsSize designed{twips(designedPixels.width), twips(designedPixels.height)};
    TwipsPoint at = CentredOnScreen({twips(screenPixels.width), twips(screenPixels.height)}, designed);
    // The snap sets whole pixels, and the layout follows the size measured from them.
    platform::Size outer = designedPixels;
    TwipsSize minimum = MinimumWindowSize(frame);
    if (minimum.width > designed.width) {
        outer.width = PixelsAtLeast(static_cast<int>(minimum.width), dpi);
    }
    if (minimum.height > designed.height) {
        outer.height = PixelsAtLeast(static_cast<int>(minimum.height), dpi);
    }
    ResizeLayout layout = Resized({twips(outer.width), twips(outer.height)}, frame, bannerHeight);
    return {{platform::TwipsToPixels(at.left, dpi), platform::TwipsToPixels(at.top, dpi),
             outer.width, outer.height},
            layout.banner,
            layout.frame};
}

}  // namespace console
