/*
 * Holds at most one sprite object and passes settings and frame updates on to it. SetSprite
 * decides whether the object exists; without one, setters do nothing and getters return zero or
 * empty results. Settings are not remembered here, so they must be applied after SetSprite and
 * again whenever it builds a new object.
 */
#include "game/entity/NetVarSprite.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/VarText.h"

void NetVarSprite::SetSprite(int32_t index) {
    // An unchanged index returns early, so repeated calls do not restart the animation or lose the
    // settings.
    if (sprite_ && sprite_->spriteIndex == index) return;
    // The old object goes before the lookup, so an index without a row leaves no sprite and the
    // variable turns idle.
    sprite_.reset();
    if (const SpriteData* row = GetSpriteDataByIndex(index)) sprite_.reset(MakeSprite3D(row, index));
    SetFrameIdle(sprite_ ? 0 : kIdleOnBoth);
}

void NetVarSprite::Update(float elapsed, bool) {
    if (sprite_) sprite_->UpdateFrame(elapsed);
}

int NetVarSprite::ToText(char* buffer, size_t size) {
    if (!sprite_) return FormatVarText(buffer, size, "%s", "");
    char texture[33] = {};
    const SpriteData* row = sprite_->row;
    GEngine* engine = gEngineGlobals->game;
    // The frame is checked against the row's list before it is used as a subscript; when it falls
    // outside, the zeroed buffer prints as an empty texture name.
    if (engine && row && !row->frames.empty() && sprite_->frame >= 0 &&
        static_cast<size_t>(sprite_->frame) < row->frames.size())
        engine->GetTextureName(row->frames[static_cast<size_t>(sprite_->frame)], texture, sizeof texture);
    return FormatVarText(buffer, size, "Sprite name=%s, sprite index=%d, tex name=%s, tex index=%d",
                         row && row->name.Text() ? row->name.Text() : "", sprite_->spriteIndex, texture,
                         sprite_->frame);
}

void NetVarSprite::SetPosition(const GVector& position) {
    if (sprite_) sprite_->SetPosition(position);
}

void NetVarSprite::SetColor(float r, float g, float b) {
    if (sprite_) sprite_->SetColor(r, g, b);
}

void NetVarSprite::SetTransform(const GTransform& transform) {
    if (sprite_) sprite_->SetTransform(transform);
}

void NetVarSprite::SetFacing(const GVector& direction, float coneCosine, float spin) {
    if (sprite_) sprite_->SetFacing(direction, coneCosine, spin);
}

void NetVarSprite::SetAngle(float radians) {
    if (sprite_) sprite_->SetAngle(radians);
}

void NetVarSprite::SetRenderFlags(uint32_t flags) {
    // Only the bits inside the mask are taken from the caller. Were the mask 0x0F, flags 0xA3 and
    // an argument of 0x5C would give 0xAC.
    if (sprite_) sprite_->flags = (sprite_->flags & ~GRenderable::kClassBits) | (flags & GRenderable::kClassBits);
}

void NetVarSprite::SetAnimation(bool animating, float frameTime) {
    if (sprite_) sprite_->SetAnimation(animating, frameTime);
}

void NetVarSprite::SetMirrorOnly(bool on) {
    if (sprite_) sprite_->SetMirrorOnly(on);
}

void NetVarSprite::SetLooping(bool on) {
    if (sprite_) sprite_->SetLooping(on);
}

void NetVarSprite::SetScale(float scale) {
    if (sprite_) sprite_->scale = scale;
}

void NetVarSprite::SetAlpha(float alpha) {
    if (sprite_) sprite_->SetAlpha(alpha);
}

int32_t NetVarSprite::NextFrame() {
    if (!sprite_) return 0;
    sprite_->NextFrame();
    return sprite_->frame;
}

int32_t NetVarSprite::GetRenderObject(GRenderable** out, int32_t room) {
    if (!sprite_ || room < 1) return 0;
    // The variable keeps ownership, so the pointer is good only until SetSprite replaces the
    // object or the variable is destroyed.
    out[0] = sprite_.get();
    return 1;
}
