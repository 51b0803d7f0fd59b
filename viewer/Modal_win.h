// What the prompt and the viewer share on Win32: their window classes, fonts in points, control
// boxes in pixels, fitting a window around its controls, and the modal loop.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "platform/UniqueHandle_win.h"
#include "viewer/ViewerLayout.h"

namespace viewer {

// Registers the class once for the process; false when it cannot be registered.
bool RegisterViewerClass(const wchar_t* name, WNDPROC procedure, int windowExtra);

// A font of the given size in hundredths of a point at the system DPI; null when none is made.
// pitchAndFamily guides the font mapper when the face is not installed.
HFONT MakeFont(const wchar_t* face, int centipoints, int weight,
               BYTE pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE);

// A fixed-pitch font: where the face is missing, the mapper still picks a fixed-pitch one, so
// the 80 columns of a screen copy stay in line.
HFONT MakeFixedPitchFont(const wchar_t* face, int centipoints);

// A box designed in twips, in pixels at the system DPI.
Box ToPixels(const Box& twips);
void PlaceControl(HWND control, const Box& twips);

// The outer size a window of these styles needs so that boxes (pixels) show whole.
Size OuterFor(std::initializer_list<Box> pixelBoxes, DWORD style, DWORD exStyle);

// Shows window modal to owner: the owner is disabled, a local loop runs the dialog manager until
// closed becomes true or the window is gone, then the owner is enabled again before the window
// is destroyed, and the focus goes back where it was. A WM_QUIT ends the loop and is posted again.
void RunModal(platform::UniqueHwnd& window, HWND owner, HWND initialFocus, const bool& closed);

}  // namespace viewer
