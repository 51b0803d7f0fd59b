// The About dialog's version text and the arithmetic of its size.
#include "about/AboutContent.h"

#include <algorithm>


namespace about {

std::wstring VersionText(unsigned major, unsigned minor, unsigned revision) {
    return L"Version " + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." +
           std::to_wstring(revision);
}

PixelBox ToPixels(const TwipsLine& line, int dpi) {
    int left = platform::TwipsToPixels(line.left, dpi);
    return {left, platform::TwipsToPixels(line.top, dpi),
            platform::TwipsToPixels(line.right, dpi) - left, line.widthPx};
}

PixelSize NeededClient(int dpi) {
    using namespace layout;
    const PixelBox boxes[] = {
        ToPixels(picIcon, dpi),       ToPixels(lblTitle, dpi),   ToPixels(lblVersion, dpi),
        ToPixels(lblDescription, dpi), ToPixels(Line1_1, dpi),   ToPixels(Line1_0, dpi),
        ToPixels(lblDisclaimer, dpi), ToPixels(cmdOK, dpi),      ToPixels(cmdSysInfo, dpi),
    };
    PixelSize needed{0, 0};
    for (const PixelBox& b : boxes) {
        needed.width = std::max(needed.width, b.Right());
        needed.height = std::max(needed.height, b.Bottom());
    }
    return needed;
}

PixelSize FitOuterSize(PixelSize designedOuter, PixelSize nonClient, PixelSize needed) {
    return {std::max(designedOuter.width, needed.width + nonClient.width),
            std::max(designedOuter.height, needed.height + nonClient.height)};
}

}  // namespace about
