/*
 * Draws a textured cube around the eye as the sky. The constructor derives six texture names from
 * the sky's name and fetches the textures from the engine; Render moves a shared constant cube to
 * the eye, transforms its eight corners once and sends six quads to the context. The suffix text,
 * the corner table and the texture array are all indexed by the same face number, so their orders
 * must change together.
 */
#include "engine/scene/GSkyBox.h"

#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"

namespace {

// Three characters per face in the order of Face: face 2 starts at offset 6 and gives "_dn".
constexpr const char kSuffixes[] = "_lf_rt_dn_up_fr_bk";
constexpr int kSuffixLength = 3;

// Corner k: x from bit 2, y from bit 1, z from bit 0.
struct Cube {
    GVector corners[8];
    Cube() {
        for (int k = 0; k < 8; ++k)
            corners[k] = {k & 4 ? GSkyBox::kExtent : -GSkyBox::kExtent, k & 2 ? GSkyBox::kExtent : -GSkyBox::kExtent,
                          k & 1 ? GSkyBox::kExtent : -GSkyBox::kExtent};
    }
};
const Cube kCube;

// Each row lists the corners of one face in the order of kCornerUV. Row 0 uses corners 0 to 3,
// where bit 2 is clear, so it is the side at x = -kExtent.
constexpr int kFaceCorners[GSkyBox::kFaceCount][4] = {
    {2, 3, 1, 0}, {7, 6, 4, 5}, {1, 5, 4, 0}, {2, 6, 7, 3}, {6, 2, 0, 4}, {3, 7, 5, 1},
};
constexpr float kCornerUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

// Leaves an empty string in out on failure, provided out has any room. "sky" with face 3 gives
// "sky_up", which needs a size of at least 7 for the terminator.
bool GSkyBox::FaceTextureName(const char* skyName, int face, char* out, int size) {
    if (!out || size <= 0) return false;
    out[0] = '\0';
    if (!skyName || face < 0 || face >= kFaceCount) return false;
    // A name too long for its suffix is cut before the suffix, so the six faces keep six names.
    const int room = GResource::kMaxNameLength - kSuffixLength;
    const int length = static_cast<int>(strnlen(skyName, static_cast<size_t>(room)));
    if (length + kSuffixLength >= size) return false;
    std::memcpy(out, skyName, static_cast<size_t>(length));
    std::memcpy(out + length, kSuffixes + face * kSuffixLength, kSuffixLength);
    out[length + kSuffixLength] = '\0';
    return true;
}

// A face whose name or texture can't be had keeps its null pointer, and without an engine all six
// do.
GSkyBox::GSkyBox(const char* skyName) : GRenderable(skyName) {
    GEngine* game = gEngineGlobals->game;
    if (!game) return;
    for (int face = 0; face < kFaceCount; ++face) {
        char textureName[GResource::kMaxNameLength + 1];
        if (!FaceTextureName(name, face, textureName, sizeof textureName)) continue;
        textures[face] = game->GetTexture(game->FindOrCreateTexture(textureName, false));
        if (textures[face]) textures[face]->DropMipLevels();
    }
}

GSkyBox::~GSkyBox() = default;

void GSkyBox::Render(GRenderContext* context, GRenderable**, int32_t) {
    if (!context || (context->transform && context->transform->IsUnset())) return;
    GVector around[8];
    // The cube is placed around the eye in world space first, since the view transform works on
    // world points: with the eye at (100, 0, 0), corner 0 becomes (-924, -1024, -1024).
    for (int k = 0; k < 8; ++k)
        kCube.corners[k].Add(context->eye, around[k]);
    GVector view[8];
    if (context->transform)
        context->transform->TransformPoints(view, around, 8, sizeof(GVector));
    else
        std::memcpy(view, around, sizeof view);
    for (int face = 0; face < kFaceCount; ++face) {
        GScreenVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            const GVector& p = view[kFaceCorners[face][i]];
            quad[i] = {p.x, p.y, p.z, 1.0f, 0xFFFFFFFF, 0, kCornerUV[i][0], kCornerUV[i][1]};
        }
        context->DrawSkyPolygon(quad, 4, textures[face]);
    }
    GEngine* game = gEngineGlobals->game;
    drawTime = game ? static_cast<float>(game->GetTime() * 0.001) : 0.0f;
}
