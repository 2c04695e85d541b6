// A character's client copy: its set-up after the first update, the chase
// of the server's position, view smoothing, looks and render objects. The
// local player's own copy moves by its own prediction instead of chasing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/EngineUtils.h"
#include "engine/anim/GSkin.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/characters/CharDecals.h"
#include "game/data/ArmorDataTable.h"
#include "game/data/Random.h"
#include "game/data/SkinDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"

namespace {

// Keeps a client's copy of a character near the position the server sends and prepares it for
// drawing. ClientStart puts the copy at its respawn point and dresses it. From then on
// UpdateRenderObject drives the work: it writes an animation velocity into mPosVel, ClientChase
// bends that velocity toward the server's position and moves the copy, and the shadow, body, items
// and view follow. Copies other than the local player's take their action bits from mSentActions,
// while the local one keeps its own.
constexpr float kChaseSnap = 48.0f;
constexpr float kChaseFar = 240.0f;
constexpr float kStandStillSpeed = 80.0f;
constexpr float kExtrapolateWithin = 4.0f;
constexpr float kViewSmoothing = 80.0f;
constexpr float kLeanSmoothing = 0.436332f;
constexpr float kComplianceStep = 4.0f;
constexpr uint32_t kCheatClothes = 4;

float Now() {
    return TheEntityApp().GameTime();
}

bool InsideRoom(const GVector& point) {
    EntityClientGame* client = TheClientGame();
    return client && client->FindCellEntity(TheEntityApp().FindSceneCell(point)) != nullptr;
}

float FlatDistance(const GVector& a, const GVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The handle is static so that it outlives the return. Each call sets it anew, so use the text
// before calling again.
const char* ShortHandleText(GameEntity& entity) {
    static EntityHandle handle;
    handle.SetFromEntity(&entity);
    return handle.ToShortText();
}

} // namespace

bool Char::IsLocalPlayerChar() const {
    return localPlayer != 0 || TheMissionQueries().IsLocalPlayerId(mCharID.value);
}

// The base start comes first, then the positions, so every position field begins at the respawn
// point and the first chase has no gap to close. A missing skin entry ends the set-up early,
// before the body, the inventory and the looks are touched.
void Char::ClientStart() {
    actor::ClientStart();
    for (NetVarVectorInt* v : {&mPos, &mCharPos, &mLastValidPos})
        v->value = mRespawnPos.value;
    receivedPos = extrapolatedPos = mRespawnPos.value;
    mLastPosTime.value = 0.0f;
    lastSeenRespawned = 0;
    mAimHeading.value = mServerAimHeading.value;
    mCharHeading.value = mAimHeading.value;
    SetControlFieldMode(1);
    armorEntry = GetArmorData(BodyName());
    // An index the table does not hold reads as its first entry; only a table without entries has none.
    skinEntry = GetSkinDataByIndex(mSkinIndex[0].value);
    if (!skinEntry) skinEntry = GetSkinDataByIndex(0);
    if (!skinEntry) {
        // A copy made from another machine's data never ends the game here.
        if (!TheServerGame()) {
            TheEntityApp().ConsoleText("Client: a character arrived with no skin entry");
            mVisible.value = 0;
            return;
        }
        Error("skin entry");
        return;
    }
    // Which body each copy wears tells a wrong model choice from a lighting fault.
    EntityDebugPrint("Client copy of character %d wears '%s'", mCharID.value, skinEntry->name.Text());
    body_->ClientInit();
    inventory_->ClientInit();
    int32_t shadow = 0;
    if (GetSpriteData("shadow", &shadow)) mShadow.SetSprite(shadow);
    // The drawn view starts at its goal, so SmoothClientView does not glide there from an old
    // value.
    mClientViewOffset.value = mViewOffset.value;
    ApplyClientLooks();
}

void Char::ApplyClientLooks() {
    NetVarSkin& skin = mSkins[0];
    const char* colour = GetCharacterColorName(this);
    if (ResourceHandle plate = skin.GetPartTexture("NAME")) {
        // Holds 80 characters and the terminator; a longer name is cut.
        char text[81];
        std::snprintf(text, sizeof text, "%s", mCharName.value.Text());
        // toupper is undefined for negative values, so letters above 127 pass through unsigned
        // char first.
        for (char* q = text; *q; ++q)
            *q = static_cast<char>(std::toupper(static_cast<unsigned char>(*q)));
        char font[96];
        std::snprintf(font, sizeof font, "arial_15pt_%s_vest", colour ? colour : "");
        // The name is drawn on a duplicate, which then replaces the plate on this skin; the
        // original plate stays unlettered.
        if (ResourceHandle copy = DuplicateTexture(plate)) {
            DrawTextOnTexture(copy, font, text, 0);
            skin.SetPartTexture("NAME", copy);
        }
    }
    if (!mCamoName.value.IsEmpty())
        for (int32_t i = 0; i < kActorSkins; ++i)
            mSkins[i].ApplyCamo(mCamoName.value.Text());
    if (mCharType.value == 1) {
        // Stays in force for any race value outside 0 to 4.
        const char* arms = "vsk_arms_hisp";
        switch (mRace.value) {
        case 0:
        case 1:
        case 2:
            arms = "vsk_arms_wht";
            break;
        case 3:
            arms = "vsk_arms_blk";
            break;
        case 4:
            arms = "vsk_arms_asian";
            break;
        default:
            break;
        }
        armsTexture.Assign(arms);
        bool exists = false;
        const ResourceHandle armTexture = GetTextureFileExists(arms, &exists);
        if (exists)
            for (const char* part : {"LARM", "RARM", "LARM1", "RARM1", "LARM2", "RARM2"})
                if (skin.GetPartTexture(part)) skin.SetPartTexture(part, armTexture);
        char visor[96];
        std::snprintf(visor, sizeof visor, "vsk_%s_visor", colour ? colour : "");
        const ResourceHandle visorTexture = GetTextureFileExists(visor, &exists);
        if (exists) skin.SetPartTexture(skin.GetPartTexture("VISOR") ? "VISOR" : "HELMET VISOR", visorTexture);
    }
    if (mHealth.value < 100 && TheMissionQueries().ShowBloodEffects()) PlaceStartingBlood();
}

// Casts a ray at the upper body from a random side, 240 units away on the flat and -24 to 80 units
// in height, and leaves a decal where it meets the skin. Without the bone the character's position
// is the aim point.
void Char::PlaceStartingBlood() {
    NetVarSkin& skin = mSkins[0];
    const int32_t bone = skin.FindBone("Biped spine2");
    GVector p = mPos.value;
    if (bone > 0) skin.GetBonePosition(bone, p);
    const float y = static_cast<float>(RandomInt(-24, 80));
    const float t = RandomFloat(0.0f, 360.0f) * (kPi / 180.0f);
    const GVector from{p.x - 240.0f * std::sin(t), p.y + y, p.z - 240.0f * std::cos(t)};
    GSkinHit hit;
    skin.RayTest(from, p, kTraceSkins, hit);
    // The distance doubles as the hit test. The longest ray, 240 across and 80 up, has a squared
    // length of 64000, so a real hit lies far below 1e8.
    if (!(hit.distanceSquared < 1e8f)) return;
    char params[128];
    std::snprintf(params, sizeof params, "sprite=%s, depth=4, target=%s", "bleed_preplaced", ShortHandleText(*this));
    // The decal starts two units off the surface and is projected back along the reversed normal.
    const GVector at{hit.point.x + 2 * hit.normal.x, hit.point.y + 2 * hit.normal.y, hit.point.z + 2 * hit.normal.z};
    LeaveCharDecal("decal", at, GVector{-hit.normal.x, -hit.normal.y, -hit.normal.z}, params);
}

// The order matters: action bits and respawn first, then heading, then the animation velocity that
// ClientChase reads, then the parts that are placed by the resulting position.
void Char::UpdateRenderObject(float dt) {
    const bool local = IsLocalPlayerChar();
    if (!local) {
        mActions.value = mSentActions.value;
        // Any difference counts as a respawn, so the value need not grow.
        if (mRespawned.value != lastSeenRespawned) {
            lastSeenRespawned = mRespawned.value;
            ResetClientAfterRespawn();
        }
    }
    const float now = Now();
    // The server's new time is noticed by its difference, then replaced with this machine's clock.
    // GetRenderObjects therefore measures the invincible time locally, and storing the same value
    // twice keeps the next update from seeing another change.
    if (TheMissionQueries().IsDeathmatchGame() && std::fabs(mRebornTime.value - lastSeenRebornTime) > 0.001f) {
        mRebornTime.value = now;
        lastSeenRebornTime = now;
    }
    SetNextAimHeading(mServerAimHeading.value, dt);
    GVector velocity{0, 0, 0};
    // The chosen animation's velocity is in the character's own frame, so it is turned by the
    // heading. With no matching move it becomes zero, which ClientChase takes as standing still.
    if (mState.value == kCharStanding && ChooseMoveAnim(mActions.value, moveFamily_, velocity) >= 0) {
        RotateVectorY(velocity, mCharHeading.value);
        mPosVel.value = velocity;
    } else {
        mPosVel.value = {0, 0, 0};
    }
    ClientChase(dt);
    // How closely the host's copy of a remote player's character follows the server.
    if (!local && mIsClientControlled.value && TheMissionQueries().IsHost() && PositionNoteDue(now))
        EntityDebugPrint("Host copy of character %d at %.1f %.1f %.1f, server at %.1f %.1f %.1f", mCharID.value,
                         mPos.value.x, mPos.value.y, mPos.value.z, mCharPos.value.x, mCharPos.value.y,
                         mCharPos.value.z);
    if (TheMissionQueries().IsCheatOn(kCheatClothes) && StrEqualNoCase(BodyName(), "VSK")) {
        bool exists = false;
        const ResourceHandle shorts = GetTextureFileExists("VSK_SHORTS", &exists);
        const ResourceHandle shirt = GetTextureFileExists("VSK_TSHIRT", &exists);
        for (const char* part : {"LEG L", "LEG R"})
            mSkins[0].SetPartTexture(part, shorts);
        for (const char* part : {"ARM L", "ARM R"})
            mSkins[0].SetPartTexture(part, shirt);
    }
    if (mHealth.value <= 15)
        for (int32_t i = 0; i < kActorSkins; ++i)
            mSkins[i].SetCellMode(2);
    mShadow.SetPosition(mPos.value);
    body_->ClientUpdate(dt);
    actor::UpdateRenderObject(dt);
    // Remembers the last spot that is in a room and above ground. When the local player leaves
    // such ground the copy is put back there; other copies are left to the chase.
    if (InsideRoom(mPos.value) && GroundDistanceAt(mPos.value, 5000.0f) < 1e8f)
        mLastValidPos.value = mPos.value;
    else if (local)
        MoveTo(mLastValidPos.value);
    inventory_->ClientUpdate(dt);
    SmoothClientView(dt);
    // Falls one level per four seconds and stops at 1. Raised to 3 at time 10, it drops to 2 just
    // after 14 and to 1 about four seconds later.
    if (mComplianceLevel.value > 1 && mComplianceTime.value < now) {
        --mComplianceLevel.value;
        mComplianceTime.value = now + kComplianceStep;
    }
}

// Moves x and y together in a straight line at 80 units a second, and z separately at its own
// rate. Only the drawn offset changes; mViewOffset stays the goal.
void Char::SmoothClientView(float dt) {
    GVector& view = mClientViewOffset.value;
    const GVector& goal = mViewOffset.value;
    if (std::fabs(goal.x - view.x) <= 0.001f && std::fabs(goal.y - view.y) <= 0.001f &&
        std::fabs(goal.z - view.z) <= 0.001f)
        return;
    GVector d{goal.x - view.x, goal.y - view.y, 0};
    if (d.Normalize() > 0.0f) {
        view.x += d.x * dt * kViewSmoothing;
        view.y += d.y * dt * kViewSmoothing;
        GVector after{goal.x - view.x, goal.y - view.y, 0};
        after.Normalize();
        // A reversed direction means the step went past the goal. With dt 0.05 the step is 4
        // units; a goal 3 units away is passed by 1, the dot product is -1, and the view is set on
        // the goal.
        if (after.Dot(d) < -0.9f) {
            view.x = goal.x;
            view.y = goal.y;
        }
    }
    const float step = dt * kLeanSmoothing;
    // min and max stop z at the goal, so it cannot swing around it.
    if (view.z < goal.z)
        view.z = std::min(goal.z, view.z + step);
    else if (view.z > goal.z)
        view.z = std::max(goal.z, view.z - step);
}

// On entry mPosVel holds the animation velocity; the chase turns it toward the goal and moves by
// it. The local player skips the chase and moves by the velocity alone.
void Char::ClientChase(float dt) {
    GVector& vel = mPosVel.value;
    vel.y = mFalling.value ? -384.0f : 0.0f;
    const bool local = IsLocalPlayerChar();
    const bool hostMoved = TheMissionQueries().IsHost() && !mIsClientControlled.value;
    const float now = Now();
    if (!local && mHealth.value > 15) {
        // On the host, a character no client controls simply takes the server's position, with no
        // smoothing.
        if (hostMoved) {
            MoveTo(mCharPos.value);
            mLastPosTime.value = now;
            return;
        }
        const GVector& sent = mCharPos.value;
        // A position that differs from the last one received restarts the extrapolation from it.
        if (std::fabs(sent.x - receivedPos.x) > 0.001f || std::fabs(sent.y - receivedPos.y) > 0.001f ||
            std::fabs(sent.z - receivedPos.z) > 0.001f) {
            receivedPos = extrapolatedPos = sent;
        } else if (FlatDistance(extrapolatedPos, mPos.value) < kExtrapolateWithin) {
            // mLastPosTime was written by the previous call, so it must be read before the end of
            // this one overwrites it.
            const float t = now - mLastPosTime.value;
            extrapolatedPos = {extrapolatedPos.x + vel.x * t, extrapolatedPos.y + vel.y * t,
                               extrapolatedPos.z + vel.z * t};
        }
        GVector d{extrapolatedPos.x - mPos.value.x, extrapolatedPos.y - mPos.value.y, extrapolatedPos.z - mPos.value.z};
        const float length = d.Length();
        bool snapped = false;
        // Beyond 48 units the copy jumps if something blocks the line to the server's position,
        // since walking would never arrive, or if the gap exceeds 240. The jump clears the
        // velocity so that the final move adds nothing.
        if (length > kChaseSnap) {
            TraceResult hit;
            const GVector from{mPos.value.x, mPos.value.y - 20.0f, mPos.value.z};
            const GVector to{sent.x, sent.y - 20.0f, sent.z};
            Trace(hit, from, to, nullptr, 0x210094, 0);
            if (hit.IsHit() || length > kChaseFar) {
                mPos.value = sent;
                vel = {0, 0, 0};
                snapped = true;
            }
        }
        if (!snapped && length > 0.0f) {
            const GVector u{d.x / length, d.y / length, d.z / length};
            float s = vel.Length();
            const float animSpeed = s;
            // Catches up faster the further behind it is: an animation speed of 200 becomes 240
            // past 12 units and 280 past 24.
            if (length > 24.0f)
                s += 80.0f;
            else if (length > 12.0f)
                s += 40.0f;
            if (animSpeed == 0.0f) {
                if (length > kExtrapolateWithin)
                    vel = {u.x * kStandStillSpeed, u.y * kStandStillSpeed, u.z * kStandStillSpeed};
                else
                    mCharHeading.value = mAimHeading.value;
            } else {
                vel = {u.x * s, u.y * s, u.z * s};
                if (mIsClientControlled.value)
                    mCharHeading.value = mAimHeading.value;
                else if (mActions.value & 0x1)
                    mCharHeading.value = GVector{u.x, 0, u.z}.YawAngle();
                else if (mActions.value & 0x2)
                    mCharHeading.value = WrapAngle(GVector{u.x, 0, u.z}.YawAngle() + kPi);
            }
            // Keeps one step from passing the goal. At 200 units a second and dt 0.1 the step is
            // 20; with 5 units left the speed becomes 50 and the copy lands on it.
            if (dt > 0.0f && vel.Length() * dt > length) vel = {d.x / dt, d.y / dt, d.z / dt};
        } else if (!snapped && mActions.value == 0) {
            mCharHeading.value = mAimHeading.value;
        }
    }
    mLastPosTime.value = now;
    // Reached for host-moved characters with health of 15 or less; those above it returned after
    // MoveTo.
    if (hostMoved && !local) return;
    const GVector target{mPos.value.x + vel.x * dt, mPos.value.y + vel.y * dt, mPos.value.z + vel.z * dt};
    ClientMoveEntity(*this, target, local);
}

// Puts back what a new life must not inherit: the body's state, the view offset and both chase
// goals. Without the latter the copy would be drawn toward where it died.
void Char::ResetClientAfterRespawn() {
    body_->ClientInit();
    mViewOffset.value = {0, 0, 0};
    for (NetVarVectorInt* v : {&mPos, &mCharPos, &mLastValidPos})
        v->value = mRespawnPos.value;
    receivedPos = extrapolatedPos = mRespawnPos.value;
    const GVector& r = mRespawnPos.value;
    // One unit off on each axis, so the last position differs from the new one.
    mLastPos.value = {r.x + 1, r.y + 1, r.z + 1};
}

void Char::SetPartMask(uint32_t flags) {
    for (int32_t i = 0; i < kActorSkins; ++i)
        mSkins[i].SetPartMask(flags);
    // The shadow gets the low 24 bits: 0x01000003 reaches it as 3.
    mShadow.SetRenderFlags(flags & 0xFFFFFF);
}

// Levels end at 3, and a call at that level leaves the timer alone, so the fall from 3 is not put
// off.
void Char::RaiseCompliance() {
    if (mComplianceLevel.value >= 3) return;
    ++mComplianceLevel.value;
    mComplianceTime.value = Now() + kComplianceStep;
}

// Appends each part behind the previous ones and returns the total, never writing past capacity.
// In a deathmatch nothing is returned until the invincible time after rebirth is over. The shadow
// depends on mCollideActors, so a secured character loses it.
int32_t Char::GetRenderObjects(GRenderable** out, int32_t capacity) {
    if (!mVisible.value || !out) return 0;
    if (TheMissionQueries().IsDeathmatchGame() && mRebornTime.value + invincibleTime > Now()) return 0;
    int32_t n = actor::GetRenderObjects(out, capacity);
    if (mCollideActors.value && TheMissionQueries().IsHighDetail() && n < capacity)
        n += mShadow.GetRenderObject(out + n, capacity - n);
    if (n < capacity) n += inventory_->GetRenderObjects(out + n, capacity - n);
    return n;
}

// The base places the skins first; the body skin is then placed again with the render offset
// added, so the offset shifts the drawing and not mPos.
void Char::PlaceSkins() {
    actor::PlaceSkins();
    NetVarSkin& body = mSkins[0];
    if (!body.Skin()) return;
    GVector at;
    mPos.value.Add(mRenderOffset.value, at);
    body.SetPlacementAngles(at, mOrigin.value, mAngle.value, mPitch.value, mBank.value);
}
