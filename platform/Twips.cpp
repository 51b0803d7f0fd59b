// Twips-to-pixels is header-only; this file gives the platform library a portable member.
#include "platform/Twips.h"

static_assert(platform::TwipsToPixels(1440, 96) == 96);
static_assert(platform::TwipsToPixels(15, 96) == 1);
static_assert(platform::PixelsAtLeast(5095, 96) == 340);
static_assert(platform::ToPixels(platform::Box{240, 480, 1380, 195}, 96).Right() == 108);
