// Where the main window puts itself and its banner and frame, in twips: centring at start-up,
// and the resize rule that keeps the frame whole and centred.
#pragma once

#include "platform/Twips.h"

namespace console {

using TwipsRect = platform::Box;

struct TwipsPoint {
    int left = 0;
    int top = 0;
};

struct TwipsSize {
    double width = 0;
    double height = 0;
};

// The banner's top after a resize; the frame sits this far above the vertically centred place.
constexpr int BannerTop = 220;
// Room the window keeps around its frame: it never gets narrower or lower than the frame plus these.
constexpr int MinimumMarginWidth = 600;
constexpr int MinimumMarginHeight = 1600;

// A size to an integer: to the nearest, halves to the even one.
int RoundHalfEven(double value);
// An integer halved, truncating toward zero (-5 gives -2).
int Half(int value);

// Outer left and top that put the window in the middle of the screen.
TwipsPoint CentredOnScreen(TwipsSize screen, TwipsSize window);

// The smallest outer size the window keeps for the frame.
TwipsSize MinimumWindowSize(TwipsSize frame);

// What the resize rule sets: the outer size snapped up to the minimum (unchanged when it is
// already large enough), the banner across the whole width at top 220, and the frame centred
// 220 above the vertically centred place, all for the snapped size.
struct ResizeLayout {
    bool widthSnapped = false;
    bool heightSnapped = false;
    TwipsSize window;
    TwipsRect banner;  // left, top and width; the height is the banner's own
    TwipsPoint frame;
};
ResizeLayout Resized(TwipsSize window, TwipsSize frame, int bannerHeight);

using platform::PixelsAtLeast;

// Where the main window is at its first display, as Form_Load and the first run of the resize
// rule leave it: centred on the screen at its designed size (as the window measures it, in
// whole pixels), then grown to the minimum in whole pixels and laid out by the resize rule.
struct FirstDisplay {
    platform::Box window;  // outer, in pixels
    TwipsRect banner;      // as the resize rule gives them, in twips
    TwipsPoint frame;
};
FirstDisplay FirstDisplayLayout(platform::Size screenPixels, platform::Size designedPixels,
                                TwipsSize frame, int bannerHeight, int dpi);

}  // namespace console
