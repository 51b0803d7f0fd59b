// What the About dialog shows and where: its texts, its layout table in twips, and the rule
// that keeps its designed outer size unless the controls need more room.
#pragma once

#include <array>
#include <string>

#include "platform/Twips.h"

namespace about {

inline const std::wstring AboutCaption = L"About RAVURO3270 DLL Sample App";
inline const std::wstring AboutTitle = L"RAVURO3270 PLUS DLL Sample Application";
inline const std::wstring AboutDescription =
    L"This sample application shows how to access the RAVURO3270 PLUS WinHLLAPI functions "
    L"from a program of your own.";
inline const std::wstring AboutDisclaimer =
    L"Warning:  This sample program is provided as is, without warranty of any kind. Test "
    L"your own programs thoroughly before you rely on them.";
inline const std::wstring OkCaption = L"OK";
inline const std::wstring SysInfoCaption = L"&System Info...";

// "Version major.minor.revision", each in decimal.
std::wstring VersionText(unsigned major, unsigned minor, unsigned revision);

// A control's place relative to the client area: in twips as designed, in pixels as shown.
using TwipsBox = platform::Box;
using PixelBox = platform::Box;
using PixelSize = platform::Size;

// A horizontal line from left to right (twips) at top, widthPx pixels thick at any DPI.
struct TwipsLine {
    int left, top, right, widthPx;
};

namespace layout {
constexpr int FormLeft = 2340, FormTop = 1935;
constexpr int FormWidth = 5730, FormHeight = 3555;
constexpr TwipsBox picIcon{240, 240, 540, 540};
constexpr TwipsBox lblTitle{1050, 240, 3885, 480};
constexpr TwipsBox lblVersion{1050, 780, 3885, 225};
constexpr TwipsBox lblDescription{1050, 1125, 3885, 1170};
// Line1(1) is the grey half of the etched separator, Line1(0) the white one under it.
constexpr TwipsLine Line1_1{90, 2445, 5654, 1};
constexpr TwipsLine Line1_0{105, 2460, 5654, 2};
constexpr TwipsBox lblDisclaimer{255, 2625, 3870, 825};
constexpr TwipsBox cmdOK{4245, 2625, 1260, 345};
constexpr TwipsBox cmdSysInfo{4260, 3075, 1245, 345};
}  // namespace layout

using platform::ToPixels;
PixelBox ToPixels(const TwipsLine& line, int dpi);

// The client area every control needs at dpi: the furthest right and bottom edge of any.
PixelSize NeededClient(int dpi);

// The designed outer size, grown in each direction just enough that the client area (outer
// less nonClient) holds needed; never shrunk.
PixelSize FitOuterSize(PixelSize designedOuter, PixelSize nonClient, PixelSize needed);

}  // namespace about
