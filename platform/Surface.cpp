// 16-bit memory surfaces: lock, fill, keyed and stretched blits, flip, lost state.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/constants.h"
#include "platform/detail/DisplayState.h"
#include "platform/display.h"
#include "platform/window.h"

namespace plat {
namespace {

// Keeps 16-bit surfaces in ordinary memory and copies pixels between them row by row. Drawing
// calls refuse a lost or locked surface, size a windowed primary to its client area, turn screen
// coordinates into surface coordinates, and write the rows. They end with Touch, which gives the
// surface a new change stamp, and ShowPrimary, which presents the primary. Lock and GetDC both set
// locked_, so other access reports busy until the matching Unlock or ReleaseDC.
bool Empty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Right and bottom are exclusive, so 0,0,640,480 fits a 640 by 480 surface exactly. An empty or
// inverted rectangle can also pass, which is why callers test Empty as well.
bool Inside(const Rect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

Rect Shift(const Rect& r, int dx, int dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// One unscaled row of a keyed blit, pixel by pixel: pixels inside the key range
// leave the destination as it was.
void KeyedRowScalar(uint16_t* out, const uint16_t* in, int n, uint32_t keyLow, uint32_t keyHigh) {
    for (int x = 0; x < n; ++x) {
        const uint16_t v = in[x];
        // Both ends of the range belong to the key. With keyLow above keyHigh nothing matches and
        // the whole row is copied.
        out[x] = v >= keyLow && v <= keyHigh ? out[x] : v;
    }
}

// The same for a single key colour (the usual case), four pixels per 64-bit
// word without branches: a lane equal to the key comes out zero after the xor,
// and the carry trick below sets the top bit of each lane that is not zero.
void KeyedRow(uint16_t* out, const uint16_t* in, int n, uint32_t keyLow, uint32_t keyHigh) {
    // A real range needs two comparisons per pixel, so it goes to the scalar loop. A key above
    // 0xFFFF can match no 16-bit pixel, and multiplied into the lanes below it would spill into
    // its neighbours.
    if (keyLow != keyHigh || keyLow > 0xFFFF) {
        KeyedRowScalar(out, in, n, keyLow, keyHigh);
        return;
    }
    constexpr uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull, kTop = 0x8000800080008000ull;
    const uint64_t key = 0x0001000100010001ull * keyLow;
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        // The row may start at any pixel, so the address need not be a multiple of 8; memcpy reads
        // and writes it without an aligned access.
        uint64_t v, old;
        std::memcpy(&v, in + x, 8);
        std::memcpy(&old, out + x, 8);
        const uint64_t diff = v ^ key;
        // A lane of 0x0000 gives 0x7FFF, top bit clear; 0x0001 gives 0x8000; 0x8000 gives 0x7FFF |
        // 0x8000 = 0xFFFF. Masking to 15 bits first keeps the largest sum at 0xFFFE, so no carry
        // reaches the next lane.
        const uint64_t nonzero = (((diff & kLow15) + kLow15) | diff) & kTop;
        const uint64_t keep = (nonzero >> 15) * 0xFFFF; // all ones in each lane that is not the key
        const uint64_t merged = (v & keep) | (old & ~keep);
        std::memcpy(out + x, &merged, 8);
    }
    // The last zero to three pixels do not fill a word.
    KeyedRowScalar(out + x, in + x, n - x, keyLow, keyHigh);
}

// Top bits of an 8-bit channel placed in a mask.
uint32_t Place(uint32_t channel, uint32_t mask) {
    // The count of leading zeros is undefined for zero, so an absent channel leaves here. For mask
    // 0x07E0 the top bit is 10 and the shift 3: 0xFF becomes 0x7F8, masked to 0x7E0. For 0x001F
    // the shift is -3, and 0xFF becomes 0x1F.
    if (!mask) return 0;
    int top = 31 - __builtin_clz(mask);
    int shift = top - 7; // where the channel's bit 7 goes
    uint32_t v = shift >= 0 ? channel << shift : channel >> -shift;
    return v & mask;
}

} // namespace

PixelFormat Rgb565Format() {
    PixelFormat f;
    f.flags = DDPF_RGB;
    f.bitCount = 16;
    f.redMask = 0xF800;
    f.greenMask = 0x07E0;
    f.blueMask = 0x001F;
    return f;
}

DDSurface::DDSurface(std::shared_ptr<detail::DisplayLink> link, uint32_t width, uint32_t height,
                     const PixelFormat& format, uint32_t caps, uint32_t caps2)
    : link_(std::move(link)), format_(format), caps_(caps), caps2_(caps2) {
    Resize(width, height);
    detail::SurfaceRegistry::Add(this);
}

// Leaves the registry before anything is torn down, then drops the references this surface holds.
// A device context still handed out dies here too, so its handle must not be used after the last
// Release.
DDSurface::~DDSurface() {
    detail::SurfaceRegistry::Remove(this);
    if (clipper_) clipper_->Release();
    if (backBuffer_) backBuffer_->Release();
    if (attachedZ_) attachedZ_->Release();
    delete dc_;
}

void DDSurface::Resize(uint32_t width, uint32_t height) {
    width_ = width;
    height_ = height;
    // Rounds the row up to a multiple of 8 bytes: width 641 needs 1282 bytes, and (1282 + 7) & ~7
    // gives 1288.
    pitch_ = (width * 2 + 7) & ~7u; // rows padded as a driver would, so callers must honour the pitch
    // The old pixels are lost and the storage may move, which would leave a locked caller with a
    // dangling pointer. The callers of FollowWindow here check Usable first, so no lock is out at
    // that point.
    memory_.assign(static_cast<size_t>(pitch_) * height, 0);
    Touch();
}

// One counter serves all surfaces, so no two changes share a stamp, even on different surfaces.
// The atomic increment keeps that true across threads.
void DDSurface::Touch() {
    static std::atomic<uint64_t> last{0};
    stamp_ = ++last;
}

void detail::SurfaceHolder::Hold(DDSurface& surface, SurfaceHolder* holder) {
    surface.holder_ = holder;
}

// Returns null, with pitch unwritten, while the surface is locked, lost or without memory. The
// pointer is borrowed and holds only until the storage is next resized or swapped.
const uint8_t* detail::SurfaceHolder::Peek(const DDSurface& surface, uint32_t* pitch) {
    if (surface.locked_ || surface.lost_ || surface.memory_.empty()) return nullptr;
    *pitch = surface.pitch_;
    return surface.memory_.data();
}

uint32_t DDSurface::AddRef() {
    return ++refs_;
}

uint32_t DDSurface::Release() {
    // The count is kept in a local because the object may be gone by the time it is returned.
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Lost is reported ahead of busy. Callers test the result as a condition, which relies on DD_OK
// being zero.
DDResult DDSurface::Usable() const {
    if (lost_) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    return DD_OK;
}

// Screen position of the client area for a windowed primary, and the default point for other
// surfaces. With the client area at (100, 50), a destination of (110, 60) means pixel (10, 10).
// ClientToScreen adds to the point it is given, so this relies on Point starting at zero.
Point DDSurface::Origin() const {
    Point p;
    if (IsPrimary() && !link_->Exclusive() && link_->hwnd && IsWindow(link_->hwnd)) ClientToScreen(link_->hwnd, &p);
    return p;
}

void DDSurface::FollowWindow() {
    if (!IsPrimary() || link_->Exclusive() || !link_->hwnd || !IsWindow(link_->hwnd)) return;
    Rect client;
    GetClientRect(link_->hwnd, &client);
    uint32_t w = static_cast<uint32_t>(std::max(client.right, 0)), h = static_cast<uint32_t>(std::max(client.bottom, 0));
    // Resizing clears the pixels, so it is done only when the client size has really changed.
    if (w != width_ || h != height_) Resize(w, h);
}

void DDSurface::ShowPrimary() {
    // A primary of zero size has no first row to hand over. Otherwise the whole picture is
    // presented, however small the change was.
    if (!IsPrimary() || width_ == 0 || height_ == 0) return;
    HWND hwnd = link_->hwnd;
    if (!hwnd || !IsWindow(hwnd)) return;
    PresentFrame(hwnd, Row(0), static_cast<int>(width_), static_cast<int>(height_), static_cast<int>(pitch_));
}

// Works in screen coordinates and cuts dst to the clipper window's client area. Without a clipper
// dst stays as it is. A clipper whose window is missing or dead shows nothing, and false tells Blt
// to draw nothing.
bool DDSurface::ClipToWindow(Rect* dst) const {
    if (!clipper_) return true;
    HWND hwnd = nullptr;
    clipper_->GetHWnd(&hwnd);
    if (!hwnd || !IsWindow(hwnd)) {
        *dst = Rect{};
        return false;
    }
    Point origin;
    ClientToScreen(hwnd, &origin);
    Rect client;
    GetClientRect(hwnd, &client);
    *dst = Intersect(*dst, Shift(client, origin.x, origin.y));
    return !Empty(*dst);
}

DDResult DDSurface::GetSurfaceDesc(SurfaceDesc* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = SurfaceDesc{};
    out->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out->width = width_;
    out->height = height_;
    out->pitch = static_cast<int32_t>(pitch_);
    out->caps = caps_;
    out->caps2 = caps2_;
    out->format = format_;
    return DD_OK;
}

DDResult DDSurface::GetPixelFormat(PixelFormat* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = format_;
    return DD_OK;
}

DDResult DDSurface::Lock(const Rect* rect, SurfaceDesc* out, uint32_t) {
    if (!out) return DDERR_INVALIDPARAMS;
    Settle();
    if (DDResult r = Usable()) return r;
    FollowWindow();
    Point o = Origin();
    Rect r = rect ? Shift(*rect, -o.x, -o.y) : Rect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
    // A rectangle that sticks out is refused, not trimmed. The test comes after the shift because
    // a windowed primary is addressed in screen coordinates.
    if (rect && (Empty(r) || !Inside(r, static_cast<int>(width_), static_cast<int>(height_)))) return DDERR_INVALIDRECT;
    GetSurfaceDesc(out);
    if (width_ == 0 || height_ == 0) return DDERR_INVALIDRECT;
    // The pointer is to the first pixel of the rectangle, but width, height and pitch in the
    // description remain those of the whole surface.
    out->pixels = Row(r.top) + r.left;
    locked_ = true;
    return DD_OK;
}

DDResult DDSurface::Unlock(const Rect*) {
    // A lock taken through GetDC must end in ReleaseDC, which also frees the context, so it is
    // refused here.
    if (!locked_ || dc_) return DDERR_NOTLOCKED;
    locked_ = false;
    Touch();
    ShowPrimary(); // what was written into the primary is on the screen now
    return DD_OK;
}

DDResult DDSurface::Blt(const Rect* dstRect, DDSurface* src, const Rect* srcRect, uint32_t flags, uint32_t fillPixel) {
    Settle();
    // A colour fill ignores the source entirely, so src may be null or unusable in that case.
    const bool fill = (flags & DDBLT_COLORFILL) != 0;
    if (src && !fill) src->Settle();
    if (DDResult r = Usable()) return r;
    if (!fill) {
        if (!src) return DDERR_INVALIDPARAMS;
        if (src->lost_) return DDERR_SURFACELOST;
        if (src->locked_) return DDERR_SURFACEBUSY;
    }
    FollowWindow();
    const Point o = Origin();
    const int w = static_cast<int>(width_), h = static_cast<int>(height_);
    // The destination in this surface's coordinates (the screen's for a windowed primary).
    Rect d = dstRect ? *dstRect : Rect{o.x, o.y, o.x + w, o.y + h};
    if (Empty(d)) return DDERR_INVALIDRECT;
    Rect s;
    if (!fill) {
        s = srcRect ? *srcRect
                    : Rect{0, 0, static_cast<int32_t>(src->width_), static_cast<int32_t>(src->height_)};
        if (Empty(s) || !Inside(s, static_cast<int>(src->width_), static_cast<int>(src->height_)))
            return DDERR_INVALIDRECT;
    }
    // d stays the full destination while visible is trimmed. The scaling below measures from d, so
    // clipping hides part of the picture without shifting or stretching the rest.
    Rect visible = d;
    if (clipper_) {
        // A blit that is wholly clipped away still counts as a success.
        if (!ClipToWindow(&visible)) return DD_OK;
    } else if (!IsPrimary() && !Inside(d, w, h)) {
        return DDERR_INVALIDRECT;
    }
    d = Shift(d, -o.x, -o.y);
    visible = Intersect(Shift(visible, -o.x, -o.y), Rect{0, 0, w, h}); // a primary shows only what is on it
    if (Empty(visible)) return DD_OK;

    if (fill) {
        // Only the low 16 bits of the fill value are used.
        const uint16_t p = static_cast<uint16_t>(fillPixel);
        const size_t n = static_cast<size_t>(visible.right - visible.left);
        uint16_t* first = Row(visible.top) + visible.left;
        std::fill_n(first, n, p);
        // Every later row is a copy of the first: memcpy stores faster than any fill loop here.
        for (int y = visible.top + 1; y < visible.bottom; ++y)
            std::memcpy(Row(y) + visible.left, first, n * 2);
        Touch();
        ShowPrimary();
        return DD_OK;
    }

    // A blit within one surface reads a copy, so overlapping rectangles come out right.
    std::vector<uint8_t> copy;
    const uint8_t* srcBase = src->memory_.data();
    if (src == this) {
        copy = memory_;
        srcBase = copy.data();
    }
    const uint32_t srcPitch = src->pitch_;
    auto srcRow = [&](int y) { return reinterpret_cast<const uint16_t*>(srcBase + static_cast<size_t>(y) * srcPitch); };
    // Asking for a keyed blit from a source with no key set gives a plain copy.
    const bool keyed = (flags & DDBLT_KEYSRC) && src->hasKey_;
    const uint32_t keyLow = src->key_.low, keyHigh = src->key_.high;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    for (int y = visible.top; y < visible.bottom; ++y) {
        // Picks the source row by truncation: stretching 5 rows to 10, row 7 reads 7 * 5 / 10 = 3
        // and the last, row 9, reads 4, so the index stays inside the source. The product is taken
        // in 64 bits so that large rectangles do not overflow.
        const int sy = s.top + static_cast<int>(static_cast<int64_t>(y - d.top) * sh / dh);
        const uint16_t* in = srcRow(sy);
        uint16_t* out = Row(y);
        if (dw == sw) {
            // Equal widths allow a whole run at once, even if the height is scaled. Pixels clipped
            // off on the left are skipped in the source too: d.left of -8 with visible.left 0
            // starts 8 pixels in.
            const uint16_t* from = in + s.left + (visible.left - d.left);
            const int n = visible.right - visible.left;
            if (keyed)
                KeyedRow(out + visible.left, from, n, keyLow, keyHigh);
            else
                std::memcpy(out + visible.left, from, static_cast<size_t>(n) * 2);
            continue;
        }
        for (int x = visible.left; x < visible.right; ++x) {
            const int sx = s.left + static_cast<int>(static_cast<int64_t>(x - d.left) * sw / dw);
            const uint16_t v = in[sx];
            if (keyed && v >= keyLow && v <= keyHigh) continue;
            out[x] = v;
        }
    }
    Touch();
    ShowPrimary();
    return DD_OK;
}

DDResult DDSurface::BltFast(int x, int y, DDSurface* src, const Rect* srcRect, uint32_t flags) {
    if (!src) return DDERR_INVALIDPARAMS;
    if (DDResult r = Usable()) return r;
    Rect s = srcRect ? *srcRect : Rect{0, 0, static_cast<int32_t>(src->width_), static_cast<int32_t>(src->height_)};
    // No clipping here: the whole rectangle must fit.
    FollowWindow();
    const Point o = Origin();
    // d stays in screen coordinates, as Blt subtracts the origin itself; only the test below uses
    // the shifted copy.
    Rect d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
    if (!Inside(Shift(d, -o.x, -o.y), static_cast<int>(width_), static_cast<int>(height_)))
        return DDERR_INVALIDRECT;
    // The clipper is set aside so that Blt does not trim, and put back whatever the result. Only
    // the pointer moves, so its reference count is untouched.
    DDClipper* keep = clipper_;
    clipper_ = nullptr;
    DDResult r = Blt(&d, src, &s, (flags & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0);
    clipper_ = keep;
    return r;
}

DDResult DDSurface::Flip(DDSurface*, uint32_t) {
    if (!IsPrimary() || !(caps_ & DDSCAPS_FLIP) || !backBuffer_) return DDERR_NOTFLIPPABLE;
    Settle();
    backBuffer_->Settle();
    if (DDResult r = Usable()) return r;
    if (DDResult r = backBuffer_->Usable()) return r;
    if (backBuffer_->width_ != width_ || backBuffer_->height_ != height_) return DDERR_NOTFLIPPABLE;
    // Only the pixels change places; each object keeps its role, so pointers to the back buffer
    // stay good and now show the former front picture. Sizes must match because width and pitch
    // are not swapped.
    std::swap(memory_, backBuffer_->memory_);
    Touch();
    backBuffer_->Touch();
    ShowPrimary();
    return DD_OK;
}

DDResult DDSurface::GetAttachedSurface(uint32_t caps, DDSurface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // If both bits are asked for, the back buffer wins. The caller receives a reference of its own
    // and must release it.
    DDSurface* found = (caps & DDSCAPS_BACKBUFFER) ? backBuffer_ : (caps & DDSCAPS_ZBUFFER) ? attachedZ_ : nullptr;
    if (!found) return DDERR_NOTFOUND;
    found->AddRef();
    *out = found;
    return DD_OK;
}

DDResult DDSurface::AddAttachedSurface(DDSurface* surface) {
    if (!surface || !(surface->caps_ & DDSCAPS_ZBUFFER) || surface == this) return DDERR_INVALIDPARAMS;
    // The new reference is taken before the old one is dropped, so attaching the same surface
    // again cannot destroy it in between.
    surface->AddRef();
    if (attachedZ_) attachedZ_->Release();
    attachedZ_ = surface;
    return DD_OK;
}

DDResult DDSurface::SetColorKey(uint32_t flags, const ColorKey* key) {
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
    if (lost_) return DDERR_SURFACELOST;
    // A null key switches keying off. key_ then keeps its old value, which is not read while
    // hasKey_ is false.
    hasKey_ = key != nullptr;
    if (key) key_ = *key;
    return DD_OK;
}

DDResult DDSurface::GetColorKey(uint32_t flags, ColorKey* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
    if (!hasKey_) return DDERR_NOCOLORKEY;
    *out = key_;
    return DD_OK;
}

DDResult DDSurface::SetClipper(DDClipper* clipper) {
    // Taken before the old clipper is released, so setting the same one twice is harmless; null
    // removes it.
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = clipper;
    return DD_OK;
}

DDResult DDSurface::IsLost() const {
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

DDResult DDSurface::Restore() {
    if (!lost_) return DD_OK;
    lost_ = false;
    std::fill(memory_.begin(), memory_.end(), 0); // the contents went with the display
    Touch();
    return DD_OK;
}

DDResult DDSurface::GetDC(HDC* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Settle();
    if (DDResult r = Usable()) return r;
    FollowWindow();
    dc_ = new DeviceContext;
    dc_->surface = this;
    // A device context counts as a lock, which keeps Lock, blits and a second GetDC out until
    // ReleaseDC.
    locked_ = true;
    *out = dc_;
    return DD_OK;
}

DDResult DDSurface::ReleaseDC(HDC dc) {
    if (!dc || dc != dc_) return DDERR_INVALIDPARAMS;
    delete dc_;
    dc_ = nullptr;
    locked_ = false;
    Touch();
    ShowPrimary();
    return DD_OK;
}

int DeviceContext::Width() const {
    return static_cast<int>(surface->width_);
}

int DeviceContext::Height() const {
    return static_cast<int>(surface->height_);
}

uint16_t* DeviceContext::Row(int y) {
    return surface->Row(y);
}

// Red is in the lowest byte of the colour and blue in the third: 0x0000FF becomes 0xF800 and
// 0x00FF00 becomes 0x07E0 in a 5-6-5 format.
uint16_t DeviceContext::Pixel(uint32_t color) const {
    const PixelFormat& f = surface->format_;
    return static_cast<uint16_t>(Place(color & 0xFF, f.redMask) | Place((color >> 8) & 0xFF, f.greenMask) |
                                 Place((color >> 16) & 0xFF, f.blueMask));
}

} // namespace plat
