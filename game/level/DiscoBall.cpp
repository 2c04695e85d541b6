/*
 * Throws moving patches of reflected light and random sparkles around a turning ball. On the
 * server, PostSpawn picks the spotlights that point at the ball with nothing in between, and
 * stores their positions, colours and count in fields set to go to clients. ClientStart sets up
 * the sparkle sprites and a shuffled ring of facet directions. UpdateRenderObject then mirrors the
 * lights in the facets, turned by mAngle, and puts a patch where a mirrored beam lands. With no
 * lights, or with the ball stopped, the patches go dark.
 */
#include <cmath>
#include <cstring>

#include "engine/EngineUtils.h"
#include "engine/math/GTransform.h"
#include "game/app/MissionQueries.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Trace.h"
#include "game/level/EffectSupport.h"
#include "game/level/Fan.h"
#include "game/level/Lights.h"

namespace {

PluginRegistration<GameEntity, discoball> gDiscoBallPlugin(kPluginEntity, "discoball", 1023);

// Spawn key values 1 to 3 pick from this list, so value 1 is entry 0.
const char* const kSparkleSprites[3] = {"corona_small", "corona_med", "corona_large"};
constexpr float kTwoPiF = 6.2831853f;
// A fiftieth of a full turn in radians, or 7.2 degrees, between neighbouring facets.
constexpr float kFacetStep = 0.12566371f;
// Facets lean at most this far up or down, 36 degrees.
constexpr float kFacetTilt = 0.6283185f;
// About the cosine of 45 degrees: a facet turned that far from its light gets a share of 0.
constexpr float kHalfAngleCos = 0.7071059942245483f;
constexpr uint32_t kLightLineFlags = 0x10080;
constexpr uint32_t kPatchFlags = 0x210080;
constexpr uint32_t kPatchFlagsWithActors = 0x1310094;
constexpr float kPatchReach = 10000.0f;

GVector Normalised(GVector v) {
    v.Normalize();
    return v;
}

// The names of "lights", at blanks, commas and tabs, within its first 79 characters.
bool NamedIn(const char* list, const char* name) {
    // strtok writes into the text it splits, so it works on a copy. strncpy adds no terminator
    // when the list fills the 79 characters, hence the explicit one.
    char buffer[80];
    std::strncpy(buffer, list, 79);
    buffer[79] = '\0';
    for (char* word = std::strtok(buffer, " ,\t"); word; word = std::strtok(nullptr, " ,\t"))
        if (StrEqualNoCase(word, name)) return true;
    return false;
}

} // namespace

discoball::discoball() {
    // The arrays come before the field table, so they take the first indices.
    mRefLightPos.Register(kModeServerToClient, 1);
    mRefLightColor.Register(kModeServerToClient, 0);
    mPatchLights.Register(kModeListed, 0);
    mFacetDir.Register(kModeListed, 0);
    mFacetLight.Register(kModeListed, 0);
    mSparkles.Register(kModeListed, 0);
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&discoball::mCoronaIndex>(*this, "mCoronaIndex", kModeServerToClient, 1);
        f.Add<&discoball::mNumRefLights>(*this, "mNumRefLights", kModeServerToClient, 1);
        f.Add<&discoball::mUseLights>(*this, "mUseLights", kModeListed, 0);
        f.Add<&discoball::mCoronaUpdateTime>(*this, "mCoronaUpdateTime", kModeListed, 0);
        f.Add<&discoball::mCoronaUpdateIndex>(*this, "mCoronaUpdateIndex", kModeListed, 0);
    });
    for (int32_t i = 0; i < kFacets; ++i)
        mFacetLight[i].value = kNoLight;
}

void discoball::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    fan::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mUseLights.value.Assign(params.GetString("lights"));
    mCoronaIndex.value = 0;
    const int32_t corona = params.GetInt("coronaname");
    // The field holds the table index plus one, so that 0 can mean no sparkles: sprite 4 is stored
    // as 5, and ClientStart takes the one off again.
    int32_t index = -1;
    if (corona >= 1 && corona <= 3 && GetSpriteData(kSparkleSprites[corona - 1], &index) && index >= 0)
        mCoronaIndex.value = static_cast<uint16_t>(index + 1);
    mNumRefLights.value = 0;
}

// Takes lights in entity list order until kRefLights are found, so the lights must already be in
// the list when this runs.
void discoball::PostSpawn() {
    EntityServerGame* server = TheServerGame();
    if (!server) return;
    const char* names = mUseLights.value.Text();
    EntityList& list = server->MainList();
    int32_t taken = 0;
    for (int32_t slot = 0; slot < list.Count() && taken < kRefLights; ++slot) {
        EntityRecord* record = list.At(slot);
        auto* l = record ? dynamic_cast<light*>(record->entity) : nullptr;
        if (!l) continue;
        // An empty "lights" key lets a spotlight of any name through.
        if (names && names[0] && !NamedIn(names, l->GetName())) continue;
        if (!l->mLight.IsSpot()) continue;
        GVector origin, aim;
        l->mLight.GetOrigin(origin);
        l->mLight.GetSpotVector(aim);
        const GVector d = Normalised(fx::Sub(mOrigin.value, origin));
        if (d.Dot(aim) < 0.0f) continue; // the spot points away from the ball
        // The line runs from the ball to the light; whatever it hits on the way rules the light
        // out.
        TraceResult hit;
        Trace(hit, mPos.value, origin, this, kLightLineFlags, 0);
        if (hit.IsHit()) continue;
        mRefLightPos[taken].value = origin;
        mRefLightPos[taken].NoticeChange();
        l->mLight.GetColor(mRefLightColor[taken].value);
        mRefLightColor[taken].NoticeChange();
        // The slot moves on only after both position and colour are written, so the two arrays
        // stay in step and entries below the count are complete.
        ++taken;
    }
    mNumRefLights.value = static_cast<uint8_t>(taken);
    mNumRefLights.NoticeChange();
}

void discoball::ClientStart() {
    fan::ClientStart();
    const SpriteDataTable* table = GetSpriteTable();
    // A sparkle index past the table shows nothing.
    if (mCoronaIndex.value && table && mCoronaIndex.value - 1 < table->Count()) {
        for (int32_t i = 0; i < kSparkles; ++i) {
            mSparkles[i].SetSprite(mCoronaIndex.value - 1);
            mSparkles[i].SetPosition(mPos.value);
        }
    }
    for (int32_t i = 0; i < kPatches; ++i)
        mPatchLights[i].SetEnabled(0);
    // Each direction starts as +Z, gets a random tilt about X, and is turned about Y by one step
    // more than the facet before it.
    float a = 0.0f;
    for (int32_t i = 0; i < kFacets; ++i) {
        GTransform turn;
        turn.SetIdentity();
        turn.RotateX(RandomFloat(-kFacetTilt, kFacetTilt));
        turn.RotateY(a);
        turn.TransformPoint(mFacetDir[i].value, GVector{0, 0, 1});
        a += kFacetStep;
        if (a > kTwoPiF) a -= kTwoPiF;
        mFacetLight[i].value = kNoLight;
    }
    // The facets were made in order round the ball, and LightPatches walks them by index until it
    // has enough patches. Without this shuffle the patches would crowd on one side.
    for (int32_t n = 0; n < 150; ++n) {
        const int32_t first = RandomInt(0, kFacets - 1);
        int32_t second = RandomInt(0, kFacets - 1);
        // Draws again until the two differ, which needs at least two facets to end.
        while (second == first)
            second = RandomInt(0, kFacets - 1);
        const GVector swap = mFacetDir[first].value;
        mFacetDir[first].value = mFacetDir[second].value;
        mFacetDir[second].value = swap;
    }
    mCoronaUpdateTime.value = fx::Now();
    mCoronaUpdateIndex.value = 0;
}

int32_t discoball::PatchesForDetail(int32_t detail) {
    return detail <= 0 ? 0 : detail == 1 ? 4 : kPatches;
}

// The count is a field of its own, so it is capped here before it is used to index the light
// arrays.
int32_t discoball::RefLightCount() const {
    return mNumRefLights.value > kRefLights ? kRefLights : mNumRefLights.value;
}

// ClientStart sets all sparkle sprites together, so the first one speaks for the rest.
bool discoball::HasSparkles() const {
    return mCoronaIndex.value != 0 && mSparkles[0].Object() != nullptr;
}

void discoball::DarkenPatches() {
    for (int32_t i = 0; i < kPatches; ++i)
        mPatchLights[i].SetEnabled(0);
    for (int32_t i = 0; i < kFacets; ++i)
        mFacetLight[i].value = kNoLight;
}

void discoball::UpdateRenderObject(float dt) {
    fan::UpdateRenderObject(dt);
    // Must return before the steps below: Sparkle draws a light from 0 to count - 1, and
    // LightPatches takes a remainder by the count, which would divide by zero.
    if (RefLightCount() == 0 || mState.value == kStop) {
        DarkenPatches();
        return;
    }
    const float now = fx::Now();
    if (mCoronaUpdateTime.value < now) {
        // One sprite jumps at a time, after a random wait of up to an eighth of a second, and the
        // index goes round all of them in turn.
        mCoronaUpdateTime.value = now + RandomFloat(0.0f, 0.125f);
        Sparkle();
        mCoronaUpdateIndex.value = static_cast<uint8_t>((mCoronaUpdateIndex.value + 1) % kSparkles);
    }
    for (int32_t i = 0; i < kSparkles; ++i)
        mSparkles[i].Update(dt, false);
    LightPatches();
}

void discoball::Sparkle() {
    if (mCoronaIndex.value == 0) return;
    NetVarSprite& sprite = mSparkles[mCoronaUpdateIndex.value % kSparkles];
    GVector low, high;
    mSolid.GetBounds(low, high);
    const GVector& o = mOrigin.value;
    GVector point = o;
    // Picks a point in the inner half of the bounds: a box reaching 10 units each way from the
    // origin gives points up to 5 away. If low lies above high on an axis, the sprite stays at the
    // origin.
    if (low.x <= high.x && low.y <= high.y && low.z <= high.z) {
        const GVector a = fx::Lerp(o, low, 0.5f), b = fx::Lerp(o, high, 0.5f);
        point = {RandomFloat(a.x, b.x), RandomFloat(a.y, b.y), RandomFloat(a.z, b.z)};
    }
    sprite.SetPosition(point);
    sprite.SetScale(RandomFloat(0.25f, 0.75f));
    // Borrows the colour of a random reference light, so the sparkles match what shines on the
    // ball.
    const GVector& c = mRefLightColor[RandomInt(0, RefLightCount() - 1)].value;
    sprite.SetColor(c.x, c.y, c.z);
    sprite.SetAlpha(RandomFloat(0.25f, 0.75f));
}

void discoball::LightPatches() {
    const int32_t allowed = PatchesForDetail(TheMissionQueries().GetDetailLevel());
    if (allowed == 0) return;
    const int32_t lights = RefLightCount();
    const GVector& o = mOrigin.value;
    // Each light's direction onto the ball, once a frame.
    GVector toBall[kRefLights];
    for (int32_t l = 0; l < lights; ++l)
        toBall[l] = Normalised(fx::Sub(o, mRefLightPos[l].value));
    GTransform spin;
    spin.SetIdentity();
    spin.RotateY(mAngle.value);
    int32_t used = 0;
    for (int32_t i = 0; i < kFacets && used < allowed; ++i) {
        // The transform's own sums, written out: this loop runs for every facet each frame.
        const GVector& f = mFacetDir[i].value;
        const auto& m = spin.m;
        const GVector n{f.x * m[0][0] + f.y * m[1][0] + f.z * m[2][0] + m[3][0],
                        f.x * m[0][1] + f.y * m[1][1] + f.z * m[2][1] + m[3][1],
                        f.x * m[0][2] + f.y * m[1][2] + f.z * m[2][2] + m[3][2]};
        // Facets share the lights out by index: with 3 lights, facet 7 gets light 1. The choice is
        // kept until the count no longer covers it.
        if (mFacetLight[i].value >= lights) mFacetLight[i].value = static_cast<uint16_t>(i % lights);
        const int32_t l = mFacetLight[i].value;
        const GVector& t = toBall[l];
        // t runs from light to ball, so the sign is turned: c is 1 when the facet squarely faces
        // its light and falls as it turns away.
        const float c = -t.Dot(n);
        // Below 0.7 the share is well under 0 and the facet lights nothing; the
        // test spares most facets the division.
        if (c < 0.7f) continue;
        // As fmin(.., 1) does, a NaN share gives 1.
        const float share = 1.0f - (1.0f - c) / (1.0f - kHalfAngleCos);
        const float k = share < 1.0f ? share : 1.0f;
        // Drops the narrow band the quick test lets through: at c = 0.7 the share is about -0.02.
        if (c < kHalfAngleCos * 0.5f || k <= 0.0f) continue;
        const GVector r = Normalised(fx::Reflect(t, n));
        TraceResult hit;
        TraceSurface(hit, o, fx::Add(o, fx::Mul(r, kPatchReach)), this, l % 4 == 0 ? kPatchFlagsWithActors : kPatchFlags,
                     0);
        if (!hit.IsHit()) {
            mPatchLights[used].SetEnabled(0);
            break;
        }
        // The trace gives the squared distance, hence the root. The patch sits 2 units short of
        // the surface, and a k of 0.5 halves the colour and gives 16 for the value after it.
        const float h = std::sqrt(hit.distance);
        mPatchLights[used].Set(fx::Add(o, fx::Mul(r, h - 2.0f)), fx::Mul(mRefLightColor[l].value, k), 12.0f + 8.0f * k,
                               GVector{0, 0, 0});
        mPatchLights[used].SetEnabled(1);
        ++used;
    }
    for (int32_t i = used; i < allowed; ++i)
        mPatchLights[i].SetEnabled(0);
}

// Each call gets only the slots still free. A stopped ball adds no sparkles, but the actor's own
// objects are still listed.
int32_t discoball::GetRenderObjects(GRenderable** out, int32_t room) {
    if (!mVisible.value || !out) return 0;
    int32_t n = 0;
    if (mState.value != kStop && HasSparkles())
        for (int32_t i = 0; i < kSparkles && n < room; ++i)
            n += mSparkles[i].GetRenderObject(out + n, room - n);
    return n + actor::GetRenderObjects(out + n, room - n);
}

// Leaves the result untouched, so a ray tested against the ball records no hit.
void discoball::RayTest(const GVector&, const GVector&, uint32_t, TraceResult&, uintptr_t) {}

// Reports no overlap and does not set the two distances, so a caller must look at the return value
// first.
int discoball::SegmentTestBoundSphere(const GVector&, const GVector&, uint32_t, uintptr_t, float&, float&) {
    return 0;
}
