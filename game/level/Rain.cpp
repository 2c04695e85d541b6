/*
 * Simulates and draws rain in a ring around the local player. The Rain entity writes its solid's
 * number into a parameter string and starts an effect with it; the effect turns the parameters
 * into a drop pool and a splash pool, and offers them for drawing while the camera is in a room.
 * Render then moves each drop, starts splashes where drops landed and draws both, so rain that is
 * not drawn does not advance. Drops are reused in place for ever. The splash pool is kept by a
 * busy count and a lowest possible free index, which StartSplash and EndSplash must update
 * together.
 */
#include "game/level/Rain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/Clip.h"
#include "engine/math/GTransform.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWSolid.h"
#include "game/characters/EffectsView.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"
#include "game/entity/VarServices.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, RainEffect> gRainEffect(kPluginEffect, "RainEffect", 1070);
PluginRegistration<GameEntity, Rain> gRainPlugin(kPluginEntity, "Rain", 1035);

constexpr uint32_t kRainMask = 0x88;
constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr int32_t kStreakMode = 12;

GEngine* Engine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}

// Each question is answered with false when the engine, the solid or the player is absent. The
// rain then falls its full length, ignores the blocker, or stands still.
class SceneRain final : public RainWorld {
public:
    bool HitsBlocker(int32_t blocker, const GVector& from, const GVector& to) override {
        GEngine* engine = Engine();
        // A blocker past the scene's solids blocks nothing.
        GSolid* solid = engine ? engine->GetSceneSolid(TheVarServices().CurrentScene(), blocker) : nullptr;
        if (!solid) return false;
        GSolidHit hit;
        return solid->RayCast(hit, from, to, FLT_MAX, kRainMask).IsHit();
    }
    bool HitsWorld(const GVector& from, const GVector& to, GVector& point) override {
        GEngine* engine = Engine();
        GWSolid* world = engine ? engine->GetSceneWorld(TheVarServices().CurrentScene()) : nullptr;
        if (!world) return false;
        GSolidHit hit;
        if (!world->RayCast(hit, from, to, FLT_MAX, kRainMask).IsHit()) return false;
        point = hit.point;
        return true;
    }
    bool PlayerPosition(GVector& out) override {
        EntityClientGame* client = TheClientGame();
        GameEntity* player = client ? client->GetLocalPlayerChar() : nullptr;
        if (!player) return false;
        out = player->GetPos();
        return true;
    }
};

// The compass of whole degrees a drop is placed by, worked out once.
struct DegreeTable {
    // Indexed by whole degrees, so an index must stay within 0 to 359.
    float sine[360], cosine[360];
    DegreeTable() {
        for (int d = 0; d < 360; ++d) {
            const float a = static_cast<float>(d) * kDegrees;
            sine[d] = std::sin(a);
            cosine[d] = std::cos(a);
        }
    }
};

const DegreeTable& Degrees() {
    // Built at the first call and kept, so placing a drop costs two lookups instead of a sine and
    // a cosine.
    static const DegreeTable table;
    return table;
}

uint32_t Channel(int32_t intensity, float share) {
    // The clamp keeps the result in eight bits so it cannot spill into the next channel when
    // shifted: 200 at share 0.5 gives 100, and 200 at share 1.5 gives 255 rather than 300.
    return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(static_cast<float>(intensity) * share), 0, 255));
}

} // namespace

RainWorld& SceneRainWorld() {
    static SceneRain world;
    return world;
}

RainDrops::RainDrops() : GRenderable("rain") {
    ComputeBounds();
}

RainDrops::~RainDrops() = default;

// Replaces both pools, so drops and splashes under way are lost. The pool has one splash for two
// drops: 100 drops get 50 splashes, and a single drop gets none. The sprite is kept as a plain
// pointer and has to outlive its use here.
void RainDrops::SetUp(int32_t dropCount, const GVector& colour, int32_t blocker, const SpriteData* splashSprite) {
    dropCount_ = std::clamp(dropCount, 0, kMaxDrops);
    splashCount_ = dropCount_ / 2;
    colour_ = colour;
    blocker_ = std::max(blocker, 0);
    splashSprite_ = splashSprite;
    activeSplashes_ = firstFree_ = 0;
    // The drops start zeroed, with equal start and end times. MoveDrop takes that as finished and
    // places each one on its first step, with no splash.
    drops_ = std::make_unique<RainDrop[]>(static_cast<size_t>(dropCount_));
    splashes_ = std::make_unique<RainSplash[]>(static_cast<size_t>(splashCount_));
}

void RainDrops::ComputeBounds() {
    boundsMin = {kUnset, kUnset, kUnset};
    boundsMax = {-kUnset, -kUnset, -kUnset};
}

void RainDrops::ResetDrop(RainDrop& drop, const GVector& player, float now) {
    RainWorld& world = world_ ? *world_ : SceneRainWorld();
    // A place under the blocker is given up; the drop did not land again.
    drop.splash = 0;
    const int32_t degree = RandomInt(0, 359);
    // The distance runs from 10 to 249 units. It is the distance that is spread evenly, not the
    // area, so drops stand denser near the player.
    const float r = static_cast<float>(10 + RandomInt(0, 239));
    const float x = player.x + Degrees().sine[degree] * r;
    const float z = player.z + Degrees().cosine[degree] * r;
    // The test runs from 2000 units above down to the player's height, so a roof overhead counts
    // and a solid below the player does not. Returning here leaves the old times in place; the
    // drop still looks finished and another spot is tried on the next step.
    if (blocker_ && world.HitsBlocker(blocker_, {x, player.y + 2000.0f, z}, {x, player.y, z})) return;
    drop.start = {x, player.y + 100.0f, z};
    const GVector bottom{x, player.y - 100.0f, z};
    GVector hit;
    // The column reaches from 100 units above the player to 100 below. Only a column that meets
    // the world ends in a splash.
    if (world.HitsWorld(drop.start, bottom, hit)) {
        drop.end = hit;
        drop.splash = 1;
    } else {
        drop.end = bottom;
    }
    // Waiting up to a second spreads the drops out in time. The fall then lasts 0.1 to 0.5
    // seconds, so a full 200-unit column is crossed at 400 to 2000 units a second, and the end
    // lies after the start, which DrawDrop needs for its division.
    drop.startTime = now + RandomFloat(0.0f, 1.0f);
    drop.endTime = drop.startTime + RandomFloat(0.1f, 0.5f);
    // One brightness is used for all three channels, so drops vary in lightness but keep the hue
    // of colour_. The alpha is 140 for each drop.
    const int32_t intensity = RandomInt(100, 255);
    drop.colour = 140u << 24 | Channel(intensity, colour_.x) << 16 | Channel(intensity, colour_.y) << 8 |
                  Channel(intensity, colour_.z);
    drop.length = static_cast<float>(RandomInt(1, 6));
}

void RainDrops::StartSplash(const RainDrop& drop, float now) {
    // Every splash busy: this landing makes none.
    if (activeSplashes_ >= splashCount_) return;
    // Every splash below the first free one is busy.
    for (int32_t i = firstFree_; i < splashCount_; ++i) {
        RainSplash& splash = splashes_[i];
        if (splash.active) continue;
        // The sprite is drawn around its centre, so raising it by half its height sets its lower
        // edge on the landing point.
        const float lift = splashSprite_ ? splashSprite_->halfHeight : 0.0f;
        splash.position = {drop.end.x, drop.end.y + lift, drop.end.z};
        splash.sprite = splashSprite_;
        splash.startTime = now;
        splash.active = 1;
        ++activeSplashes_;
        // A lower bound for the next search, not a promise that slot i + 1 is free; the loop still
        // checks each slot.
        firstFree_ = i + 1;
        return;
    }
}

int32_t RainDrops::SplashFrame(const RainSplash& splash, float now) {
    const SpriteData* row = splash.sprite;
    const int32_t frames = row ? static_cast<int32_t>(row->frames.size()) : 0;
    if (!row) return 0;
    // Without a frame time the splash shows its first frame once.
    if (!(row->frameTime > 0.0f)) return now > splash.startTime ? frames : 0;
    // Adding a half rounds to the nearest frame, so the first frame shows for half a frame time.
    // At 0.1 seconds a frame, 0.04 seconds gives frame 0 and 0.06 gives frame 1. The result may
    // pass the last frame, which is how EndSplash knows the splash is over.
    return std::max(0, static_cast<int32_t>((now - splash.startTime) / row->frameTime + 0.5f));
}

// Takes only an active splash that is an element of splashes_: the busy count is lowered without a
// check, and the slot number comes from the address.
bool RainDrops::EndSplash(RainSplash& splash, float now) {
    const int32_t frames = splash.sprite ? static_cast<int32_t>(splash.sprite->frames.size()) : 0;
    if (splash.sprite && SplashFrame(splash, now) < frames) return false;
    splash.active = 0;
    --activeSplashes_;
    // Keeps the rule StartSplash searches by. If the bound is 5 and slot 2 ends, it drops back to
    // 2; if slot 7 ends, it stays 5.
    firstFree_ = std::min(firstFree_, static_cast<int32_t>(&splash - splashes_.get()));
    return true;
}

// A landed drop may splash and is placed again; true while it is falling and to be drawn.
static bool MoveDrop(RainDrops& rain, RainDrop& drop, const GVector& player, float now,
                     void (*splash)(RainDrops&, const RainDrop&, float)) {
    // The second test catches a drop that was never placed, whose times are both zero, even when
    // the clock itself reads zero.
    if (now > drop.endTime || drop.endTime <= drop.startTime) {
        if (drop.splash) splash(rain, drop, now);
        rain.ResetDrop(drop, player, now);
        // A drop just placed again is not drawn in this step, even if its new start time is
        // already reached.
        return false;
    }
    return now >= drop.startTime;
}

void RainDrops::Step(float now) {
    RainWorld& world = world_ ? *world_ : SceneRainWorld();
    GVector player;
    if (!world.PlayerPosition(player)) return;
    // Written inside a member because StartSplash is private and MoveDrop is a free function. It
    // captures nothing, so it converts to the plain function pointer MoveDrop takes.
    const auto splash = [](RainDrops& rain, const RainDrop& drop, float at) { rain.StartSplash(drop, at); };
    RainDrop* const drops = drops_.get();
    for (int32_t i = 0, n = dropCount_; i < n; ++i)
        MoveDrop(*this, drops[i], player, now, splash);
    // Stops at the last busy splash rather than walking the free ones after it.
    for (int32_t i = 0, busy = activeSplashes_; i < splashCount_ && busy > 0; ++i)
        if (splashes_[i].active) {
            // busy is a copy taken before the loop, because EndSplash lowers activeSplashes_ while
            // the loop runs.
            --busy;
            EndSplash(splashes_[i], now);
        }
}

void RainDrops::DrawDrop(GRenderContext& context, const RainDrop& drop, float now) {
    GRasterizer* r = CurrentRasterizer();
    if (!r) return;
    // MoveDrop lets a drop through only between its start and end times, so t stays within 0 to 1.
    const float t = (now - drop.startTime) / (drop.endTime - drop.startTime);
    const GVector head = fx::Lerp(drop.start, drop.end, t);
    // The streak hangs below the falling point and is cut at the drop's end, so it shortens on
    // landing instead of passing through the ground. With the point at height 12, length 6 and end
    // 10, the lower end is 10, not 6.
    GVector points[2] = {head, {head.x, std::max(head.y - drop.length, drop.end.y), head.z}};
    GScreenVertex segment[2];
    for (int i = 0; i < 2; ++i) {
        if (context.transform) context.transform->TransformPoint(points[i], points[i]);
        segment[i] = GScreenVertex{points[i].x, points[i].y, points[i].z, 1.0f, drop.colour, 0xFF000000, 0, 0};
    }
    if (!ClipSegmentVertices(segment, context.planes, context.planeCount, kClipWordColour)) return;
    for (GScreenVertex& v : segment) {
        context.Project(v, 0.0f);
        v.specular = 0xFFFFFFFF;
    }
    r->DrawPrimitive(kLineList, kScreenVertexFormat, segment, 2, kNoClipFlags);
}

void RainDrops::DrawSplash(GRenderContext& context, RainSplash& splash, float now) {
    // Getting past this line guarantees a sprite and a frame number inside its list at this same
    // time, which the code below relies on without checking again.
    if (EndSplash(splash, now)) return;
    const SpriteData* row = splash.sprite;
    const int32_t frame = SplashFrame(splash, now);
    GEngine* engine = Engine();
    GTexture* texture = engine ? engine->GetTexture(row->frames[static_cast<size_t>(frame)]) : nullptr;
    const GVector* eye = engine ? engine->GetCameraEye() : nullptr;
    const GVector camera = eye ? *eye : context.eye;
    GTransform placement;
    placement.SetIdentity();
    // Turned about the vertical axis only, so the picture faces the camera sideways but stays
    // upright. The turn comes before the move so that the sprite spins about its own centre.
    placement.RotateY(fx::Sub(splash.position, camera).YawAngle());
    placement.Translate(splash.position.x, splash.position.y, splash.position.z);
    const float w = row->halfWidth, h = row->halfHeight;
    const GVector local[4] = {{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}};
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    const uint32_t grey = static_cast<uint32_t>(std::clamp(row->brightness, 0.0f, 1.0f) * 255.0f);
    const uint32_t argb = static_cast<uint32_t>(std::clamp(row->alpha, 0, 255)) << 24 | grey << 16 | grey << 8 | grey;
    GScreenVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        GVector p;
        placement.TransformPoint(p, local[i]);
        if (context.transform) context.transform->TransformPoint(p, p);
        vertices[i] = GScreenVertex{p.x, p.y, p.z, 1.0f, argb, 0xFF000000, kU[i], kV[i]};
    }
    context.DrawTexturedPolygon(vertices, 4, texture, 0, argb, row->alphaMode);
}

void RainDrops::Render(GRenderContext* context, GRenderable**, int32_t) {
    // Not in the mirror pass, and once a view.
    if (!context || context->mirrored) return;
    if (drawViewPass == gEngineGlobals->viewPassNumber) return;
    drawViewPass = gEngineGlobals->viewPassNumber;
    RainWorld& world = world_ ? *world_ : SceneRainWorld();
    GVector player;
    if (!world.PlayerPosition(player)) return;
    GRasterizer* r = CurrentRasterizer();
    if (!r) return;
    const float now = fx::Now();
    r->SetTexture(nullptr, 0);
    r->SetMode(kStreakMode);
    const auto splash = [](RainDrops& rain, const RainDrop& drop, float at) { rain.StartSplash(drop, at); };
    // The same moving as in Step with drawing joined in, so a change to how drops advance belongs
    // in both. Finished splashes are ended by DrawSplash here.
    for (int32_t i = 0; i < dropCount_; ++i)
        if (MoveDrop(*this, drops_[i], player, now, splash)) DrawDrop(*context, drops_[i], now);
    if (!splashSprite_) return;
    r->SetMode(splashSprite_->alphaMode);
    for (int32_t i = 0; i < splashCount_; ++i)
        if (splashes_[i].active) DrawSplash(*context, splashes_[i], now);
}

RainEffect::RainEffect() : drops_(std::make_unique<RainDrops>()) {}

// Without parameters the rain has 100 drops, a grey-blue colour, no blocker and the splash
// "raindrop". Each key that is found replaces its own default.
void RainEffect::Start(const GVector*, const GVector*, const EntityParams* parameters) {
    GVector colour{0.5f, 0.5f, 0.7f};
    int32_t count = 100, blocker = 0;
    const char* splash = "raindrop";
    if (parameters) {
        int found = 0;
        GVector c;
        parameters->GetVector(c, "color", &found);
        if (found) colour = c;
        const int32_t n = parameters->GetInt("count", &found);
        // None, 0 or below: the usual hundred; past the most, the most.
        if (found && n > 0) count = std::min(n, RainDrops::kMaxDrops);
        blocker = parameters->GetInt("blocker", &found);
        if (!found) EntityDebugPrint("Rain blocker was not specified");
        const char* name = parameters->GetString("splash", &found);
        if (found) splash = name;
    }
    // RainDrops accepts a null sprite: the drops still fall, and Render skips the splashes.
    drops_->SetUp(count, colour, blocker, GetSpriteData(splash));
}

int32_t RainEffect::Update(float) {
    return 1;
}

int32_t RainEffect::GetRenderObjects(GRenderable** out, int32_t room) {
    if (!out || room < 1) return 0;
    EntityClientGame* client = TheClientGame();
    GEngine* engine = Engine();
    const GVector* eye = engine ? engine->GetCameraEye() : nullptr;
    // Returning 0 here or below also holds the rain still for the frame, since the drops move only
    // inside Render.
    if (!client || !eye) return 0;
    // The rain is drawn with the room the view is in, and not outside every room.
    GameEntity* room0 = client->FindCellEntity(TheEntityApp().FindSceneCell(*eye));
    GWSolid* world = engine->GetSceneWorld(TheVarServices().CurrentScene());
    GCell* cell = room0 && world ? world->GetCell(static_cast<uint32_t>(room0->GetCellNumber())) : nullptr;
    if (!cell) return 0;
    drops_->SetCells(&cell, 1);
    // The effect keeps ownership of the drops; the caller gets a plain pointer.
    out[0] = drops_.get();
    return 1;
}

Rain::Rain() {
    sClass.SetUp(*this);
}

void Rain::Init(int32_t solidHandle, int32_t, const EntityParams&) {
    // The longest text is 8 characters for "blocker=", 11 for the number and the closing zero, 20
    // in all, which fits the 32 bytes. This has to run before PostSpawn, which sends the buffer.
    std::snprintf(parameters_, sizeof parameters_, "blocker=%d", solidHandle);
}

void Rain::PostSpawn() {
    // Only the blocker is passed on, so count, colour and splash take the defaults in
    // RainEffect::Start.
    TheEffectsView().SpawnServerEffect("rain", nullptr, nullptr, parameters_);
    Remove();
}
