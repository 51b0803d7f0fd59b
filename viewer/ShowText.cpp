// The ShowText flow: reset the choice, ask, then build and show the chosen view.
#include "viewer/ShowText.h"

#include "viewer/ScreenViews.h"

namespace viewer {

ScreenViewer::ScreenViewer(int& result, ViewPrompt& prompt, ViewWindow& window,
                           const platform::CodePage& codePage)
    : result_(result), prompt_(prompt), window_(window), codePage_(codePage) {}

void ScreenViewer::ShowText(const std::wstring& s) {
    // A choice left from an earlier screen must not open a view the user did not ask for.
    result_ = NoView;
    prompt_.ShowModal(result_);

    std::wstring text;
    if (result_ == TextView) {
        window_.SetBoxWidth(ViewBoxWidth);
        window_.SetWindowWidth(ViewWindowWidth);
        text = ScreenAsText(s);
    } else if (result_ == HexView) {
        window_.SetBoxWidth(ViewBoxWidth);
        window_.SetWindowWidth(ViewWindowWidth);
        text = ScreenAsHex(s, codePage_);
    } else {
        return;
    }
    window_.ReplaceText(text);
    window_.ShowModal();
}

}  // namespace viewer
