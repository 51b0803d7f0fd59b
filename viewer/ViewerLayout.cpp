// Fitting and centring arithmetic for the viewer's windows.
#include "viewer/ViewerLayout.h"

#include <algorithm>

namespace viewer {

Size ControlsExtent(std::initializer_list<Box> controls, int margin) {
    Size extent;
    for (const Box& box : controls) {
        extent.width = std::max(extent.width, box.left + box.width);
        extent.height = std::max(extent.height, box.top + box.height);
    }
    return {extent.width + margin, extent.height + margin};
}

Size FitOuter(Size designed, Size needed) {
    return {std::max(designed.width, needed.width), std::max(designed.height, needed.height)};
}

namespace {

int CentreAxis(int ownerStart, int ownerEnd, int length, int areaStart, int areaEnd) {
    int start = ownerStart + (ownerEnd - ownerStart - length) / 2;
    start = std::min(start, areaEnd - length);
    return std::max(start, areaStart);
}

}  // namespace

Point CentreOn(const Rect& owner, Size size, const Rect& workArea) {
    return {CentreAxis(owner.left, owner.right, size.width, workArea.left, workArea.right),
            CentreAxis(owner.top, owner.bottom, size.height, workArea.top, workArea.bottom)};
}

}  // namespace viewer
