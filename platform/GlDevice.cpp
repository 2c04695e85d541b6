// The OpenGL device: a Direct3DDevice's draws and clears drawn by GL into a
// frame buffer of its target's size, with the reference device's rules kept
// where GL's own differ: triangles are culled and strips and fans unrolled
// here in the reference device's order (so flat shading takes the same
// vertex), lines and points are stepped here as the reference device steps
// them, and the frame buffer holds the values the 16-bit target would.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/detail/GlDevice.h"
#include "platform/detail/GlShaders.h"
#include "platform/detail/GlShared.h"

namespace plat::detail {
namespace {

// Keeps a GL colour texture and depth buffer in step with the target and z surfaces in memory, and
// draws into them. Clear and Draw call Prepare, which makes the context current, sizes the frame
// buffer and uploads a surface whose content stamp differs from the one last recorded; they then
// mark colour or depth dirty. Settle brings dirty pixels back through ReadBack unless memory has
// changed since. Filled triangles go to GL with an index list built here, while lines, points and
// the wireframe and point fills become lists of single pixels for DrawPoints.
struct Layout {
    // Byte offsets within one vertex. A diffuse or specular of 0 means absent, which is
    // unambiguous because the position fills bytes 0 to 15.
    uint32_t stride = 16, diffuse = 0, specular = 0, coords = 0, sets = 0;
};

// The parts follow each other in a fixed order, so each offset depends on which earlier parts
// exist. With diffuse, specular and two coordinate sets, the offsets are 16, 20 and 24 and the
// stride is 24 + 16 = 40.
Layout LayoutOf(uint32_t fvf) {
    Layout l;
    uint32_t at = 16;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = at;
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = at;
        at += 4;
    }
    l.coords = at;
    l.sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    l.stride = at + 8 * l.sets;
    return l;
}

// Tells whether a stage operation reads its texture, so that Draw can skip binding one that is not
// read. The select operations read one argument; other enabled operations count as reading both.
// The mask strips modifier bits before the comparison.
bool UsesTexture(uint32_t op, uint32_t arg1, uint32_t arg2) {
    const bool a1 = (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE, a2 = (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_SELECTARG1) return a1;
    if (op == D3DTOP_SELECTARG2) return a2;
    return a1 || a2;
}

// The frame's colour texture is RGBA8 and does have an alpha channel, so the destination alpha
// factors become constants to keep it from being read.
GLenum BlendFactor(uint32_t blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ZERO; // the target has no alpha: it reads as opaque
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE; // D3DBLEND_ONE, D3DBLEND_DESTALPHA and unknown factors
    }
}

// An unlisted value passes every pixel, as D3DCMP_ALWAYS does.
GLenum DepthFunction(uint32_t func) {
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Disjoint inputs give an inverted rectangle: 0..10 and 20..30 yield left 20 and right 10. Test
// the result with Empty before taking a width from it.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Counts inverted rectangles as empty too, which Intersect relies on.
bool Empty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

Rect Bounds(const DDSurface& s) {
    SurfaceDesc d;
    s.GetSurfaceDesc(&d);
    return Rect{0, 0, static_cast<int32_t>(d.width), static_cast<int32_t>(d.height)};
}

// A vertex stepped on the CPU (lines and points): position, q, colours 0..1 and plain coordinates.
constexpr int kPointFloats = 4 + 4 + 4 + 2 * static_cast<int>(kTextureStages);

// The reference device's interpolated attributes of one vertex: z, q, diffuse, specular (0..255), u·q, v·q.
struct Attributes {
    float x = 0, y = 0;
    // Slot 0 is z, 1 is q, 2 to 5 diffuse as r, g, b, a, 6 to 9 specular, and from 10 on one pair
    // per coordinate set. StepLine and EmitPoint depend on these positions.
    float a[2 + 8 + 2 * kTextureStages] = {};
};

// Reads one vertex by memcpy, since the caller's bytes need not be aligned for floats. Coordinate
// sets the vertex lacks stay 0.
Attributes Decode(const uint8_t* p, const Layout& l, bool perspective) {
    Attributes v;
    float xyzw[4];
    std::memcpy(xyzw, p, sizeof xyzw);
    v.x = xyzw[0];
    v.y = xyzw[1];
    v.a[0] = xyzw[2];
    // With perspective off q is 1, so the multiplication below and the division in EmitPoint
    // change nothing and coordinates interpolate linearly.
    const float q = perspective ? xyzw[3] : 1.0f;
    v.a[1] = q;
    // An absent diffuse is opaque white and an absent specular opaque black, the same defaults
    // Draw gives GL for filled triangles.
    uint32_t diffuse = 0xFFFFFFFF, specular = 0xFF000000;
    if (l.diffuse) std::memcpy(&diffuse, p + l.diffuse, 4);
    if (l.specular) std::memcpy(&specular, p + l.specular, 4);
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = i ? specular : diffuse;
        // Colours are packed as alpha, red, green, blue from the top byte: 0x80FF4000 gives red
        // 255, green 64, blue 0 and alpha 128.
        v.a[2 + 4 * i] = static_cast<float>((c >> 16) & 0xFF);
        v.a[3 + 4 * i] = static_cast<float>((c >> 8) & 0xFF);
        v.a[4 + 4 * i] = static_cast<float>(c & 0xFF);
        v.a[5 + 4 * i] = static_cast<float>(c >> 24);
    }
    for (uint32_t s = 0; s < l.sets; ++s) {
        float uv[2];
        std::memcpy(uv, p + l.coords + 8 * s, sizeof uv);
        // Coordinates are stored times q because that product is linear across the screen;
        // dividing by the interpolated q afterwards gives the perspective-correct value.
        v.a[10 + 2 * s] = uv[0] * q;
        v.a[11 + 2 * s] = uv[1] * q;
    }
    return v;
}

// Appends one record of kPointFloats floats: x, y, z, q, two colours, then the coordinates.
// DrawPoints reads them at fixed offsets, so both must change together.
void EmitPoint(std::vector<float>& out, float x, float y, const float* a) {
    const float q = a[1];
    // Undoes the multiplication by q from Decode. A q of 0 gives coordinates of 0 instead of
    // infinities.
    const float w = q != 0.0f ? 1.0f / q : 0.0f;
    out.insert(out.end(), {x, y, a[0], q});
    for (int i = 2; i < 10; ++i)
        out.push_back(a[i] / 255.0f);
    for (uint32_t i = 0; i < 2 * kTextureStages; ++i)
        out.push_back(a[10 + i] * w);
}

void StepPoint(std::vector<float>& out, const Rect& clip, const Attributes& v) {
    // Rounds to the nearest pixel with halves going up: 10.49 becomes 10 and 10.5 becomes 11.
    const float x = std::floor(v.x + 0.5f), y = std::floor(v.y + 0.5f);
    // Written as a negated range test so that a NaN position, which fails every comparison, is
    // dropped as well.
    if (!(x >= static_cast<float>(clip.left) && x < static_cast<float>(clip.right) &&
          y >= static_cast<float>(clip.top) && y < static_cast<float>(clip.bottom)))
        return;
    EmitPoint(out, x, y, v.a);
}

// The reference device's line: stepped along the major axis, each step rounded to a pixel.
void StepLine(std::vector<float>& out, const Rect& clip, bool flat, const Attributes& v0, const Attributes& v1) {
    const float dx = v1.x - v0.x, dy = v1.y - v0.y;
    // Infinite or NaN endpoints would make the conversion to an integer step count below
    // undefined.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // The cap bounds the work for huge coordinates; a longer line still runs from end to end, with
    // wider gaps between its steps.
    const float length = std::min(std::max(std::fabs(dx), std::fabs(dy)), 65536.0f);
    // From (0,0) to (3,1) the length is 3, so k runs from 0 to 3 and yields (0,0), (1,0), (2,1)
    // and (3,1). Both ends are included, so two joined lines each emit the shared pixel.
    const int steps = static_cast<int>(std::ceil(length));
    constexpr int n = static_cast<int>(sizeof v0.a / sizeof v0.a[0]);
    float a[n];
    for (int k = 0; k <= steps; ++k) {
        // A line of zero length has no steps and emits its one pixel at t = 0, avoiding 0/0.
        const float t = steps ? static_cast<float>(k) / static_cast<float>(steps) : 0.0f;
        const float x = std::floor(v0.x + dx * t + 0.5f), y = std::floor(v0.y + dy * t + 0.5f);
        if (x < static_cast<float>(clip.left) || x >= static_cast<float>(clip.right) ||
            y < static_cast<float>(clip.top) || y >= static_cast<float>(clip.bottom))
            continue;
        for (int i = 0; i < n; ++i) {
            // Flat shading holds the colour slots 2 to 9 at the first vertex; z, q and coordinates
            // are still interpolated.
            const bool flatColour = flat && i >= 2 && i < 10;
            a[i] = flatColour ? v0.a[i] : v0.a[i] + (v1.a[i] - v0.a[i]) * t;
        }
        EmitPoint(out, x, y, a);
    }
}

} // namespace

// Creates no frame buffer; that waits for Prepare. The device must outlive the result, whose
// destructor still reads its target and z buffer.
std::unique_ptr<GlDevice> GlDevice::Make(Direct3DDevice& device, std::string* why) {
    if (!CurrentContext(why)) return nullptr;
    std::unique_ptr<GlDevice> gl(new GlDevice(device));
    gl->generation_ = Shared().generation;
    SurfaceHolder::Hold(*device.target_, gl.get());
    if (device.zBuffer_) SurfaceHolder::Hold(*device.zBuffer_, gl.get());
    return gl;
}

// Pixels are settled before the GL objects go, since ReadBack needs the frame buffers. Each Hold
// made in Make is undone here with a null holder.
GlDevice::~GlDevice() {
    DDSurface* target = device_.target_;
    DDSurface* z = device_.zBuffer_;
    // What was drawn goes into memory before the device lets go of its surfaces.
    Settle(*target);
    if (z) Settle(*z);
    SurfaceHolder::Hold(*target, nullptr);
    if (z) SurfaceHolder::Hold(*z, nullptr);
    GlShared& s = Shared();
    std::string why;
    // Object numbers mean something only in the context that made them; in a newer one the same
    // numbers could name other objects. GL ignores a 0 in these deletes, so a frame that was never
    // made needs no test.
    if (generation_ == s.generation && s.context && CurrentContext(&why)) {
        const GlFunctions& gl = s.context->gl;
        gl.DeleteFramebuffers(1, &frame_);
        gl.DeleteFramebuffers(1, &packFrame_);
        gl.DeleteTextures(1, &colour_);
        gl.DeleteTextures(1, &packColour_);
        gl.DeleteTextures(1, &uploadTexture_);
        gl.DeleteRenderbuffers(1, &depth_);
    }
}

// Replaces all of the device's GL objects for a new size. Whatever the old ones held is discarded.
bool GlDevice::MakeFrame(uint32_t width, uint32_t height) {
    const GlFunctions& gl = Shared().context->gl;
    if (frame_) {
        gl.DeleteFramebuffers(1, &frame_);
        gl.DeleteFramebuffers(1, &packFrame_);
        gl.DeleteTextures(1, &colour_);
        gl.DeleteTextures(1, &packColour_);
        gl.DeleteTextures(1, &uploadTexture_);
        gl.DeleteRenderbuffers(1, &depth_);
        frame_ = packFrame_ = colour_ = packColour_ = uploadTexture_ = depth_ = 0;
    }
    // The size stays 0 until everything is complete, so after a failure the next Prepare sees a
    // mismatch and tries again.
    width_ = height_ = 0;
    // The new buffers hold neither what the old stamps vouched for nor anything owed to memory.
    colourStamp_ = depthStamp_ = 0;
    colourDirty_ = depthDirty_ = false;
    if (width == 0 || height == 0) return false;
    const auto w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    auto texture = [&](GLuint* id, GLenum internal, GLenum format, GLenum type) {
        gl.GenTextures(1, id);
        gl.BindTexture(GL_TEXTURE_2D, *id);
        // Nearest filtering and a single level are needed for completeness: an integer texture
        // with linear filtering, or one expecting mipmaps, cannot be sampled.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, nullptr);
    };
    gl.ActiveTexture(GL_TEXTURE0);
    // Drawing happens in 8 bits per channel. Surface words enter through uploadTexture_ and a
    // shader, and colour leaves through another shader that packs it into packColour_; both of
    // those hold raw 16-bit values.
    texture(&colour_, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    texture(&packColour_, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    texture(&uploadTexture_, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    gl.GenRenderbuffers(1, &depth_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    gl.GenFramebuffers(1, &frame_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frame_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool frameOk = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.GenFramebuffers(1, &packFrame_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, packFrame_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, packColour_, 0);
    const bool packOk = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The objects are left in place on failure; frame_ is non-zero by then, so the next MakeFrame
    // deletes them.
    if (!frameOk || !packOk) return false;
    width_ = width;
    height_ = height;
    return true;
}

// Must succeed before any GL work of a draw or clear. Passing false for a buffer skips its upload,
// which is right when it is unused or about to be overwritten completely.
D3DResult GlDevice::Prepare(bool needColour, bool needDepth) {
    GlShared& s = Shared();
    std::string why;
    if (!CurrentContext(&why)) return D3DERR_INVALID_DEVICE;
    if (generation_ != s.generation) {
        // A new context: the old one's objects and what it held are gone; memory is all there is.
        frame_ = packFrame_ = colour_ = packColour_ = uploadTexture_ = depth_ = 0;
        width_ = height_ = 0;
        generation_ = s.generation;
    }
    DDSurface* target = device_.target_;
    const Rect whole = Bounds(*target);
    const auto w = static_cast<uint32_t>(whole.right), h = static_cast<uint32_t>(whole.bottom);
    // After a context change the recorded size is 0, so a real target size differs and MakeFrame
    // runs, which also resets the stamps.
    if ((w != width_ || h != height_) && !MakeFrame(w, h)) return DDERR_SURFACEBUSY;
    // A differing stamp means memory is not what GL last took or gave back, so memory is loaded
    // again.
    if (needColour && target->ContentStamp() != colourStamp_) Upload(*target, false);
    if (needDepth && device_.zBuffer_ && device_.zBuffer_->ContentStamp() != depthStamp_)
        Upload(*device_.zBuffer_, true);
    return D3D_OK;
}

// Copies the surface's 16-bit words into uploadTexture_, then draws them over the frame so a
// shader turns them into colours or depths.
void GlDevice::Upload(DDSurface& surface, bool depth) {
    GlShared& s = Shared();
    const GlFunctions& gl = s.context->gl;
    uint32_t pitch = 0;
    const uint8_t* pixels = SurfaceHolder::Peek(surface, &pitch);
    // Returns without recording a stamp, so a later Prepare tries again.
    if (!pixels) return;
    // The z surface may differ in size from the target, which sets the frame's size; only the
    // shared part is copied.
    const Rect r = Intersect(Bounds(surface), Rect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)});
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, uploadTexture_);
    // GL counts row length in pixels and the pitch is in bytes, two per pixel: a pitch of 1280
    // gives 640. It is reset afterwards because the setting would affect later uploads.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 2));
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.right, r.bottom, GL_RED_INTEGER, GL_UNSIGNED_SHORT, pixels);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frame_);
    gl.Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    gl.Enable(GL_SCISSOR_TEST);
    // Colour and depth uploads share one texture, so texels outside this rectangle may belong to
    // the other surface and must not be drawn.
    gl.Scissor(0, 0, r.right, r.bottom);
    gl.Disable(GL_BLEND);
    PixelFormat format;
    device_.target_->GetPixelFormat(&format);
    const GlProgram* p = nullptr;
    if (depth) {
        p = &Program("depth-upload", FullScreenVertexShader(), DepthUploadShader());
        // GL writes no depth while the depth test is disabled, so it is enabled with a function
        // that passes everything.
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_ALWAYS);
        gl.DepthMask(GL_TRUE);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    } else {
        std::string key = "upload";
        // The channel masks become part of the key because the shader is generated for the format;
        // without them two layouts would share one program.
        key.append(reinterpret_cast<const char*>(&format.redMask), 12);
        p = &Program(key, FullScreenVertexShader(), UploadShader(format));
        gl.Disable(GL_DEPTH_TEST);
    }
    if (p->id) {
        gl.UseProgram(p->id);
        // A core profile refuses to draw without a bound vertex array, even though this draw reads
        // no vertex data.
        gl.BindVertexArray(s.emptyArray);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
    }
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (depth) {
        depthStamp_ = surface.ContentStamp();
        depthDirty_ = false;
    } else {
        colourStamp_ = surface.ContentStamp();
        colourDirty_ = false;
    }
}

// Writes the frame's pixels into the locked surface. Depth is read directly as 16-bit values,
// while colour first passes through a shader that packs it in the surface's format.
void GlDevice::ReadBack(DDSurface& surface, bool depth) {
    GlShared& s = Shared();
    const GlFunctions& gl = s.context->gl;
    SurfaceDesc d;
    if (surface.Lock(nullptr, &d, DDLOCK_WAIT) != DD_OK) return;
    const auto w = static_cast<GLsizei>(std::min(d.width, width_)),
               h = static_cast<GLsizei>(std::min(d.height, height_));
    gl.PixelStorei(GL_PACK_ROW_LENGTH, d.pitch / 2);
    if (depth) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, frame_);
        gl.ReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, d.pixels);
    } else {
        PixelFormat format;
        surface.GetPixelFormat(&format);
        std::string key = "pack";
        key.append(reinterpret_cast<const char*>(&format.redMask), 12);
        const GlProgram& p = Program(key, FullScreenVertexShader(), PackShader(format));
        gl.BindFramebuffer(GL_FRAMEBUFFER, packFrame_);
        gl.Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
        // Scissor, blending and depth test may be left on by an earlier draw and would cut or
        // alter the packed words.
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_BLEND);
        gl.Disable(GL_DEPTH_TEST);
        if (p.id) {
            gl.UseProgram(p.id);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, colour_);
            gl.BindVertexArray(s.emptyArray);
            gl.DrawArrays(GL_TRIANGLES, 0, 3);
        }
        gl.ReadPixels(0, 0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, d.pixels);
    }
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The stamp is read after Unlock so that it covers this write too; otherwise Prepare could
    // take the device's own pixels for newer memory and upload them again.
    surface.Unlock(nullptr);
    (depth ? depthStamp_ : colourStamp_) = surface.ContentStamp();
}

// Any surface other than the target is taken for the z buffer.
void GlDevice::Settle(DDSurface& surface) {
    const bool isTarget = &surface == device_.target_;
    bool& dirty = isTarget ? colourDirty_ : depthDirty_;
    if (!dirty) return;
    // Cleared before the read back, so a nested Settle on the same surface would return at once.
    dirty = false;
    GlShared& s = Shared();
    std::string why;
    // Memory written since (a restore, a new size) wins over what GL held; a lost context held nothing.
    if (surface.ContentStamp() != (isTarget ? colourStamp_ : depthStamp_)) return;
    if (generation_ != s.generation || !s.context || !CurrentContext(&why)) return;
    ReadBack(surface, !isTarget);
}

// Clears in GL and leaves memory untouched until Settle. A request for depth alone on a device
// without a z buffer succeeds and does nothing.
D3DResult GlDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth) {
    DDSurface* target = device_.target_;
    DDSurface* z = (flags & D3DCLEAR_ZBUFFER) ? device_.zBuffer_ : nullptr;
    const bool clearColour = (flags & D3DCLEAR_TARGET) != 0;
    if (!clearColour && !z) return D3D_OK;
    if (target->IsLost() || (z && z->IsLost())) return DDERR_SURFACELOST;
    const Rect whole = Bounds(*target);
    // One rectangle alone must cover the surface. Two halves that cover it together do not count,
    // which costs an upload but gives the same picture.
    auto covers = [&](const Rect& all) {
        return std::any_of(rects, rects + count, [&](const Rect& r) {
            return r.left <= all.left && r.top <= all.top && r.right >= all.right && r.bottom >= all.bottom;
        });
    };
    // A clear of the whole surface needs nothing of what memory held.
    const bool wholeColour = clearColour && covers(whole);
    const bool wholeDepth = z && covers(Bounds(*z));
    if (D3DResult r = Prepare(clearColour && !wholeColour, z && !wholeDepth)) return r;
    const GlFunctions& gl = Shared().context->gl;
    // GL now supersedes memory, so the current stamp is recorded; without it the next Prepare
    // would upload old pixels over the clear, and Settle would refuse to read it back. It must
    // follow Prepare, where MakeFrame may zero the stamps.
    if (wholeColour) colourStamp_ = target->ContentStamp();
    if (wholeDepth) depthStamp_ = z->ContentStamp();
    gl.BindFramebuffer(GL_FRAMEBUFFER, frame_);
    gl.Enable(GL_SCISSOR_TEST);
    // GL clears obey the write masks, and Draw may have left depth writes off.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    auto fill = [&](const Rect& all, GLbitfield bit) {
        for (uint32_t i = 0; i < count; ++i) {
            const Rect r = Intersect(Intersect(rects[i], all), whole);
            // An inverted rectangle would give Scissor a negative size, which GL rejects.
            // Rectangles need no vertical flip because row 0 of the frame is the surface's top
            // row.
            if (Empty(r)) continue;
            gl.Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
            gl.Clear(bit);
        }
    };
    if (clearColour) {
        PixelFormat f;
        target->GetPixelFormat(&f);
        // The colour as the target stores it, read back as the device decodes it.
        auto level = [&](uint32_t channel, uint32_t mask) {
            // The bit-counting builtins below are undefined for 0.
            if (!mask) return 0.0f;
            const int low = __builtin_ctz(mask), bits = std::min(32 - __builtin_clz(mask) - low, 8);
            // Cuts the channel to the mask's width, then repeats its bits to fill 8. For a 5-bit
            // mask 200 becomes 25, then 25 << 3 = 200 joined with 25 >> 2 = 6 gives 206.
            uint32_t v = channel >> (8 - bits), out = 0;
            for (int filled = 0; filled < 8; filled += bits) {
                const int shift = 8 - filled - bits;
                out |= shift >= 0 ? v << shift : v >> -shift;
            }
            return static_cast<float>(out & 0xFF) / 255.0f;
        };
        gl.ClearColor(level((colour >> 16) & 0xFF, f.redMask), level((colour >> 8) & 0xFF, f.greenMask),
                      level(colour & 0xFF, f.blueMask), 1.0f);
        fill(whole, GL_COLOR_BUFFER_BIT);
        colourDirty_ = true;
    }
    if (z) {
        gl.ClearDepth(std::clamp(depth, 0.0f, 1.0f));
        fill(Bounds(*z), GL_DEPTH_BUFFER_BIT);
        depthDirty_ = true;
    }
    return D3D_OK;
}

// Checks the surfaces, synchronizes the frame, translates render and stage states into a shader
// and uniforms, then sends triangles or stepped pixels. Early returns before the end leave the
// dirty flags as they were, since nothing was drawn.
D3DResult GlDevice::Draw(uint32_t type, uint32_t fvf, const uint8_t* vertices, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount) {
    const uint32_t* rs = device_.renderStates_;
    DDSurface* target = device_.target_;
    DDSurface* z = device_.zBuffer_ && rs[D3DRENDERSTATE_ZENABLE] ? device_.zBuffer_ : nullptr;
    uint32_t pitch = 0;
    // Tests access before any GL work, so a failed draw changes nothing; a lost surface is
    // reported apart from a busy one.
    if (!SurfaceHolder::Peek(*target, &pitch)) return target->IsLost() ? DDERR_SURFACELOST : DDERR_SURFACEBUSY;
    if (z && !SurfaceHolder::Peek(*z, &pitch)) return z->IsLost() ? DDERR_SURFACELOST : DDERR_SURFACEBUSY;
    if (D3DResult r = Prepare(true, z != nullptr)) return r;
    GlShared& s = Shared();
    const GlFunctions& gl = s.context->gl;

    Rect clip = Bounds(*target);
    if (device_.current_ && device_.current_->dataSet_) {
        const D3DViewport2& v = device_.current_->data_;
        clip = Intersect(clip, Rect{static_cast<int32_t>(v.x), static_cast<int32_t>(v.y),
                                    static_cast<int32_t>(v.x + v.width), static_cast<int32_t>(v.y + v.height)});
    }
    // A z buffer smaller than the target also limits where pixels may land.
    if (z) clip = Intersect(clip, Bounds(*z));
    if (Empty(clip)) return D3D_OK;

    GlPixelSetup px;
    target->GetPixelFormat(&px.target);
    px.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    px.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    px.fog = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    px.alphaTest = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    px.alphaFunc = rs[D3DRENDERSTATE_ALPHAFUNC];
    px.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    const bool keying = rs[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    ColorKey keys[kTextureStages];
    for (uint32_t i = 0; i < kTextureStages; ++i) {
        const uint32_t* ts = device_.stageStates_[i];
        // The first disabled stage ends the chain, and later stages are ignored whatever they
        // contain.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        GlStage& st = px.stages[px.stageCount++];
        st.colorOp = ts[D3DTSS_COLOROP];
        st.colorArg1 = ts[D3DTSS_COLORARG1];
        st.colorArg2 = ts[D3DTSS_COLORARG2];
        st.alphaOp = ts[D3DTSS_ALPHAOP];
        st.alphaArg1 = ts[D3DTSS_ALPHAARG1];
        st.alphaArg2 = ts[D3DTSS_ALPHAARG2];
        // The low 16 bits hold the set number; it is capped so that it stays within the sets the
        // vertex setup supplies.
        st.coordSet = std::min<uint32_t>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF, kTextureStages - 1);
        st.addressU = ts[D3DTSS_ADDRESSU];
        st.addressV = ts[D3DTSS_ADDRESSV];
        for (uint32_t arg : {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2})
            px.readsSpecular = px.readsSpecular || (arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
        Direct3DTexture* texture = device_.textures_[i];
        if (!texture || !(UsesTexture(st.colorOp, st.colorArg1, st.colorArg2) ||
                          UsesTexture(st.alphaOp, st.alphaArg1, st.alphaArg2)))
            continue;
        DDSurface* surface = texture->Surface();
        if (!BindTexture(*surface, i)) return surface->IsLost() ? DDERR_SURFACELOST : DDERR_SURFACEBUSY;
        st.sample = true;
        SurfaceDesc desc;
        surface->GetSurfaceDesc(&desc);
        st.format = desc.format;
        // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is
        // 32.
        st.powerOfTwo = (desc.width & (desc.width - 1)) == 0 && (desc.height & (desc.height - 1)) == 0;
        st.keyed = keying && surface->GetColorKey(DDCKEY_SRCBLT, &keys[i]) == DD_OK;
    }
    // px holds what shapes the generated shader. Values such as fog colour, alpha reference and
    // colour keys are passed as uniforms below, so changing them needs no new program.
    const GlProgram& program = Program(PixelKey(px), VertexShader(), PixelShader(px));
    if (!program.id) return D3DERR_INVALID_DEVICE;

    gl.BindFramebuffer(GL_FRAMEBUFFER, frame_);
    gl.Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    if (z) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(DepthFunction(rs[D3DRENDERSTATE_ZFUNC]));
        gl.DepthMask(rs[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        // With the test disabled GL writes no depth either, so the z buffer stays as it is.
        gl.Disable(GL_DEPTH_TEST);
    }
    if (px.blend) {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(BlendFactor(rs[D3DRENDERSTATE_SRCBLEND]), BlendFactor(rs[D3DRENDERSTATE_DESTBLEND]));
    } else {
        gl.Disable(GL_BLEND);
    }
    gl.UseProgram(program.id);
    // Clip space is 2 units wide, so on a 640-pixel frame each pixel spans 2/640 of a unit.
    gl.Uniform2f(program.scale, 2.0f / static_cast<float>(width_), 2.0f / static_cast<float>(height_));
    const uint32_t factor = rs[D3DRENDERSTATE_TEXTUREFACTOR], fog = rs[D3DRENDERSTATE_FOGCOLOR];
    gl.Uniform4ui(program.factor, (factor >> 16) & 0xFF, (factor >> 8) & 0xFF, factor & 0xFF, factor >> 24);
    gl.Uniform4ui(program.fogColour, (fog >> 16) & 0xFF, (fog >> 8) & 0xFF, fog & 0xFF, fog >> 24);
    gl.Uniform1ui(program.alphaRef, rs[D3DRENDERSTATE_ALPHAREF] & 0xFF);
    // Keys are filled in for keyed stages alone, so the others are not sent.
    for (int i = 0; i < px.stageCount; ++i)
        if (px.stages[i].keyed) gl.Uniform2ui(program.key[i], keys[i].low, keys[i].high);

    const Layout layout = LayoutOf(fvf);
    const bool perspective = rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    const uint32_t count = indices ? indexCount : vertexCount;
    auto index = [&](uint32_t i) { return indices ? indices[i] : i; };
    const bool triangles = type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN;
    const uint32_t fill = rs[D3DRENDERSTATE_FILLMODE];
    // The triangles in the reference device's order, each first vertex first.
    indices_.clear();
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        indices_.insert(indices_.end(), {index(a), index(b), index(c)});
    };
    if (triangles) {
        if (type == D3DPT_TRIANGLELIST) {
            // Writing i + 2 < count avoids an unsigned wrap for short input and drops leftovers: 7
            // vertices make 2 triangles.
            for (uint32_t i = 0; i + 2 < count; i += 3)
                triangle(i, i + 1, i + 2);
        } else if (type == D3DPT_TRIANGLESTRIP) {
            // Every other strip triangle winds the opposite way, so its first two vertices are
            // swapped to keep one winding for culling: 4 vertices give (0,1,2) and (2,1,3).
            for (uint32_t i = 0; i + 2 < count; ++i)
                i % 2 == 0 ? triangle(i, i + 1, i + 2) : triangle(i + 1, i, i + 2);
        } else if (count >= 3) {
            for (uint32_t i = 1; i + 1 < count; ++i)
                triangle(0, i, i + 1);
        }
    }
    // Culling applies to filled triangles; the wireframe and point fills below use the whole index
    // list.
    if (triangles && fill != D3DFILL_POINT && fill != D3DFILL_WIREFRAME) {
        const uint32_t cull = rs[D3DRENDERSTATE_CULLMODE];
        size_t kept = 0;
        // Kept triangles are packed to the front in place. kept never passes t, so no index is
        // overwritten before it is read.
        for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
            float p[3][2];
            for (int k = 0; k < 3; ++k)
                std::memcpy(p[k], vertices + static_cast<size_t>(indices_[t + k]) * layout.stride, sizeof p[k]);
            const float dx1 = p[1][0] - p[0][0], dy1 = p[1][1] - p[0][1], dx2 = p[2][0] - p[0][0],
                        dy2 = p[2][1] - p[0][1];
            // With y pointing down, (0,0), (10,0), (10,10) give 10 * 10 - 10 * 0 = 100, a
            // clockwise triangle.
            const float area = dx1 * dy2 - dx2 * dy1; // positive: clockwise on the screen
            // Drops triangles without area; a NaN passes the first test and is caught by isfinite.
            if (!(area != 0.0f) || !std::isfinite(area)) continue;
            if ((cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0)) continue;
            for (int k = 0; k < 3; ++k)
                indices_[kept++] = indices_[t + k];
        }
        indices_.resize(kept);
        if (indices_.empty()) return D3D_OK;
        gl.BindVertexArray(s.vertexArray);
        gl.BindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<size_t>(vertexCount) * layout.stride),
                      vertices, GL_STREAM_DRAW);
        const auto stride = static_cast<GLsizei>(layout.stride);
        auto at = [](uint32_t offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); };
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(0));
        if (layout.diffuse) {
            gl.EnableVertexAttribArray(1);
            // On a little-endian machine the packed colour lies in memory as blue, green, red,
            // alpha; GL_BGRA restores the order and normalizing maps 255 to 1.
            gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.diffuse));
        } else {
            gl.DisableVertexAttribArray(1);
            gl.VertexAttrib4f(1, 1, 1, 1, 1);
        }
        if (layout.specular) {
            gl.EnableVertexAttribArray(2);
            gl.VertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.specular));
        } else {
            gl.DisableVertexAttribArray(2);
            gl.VertexAttrib4f(2, 0, 0, 0, 1);
        }
        // The vertex array keeps its enabled attributes between draws, so every set is either
        // pointed at this vertex layout or switched off and given 0.
        for (uint32_t set = 0; set < kTextureStages; ++set) {
            if (set < layout.sets) {
                gl.EnableVertexAttribArray(3 + set);
                gl.VertexAttribPointer(3 + set, 2, GL_FLOAT, GL_FALSE, stride, at(layout.coords + 8 * set));
            } else {
                gl.DisableVertexAttribArray(3 + set);
                gl.VertexAttrib2f(3 + set, 0, 0);
            }
        }
        gl.Uniform1i(program.perspective, perspective ? 1 : 0);
        // The element buffer binding belongs to the bound vertex array, so this must follow
        // BindVertexArray.
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)),
                      indices_.data(), GL_STREAM_DRAW);
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    } else {
        // Lines, points and the point and wireframe fill modes, stepped as the reference device steps them.
        points_.clear();
        auto decode = [&](uint32_t vertex) {
            return Decode(vertices + static_cast<size_t>(vertex) * layout.stride, layout, perspective);
        };
        if (triangles) {
            for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
                const Attributes v0 = decode(indices_[t]), v1 = decode(indices_[t + 1]), v2 = decode(indices_[t + 2]);
                if (fill == D3DFILL_POINT) {
                    StepPoint(points_, clip, v0);
                    StepPoint(points_, clip, v1);
                    StepPoint(points_, clip, v2);
                } else {
                    // Each edge starts at a different corner, so under flat shading each takes the
                    // colour of its own first vertex.
                    StepLine(points_, clip, px.flat, v0, v1);
                    StepLine(points_, clip, px.flat, v1, v2);
                    StepLine(points_, clip, px.flat, v2, v0);
                }
            }
        } else if (type == D3DPT_POINTLIST) {
            for (uint32_t i = 0; i < count; ++i)
                StepPoint(points_, clip, decode(index(i)));
        } else {
            // A line list uses separate pairs, while other types reaching here are joined end to
            // end: 5 vertices make 2 lines or 4.
            const uint32_t step = type == D3DPT_LINELIST ? 2 : 1;
            for (uint32_t i = 0; i + 1 < count; i += step)
                StepLine(points_, clip, px.flat, decode(index(i)), decode(index(i + 1)));
        }
        if (points_.empty()) return D3D_OK;
        // Each record carries its own q, already 1 where perspective is off, so the render state
        // is not consulted again.
        gl.Uniform1i(program.perspective, 1);
        DrawPoints(points_);
    }
    colourDirty_ = true;
    // Depth is owed to memory only if this draw could have written it.
    if (z && rs[D3DRENDERSTATE_ZWRITEENABLE]) depthDirty_ = true;
    return D3D_OK;
}

// Uses the same attribute numbers as filled triangles, so the program chosen in Draw serves both.
// A separate vertex array keeps this setup from disturbing the one for triangles.
void GlDevice::DrawPoints(const std::vector<float>& points) {
    GlShared& s = Shared();
    const GlFunctions& gl = s.context->gl;
    gl.BindVertexArray(s.pointArray);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.pointBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(float)), points.data(),
                  GL_STREAM_DRAW);
    const GLsizei stride = kPointFloats * sizeof(float);
    auto at = [](int floats) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(floats * sizeof(float))); };
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(0));
    gl.EnableVertexAttribArray(1);
    // EmitPoint already wrote the colours as floats from 0 to 1 in red, green, blue, alpha order,
    // so no swizzle or normalizing is needed.
    gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(4));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(8));
    for (uint32_t set = 0; set < kTextureStages; ++set) {
        gl.EnableVertexAttribArray(3 + set);
        gl.VertexAttribPointer(3 + set, 2, GL_FLOAT, GL_FALSE, stride, at(12 + 2 * static_cast<int>(set)));
    }
    gl.DrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size() / kPointFloats));
}

} // namespace plat::detail
