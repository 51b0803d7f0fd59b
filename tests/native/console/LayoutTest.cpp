// The main window's centring and resize arithmetic, in twips.
#include "console/Layout.h"

#include <gtest/gtest.h>

namespace console {
namespace {

constexpr TwipsSize kFrame{6735, 3495};

TEST(LayoutRounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        int rounded;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
        {2.4999, 2}, {2.5001, 3}, {-0.4, 0}, {9255.0, 9255}, {9254.5, 9254}, {9255.5, 9256},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(LayoutRounding, HalvingTruncatesTowardZero) {
    struct Case {
        int value;
        int half;
    } cases[] = {{5, 2}, {-5, -2}, {4, 2}, {-4, -2}, {1, 0}, {-1, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Half(c.value), c.half) << c.value;
}

TEST(LayoutCentring, EachSizeIsRoundedAndHalvedBeforeTheDifference) {
    struct Case {
        TwipsSize screen, window;
        int left, top;
    } cases[] = {
        // 1280 x 1024 pixels at 96 DPI with the designed size.
        {{19200, 15360}, {9255, 4560}, 9600 - 4627, 7680 - 2280},
        // Halving each size first: (19201 div 2) - (9255 div 2) = 9600 - 4627, not 19201-9255 div 2.
        {{19201, 15361}, {9255, 4561}, 9600 - 4627, 7680 - 2280},
        // Half-way sizes round to even before halving: 19202.5 -> 19202, 9256.5 -> 9256.
        {{19202.5, 15362.5}, {9256.5, 4562.5}, 9601 - 4628, 7681 - 2281},
        {{19203.5, 15363.5}, {9257.5, 4563.5}, 9602 - 4629, 7682 - 2282},
        // A window larger than the screen goes off its left and top.
        {{4800, 3600}, {9255, 4561}, 2400 - 4627, 1800 - 2280},
    };
    for (const Case& c : cases) {
        TwipsPoint at = CentredOnScreen(c.screen, c.window);
        EXPECT_EQ(at.left, c.left) << c.screen.width << " " << c.window.width;
        EXPECT_EQ(at.top, c.top) << c.screen.height << " " << c.window.height;
    }
}

TEST(LayoutResize, SnapsToTheMinimumOuterSize) {
    struct Case {
        TwipsSize window;
        bool widthSnapped, heightSnapped;
        double width, height;
    } cases[] = {
        {{9255, 4560}, false, true, 9255, 5095},  // the designed height is below the minimum
        {{7000, 5095}, true, false, 7335, 5095},
        {{7334, 5094}, true, true, 7335, 5095},
        {{7335, 5095}, false, false, 7335, 5095},  // exactly the minimum stays
        {{100, 100}, true, true, 7335, 5095},
        {{12000, 9000}, false, false, 12000, 9000},
    };
    for (const Case& c : cases) {
        ResizeLayout layout = Resized(c.window, kFrame, 195);
        EXPECT_EQ(layout.widthSnapped, c.widthSnapped) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(layout.heightSnapped, c.heightSnapped) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(layout.window.width, c.width);
        EXPECT_EQ(layout.window.height, c.height);
    }
    TwipsSize minimum = MinimumWindowSize(kFrame);
    EXPECT_EQ(minimum.width, 7335);
    EXPECT_EQ(minimum.height, 5095);
}

TEST(LayoutResize, BannerSpansTheWidthAtTop220AndFrameSits220AboveCentre) {
    struct Case {
        TwipsSize window;
        int bannerWidth, frameLeft, frameTop;
    } cases[] = {
        // First display of the designed size: snapped to 5095 high.
        {{9255, 4560}, 9255, 1260, (5095 - 3495) / 2 - 220},
        {{7335, 5095}, 7335, 300, 800 - 220},
        {{12000, 9000}, 12000, 2632, 2752 - 220},
        // Odd differences truncate: (12001 - 6735) = 5266 -> 2633; (9001 - 3495) = 5506 -> 2753.
        {{12001, 9001}, 12001, 2633, 2753 - 220},
        // Below the minimum, the layout is that of the snapped size.
        {{200, 300}, 7335, 300, 580},
    };
    for (const Case& c : cases) {
        ResizeLayout layout = Resized(c.window, kFrame, 195);
        EXPECT_EQ(layout.banner.left, 0);
        EXPECT_EQ(layout.banner.top, 220);
        EXPECT_EQ(layout.banner.width, c.bannerWidth) << c.window.width;
        EXPECT_EQ(layout.banner.height, 195);
        EXPECT_EQ(layout.frame.left, c.frameLeft) << c.window.width;
        EXPECT_EQ(layout.frame.top, c.frameTop) << c.window.height;
    }
}

// The window is made where Form_Load and the first resize leave it, so the first display moves
// nothing: centred on the designed size, grown to the minimum in whole pixels, and laid out for
// the size those pixels measure.
TEST(LayoutFirstDisplay, CentredOnTheDesignedSizeThenGrownToTheMinimum) {
    struct Case {
        int dpi;
        platform::Size screen, designed;
        platform::Box window;
        int bannerWidth, frameLeft, frameTop;
    } cases[] = {
        // 617 x 304 pixels are 9255 x 4560 twips; 5095 twips high is 339.7 pixels, so 340,
        // which measure 5100: (5100 - 3495) div 2 - 220 = 582.
        {96, {1280, 1024}, {617, 304}, {332, 360, 617, 340}, 9255, 1260, 582},
        // At 144 DPI 926 x 456 pixels measure 9260 x 4560; 509.5 pixels high become 510.
        {144, {1920, 1080}, {926, 456}, {497, 312, 926, 510}, 9260, 1262, 582},
        // Narrower than the minimum too: 7335 twips are 489 pixels.
        {96, {1280, 1024}, {400, 200}, {440, 412, 489, 340}, 7335, 300, 582},
        // Larger than the screen: off its left and top, and nothing grows.
        // (15000 - 6735) div 2 = 4132, (9000 - 3495) div 2 - 220 = 2532.
        {96, {640, 480}, {1000, 600}, {-180, -60, 1000, 600}, 15000, 4132, 2532},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.designed.width << "x" << c.designed.height << " at "
                                        << c.dpi);
        FirstDisplay first = FirstDisplayLayout(c.screen, c.designed, kFrame, 195, c.dpi);
        EXPECT_EQ(first.window.left, c.window.left);
        EXPECT_EQ(first.window.top, c.window.top);
        EXPECT_EQ(first.window.width, c.window.width);
        EXPECT_EQ(first.window.height, c.window.height);
        EXPECT_EQ(first.banner.left, 0);
        EXPECT_EQ(first.banner.top, 220);
        EXPECT_EQ(first.banner.width, c.bannerWidth);
        EXPECT_EQ(first.banner.height, 195);
        EXPECT_EQ(first.frame.left, c.frameLeft);
        EXPECT_EQ(first.frame.top, c.frameTop);
    }
}

TEST(LayoutPixels, MinimumInPixelsIsNeverBelowTheTwips) {
    struct Case {
        int twips, dpi, pixels;
    } cases[] = {
        {7335, 96, 489}, {5095, 96, 340}, {7335, 120, 612}, {5095, 120, 425},
        {7335, 144, 734}, {5095, 144, 510}, {0, 96, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelsAtLeast(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
        EXPECT_GE(static_cast<long long>(c.pixels) * 1440, static_cast<long long>(c.twips) * c.dpi);
    }
}

}  // namespace
}  // namespace console
