// Twips-to-pixels is header-only; this file gives the platform library a portable member.
#include "platform/Twips.h"

static_assert(platform::TwipsToPixels(1440, 96) == 96);
static_assert(platform::TwipsToPixels(15, 96) == 1);
