#include "engine/2d/StretchClip.h"

#include <algorithm>
#include <cmath>

namespace {

// One axis: [d0, d1) of a destination of size dn shows [s0, s1) of a source of size sn.
bool ClipAxis(int32_t& d0, int32_t& d1, int32_t& s0, int32_t& s1, int dn, int sn) {
    if (d0 >= d1 || s0 >= s1 || dn <= 0 || sn <= 0) return false;
    if (d0 >= 0 && d1 <= dn && s0 >= 0 && s1 <= sn) return true;
    // Source pixels per destination pixel.
    const double perPixel = (static_cast<double>(s1) - s0) / (static_cast<double>(d1) - d0);
    // Destination pixels whose source lies inside the source surface.
    const double first = d0 - s0 / perPixel, last = d0 + (sn - static_cast<double>(s0)) / perPixel;
    const double lo = std::max({static_cast<double>(d0), 0.0, std::ceil(first)});
    const double hi = std::min({static_cast<double>(d1), static_cast<double>(dn), std::floor(last)});
    if (lo >= hi) return false;
    // Widened outwards, so a sliver of a source pixel still shows.
    const double from = std::clamp(s0 + std::floor((lo - d0) * perPixel), 0.0, static_cast<double>(sn));
    const double to = std::clamp(s0 + std::ceil((hi - d0) * perPixel), 0.0, static_cast<double>(sn));
    if (from >= to) return false;
    d0 = static_cast<int32_t>(lo);
    d1 = static_cast<int32_t>(hi);
    s0 = static_cast<int32_t>(from);
    s1 = static_cast<int32_t>(to);
    return true;
}

} // namespace

bool ClipStretch(plat::Rect& dst, plat::Rect& src, int dstWidth, int dstHeight, int srcWidth, int srcHeight) {
    plat::Rect d = dst, s = src;
    if (!ClipAxis(d.left, d.right, s.left, s.right, dstWidth, srcWidth)) return false;
    if (!ClipAxis(d.top, d.bottom, s.top, s.bottom, dstHeight, srcHeight)) return false;
    dst = d;
    src = s;
    return true;
}
