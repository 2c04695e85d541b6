#pragma once
// The Direct3D stand-in: the 3-D interface of a DirectDraw object, its devices,
// viewports and texture interfaces. Behind it is the reference device, our own
// software renderer: it draws pre-transformed (XYZRHW) triangle lists, fans and
// strips and line lists into a 16-bit DDSurface with an optional 16-bit
// z-buffer attached, through up to eight texture stages, alpha test, specular
// add, vertex fog and alpha blending, all as the render and texture-stage
// states say.
//
// Objects are reference counted like the DirectDraw ones; every call answers a
// D3DResult (D3D_OK or an error code of the Direct3D facility).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat {

using D3DResult = uint32_t;

constexpr D3DResult D3D_OK = 0;
constexpr D3DResult D3DERR_NOINTERFACE = 0x80004002u; // the DirectDraw object has no 3-D interface
constexpr D3DResult D3DERR_INVALID_DEVICE = 0x887602C1u;
constexpr D3DResult D3DERR_SCENE_IN_SCENE = 0x887602F8u;
constexpr D3DResult D3DERR_SCENE_NOT_IN_SCENE = 0x887602F9u;
constexpr D3DResult D3DERR_VIEWPORTHASNODEVICE = 0x88760306u;
constexpr D3DResult D3DERR_NOCURRENTVIEWPORT = 0x88760307u;
constexpr D3DResult D3DERR_WRONGTEXTUREFORMAT = 0x88760818u;
constexpr D3DResult D3DERR_UNSUPPORTEDCOLOROPERATION = 0x88760819u;
constexpr D3DResult D3DERR_UNSUPPORTEDCOLORARG = 0x8876081Au;
constexpr D3DResult D3DERR_UNSUPPORTEDALPHAOPERATION = 0x8876081Bu;
constexpr D3DResult D3DERR_UNSUPPORTEDALPHAARG = 0x8876081Cu;
constexpr D3DResult D3DERR_TOOMANYOPERATIONS = 0x8876081Du;

// Render states (SetRenderState numbers).
constexpr uint32_t D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
constexpr uint32_t D3DRENDERSTATE_ZENABLE = 7;
constexpr uint32_t D3DRENDERSTATE_FILLMODE = 8;
constexpr uint32_t D3DRENDERSTATE_SHADEMODE = 9;
constexpr uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr uint32_t D3DRENDERSTATE_ALPHATESTENABLE = 15;
constexpr uint32_t D3DRENDERSTATE_LASTPIXEL = 16;
constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
constexpr uint32_t D3DRENDERSTATE_ZFUNC = 23;
constexpr uint32_t D3DRENDERSTATE_ALPHAREF = 24;
constexpr uint32_t D3DRENDERSTATE_ALPHAFUNC = 25;
constexpr uint32_t D3DRENDERSTATE_DITHERENABLE = 26;
constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRENDERSTATE_FOGENABLE = 28;
constexpr uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;
constexpr uint32_t D3DRENDERSTATE_SUBPIXEL = 31;
constexpr uint32_t D3DRENDERSTATE_FOGCOLOR = 34;
constexpr uint32_t D3DRENDERSTATE_COLORKEYENABLE = 41;
constexpr uint32_t D3DRENDERSTATE_TEXTUREFACTOR = 60;
constexpr uint32_t kRenderStateCount = 256; // states 0..255 are kept, whatever their meaning

// Render-state values.
constexpr uint32_t D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr uint32_t D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3;
constexpr uint32_t D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr uint32_t D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
                   D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8;
constexpr uint32_t D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
                   D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
                   D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10;

// Texture-stage states (SetTextureStageState numbers) and their values.
constexpr uint32_t D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
                   D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_TEXCOORDINDEX = 11, D3DTSS_ADDRESS = 12,
                   D3DTSS_ADDRESSU = 13, D3DTSS_ADDRESSV = 14, D3DTSS_MAGFILTER = 16, D3DTSS_MINFILTER = 17,
                   D3DTSS_MIPFILTER = 18;
constexpr uint32_t kStageStateCount = 32;
constexpr uint32_t kTextureStages = 8;
constexpr uint32_t D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
                   D3DTOP_MODULATE2X = 5, D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7;
constexpr uint32_t D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3, D3DTA_SPECULAR = 4,
                   D3DTA_SELECTMASK = 0xF, D3DTA_COMPLEMENT = 0x10, D3DTA_ALPHAREPLICATE = 0x20;
constexpr uint32_t D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DTFG_POINT = 1, D3DTFG_LINEAR = 2; // magnification
constexpr uint32_t D3DTFN_POINT = 1, D3DTFN_LINEAR = 2; // minification

// Primitive types, vertex formats, draw flags, clear flags.
constexpr uint32_t D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3, D3DPT_TRIANGLELIST = 4,
                   D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6;
constexpr uint32_t D3DFVF_XYZRHW = 0x004, D3DFVF_POSITION_MASK = 0x00E, D3DFVF_DIFFUSE = 0x040, D3DFVF_SPECULAR = 0x080,
                   D3DFVF_TEXCOUNT_MASK = 0xF00, D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t D3DDP_DONOTCLIP = 0x4, D3DDP_DONOTUPDATEEXTENTS = 0x8;
constexpr uint32_t D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2;

// Capability bits of a primitive description.
constexpr uint32_t D3DPBLENDCAPS_ZERO = 0x1, D3DPBLENDCAPS_ONE = 0x2, D3DPBLENDCAPS_SRCCOLOR = 0x4,
                   D3DPBLENDCAPS_INVSRCCOLOR = 0x8, D3DPBLENDCAPS_SRCALPHA = 0x10, D3DPBLENDCAPS_INVSRCALPHA = 0x20,
                   D3DPBLENDCAPS_DESTALPHA = 0x40, D3DPBLENDCAPS_INVDESTALPHA = 0x80, D3DPBLENDCAPS_DESTCOLOR = 0x100,
                   D3DPBLENDCAPS_INVDESTCOLOR = 0x200;
constexpr uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x1, D3DPTEXTURECAPS_POW2 = 0x2, D3DPTEXTURECAPS_ALPHA = 0x4,
                   D3DPTEXTURECAPS_SQUAREONLY = 0x20;

enum class D3DDeviceType { Hal, Rgb };

struct D3DPrimCaps {
    uint32_t srcBlendCaps = 0, destBlendCaps = 0, textureCaps = 0;
};

// What a device can do (GetCaps).
struct D3DDeviceDesc {
    D3DPrimCaps triCaps;
    uint16_t maxTextureBlendStages = 0;
    uint16_t maxSimultaneousTextures = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
};

struct D3DViewport2 {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    float minZ = 0, maxZ = 1;
};

class Direct3DDevice;
namespace detail {
class GlDevice;
}

// The texture interface of a texture surface; it holds a reference to the surface.
class Direct3DTexture {
public:
    uint32_t AddRef();
    uint32_t Release();
    DDSurface* Surface() const { return surface_; }

private:
    friend D3DResult QueryTextureInterface(DDSurface* surface, Direct3DTexture** out);
    explicit Direct3DTexture(DDSurface* surface);
    ~Direct3DTexture();
    std::atomic<uint32_t> refs_{1};
    DDSurface* surface_ = nullptr;
};

// The texture interface of a surface made with DDSCAPS_TEXTURE; DDERR_INVALIDPARAMS for another.
D3DResult QueryTextureInterface(DDSurface* surface, Direct3DTexture** out);

class Direct3DViewport {
public:
    uint32_t AddRef();
    uint32_t Release();
    D3DResult SetViewport2(const D3DViewport2& data);
    D3DResult GetViewport2(D3DViewport2* out) const;
    // Rectangles are clipped to the device's target; colour is ARGB, depth 0..1.
    D3DResult Clear2(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth, uint32_t stencil);

private:
    friend class Direct3D;
    friend class Direct3DDevice;
    friend class detail::GlDevice;
    Direct3DViewport() = default;
    ~Direct3DViewport() = default;
    std::atomic<uint32_t> refs_{1};
    D3DViewport2 data_;
    bool dataSet_ = false;
    Direct3DDevice* device_ = nullptr; // set while added to a device
};

// One call the device took, kept while recording (tests read them).
struct D3DCall {
    enum Kind : uint8_t { RenderState, StageState, Texture, Draw, DrawIndexed, BeginScene, EndScene, Validate };
    Kind kind = RenderState;
    uint32_t stage = 0, state = 0, value = 0;
    const Direct3DTexture* texture = nullptr;
    uint32_t primitive = 0, fvf = 0, vertexCount = 0;
    std::vector<uint8_t> vertices; // the vertex bytes as passed
    std::vector<uint16_t> indices;
};

class Direct3DDevice {
public:
    uint32_t AddRef();
    uint32_t Release();

    // The hardware description (the emulation description is the same here); either may be null.
    D3DResult GetCaps(D3DDeviceDesc* hardware, D3DDeviceDesc* emulation) const;
    // Calls back once per texture format until the callback returns false.
    D3DResult EnumTextureFormats(bool (*callback)(const PixelFormat& format, void* context), void* context) const;

    D3DResult AddViewport(Direct3DViewport* viewport);
    D3DResult DeleteViewport(Direct3DViewport* viewport);
    D3DResult SetCurrentViewport(Direct3DViewport* viewport);

    D3DResult BeginScene();
    D3DResult EndScene();
    bool InScene() const { return inScene_; }

    D3DResult SetRenderState(uint32_t state, uint32_t value);
    D3DResult GetRenderState(uint32_t state, uint32_t* out) const;
    D3DResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    D3DResult GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* out) const;
    // Null unbinds; the device holds a reference to a bound texture.
    D3DResult SetTexture(uint32_t stage, Direct3DTexture* texture);
    Direct3DTexture* GetTexture(uint32_t stage) const { return stage < kTextureStages ? textures_[stage] : nullptr; }

    // Vertices are XYZRHW with any of diffuse, specular and up to eight coordinate
    // pairs; only inside a scene. Indexed draws refuse an index past the vertices.
    D3DResult DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags);
    D3DResult DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, uint32_t flags);

    // Whether the current stage set-up draws in one pass: the passes it needs, 1 here when it does.
    D3DResult ValidateDevice(uint32_t* passes);

    // Test support: every state, texture, scene and draw call from now on is kept.
    void Record(bool on);
    const std::vector<D3DCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    D3DDeviceType Type() const { return type_; }
    // Whether the OpenGL device draws for this one (else the reference device does).
    bool OnOpenGL() const { return gl_ != nullptr; }

private:
    friend class Direct3D;
    friend class Direct3DViewport;
    friend class detail::GlDevice;
    Direct3DDevice(D3DDeviceType type, DDSurface* target);
    ~Direct3DDevice();
    void SetDefaults();
    void Note(D3DCall call);
    D3DResult OwnValidation(uint32_t* passes) const;
    D3DResult Draw(uint32_t type, uint32_t fvf, const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices,
                   uint32_t indexCount);
    D3DResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth);
    // On the OpenGL device when there is one and its context works, else on the reference device.
    D3DResult Render(uint32_t type, uint32_t fvf, const uint8_t* vertices, uint32_t vertexCount,
                     const uint16_t* indices, uint32_t indexCount);
    D3DResult ClearAny(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth);

    std::atomic<uint32_t> refs_{1};
    D3DDeviceType type_;
    DDSurface* target_ = nullptr;  // one reference
    DDSurface* zBuffer_ = nullptr; // the z-buffer attached to the target at creation, one reference
    std::vector<Direct3DViewport*> viewports_;
    Direct3DViewport* current_ = nullptr;
    bool inScene_ = false;
    uint32_t renderStates_[kRenderStateCount] = {};
    uint32_t stageStates_[kTextureStages][kStageStateCount] = {};
    Direct3DTexture* textures_[kTextureStages] = {};
    bool recording_ = false;
    std::vector<D3DCall> calls_;
    detail::GlDevice* gl_ = nullptr; // owned
};

// IDirect3D's stand-in, reached from a DirectDraw object.
class Direct3D {
public:
    uint32_t AddRef();
    uint32_t Release();
    // DDERR_NOZBUFFERHW when the device kind has no z-buffer hardware.
    D3DResult EnumZBufferFormats(D3DDeviceType type, bool (*callback)(const PixelFormat& format, void* context),
                                 void* context) const;
    // On a surface made with DDSCAPS_3DDEVICE; a z-buffer attached to it then is used.
    D3DResult CreateDevice(D3DDeviceType type, DDSurface* target, Direct3DDevice** out);
    D3DResult CreateViewport(Direct3DViewport** out);
    D3DResult EvictManagedTextures();

private:
    friend D3DResult Direct3DCreate(DirectDraw* directDraw, Direct3D** out);
    Direct3D() = default;
    ~Direct3D() = default;
    std::atomic<uint32_t> refs_{1};
};

// The 3-D interface of the DirectDraw object.
D3DResult Direct3DCreate(DirectDraw* directDraw, Direct3D** out);

// The reference device's description, which tests change to stand for other
// hardware. A new device takes the options in force when it is made.
namespace refdevice {

struct Options {
    bool noDirect3D = false;        // Direct3DCreate answers D3DERR_NOINTERFACE
    bool deviceFails = false;       // CreateDevice answers D3DERR_INVALID_DEVICE
    bool noZBufferHardware = false; // EnumZBufferFormats answers DDERR_NOZBUFFERHW (HAL only)
    std::vector<PixelFormat> zFormats;
    std::vector<PixelFormat> textureFormats;
    D3DDeviceDesc caps;
    // Replaces the device's own check in ValidateDevice when set.
    std::function<D3DResult(const Direct3DDevice& device, uint32_t* passes)> validate;
};

// Blending of every factor, no square-only limit, 8 blend stages and 2
// simultaneous textures; z formats 16 then 32 bits; texture formats 565, 1555, 4444.
Options Defaults();
void Set(const Options& options);
const Options& Current();
void Reset();

} // namespace refdevice

// Which implementation draws for the devices CreateDevice makes: the reference
// device, or the OpenGL device (the same pipeline in shaders, on the graphics
// card or Mesa's software driver). Both take the same states and answer alike.
namespace device3d {

enum class Kind { Reference, OpenGL };

// VESK_DEVICE3D=gl or reference forces one. Otherwise OpenGL under the SDL
// backend and the reference device headless. OpenGL falls back to the
// reference device when no OpenGL 3.3 context can be made.
Kind Wanted();
// The kind of the device made last (before any: what the next one would be, without trying).
Kind InUse();
// One line naming the device in use, and why when OpenGL was wanted and could not be had.
std::string Report();
// Report when it differs from the line last taken (empty otherwise), so that a log says it once.
std::string TakeReport();
// Whether an OpenGL context can be made here; why not when it cannot.
bool OpenGLAvailable(std::string* why);

// Tests and benchmarks: the kind wanted from now on; Reset returns to the start-up choice.
void Use(Kind kind);
void Reset();
// Tests: contexts cannot be made while set, as on a machine without OpenGL.
void FailContexts(bool fail);
// Tests: the context goes away as a lost device's does; what was drawn and not yet
// read back is gone, and the next call makes a new context and uploads textures again.
void LoseContext();

} // namespace device3d

} // namespace plat
