/*
 * Animates and draws textured quads that turn toward the viewer, and creates the sprite kind a
 * data row asks for. Setters and UpdateFrame change the stored position, colour and frame; Render
 * then filters the sprite and hands it to the kind's Draw, which builds a placement and sends four
 * corners through the view transform. The corona also carries state between Draw and UpdateFrame:
 * drawing decides whether it is visible, updating fades it in or out. A null row is allowed and
 * gives a sprite without size or frames.
 */
#include "game/entity/Sprite3D.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GCamera.h"
#include "engine/GEngine.h"
#include "engine/render/GRenderContext.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/VarServices.h"

namespace {

float Now() {
    return TheEntityApp().GameTime();
}

uint32_t Grey(float brightness) {
    // The clamp comes before the cast, as a negative float has no valid unsigned value. The cast
    // cuts the fraction: 0.5 gives 127, so the colour is 0x7F7F7F.
    const auto level = static_cast<uint32_t>(std::clamp(brightness, 0.0f, 1.0f) * 255.0f);
    return level << 16 | level << 8 | level;
}

GVector Direction(const GVector& from, const GVector& to) {
    GVector d{to.x - from.x, to.y - from.y, to.z - from.z};
    d.Normalize();
    return d;
}

} // namespace

sprite3d::sprite3d(const SpriteData* spriteRow, int32_t index)
    : GRenderable("sprite3D"), row(spriteRow), spriteIndex(index) {
    loaded = 1;
    frameTime = row ? row->frameTime : 0.0f;
    lastFrameTime = Now();
    if (row && row->frameTime > 0.0f) spriteFlags |= kAnimating;
    if (row && row->loop) spriteFlags |= kLooping;
    // Must come before the colour, which takes this byte as its top eight bits.
    alphaByte = RowAlpha();
    colour = alphaByte << 24 | Grey(row ? row->brightness : 0.0f);
}

int32_t sprite3d::FrameCount() const {
    return row ? static_cast<int32_t>(row->frames.size()) : 0;
}

// The frame member is public and may be out of range, so it is clamped here. The result 0 stands
// for no frame, and FrameTexture then gives null.
ResourceHandle sprite3d::FrameHandle() const {
    const int32_t count = FrameCount();
    if (count == 0) return 0;
    return row->frames[static_cast<size_t>(std::clamp(frame, 0, count - 1))];
}

GTexture* sprite3d::FrameTexture() const {
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle h = FrameHandle();
    return engine && h ? engine->GetTexture(h) : nullptr;
}

float sprite3d::HalfWidth() const {
    return row ? row->halfWidth : 0.0f;
}

float sprite3d::HalfHeight() const {
    return row ? row->halfHeight : 0.0f;
}

int32_t sprite3d::AlphaMode() const {
    return row ? row->alphaMode : 1;
}

uint32_t sprite3d::RowAlpha() const {
    return row ? static_cast<uint32_t>(std::clamp(row->alpha, 0, 255)) : 255;
}

void sprite3d::ComputeBounds() {
    const float half = std::max(HalfWidth(), HalfHeight());
    boundsMin = {position.x - half, position.y - half, position.z - half};
    boundsMax = {position.x + half, position.y + half, position.z + half};
}

// The comparison is with the last accepted position, so slow drift is not lost: small steps add up
// until one component passes the threshold.
void sprite3d::SetPosition(const GVector& point) {
    if (std::fabs(point.x - position.x) < 0.001f && std::fabs(point.y - position.y) < 0.001f &&
        std::fabs(point.z - position.z) < 0.001f)
        return;
    position = point;
    UpdateCellsInScene(*this);
}

// Reuses the stored alpha byte, so a new colour does not undo an earlier SetAlpha.
void sprite3d::SetColor(float r, float g, float b) {
    const auto channel = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
    colour = alphaByte << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The value scales the row's alpha: row alpha 200 and value 0.5 give a byte of 100. The unclamped
// value is kept too, because the corona works out its own alpha from it.
void sprite3d::SetAlpha(float value) {
    alpha = value;
    alphaByte = static_cast<uint32_t>(std::clamp(static_cast<float>(RowAlpha()) * value, 0.0f, 255.0f));
    colour = (colour & 0x00FFFFFF) | alphaByte << 24;
}

// A time of exactly 0 is kept as given, and UpdateFrame then leaves the frame alone even with the
// flag on.
void sprite3d::SetAnimation(bool on, float seconds) {
    SetFlag(kAnimating, on);
    frameTime = seconds < 0.0f ? (row ? row->frameTime : 0.0f) : seconds;
}

void sprite3d::NextFrame() {
    if (++frame >= FrameCount()) frame = 0;
}

// Skips frames to keep pace with the clock. With 0.1 seconds a frame and 0.26 passed, 2.6 + 0.5 is
// cut to 3 frames. Running past the end restarts at frame 0 or stays on the last one; the
// overshoot is not carried over. The row can be read here because a nonzero count means there is
// one.
void sprite3d::UpdateFrame(float) {
    const int32_t count = FrameCount();
    if (!(spriteFlags & kAnimating) || count == 0 || frameTime <= 0.0f) return;
    const float now = Now();
    const float passed = now - lastFrameTime;
    if (passed <= frameTime) return;
    frame += static_cast<int32_t>(passed / frameTime + 0.5f);
    if (frame >= count) frame = row->loop ? 0 : count - 1;
    lastFrameTime = now;
}

void sprite3d::Render(GRenderContext* context, GRenderable**, int32_t) {
    if (!context || !AcceptForDrawing(*this, *context)) return;
    Draw(*context);
}

GVector sprite3d::Viewer(const GRenderContext& context) {
    return context.eye;
}

// The direction must have unit length, or the subtraction leaves some of it in the up vector. A
// direction of (0, 0, 1) keeps up at (0, 1, 0) and gives X as (1, 0, 0).
GTransform sprite3d::BuildSpriteQuad(const GVector& direction, const GVector& origin, float spin) {
    GVector z = direction;
    GVector y{0, 1, 0}, along;
    y.Subtract(z.Scale(y.Dot(z), along), y);
    // Looking straight up or down: any horizontal up will do.
    if (y.Normalize() < 1e-6f) y = {0, 0, 1};
    GVector x;
    GVector::Cross(x, y, z);
    GTransform basis = {{{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}, {origin.x, origin.y, origin.z}}};
    if (spin == 0.0f) return basis;
    // The spin is applied ahead of the basis, so the quad turns about its own centre rather than
    // the world's.
    GTransform turned = kIdentityTransform;
    turned.RotateZ(spin);
    turned.Multiply(basis);
    return turned;
}

void sprite3d::DrawSpriteQuad(GRenderContext& context, const GTransform& placement, float quadScale, uint32_t argb,
                              GTexture* texture) const {
    // These are half sizes: a half width of 8 at scale 2 gives a quad 32 wide.
    const float w = HalfWidth() * quadScale, h = HalfHeight() * quadScale;
    const GVector local[4] = {{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}};
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    GScreenVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        GVector p;
        placement.TransformPoint(p, local[i]);
        if (context.transform) context.transform->TransformPoint(p, p);
        vertices[i] = GScreenVertex{p.x, p.y, p.z, 1.0f, argb, 0xFF000000, kU[i], kV[i]};
    }
    context.DrawTexturedPolygon(vertices, 4, texture, 0, argb, AlphaMode());
}

// The corners are already in world space, so only the view transform is applied, and the sprite's
// scale plays no part.
void sprite3d::DrawWorldQuad(GRenderContext& context, const GVector corners[4], const float u[4],
                             const float v[4]) const {
    GScreenVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        GVector p = corners[i];
        if (context.transform) context.transform->TransformPoint(p, p);
        vertices[i] = GScreenVertex{p.x, p.y, p.z, 1.0f, colour, 0xFF000000, u[i], v[i]};
    }
    context.DrawTexturedPolygon(vertices, 4, FrameTexture(), 0, colour, AlphaMode());
}

void sprite3dFacing::SetFacing(const GVector& direction, float cone, float turn) {
    facing = direction;
    coneCosine = cone;
    spin = turn;
}

void sprite3dFacing::Draw(GRenderContext& context) {
    const GVector d = Direction(Viewer(context), position);
    float t = 1.0f;
    // A cosine of 1 means no cone, and skipping it also avoids a division by zero. With a cone of
    // 0.5 and a dot product of 0.75, t is 0.5: the quad gets half the spin, while its colour stays
    // the same. Below 0.01 nothing is drawn.
    if (coneCosine < 1.0f) {
        t = (d.Dot(facing) - coneCosine) / (1.0f - coneCosine);
        if (t < 0.01f) return;
    }
    const GVector toward{-d.x, -d.y, -d.z};
    DrawSpriteQuad(context, BuildSpriteQuad(toward, position, std::fabs((1.0f - t) * spin)), scale, colour,
                   FrameTexture());
}

// Turns about the vertical axis only, so the quad stays upright when seen from above. The game
// camera is preferred, and the context's eye serves when there is none.
void sprite3dUpright::Draw(GRenderContext& context) {
    GEngine* engine = gEngineGlobals->game;
    const GVector camera = engine && engine->camera ? engine->camera->eye : context.eye;
    const GVector d = Direction(camera, position);
    GTransform placement = kIdentityTransform;
    placement.RotateY(d.YawAngle());
    placement.Translate(position.x, position.y, position.z);
    DrawSpriteQuad(context, placement, scale, colour, FrameTexture());
}

// Kept apart from the packed colour, because Draw multiplies these by an alpha that changes with
// distance and fade.
void sprite3dCorona::SetColor(float r, float g, float b) {
    red = r;
    green = g;
    blue = b;
}

void sprite3dCorona::Draw(GRenderContext& context) {
    const bool mirrorView = context.mirrored != 0;
    if (!mirrorView && (spriteFlags & kMirrorOnly)) return;
    const GVector viewer = Viewer(context);
    // This runs from the sprite to the viewer, the reverse of sprite3dFacing::Draw, so the cone
    // opens along the facing.
    GVector d{viewer.x - position.x, viewer.y - position.y, viewer.z - position.z};
    const float distance = d.Normalize();
    float f = fade;
    if (coneCosine < 1.0f) f = std::max(0.0f, (d.Dot(facing) - coneCosine) / (1.0f - coneCosine) * fade);
    const float range = HalfWidth() * kRangeFactor;
    // A half width of 10 gives a range of 200. Beyond it the fade drops to 0 at once, so a
    // returning viewer sees it fade in from nothing.
    if (distance >= range) {
        visible = 0;
        fade = 0.0f;
        return;
    }
    const float now = Now();
    if (!mirrorView) {
        // One trace serves for 0.125 seconds, and a hit on the way to the sprite hides it. Draws
        // in between reuse the stored result.
        if (now - lastTraceTime > kTraceInterval) {
            EntityClientGame* client = TheClientGame();
            GameEntity* player = client ? client->GetLocalPlayerChar() : nullptr;
            SurfaceTrace trace;
            visible = TheVarServices().TraceSurface(trace, viewer, position, player, kTraceFlags) ? 0 : 1;
            lastTraceTime = now;
            if (visible) lastVisibleTime = now;
        }
        // Has to follow the trace: a hidden corona starts at fade 0, and only a trace that finds
        // it visible lets UpdateFrame raise the fade.
        if (fade <= 0.0f) return;
    } else {
        if (!(spriteFlags & kMirrorOnly)) return;
        GVector p = position;
        if (context.transform) context.transform->TransformPoint(p, p);
        // A mirror view makes no trace; the position's distance from the first plane decides
        // instead.
        if (context.planes && context.planeCount > 0 && context.planes[0].Distance(p) < 0.001f) {
            visible = 0;
            return;
        }
        visible = 1;
        lastVisibleTime = now;
    }
    // Farther coronas are larger but dimmer. At half range s is 0.5, so size and alpha factors are
    // 1.0 and 0.5; close up s stops at 0.2, giving 0.4 and 0.8.
    const float s = std::max(distance / range, 0.2f);
    const GVector toward{-d.x, -d.y, -d.z};
    const GTransform placement = BuildSpriteQuad(toward, position, std::fabs((1.0f - (1.0f - s) * f) * spin));
    const float a = static_cast<float>(RowAlpha()) * alpha * (1.0f - s) * f;
    const auto channel = [](float c) { return static_cast<uint32_t>(std::clamp(std::nearbyint(c), 0.0f, 255.0f)); };
    // The colour channels are multiplied by alpha here, so the fade darkens them as well.
    const uint32_t argb = channel(a) << 24 | channel(a * red) << 16 | channel(a * green) << 8 | channel(a * blue);
    DrawSpriteQuad(context, placement, scale * 2.0f * s, argb, FrameTexture());
}

void sprite3dCorona::UpdateFrame(float elapsed) {
    sprite3d::UpdateFrame(elapsed);
    // A full fade takes 0.15 seconds; an elapsed 0.05 moves it by a third.
    const float rate = elapsed * 6.6666665f;
    if (visible) {
        // Visibility is refreshed only by Draw, so a corona not drawn for over 2 seconds is reset
        // instead of staying lit on an old result.
        if (Now() - lastVisibleTime > 2.0f) {
            visible = 0;
            fade = 0.0f;
        } else if (fade < 1.0f) {
            fade = std::min(1.0f, fade + rate);
        }
    } else if (fade > 0.0f) {
        fade = std::max(0.0f, fade - rate);
    }
}

// A null row gives the facing kind. The last argument of sprite3dVolumeC is its total number of
// quads, the main one included.
sprite3d* MakeSprite3D(const SpriteData* row, int32_t index) {
    switch (row ? row->type : kSpriteFacing) {
    case kSpriteUpright:
        return new sprite3dUpright(row, index);
    case kSpriteCorona:
        return new sprite3dCorona(row, index);
    case kSpriteXform:
        return new sprite3dXform(row, index);
    case kSpriteShadow:
        return new sprite3dShadow(row, index);
    case kSpriteVolume:
        return new sprite3dVolume(row, index);
    case kSpriteText:
        return new sprite3dText(row, index);
    case kSpriteVolumeC2:
        return new sprite3dVolumeC(row, index, 2);
    case kSpriteVolumeC3:
        return new sprite3dVolumeC(row, index, 3);
    default:
        return new sprite3dFacing(row, index);
    }
}
