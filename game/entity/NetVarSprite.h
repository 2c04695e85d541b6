#pragma once
// A sprite variable: owns the entity's one 3-D sprite, of the kind its row
// in the sprite table asks for, and forwards the entity's settings to it.
#include <cstdint>
#include <memory>

#include "game/entity/NetVar.h"
#include "game/entity/Sprite3D.h"

struct SpriteData;

class NetVarSprite : public NetVar {
public:
    // Without a sprite object the per-frame Update has nothing to animate.
    explicit NetVarSprite(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { SetFrameIdle(kIdleOnBoth); }

    uint32_t GetTypeCode() const override { return kVarSprite3D; }
    bool Load(GStream&) override { return false; }
    bool Save(GStream&) override { return false; }
    bool NeedsUpdate() const override { return true; }
    void Update(float elapsed, bool serverSide) override;
    int ToText(char* buffer, size_t size) override;

    // Keeps the object when it already shows that index.
    void SetSprite(int32_t index);
    void SetPosition(const GVector& position);
    void SetColor(float r, float g, float b);
    void SetTransform(const GTransform& transform);
    void SetFacing(const GVector& direction, float coneCosine, float spin);
    void SetAngle(float radians);
    void SetRenderFlags(uint32_t flags);
    void SetAnimation(bool animating, float frameTime);
    void SetMirrorOnly(bool on);
    void SetLooping(bool on);
    void SetScale(float scale);
    void SetAlpha(float alpha);
    int32_t GetFrame() const { return sprite_ ? sprite_->frame : 0; }
    bool IsAnimating() const { return sprite_ && (sprite_->spriteFlags & sprite3d::kAnimating); }
    bool IsLooping() const { return sprite_ && (sprite_->spriteFlags & sprite3d::kLooping); }
    int32_t GetSpriteIndex() const { return sprite_ ? sprite_->spriteIndex : 0; }
    const SpriteData* GetSpriteEntry() const { return sprite_ ? sprite_->row : nullptr; }
    int32_t NextFrame();
    int32_t GetRenderObject(GRenderable** out, int32_t room);

    sprite3d* Object() const { return sprite_.get(); }

private:
    std::unique_ptr<sprite3d> sprite_;
};
