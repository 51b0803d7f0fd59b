// The viewer's own cost: building the text view and the hex dump of a 4000-character screen
// and putting each into the rich-text box of frmText, against putting the same two texts,
// built beforehand, into the same box.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/win32/Timing_win.h"
#include "platform/CodePage_win.h"
#include "viewer/ScreenViews.h"
#include "viewer/frmText_win.h"

int main() {
    platform::Win32CodePage codePage;
    std::wstring screen(4000, L' ');
    for (std::size_t i = 0; i < screen.size(); ++i) {
        screen[i] = i % 7 == 0 ? L'\0' : static_cast<wchar_t>(L'A' + i % 26);
    }
    const std::wstring text = viewer::ScreenAsText(screen);
    const std::wstring dump = viewer::ScreenAsHex(screen, codePage);

    viewer::frmText window(nullptr);  // made hidden by its first use, never shown
    window.SetBoxWidth(viewer::ViewBoxWidth);
    window.SetWindowWidth(viewer::ViewWindowWidth);

    constexpr int kBlocks = 21, kRounds = 20;
    std::vector<double> built, precomputed;
    for (int block = 0; block < kBlocks; ++block) {
        for (int k = 0; k < 2; ++k) {
            bool build = (block + k) % 2 == 0;
            double start = bench::NowMicroseconds();
            for (int i = 0; i < kRounds; ++i) {
                if (build) {
                    window.ReplaceText(viewer::ScreenAsText(screen));
                    window.ReplaceText(viewer::ScreenAsHex(screen, codePage));
                } else {
                    window.ReplaceText(text);
                    window.ReplaceText(dump);
                }
            }
            double perRound = (bench::NowMicroseconds() - start) / kRounds / 1000.0;
            (build ? built : precomputed).push_back(perRound);
        }
    }
    char note[80];
    std::snprintf(note, sizeof note, "text view + dump, median of %d blocks of %d", kBlocks, kRounds);
    bench::Row("viewer: build views and fill box vs fill box with ready text", bench::Median(built),
               bench::Median(precomputed), "ms", note);
    return 0;
}
