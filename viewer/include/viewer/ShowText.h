// ShowText: asks how to view a copied screen, builds the chosen view and shows it in the viewer.
// The prompt and the viewer window are interfaces, so the flow is the same on every platform.
#pragma once

#include <string>

#include "platform/CodePage.h"
#include "viewer/TextViewer.h"

namespace viewer {

// The view choice shared with the prompt.
enum ViewChoice : int {
    NoView = 0,
    TextView = 1,
    HexView = 2,
};

// The prompt frmQuestion, shown modally. Sets result to TextView or HexView when the user picks
// one; leaves it untouched when the user cancels or closes the prompt, and when the prompt
// cannot be made.
class ViewPrompt {
public:
    virtual ~ViewPrompt() = default;
    virtual void ShowModal(int& result) = 0;
};

// The viewer frmText with its rich-text box rtPS. Sizes are in twips. If the window cannot be
// made, ShowModal returns at once and nothing is shown.
class ViewWindow {
public:
    virtual ~ViewWindow() = default;
    virtual void SetBoxWidth(int twips) = 0;     // rtPS
    virtual void SetWindowWidth(int twips) = 0;  // frmText, outer width
    virtual void ReplaceText(const std::wstring& text) = 0;
    virtual void ShowModal() = 0;  // returns when the user has closed the window
};

// The widths the viewer gets before a view is put in it: room for a dump line in the box.
constexpr int ViewBoxWidth = 9895;
constexpr int ViewWindowWidth = 10250;

class ScreenViewer final : public TextViewer {
public:
    // result: the view choice, owned by the caller (the main window) for the whole run.
    ScreenViewer(int& result, ViewPrompt& prompt, ViewWindow& window,
                 const platform::CodePage& codePage);
    void ShowText(const std::wstring& s) override;

private:
    int& result_;
    ViewPrompt& prompt_;
    ViewWindow& window_;
    const platform::CodePage& codePage_;
};

}  // namespace viewer
