// The OpenGL device's shaders. The fragment shader follows the reference
// device's pixel pipeline in integers, so that both give the same values:
// stages, specular add, fog, alpha test, colour key, and the target's
// quantising (the frame buffer holds what the 16-bit target would).
#include <algorithm>
#include <string>

#include "platform/detail/GlShaders.h"

namespace plat::detail {
namespace {

// Where pixels are sampled: the reference device samples at integer positions
// with a top-left rule; this shift puts them just past GL's pixel centres so
// that edges on integer positions fall the same way whatever GL's own rule.
constexpr const char* kShift = "0.4921875";

// GLSL helpers that PixelShader puts ahead of main. Mul is a * b / 255 rounded to nearest with
// shifts only: 255 * 255 gives 255, and 200 * 128 gives 100. Texel limits the scaled coordinate
// before it becomes an int, because converting a float outside the int range is undefined. Wrap
// counts backwards below zero, so with a period of 4, -1 becomes 3 and -5 becomes 3 too. Mirror
// folds a double period: at size 4, texel 4 reads 3 and texel 5 reads 2. The versions ending in 2
// replace the remainder with a bit mask and need a power-of-two size.
const char* kCommon = R"(
uint Mul(uint a, uint b) { uint t = a * b + 128u; return (t + (t >> 8u)) >> 8u; }
uvec3 Mul(uvec3 a, uvec3 b) { uvec3 t = a * b + 128u; return (t + (t >> 8u)) >> 8u; }
uint Channel(float v) { return v > 0.0 ? (v >= 255.0 ? 255u : uint(v + 0.5)) : 0u; }
uvec4 Channels(vec4 v) { return uvec4(Channel(v.r), Channel(v.g), Channel(v.b), Channel(v.a)); }
int Texel(float c, int size) {
    float f = clamp(c * float(size), -16777216.0, 16777216.0);
    if (isnan(f)) f = 0.0;
    return int(floor(f));
}
int Wrap(int t, int period) { return t >= 0 ? t % period : period - 1 - ((-t - 1) % period); }
int AddressWrap(int t, int size) { return Wrap(t, size); }
int AddressClamp(int t, int size) { return clamp(t, 0, size - 1); }
int AddressMirror(int t, int size) { int m = Wrap(t, 2 * size); return m < size ? m : 2 * size - 1 - m; }
int AddressWrap2(int t, int size) { return t & (size - 1); }
int AddressClamp2(int t, int size) { return clamp(t, 0, size - 1); }
int AddressMirror2(int t, int size) { int m = t & (2 * size - 1); return m < size ? m : 2 * size - 1 - m; }
)";

// Where a channel sits in a pixel: low is the position of its lowest bit, bits its width. Both
// stay 0 for an empty mask.
struct MaskShape {
    int low = 0, bits = 0;
};

// The mask must be one unbroken run of ones, since only its two ends are measured. 0xF800 has 11
// zeros below and 16 above in 32 bits, giving low 11 and bits 32 - 16 - 11 = 5.
MaskShape Shape(uint32_t mask) {
    MaskShape s;
    // Both builtins below are undefined for zero.
    if (!mask) return s;
    s.low = __builtin_ctz(mask);
    s.bits = 32 - __builtin_clz(mask) - s.low;
    return s;
}

// value (the channel's bits, right-aligned, of width bits) repeated down to 8 bits.
std::string Repeat(const std::string& value, int bits) {
    if (bits >= 8) return "((" + value + ") >> " + std::to_string(bits - 8) + "u)";
    std::string out;
    // bits must be at least 1 or this loop never advances; callers return early on an empty mask.
    // Five bits give (v << 3) | (v >> 2), so 31 becomes 248 | 7 = 255 and 0 stays 0, which keeps
    // the full range.
    for (int filled = 0; filled < 8; filled += bits) {
        const int shift = 8 - filled - bits;
        if (!out.empty()) out += " | ";
        out += shift >= 0 ? "(" + value + " << " + std::to_string(shift) + "u)"
                          : "(" + value + " >> " + std::to_string(-shift) + "u)";
    }
    return "((" + out + ") & 255u)";
}

// The 8-bit channel of a 16-bit pixel raw under mask (empty: zero, or 255 for alpha).
std::string Expand(const std::string& raw, uint32_t mask, bool alpha) {
    if (!mask) return alpha ? "255u" : "0u";
    const MaskShape s = Shape(mask);
    // The limit of 31 keeps the shift defined when the mask covers all 32 bits.
    const std::string bits =
        "((" + raw + " >> " + std::to_string(s.low) + "u) & " + std::to_string((1u << std::min(s.bits, 31)) - 1) + "u)";
    return Repeat(bits, s.bits);
}

// Builds the GLSL expression that turns a raw pixel into 8-bit RGBA. raw is pasted in once per
// channel, so it should be a plain variable name.
std::string Decode(const std::string& raw, const PixelFormat& f) {
    return "uvec4(" + Expand(raw, f.redMask, false) + ", " + Expand(raw, f.greenMask, false) + ", " +
           Expand(raw, f.blueMask, false) + ", " + Expand(raw, f.alphaMask, true) + ")";
}

// An 8-bit channel as the target stores it and reads it back.
std::string Quantise(const std::string& channel, uint32_t mask) {
    if (!mask) return "0u";
    const MaskShape s = Shape(mask);
    // Drops the low bits the target has no room for, then widens what is left the way Expand reads
    // it back. In a 5-bit channel 200 becomes 200 >> 3 = 25, then 200 | 6 = 206.
    const int kept = std::min(s.bits, 8);
    return Repeat("(" + channel + " >> " + std::to_string(8 - kept) + "u)", kept);
}

// Moves an 8-bit channel into its place in a packed pixel, with zeros outside the mask so that
// PackShader can join the channels with OR. Under 0xF800, 200 becomes 25 << 11 = 51200.
std::string Put(const std::string& channel, uint32_t mask) {
    if (!mask) return "0u";
    const MaskShape s = Shape(mask);
    const int drop = 8 - std::min(s.bits, 8);
    return "(((" + channel + " >> " + std::to_string(drop) + "u) << " + std::to_string(s.low) + "u) & " +
           std::to_string(mask) + "u)";
}

// GLSL for one stage argument. The names in kInputs are locals that PixelShader declares, and
// their order is that of the D3DTA selector values 0 to 4.
std::string Argument(uint32_t arg) {
    static const char* kInputs[] = {"diffuse", "current", "tex", "factor", "specular"};
    const uint32_t select = arg & D3DTA_SELECTMASK;
    // A selector past the table falls back to current.
    std::string v = kInputs[select < 5 ? select : 1];
    // The parentheses matter: the .aaaa added next has to apply to the whole difference, not to
    // its last operand alone.
    if (arg & D3DTA_COMPLEMENT) v = "(uvec4(255u) - " + v + ")";
    if (arg & D3DTA_ALPHAREPLICATE) v = v + ".aaaa";
    return v;
}

// GLSL for one stage operation, used once for colour with type uvec3 and once for alpha with type
// uint. Arguments that are 200 and 128 modulate to 100, so the 2X form gives 200 and the 4X form
// gives 400, held at 255.
std::string Operate(uint32_t op, const std::string& a1, const std::string& a2, const std::string& current,
                    const std::string& type) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return "Mul(" + a1 + ", " + a2 + ")";
    case D3DTOP_MODULATE2X:
        return "min(2u * Mul(" + a1 + ", " + a2 + "), " + type + "(255u))";
    case D3DTOP_MODULATE4X:
        return "min(4u * Mul(" + a1 + ", " + a2 + "), " + type + "(255u))";
    case D3DTOP_ADD:
        return "min(" + a1 + " + " + a2 + ", " + type + "(255u))";
    // An operation not listed above leaves the running colour or alpha as it was.
    default:
        return current;
    }
}

// Returns null for a function that needs no comparison. PixelShader deals with D3DCMP_NEVER before
// asking, so null there means that every pixel passes.
const char* CompareOp(uint32_t func) {
    switch (func) {
    case D3DCMP_LESS:
        return "<";
    case D3DCMP_EQUAL:
        return "==";
    case D3DCMP_LESSEQUAL:
        return "<=";
    case D3DCMP_GREATER:
        return ">";
    case D3DCMP_NOTEQUAL:
        return "!=";
    case D3DCMP_GREATEREQUAL:
        return ">=";
    default:
        return nullptr;
    }
}

// A mode other than clamp or mirror wraps. The 2 can be added to any of the names because kCommon
// defines both versions of each.
std::string AddressFunction(uint32_t mode, bool powerOfTwo) {
    const std::string f = mode == D3DTADDRESS_CLAMP    ? "AddressClamp"
                          : mode == D3DTADDRESS_MIRROR ? "AddressMirror"
                                                       : "AddressWrap";
    return powerOfTwo ? f + "2" : f;
}

void Append(std::string& key, uint32_t v) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void AppendFormat(std::string& key, const PixelFormat& f) {
    Append(key, f.redMask);
    Append(key, f.greenMask);
    Append(key, f.blueMask);
    Append(key, f.alphaMask);
}

} // namespace

// The program cache key: pixel setups with equal keys share one shader. Whatever PixelShader reads
// from the setup must therefore go in here as well, or a draw could get a shader generated for
// different state. The key is raw bytes and may hold zeros, so it must be handled by length and
// not as a C string.
std::string PixelKey(const GlPixelSetup& s) {
    std::string key;
    key.reserve(64 + 48 * s.stageCount);
    // The stage count has the low 8 bits, the flags have bits 8 to 13 and the alpha function
    // starts at bit 16. A field that outgrew its space would run into its neighbour and make
    // different setups look equal.
    Append(key, static_cast<uint32_t>(s.stageCount) | s.flat << 8 | s.specular << 9 | s.readsSpecular << 10 |
                    s.fog << 11 | s.alphaTest << 12 | s.blend << 13 | s.alphaFunc << 16);
    AppendFormat(key, s.target);
    for (int i = 0; i < s.stageCount; ++i) {
        const GlStage& st = s.stages[i];
        Append(key, st.colorOp | st.alphaOp << 8 | st.coordSet << 16 | st.addressU << 20 | st.addressV << 24 |
                        st.sample << 28 | st.keyed << 29 | st.powerOfTwo << 30);
        Append(key, st.colorArg1 | st.colorArg2 << 8 | st.alphaArg1 << 16 | st.alphaArg2 << 24);
        // The format only shapes the decoding of a sampled texel, so leaving it out otherwise
        // avoids needless extra shaders. The sample bit written above keeps the two key layouts
        // apart.
        if (st.sample) AppendFormat(key, st.format);
    }
    return key;
}

// Positions arrive already in target space, so gl_Position.w is 1 and GL does no perspective
// division. Texture coordinates are multiplied by q here, interpolated linearly along with q, and
// divided by it again in the pixel shader. y is not flipped, so row 0 of the target is GL's row 0,
// the row order the upload and pack shaders also use.
const char* VertexShader() {
    // Static, so that the pointer returned below stays valid after the call.
    static const std::string source = std::string(R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec4 aSpecular;
layout(location = 3) in vec2 aCoord0;
layout(location = 4) in vec2 aCoord1;
layout(location = 5) in vec2 aCoord2;
layout(location = 6) in vec2 aCoord3;
layout(location = 7) in vec2 aCoord4;
layout(location = 8) in vec2 aCoord5;
layout(location = 9) in vec2 aCoord6;
layout(location = 10) in vec2 aCoord7;
uniform vec2 uScale;
uniform int uPerspective;
noperspective out vec4 vDiffuse;
noperspective out vec4 vSpecular;
flat out vec4 fDiffuse;
flat out vec4 fSpecular;
noperspective out float vQ;
noperspective out vec4 vCoords[4];
void main() {
    float q = uPerspective != 0 ? aPosition.w : 1.0;
    gl_Position = vec4((aPosition.x + )") +
                                      kShift + R"() * uScale.x - 1.0, (aPosition.y + )" + kShift +
                                      R"() * uScale.y - 1.0,
                       aPosition.z * 2.0 - 1.0, 1.0);
    vDiffuse = aDiffuse * 255.0;
    vSpecular = aSpecular * 255.0;
    fDiffuse = vDiffuse;
    fSpecular = vSpecular;
    vQ = q;
    vCoords[0] = vec4(aCoord0, aCoord1) * q;
    vCoords[1] = vec4(aCoord2, aCoord3) * q;
    vCoords[2] = vec4(aCoord4, aCoord5) * q;
    vCoords[3] = vec4(aCoord6, aCoord7) * q;
}
)";
    return source.c_str();
}

// Writes a fragment shader for exactly this setup, leaving out the steps it does not use. The
// order is fixed: texture stages, specular add, fog, alpha test, then output. Values stay integers
// from 0 to 255 until the last line, so that rounding happens only where the generated code asks
// for it.
std::string PixelShader(const GlPixelSetup& s) {
    std::string g = R"(#version 330 core
noperspective in vec4 vDiffuse;
noperspective in vec4 vSpecular;
flat in vec4 fDiffuse;
flat in vec4 fSpecular;
noperspective in float vQ;
noperspective in vec4 vCoords[4];
uniform usampler2D uTexture[8];
uniform uvec2 uKey[8];
uniform uvec4 uFactor;
uniform uvec4 uFogColour;
uniform uint uAlphaRef;
out vec4 oColour;
)";
    g += kCommon;
    const std::string in = s.flat ? "f" : "v";
    g += "void main() {\n";
    // sp is declared even without specular lighting because fog reads its alpha.
    g += "    vec4 d = " + in + "Diffuse;\n    vec4 sp = " + in + "Specular;\n";
    g += "    uvec4 diffuse = Channels(d);\n    uvec4 current = diffuse;\n    uvec4 tex = uvec4(255u);\n";
    g += "    uvec4 factor = uFactor;\n";
    // Alpha is set to 255 here since the interpolated specular alpha carries the fog factor, not a
    // colour.
    g += (s.specular || s.readsSpecular)
             ? "    uvec4 specular = uvec4(Channel(sp.r), Channel(sp.g), Channel(sp.b), 255u);\n"
             : "    uvec4 specular = uvec4(0u, 0u, 0u, 255u);\n";
    // A zero q gives w = 0, which puts the coordinates at 0 instead of dividing by zero.
    g += "    float w = vQ != 0.0 ? 1.0 / vQ : 0.0;\n";
    for (int i = 0; i < s.stageCount; ++i) {
        const GlStage& st = s.stages[i];
        const std::string n = std::to_string(i);
        // Reset for each stage, so a stage without a texture sees opaque white and not the texel
        // of the stage before.
        g += "    tex = uvec4(255u);\n";
        if (st.sample) {
            const uint32_t set = st.coordSet;
            // Two coordinate sets share one vec4: set 2 is vCoords[1].xy and set 3 is
            // vCoords[1].zw.
            const std::string uv = "vCoords[" + std::to_string(set / 2) + "]." + (set % 2 ? "zw" : "xy");
            g += "    {\n        ivec2 size = textureSize(uTexture[" + n + "], 0);\n";
            g += "        vec2 uv = " + uv + " * w;\n";
            g += "        ivec2 at = ivec2(" + AddressFunction(st.addressU, st.powerOfTwo) +
                 "(Texel(uv.x, size.x), size.x), " + AddressFunction(st.addressV, st.powerOfTwo) +
                 "(Texel(uv.y, size.y), size.y));\n";
            g += "        uint raw = texelFetch(uTexture[" + n + "], at, 0).r;\n";
            // The key range includes both ends and is compared with the raw pixel, before decoding
            // widens the channels. A match in any stage drops the whole pixel.
            if (st.keyed) g += "        if (raw >= uKey[" + n + "].x && raw <= uKey[" + n + "].y) discard;\n";
            g += "        tex = " + Decode("raw", st.format) + ";\n    }\n";
        }
        // The arguments are copied out before current is assigned, so colour and alpha both work
        // from the previous stage's result. The braces let each stage reuse the same names.
        g += "    {\n        uvec4 c1 = " + Argument(st.colorArg1) + ", c2 = " + Argument(st.colorArg2) + ";\n";
        g += "        uvec4 a1 = " + Argument(st.alphaArg1) + ", a2 = " + Argument(st.alphaArg2) + ";\n";
        g += "        current = uvec4(" + Operate(st.colorOp, "c1.rgb", "c2.rgb", "current.rgb", "uvec3") + ", " +
             Operate(st.alphaOp, "a1.a", "a2.a", "current.a", "uint") + ");\n    }\n";
    }
    if (s.specular) g += "    current.rgb = min(current.rgb + specular.rgb, uvec3(255u));\n";
    if (s.fog) {
        g += "    uint f = Channel(sp.a);\n";
        // Factor 255 means no fog, and skipping it changes nothing, as Mul by 255 returns its
        // input and Mul by 0 gives 0. With f = 128, a channel of 200 and fog of 100 make 100 + 50
        // = 150.
        g += "    if (f != 255u) current.rgb = Mul(current.rgb, uvec3(f)) + Mul(uFogColour.rgb, uvec3(255u - f));\n";
    }
    if (s.alphaTest) {
        if (s.alphaFunc == D3DCMP_NEVER)
            g += "    discard;\n";
        else if (const char* op = CompareOp(s.alphaFunc))
            g += "    if (!(current.a " + std::string(op) + " uAlphaRef)) discard;\n";
    }
    // A blended pixel still has to be combined with the frame buffer after the shader, so it
    // leaves with all 8 bits. An unblended one is final and is quantised right here.
    if (s.blend) {
        g += "    oColour = vec4(current) / 255.0;\n";
    } else {
        g += "    oColour = vec4(float(" + Quantise("current.r", s.target.redMask) + "), float(" +
             Quantise("current.g", s.target.greenMask) + "), float(" + Quantise("current.b", s.target.blueMask) +
             "), float(current.a)) / 255.0;\n";
    }
    g += "}\n";
    return g;
}

// Makes one triangle from gl_VertexID alone, without vertex attributes. Vertices 0, 1 and 2 land
// on (-1, -1), (3, -1) and (-1, 3), which covers the whole viewport with no diagonal seam.
const char* FullScreenVertexShader() {
    return R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
}

// Copies a 16-bit surface into the colour buffer, texel for pixel by gl_FragCoord, so nothing is
// scaled. Alpha is written as 255 whatever the source holds.
std::string UploadShader(const PixelFormat& target) {
    return std::string(R"(#version 330 core
uniform usampler2D uSource;
out vec4 oColour;
void main() {
    uint raw = texelFetch(uSource, ivec2(gl_FragCoord.xy), 0).r;
    uvec4 c = )") +
           Decode("raw", target) + R"(;
    oColour = vec4(vec3(c.rgb), 255.0) / 255.0;
}
)";
}

// Spreads 16-bit depth over 0 to 1, with 65535 landing exactly on 1.
const char* DepthUploadShader() {
    return R"(#version 330 core
uniform usampler2D uSource;
void main() {
    gl_FragDepth = float(texelFetch(uSource, ivec2(gl_FragCoord.xy), 0).r) / 65535.0;
}
)";
}

// The reverse of UploadShader: rounds each channel back to 8 bits and packs it by the target's
// masks. Bits outside the three colour masks, alpha included, come out as 0.
std::string PackShader(const PixelFormat& target) {
    return std::string(R"(#version 330 core
uniform sampler2D uSource;
out uint oPixel;
void main() {
    uvec3 c = uvec3(texelFetch(uSource, ivec2(gl_FragCoord.xy), 0).rgb * 255.0 + 0.5);
    oPixel = )") +
           Put("c.r", target.redMask) + " | " + Put("c.g", target.greenMask) + " | " + Put("c.b", target.blueMask) +
           R"(;
}
)";
}

} // namespace plat::detail
