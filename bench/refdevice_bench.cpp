// The reference 3-D device drawing the demo building's frame at 640x480, as
// the driver draws it headless, with the device's triangle routine (ours)
// beside the routine as it was before it was specialised by state (old), kept
// here as a copy so that the two run in the same program on the same frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DriverGame.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/resources/GFileSystem.h"
#include "engine/world/WorldRender.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "platform/detail/Device3DRaster.h"
#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

using namespace plat::detail;
using namespace plat;

// ---- the triangle routine before it was specialised, unchanged ----

struct Colour {
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

// a·b/255, rounded, for channels 0..255.
inline uint32_t Mul(uint32_t a, uint32_t b) {
    // Divides by 255 without a division: 128 adds the rounding half, and t + t/256 makes up for
    // shifting by 8. For 255 and 255, t is 65153, plus 254 is 65407, and the shift gives 255, so
    // full times full stays full.
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Rounds to nearest and clamps first, since casting a negative or too large float to an unsigned
// integer is undefined. 254.6 gives 255 and 0.4 gives 0.
inline uint32_t Channel(float v) {
    if (!(v > 0.0f)) return 0; // NaN too
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v + 0.5f);
}

// 0x80FF4000 gives r 255, g 64, b 0 and a 128.
inline Colour FromArgb(uint32_t argb) {
    return Colour{(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24};
}

// Serves both the depth test and the alpha test: value belongs to the new pixel, reference is the
// stored depth or the set alpha reference. A function not listed passes.
bool Compare(uint32_t func, uint32_t value, uint32_t reference) {
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

// Brings any texel index into the texture; size must be above zero, because the mirror and the
// plain wrap divide by it.
inline int32_t Address(int32_t t, int32_t size, int32_t wrapMask, uint32_t mode) {
    if (mode == D3DTADDRESS_CLAMP) return t < 0 ? 0 : t >= size ? size - 1 : t;
    if (mode == D3DTADDRESS_MIRROR) {
        int32_t period = 2 * size;
        int32_t m = t % period;
        if (m < 0) m += period;
        // With size 4 the period is 8: index 5 gives 8 - 1 - 5 = 2, and -1 first becomes 7 and
        // then 0, so the edge texel appears twice in a row.
        return m < size ? m : period - 1 - m;
    }
    // The mask also handles negative indices in two's complement: with a mask of 63, -1 gives 63.
    // Without a mask the remainder keeps the sign of t and has to be lifted by size.
    if (wrapMask) return t & wrapMask;
    int32_t m = t % size;
    return m < 0 ? m + size : m;
}

inline int32_t TexelIndex(float coordinate, int32_t size) {
    // Far-off coordinates are held where the conversion stays defined.
    float f = coordinate * static_cast<float>(size);
    f = f < -16777216.0f ? -16777216.0f : f > 16777216.0f ? 16777216.0f : f;
    // NaN fails both comparisons of the clamp and comes through it, so it is caught here, before
    // the cast.
    if (!(f == f)) f = 0.0f;
    int32_t i = static_cast<int32_t>(f);
    // The cast truncates towards zero, so a negative fraction needs one less to be a floor: -6.4
    // becomes -6 and then -7. Otherwise the texels on both sides of zero would share index 0.
    return static_cast<float>(i) > f ? i - 1 : i;
}

constexpr Colour kWhite{255, 255, 255, 255};

// The stage inputs in the order of their argument selectors.
enum Input { kDiffuse = 0, kCurrent = 1, kTexture = 2, kFactor = 3, kSpecularIn = 4, kInputs = 5 };

// Works on a copy, so the modifiers never alter the stage inputs. The complement comes before the
// alpha replication: with both flags an alpha of 200 puts 55 in all four channels. A selector out
// of range reads the current colour.
inline Colour Argument(uint32_t arg, const Colour* in) {
    const uint32_t select = arg & D3DTA_SELECTMASK;
    Colour c = in[select < kInputs ? select : static_cast<uint32_t>(kCurrent)];
    if (arg & D3DTA_COMPLEMENT) c = Colour{255 - c.r, 255 - c.g, 255 - c.b, 255 - c.a};
    if (arg & D3DTA_ALPHAREPLICATE) c.r = c.g = c.b = c.a;
    return c;
}

// Works on one channel. The scaled modulates round before they multiply, so 128 with 128 gives 64
// and then 128 for the 2X form. An operation not listed leaves the channel as the stage before had
// it.
inline uint32_t Operate(uint32_t op, uint32_t a1, uint32_t a2, uint32_t current) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return Mul(a1, a2);
    case D3DTOP_MODULATE2X:
        return std::min<uint32_t>(255, 2 * Mul(a1, a2));
    case D3DTOP_MODULATE4X:
        return std::min<uint32_t>(255, 4 * Mul(a1, a2));
    case D3DTOP_ADD:
        return std::min<uint32_t>(255, a1 + a2);
    default:
        return current;
    }
}

// The weight of one side of the blend, 0..255 with 255 as one. src and dst are the same channel of
// the two colours, while srcAlpha is shared by all three.
uint32_t Factor(uint32_t blend, uint32_t src, uint32_t srcAlpha, uint32_t dst) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return src;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - src;
    case D3DBLEND_SRCALPHA:
        return srcAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 255 - srcAlpha;
    case D3DBLEND_DESTALPHA:
        return 255; // the target has no alpha: it reads as opaque
    case D3DBLEND_INVDESTALPHA:
        return 0;
    case D3DBLEND_DESTCOLOR:
        return dst;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - dst;
    default:
        return 255;
    }
}

// The sum is clamped because two weights of one can reach 510. With source alpha and its inverse,
// source 200 at alpha 128 over 100 gives 100 + 50 = 150.
inline uint32_t BlendChannel(const RasterSetup& s, uint32_t src, uint32_t srcAlpha, uint32_t dst) {
    return std::min<uint32_t>(255, Mul(src, Factor(s.srcBlend, src, srcAlpha, dst)) +
                                       Mul(dst, Factor(s.destBlend, src, srcAlpha, dst)));
}

// The pixel pipeline: depth test, texture stages, specular, fog, alpha test, blend, writes.
inline __attribute__((always_inline)) void Shade(const RasterSetup& s, const float* a, int32_t x, int32_t y) {
    // Stays null without a depth buffer; the depth write at the end relies on that.
    uint16_t* zp = nullptr;
    uint16_t depth = 0;
    if (s.z) {
        zp = reinterpret_cast<uint16_t*>(s.z + static_cast<size_t>(y) * s.zPitch) + x;
        const float z = a[kAttrZ];
        // Maps 0..1 to the 16-bit range with rounding, so 0.5 becomes 32768. NaN and negative
        // values become 0, which keeps the cast defined.
        depth = !(z > 0.0f) ? 0 : z >= 1.0f ? 65535 : static_cast<uint16_t>(z * 65535.0f + 0.5f);
        if (s.zTest && !Compare(s.zFunc, depth, *zp)) return;
    }
    Colour in[kInputs];
    in[kDiffuse] = Colour{Channel(a[kAttrDiffuse]), Channel(a[kAttrDiffuse + 1]), Channel(a[kAttrDiffuse + 2]),
                          Channel(a[kAttrDiffuse + 3])};
    // The first stage sees the diffuse colour as its current one, and with no stages the diffuse
    // colour goes on unchanged.
    in[kCurrent] = in[kDiffuse];
    in[kTexture] = kWhite;
    in[kFactor] = FromArgb(s.textureFactor);
    if (s.specular || s.readsSpecular)
        in[kSpecularIn] =
            Colour{Channel(a[kAttrSpecular]), Channel(a[kAttrSpecular + 1]), Channel(a[kAttrSpecular + 2]), 255};
    else
        in[kSpecularIn] = Colour{0, 0, 0, 255};
    const float q = a[kAttrQ];
    // The interpolated coordinates carry a factor q, which is linear across the screen; dividing
    // by it per pixel gives the perspective. With q 0.5, a stored 2.5 is the coordinate 5. A zero
    // q makes the coordinates 0 instead of infinite.
    const float w = q != 0.0f ? 1.0f / q : 0.0f;
    for (int i = 0; i < s.stageCount; ++i) {
        const RasterStage& st = s.stages[i];
        // Reset for each stage, so that one without a texture doesn't see the texel of the stage
        // before. White leaves a modulate unchanged.
        in[kTexture] = kWhite;
        if (st.samples && st.texture.pixels) {
            const RasterTexture& t = st.texture;
            const int c = kAttrCoords + 2 * static_cast<int>(st.coordSet);
            // A coordinate set beyond the attributes the triangle carries reads as 0.
            const bool present = c + 1 < s.attrCount;
            const float u = present ? a[c] * w : 0.0f, v = present ? a[c + 1] * w : 0.0f;
            const int32_t tx = Address(TexelIndex(u, t.width), t.width, t.wrapMaskU, st.addressU);
            const int32_t ty = Address(TexelIndex(v, t.height), t.height, t.wrapMaskV, st.addressV);
            const uint16_t raw = reinterpret_cast<const uint16_t*>(t.pixels + static_cast<size_t>(ty) * t.pitch)[tx];
            // The key is compared with the raw texel, both bounds included. A match drops the
            // whole pixel, so neither colour nor depth is written.
            if (s.colourKey && t.keyed && raw >= t.keyLow && raw <= t.keyHigh) return;
            in[kTexture] = FromArgb(t.decode[raw]);
        }
        // The arguments are copies taken before current is overwritten, so every channel of the
        // stage works from the same inputs.
        const Colour c1 = Argument(st.colorArg1, in), c2 = Argument(st.colorArg2, in);
        const Colour a1 = Argument(st.alphaArg1, in), a2 = Argument(st.alphaArg2, in);
        Colour& current = in[kCurrent];
        current = Colour{Operate(st.colorOp, c1.r, c2.r, current.r), Operate(st.colorOp, c1.g, c2.g, current.g),
                         Operate(st.colorOp, c1.b, c2.b, current.b), Operate(st.alphaOp, a1.a, a2.a, current.a)};
    }
    Colour current = in[kCurrent];
    if (s.specular) {
        current.r = std::min<uint32_t>(255, current.r + in[kSpecularIn].r);
        current.g = std::min<uint32_t>(255, current.g + in[kSpecularIn].g);
        current.b = std::min<uint32_t>(255, current.b + in[kSpecularIn].b);
    }
    if (s.fog) {
        // 255 means no fog and 0 the pure fog colour. A channel of 200 with fog 100 at f 51 gives
        // 40 + 80 = 120. Alpha is left alone, so the alpha test sees the value from the stages.
        const uint32_t f = Channel(a[kAttrFog]);
        if (f != 255) {
            const Colour fc = FromArgb(s.fogColour);
            current.r = Mul(current.r, f) + Mul(fc.r, 255 - f);
            current.g = Mul(current.g, f) + Mul(fc.g, 255 - f);
            current.b = Mul(current.b, f) + Mul(fc.b, 255 - f);
        }
    }
    if (s.alphaTest && !Compare(s.alphaFunc, current.a, s.alphaRef)) return;
    uint16_t* px = reinterpret_cast<uint16_t*>(s.target + static_cast<size_t>(y) * s.targetPitch) + x;
    if (s.blend) {
        const Colour d = FromArgb(s.targetDecode[*px]);
        current.r = BlendChannel(s, current.r, current.a, d.r);
        current.g = BlendChannel(s, current.g, current.a, d.g);
        current.b = BlendChannel(s, current.b, current.a, d.b);
    }
    *px = static_cast<uint16_t>(s.red.Put(current.r) | s.green.Put(current.g) | s.blue.Put(current.b));
    // The depth is written only here, after the colour key and the alpha test, so a dropped pixel
    // doesn't hide what is drawn behind it later.
    if (zp && s.zWrite) *zp = depth;
}

// Samples at whole coordinates: solves each attribute's gradients once, finds the span of every
// row from the edges it crosses, and steps the attributes along the span into Shade.
void OldDrawTriangle(const RasterSetup& s, const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
    if (s.fill == D3DFILL_POINT) {
        plat::detail::DrawPoint(s, v0);
        plat::detail::DrawPoint(s, v1);
        plat::detail::DrawPoint(s, v2);
        return;
    }
    if (s.fill == D3DFILL_WIREFRAME) {
        plat::detail::DrawLine(s, v0, v1);
        plat::detail::DrawLine(s, v1, v2);
        plat::detail::DrawLine(s, v2, v0);
        return;
    }
    const float dx1 = v1.x - v0.x, dy1 = v1.y - v0.y, dx2 = v2.x - v0.x, dy2 = v2.y - v0.y;
    const float area = dx1 * dy2 - dx2 * dy1; // positive: clockwise on the screen (y grows downwards)
    // The gradients divide by the area. The finite check also stops NaN and infinite corners,
    // before their coordinates reach a cast to integer.
    if (!(area != 0.0f) || !std::isfinite(area)) return;
    if ((s.cull == D3DCULL_CW && area > 0) || (s.cull == D3DCULL_CCW && area < 0)) return;

    const int n = s.attrCount;
    // Unused attributes stay 0, so that the per-pixel step can run over a fixed count.
    float base[kMaxAttrs] = {}, ddx[kMaxAttrs] = {}, ddy[kMaxAttrs] = {};
    for (int i = 0; i < n; ++i) {
        // With zero gradients the first corner's colours hold over the whole triangle, while the
        // texture coordinates still interpolate.
        const bool flatColour = s.flat && i >= kAttrDiffuse && i < kAttrCoords;
        const float a0 = v0.a[i];
        const float da1 = flatColour ? 0.0f : v1.a[i] - a0, da2 = flatColour ? 0.0f : v2.a[i] - a0;
        base[i] = a0;
        // Solves the plane through the three corner values. For corners (0,0), (10,0), (0,10) with
        // values 0, 20, 0 the area is 100, ddx is 20 * 10 / 100 = 2 and ddy is 0.
        ddx[i] = (da1 * dy2 - da2 * dy1) / area;
        ddy[i] = (da2 * dx1 - da1 * dx2) / area;
    }

    const RasterVertex* v[3] = {&v0, &v1, &v2};
    const float minY = std::min({v0.y, v1.y, v2.y}), maxY = std::max({v0.y, v1.y, v2.y});
    // Rows run from the rounded-up top to before the rounded-up bottom: 2.3 to 5.0 draws rows 3
    // and 4, and leaves row 5 to a triangle below that shares the edge.
    const float top = std::max(std::ceil(minY), static_cast<float>(s.clip.top));
    const float bottom = std::min(std::ceil(maxY), static_cast<float>(s.clip.bottom));
    float attrs[kMaxAttrs] = {};
    for (int32_t y = static_cast<int32_t>(top); static_cast<float>(y) < bottom; ++y) {
        const float fy = static_cast<float>(y);
        float left = 0, right = 0;
        int crossings = 0;
        for (int e = 0; e < 3; ++e) {
            const RasterVertex* a = v[e];
            const RasterVertex* b = v[(e + 1) % 3];
            // A level edge has no single crossing and would divide by zero; the other two edges
            // give the ends of the row.
            if (a->y == b->y) continue;
            if (a->y > b->y) std::swap(a, b);
            if (fy < a->y || fy >= b->y) continue; // half-open: a shared edge's row goes to one side only
            const float x = a->x + (fy - a->y) * (b->x - a->x) / (b->y - a->y);
            if (crossings == 0) {
                left = right = x;
            } else {
                left = std::min(left, x);
                right = std::max(right, x);
            }
            ++crossings;
        }
        if (crossings < 2) continue;
        // The same rule as for rows: a span from 2.3 to 6.0 covers pixels 3 to 5, so neighbours
        // sharing an edge don't both draw pixel 6.
        const float xs = std::max(std::ceil(left), static_cast<float>(s.clip.left));
        const float xe = std::min(std::ceil(right), static_cast<float>(s.clip.right));
        if (!(xs < xe)) continue;
        // Evaluated afresh at the first pixel of each row, which takes in the fraction to v0 and
        // the part cut off by the clip, and keeps stepping errors from building up between rows.
        for (int i = 0; i < n; ++i)
            attrs[i] = base[i] + ddx[i] * (xs - v0.x) + ddy[i] * (fy - v0.y);
        for (int32_t x = static_cast<int32_t>(xs); static_cast<float>(x) < xe; ++x) {
            Shade(s, attrs, x, y);
            for (int i = 0; i < kMaxAttrs; ++i)
                attrs[i] += ddx[i];
        }
    }
}

// ---- the demo frame ----

// The driver on the build's content, as the program starts it headless.
class Demo {
public:
    Demo() {
        plat::Initialise(plat::Backend::Headless);
        plat::headless::Reset();
        plat::refdevice::Reset();
        ResetEngineGlobals();
        CreateEngineServices();
        InstallRasterizerHooks();
        InstallWorldRenderHooks();
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "RefDeviceBench";
        plat::RegisterClass(wc);
        gEngineGlobals->fullScreen = 0;
        window_ = plat::CreateWindowEx(0, wc.className, "bench", plat::WS_OVERLAPPEDWINDOW, 10, 20,
                                       gEngineGlobals->gameWidth + 8, gEngineGlobals->gameHeight + 8 + 19, 0);
        plat::headless::FreezeClock(0);
        auto* disk = new GFileSystem;
        // The data has to be indexed and the file manager set before the game's Init below.
        disk->IndexDirectory(VESK_DATA_DIR, 1, nullptr, 0);
        files_ = new FileManagerList;
        files_->Add(disk);
        gEngineGlobals->fileManager = files_;
        game_ = new DriverGame(0, false);
        gEngineGlobals->game = game_;
        // The view is asked only once Init has succeeded.
        ok_ = game_->Init(window_, 0) != 0 && game_->View().IsOpen();
    }
    // The game goes first, while the files and engine services it was started with still exist.
    // The globals are reset only after the deletes that read their pointers from them.
    ~Demo() {
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        gEngineGlobals->fileManager = nullptr;
        delete files_;
        delete gEngineGlobals->dispatcher;
        delete gEngineGlobals->machineInfo;
        ResetEngineGlobals();
        plat::headless::Reset();
        plat::refdevice::Reset();
    }
    bool Ok() const { return ok_; }
    // The same frame every time: the clock stays where it is.
    void Frame() { FrameTick(game_); }

private:
    plat::HWND window_ = nullptr;
    FileManagerList* files_ = nullptr;
    // The same object as the global game pointer, through which it is deleted.
    DriverGame* game_ = nullptr;
    bool ok_ = false;
};

// Starting the demo falls outside the timed loop. The routine is swapped only after a successful
// start, so the early return leaves the setting untouched, and the previous one is put back before
// the demo is torn down.
void DrawDemo(benchmark::State& state, TriangleRoutine routine) {
    Demo demo;
    if (!demo.Ok()) {
        state.SkipWithError("the demo did not start");
        return;
    }
    const TriangleRoutine before = SetTriangleRoutine(routine);
    for (auto _ : state)
        demo.Frame();
    SetTriangleRoutine(before);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& state) {
    DrawDemo(state, nullptr);
}

void Old(benchmark::State& state) {
    DrawDemo(state, OldDrawTriangle);
}

} // namespace

BENCHMARK(Ours)->Name("refdevice_demo_640x480/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Old)->Name("refdevice_demo_640x480/old")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
