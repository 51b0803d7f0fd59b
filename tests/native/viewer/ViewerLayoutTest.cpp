// Fitting a window around its controls and centring the prompt on its owner.
#include <gtest/gtest.h>

#include "viewer/ViewerLayout.h"

using namespace viewer;

namespace {

TEST(ViewerLayout, ControlsExtentIsTheFarthestEdgesPlusTheMargin) {
    Size extent = ControlsExtent({{10, 20, 30, 40}, {50, 5, 10, 10}}, 8);
    EXPECT_EQ(extent.width, 60 + 8);
    EXPECT_EQ(extent.height, 60 + 8);
    Size prompt = ControlsExtent({question::Label1, question::cmdHex, question::cmdText, question::cmdCancel}, 0);
    EXPECT_EQ(prompt.width, 3495);
    EXPECT_EQ(prompt.height, 1575);
}

TEST(ViewerLayout, FitOuterKeepsTheDesignedSizeWhereItHolds) {
    struct Case {
        Size designed, needed, expected;
    } cases[] = {
        {{257, 124}, {247, 138}, {257, 138}},  // only the height grows
        {{683, 500}, {690, 400}, {690, 500}},  // only the width grows
        {{300, 300}, {300, 300}, {300, 300}},
        {{100, 100}, {200, 150}, {200, 150}},
    };
    for (const auto& c : cases) {
        Size fitted = FitOuter(c.designed, c.needed);
        EXPECT_EQ(fitted.width, c.expected.width);
        EXPECT_EQ(fitted.height, c.expected.height);
    }
}

TEST(ViewerLayout, CentreOnOwnerStaysInTheWorkArea) {
    const Rect screen{0, 0, 1024, 768};
    struct Case {
        const char* what;
        Rect owner;
        Size size;
        Point expected;
    } cases[] = {
        {"centred", {100, 100, 500, 400}, {200, 100}, {200, 200}},
        {"odd difference", {0, 0, 201, 101}, {100, 50}, {50, 25}},
        {"owner off the left edge", {-300, 100, 100, 300}, {200, 100}, {0, 150}},
        {"owner off the bottom right", {900, 700, 1300, 900}, {200, 100}, {824, 668}},
        {"larger than the work area", {0, 0, 1024, 768}, {2000, 1000}, {0, 0}},
    };
    for (const auto& c : cases) {
        Point p = CentreOn(c.owner, c.size, screen);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }
}

}  // namespace
