#pragma once
// Rain around the local player: a fixed number of drops fall as short streaks
// within 250 units of the player's character, splash where they meet the
// world, and keep out of the region a level marks with a blocking solid (a
// roof, the inside of a building). A level asks for it with a `Rain` entity,
// which starts the effect "rain" on every client and removes itself; the
// effect's render object simulates and draws the drops while it is drawn.
#include <cstdint>
#include <memory>

#include "engine/GRenderable.h"
#include "engine/math/GVector.h"
#include "game/entity/Effect.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"

struct SpriteData;
class GRenderContext;

struct RainDrop {
    GVector start{0, 0, 0};
    GVector end{0, 0, 0};
    float startTime = 0.0f;
    float endTime = 0.0f;
    float length = 0.0f;
    uint32_t colour = 0;
    uint32_t splash = 0;
};

struct RainSplash {
    GVector position{0, 0, 0};
    float startTime = 0.0f;
    uint32_t active = 0;
    const SpriteData* sprite = nullptr;
};

// Where a drop's column starts (V is the player's position) and the world
// and blocker tests it makes; the drops ask these, so a test or a benchmark
// can put its own in.
class RainWorld {
public:
    virtual ~RainWorld() = default;
    // The point where the segment meets the blocking solid (number from 1); false for no hit.
    virtual bool HitsBlocker(int32_t blocker, const GVector& from, const GVector& to) = 0;
    // The point where the segment meets the scene's world solid; false for no hit.
    virtual bool HitsWorld(const GVector& from, const GVector& to, GVector& hit) = 0;
    // The local player's character position; false when there is none.
    virtual bool PlayerPosition(GVector& out) = 0;
};

// The scene's solids and the client game's local player.
RainWorld& SceneRainWorld();

class RainDrops final : public GRenderable {
public:
    static constexpr int32_t kMaxDrops = 10000;

    RainDrops();
    ~RainDrops() override;
    const char* TypeName() const override { return "RainDrops"; }

    // Blocker 0 for none; the drops all zero, the splashes all inactive.
    void SetUp(int32_t dropCount, const GVector& colour, int32_t blocker, const SpriteData* splashSprite);
    void Render(GRenderContext* context, GRenderable** renderables, int32_t count) override;
    // Never culled by its bounds.
    void ComputeBounds() override;

    // One frame of the drops at the time: each waiting, falling or landed drop
    // is moved on (a landed one may splash and is placed again). Render does
    // this and draws; without a player nothing moves.
    void Step(float now);
    void ResetDrop(RainDrop& drop, const GVector& player, float now);

    void SetWorld(RainWorld* world) { world_ = world; }
    int32_t DropCount() const { return dropCount_; }
    int32_t SplashCount() const { return splashCount_; }
    int32_t Blocker() const { return blocker_; }
    const GVector& Colour() const { return colour_; }
    const SpriteData* SplashSprite() const { return splashSprite_; }
    RainDrop& Drop(int32_t i) { return drops_[i]; }
    RainSplash& Splash(int32_t i) { return splashes_[i]; }

private:
    void StartSplash(const RainDrop& drop, float now);
    // The splash's frame now; a splash past its last frame ends (true).
    static int32_t SplashFrame(const RainSplash& splash, float now);
    bool EndSplash(RainSplash& splash, float now);
    void DrawDrop(GRenderContext& context, const RainDrop& drop, float now);
    void DrawSplash(GRenderContext& context, RainSplash& splash, float now);

    std::unique_ptr<RainDrop[]> drops_;
    std::unique_ptr<RainSplash[]> splashes_;
    int32_t dropCount_ = 0;
    int32_t splashCount_ = 0;
    int32_t activeSplashes_ = 0;
    int32_t firstFree_ = 0;
    GVector colour_{0.5f, 0.5f, 0.7f};
    int32_t blocker_ = 0;
    const SpriteData* splashSprite_ = nullptr;
    RainWorld* world_ = nullptr;
};

class RainEffect final : public Effect {
public:
    RainEffect();
    // Position and direction are not used.
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    // The rain lasts as long as the client game.
    int32_t Update(float elapsed) override;
    // The drops, put into the world cell of the room the view is in; nothing outside every room.
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    RainDrops& Drops() { return *drops_; }

private:
    std::unique_ptr<RainDrops> drops_;
};

class Rain : public GameEntity {
public:
    Rain();
    ENTITY_CLASS_OPERATIONS(sClass)

    // The entity's own scene solid is the blocker: "blocker=%d".
    void Init(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // Starts "rain" on every client, then leaves the game.
    void PostSpawn() override;

    const char* Parameters() const { return parameters_; }

    static inline EntityClass<0> sClass{"Rain", 1035, "GameEntity"};

private:
    char parameters_[32] = {};
};
