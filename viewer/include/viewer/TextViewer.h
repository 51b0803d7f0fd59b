// What the console's engine needs from the screen viewer: ShowText asks how to view a copied
// screen and shows it; it returns when the viewer is closed, or at once when no view was chosen.
#pragma once

#include <string>

namespace viewer {

class TextViewer {
public:
    virtual ~TextViewer() = default;
    // s: the screen text as the copy left it, read only.
    virtual void ShowText(const std::wstring& s) = 0;
};

}  // namespace viewer
