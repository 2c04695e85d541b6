#pragma once
// A decal variable: a sprite projected onto the world's cells, movable solids
// and character skins round a point, with its frames animated in place.
#include <cstdint>
#include <vector>

#include "engine/math/GVector.h"
#include "game/entity/NetVar.h"

class EntityHandle;
class GameEntity;
class NetVarSkin;
class NetVarSolid;
struct SpriteData;

// One surface a decal lands on: a world cell (its cell entity), a movable solid or a skin.
struct DecalTarget {
    GameEntity* cell = nullptr;
    NetVarSolid* solid = nullptr;
    NetVarSkin* skin = nullptr;
};

class NetVarDecal : public NetVar {
public:
    static constexpr size_t kMaxTargets = 100;
    static constexpr uint32_t kAimedTraceFlags = 0x210088;
    static constexpr uint32_t kAroundTraceFlags = 0x10088;

    explicit NetVarDecal(uint8_t mode = 0, uint8_t flag = 0);

    uint32_t GetTypeCode() const override { return kVarDecal; }
    bool Load(GStream&) override { return false; }
    bool Save(GStream&) override { return false; }
    bool NeedsUpdate() const override { return true; }
    void Update(float elapsed, bool serverSide) override;
    int ToText(char* buffer, size_t size) override;

    void Apply(const EntityHandle* target, const char* spriteName, const GVector& point, const GVector& normal,
               const GVector& up, float depth, float bank, int locked, uint32_t mat);
    void ApplyToTarget(const EntityHandle* target, int32_t spriteIndex, const GVector& point, const GVector& normal,
                       const GVector& up, float depth, float bank, int locked, uint32_t mat);
    void Remove();
    // A negative frame time takes the sprite's own.
    void SetAnimation(bool on, float seconds);
    // At or past the frame count: the last frame.
    void SetFrame(int32_t value);
    int32_t GetFrameCount() const;
    // The frame step of Update, without the texture.
    void AdvanceFrame();
    // The surfaces the decal would land on (the target's own, or those the traces find).
    std::vector<DecalTarget> CollectTargets(const EntityHandle* target, const GVector& point, const GVector& normal,
                                            const GVector& up, float depth, bool& refused) const;

    const SpriteData* row = nullptr;
    int32_t spriteIndex = -1;
    int32_t frame = 0;
    float frameTime = -1.0f;
    float lastFrameTime = 0.0f;
    int32_t animating = 1;
    uint32_t decal = 0;
};
