#pragma once
// Clipping of scaled blits, which the driver refuses when a rectangle leaves its surface.
#include "platform/types.h"

// dst lies in a destination of dstWidth x dstHeight, src in a source of
// srcWidth x srcHeight. Each is cut to its surface and the other cut in
// proportion; rectangles already inside are left exactly as they are. False
// when nothing is left (an empty or reversed rectangle included).
bool ClipStretch(plat::Rect& dst, plat::Rect& src, int dstWidth, int dstHeight, int srcWidth, int srcHeight);
