// The About dialog's version text and the rule that grows its designed size to hold its
// controls.
#include "about/AboutContent.h"

#include <gtest/gtest.h>

using about::PixelSize;

namespace {

TEST(VersionText, MajorMinorRevisionInDecimal) {
    EXPECT_EQ(about::VersionText(1, 1, 9), L"Version 1.1.9");
    EXPECT_EQ(about::VersionText(0, 0, 0), L"Version 0.0.0");
    EXPECT_EQ(about::VersionText(12, 305, 65535), L"Version 12.305.65535");
}

TEST(AboutLayout, ControlsInPixelsAt96Dpi) {
    using namespace about::layout;
    struct Case {
        about::PixelBox actual;
        about::PixelBox expected;
    } cases[] = {
        {about::ToPixels(picIcon, 96), {16, 16, 36, 36}},
        {about::ToPixels(lblTitle, 96), {70, 16, 259, 32}},
        {about::ToPixels(lblVersion, 96), {70, 52, 259, 15}},
        {about::ToPixels(lblDescription, 96), {70, 75, 259, 78}},
        {about::ToPixels(Line1_1, 96), {6, 163, 371, 1}},
        {about::ToPixels(Line1_0, 96), {7, 164, 370, 2}},
        {about::ToPixels(lblDisclaimer, 96), {17, 175, 258, 55}},
        {about::ToPixels(cmdOK, 96), {283, 175, 84, 23}},
        {about::ToPixels(cmdSysInfo, 96), {284, 205, 83, 23}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual.left, c.expected.left);
        EXPECT_EQ(c.actual.top, c.expected.top);
        EXPECT_EQ(c.actual.width, c.expected.width);
        EXPECT_EQ(c.actual.height, c.expected.height);
    }
}

TEST(AboutLayout, NeededClientIsTheFurthestEdgeOfAnyControl) {
    // The separator ends at x 377 and the disclaimer at y 230 at 96 DPI.
    PixelSize at96 = about::NeededClient(96);
    EXPECT_EQ(at96.width, 377);
    EXPECT_EQ(at96.height, 230);
    PixelSize at144 = about::NeededClient(144);
    EXPECT_EQ(at144.width, 565);  // 5654 twips
    EXPECT_EQ(at144.height, 346);  // 263 + 83: top and height round each on their own
}

TEST(AboutLayout, DesignedSizeKeptWhereItHoldsTheControlsElseGrownJustEnough) {
    struct Case {
        PixelSize designed, nonClient, needed, expected;
    } cases[] = {
        // 96 DPI with a 19 px caption and 3 px frame: 376 x 212 of client for 377 x 230.
        {{382, 237}, {6, 25}, {377, 230}, {383, 255}},
        {{382, 237}, {6, 25}, {300, 200}, {382, 237}},   // room enough: kept
        {{382, 237}, {6, 25}, {376, 212}, {382, 237}},   // exactly enough: kept
        {{382, 237}, {10, 40}, {377, 230}, {387, 270}},  // a bigger frame grows it more
    };
    for (const auto& c : cases) {
        PixelSize outer = about::FitOuterSize(c.designed, c.nonClient, c.needed);
        EXPECT_EQ(outer.width, c.expected.width);
        EXPECT_EQ(outer.height, c.expected.height);
    }
}

TEST(AboutTexts, CaptionsAndTheWarning) {
    EXPECT_EQ(about::AboutCaption, L"About RAVURO3270 DLL Sample App");
    EXPECT_EQ(about::AboutTitle, L"RAVURO3270 PLUS DLL Sample Application");
    EXPECT_EQ(about::SysInfoCaption, L"&System Info...");
    EXPECT_EQ(about::AboutDisclaimer.rfind(L"Warning:  ", 0), 0u);
    EXPECT_NE(about::AboutDescription.find(L"RAVURO3270 PLUS WinHLLAPI functions"),
              std::wstring::npos);
}

}  // namespace
