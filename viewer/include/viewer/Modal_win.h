// What the prompt and the viewer share on Win32: the viewer's font, control boxes in pixels,
// fitting a window around its controls, and the modal loop.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "platform/UniqueHandle_win.h"
#include "viewer/ViewerLayout.h"

namespace viewer {

// A fixed-pitch font of centipoints at the system DPI: where the face is missing, the mapper
// still picks a fixed-pitch one, so the 80 columns of a screen copy stay in line. Empty when
// none is made.
platform::UniqueHfont MakeFixedPitchFont(const wchar_t* face, int centipoints);

// Moves control to a box designed in twips, in pixels at the system DPI.
void PlaceControl(HWND control, const Box& twips);

// The outer size a window of these styles needs so that boxes (pixels) show whole.
Size OuterFor(std::initializer_list<Box> pixelBoxes, DWORD style, DWORD exStyle);

// Shows window modal to owner: the owner is disabled, a local loop runs the dialog manager until
// closed becomes true or the window is gone, then the owner is enabled again before the window
// is destroyed, and the focus goes back where it was. A WM_QUIT ends the loop and is posted again.
void RunModal(HWND window, HWND owner, HWND initialFocus, const bool& closed);

}  // namespace viewer
