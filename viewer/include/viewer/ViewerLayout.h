// The designed layout of the prompt and the viewer (twips), and the arithmetic that fits a
// window around its controls and centres the prompt on its owner (pixels).
#pragma once

#include <initializer_list>

#include "platform/Geometry.h"

namespace viewer {

using Box = platform::Box;
using Size = platform::Size;
using Rect = platform::Rect;
using Point = platform::Point;

// The prompt frmQuestion.
namespace question {
constexpr Size Outer{3855, 1860};
constexpr Box Label1{720, 360, 2565, 555};
constexpr Box cmdHex{240, 1200, 855, 375};
constexpr Box cmdText{1440, 1200, 855, 375};
constexpr Box cmdCancel{2640, 1200, 855, 375};
}  // namespace question

// The viewer frmText.
namespace text {
constexpr Size Outer{10530, 6915};
constexpr Box rtPS{120, 120, 9885, 6735};
}  // namespace text

// Space kept between the controls and the right and bottom edges when a window has to grow:
// the viewer's box sits this far in from the top and left.
constexpr int ControlMargin = 120;

// The client size the controls need: their right-most and lowest edges plus the margin.
Size ControlsExtent(std::initializer_list<Box> controls, int margin);

// The designed outer size where it holds the controls, otherwise just the size that does, on
// each axis by itself. needed is the outer size for the controls' extent.
Size FitOuter(Size designed, Size needed);

// Top-left corner that centres a window of this size on the owner's rectangle, moved inside the
// work area where it would stick out (the top-left edge wins when the window is larger).
Point CentreOn(const Rect& owner, Size size, const Rect& workArea);

}  // namespace viewer
