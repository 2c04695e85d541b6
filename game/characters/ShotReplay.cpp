/*
 * Shows on a client the path and the hits of one shot, from a start, an end and a few packed hit
 * records. Replay, installed as the handler, has PlayShotEffects fill a ShotReplay, and then
 * TraceShot walks the path surface by surface, marking entries and exits, and passes the records
 * to ShowCharacterHit. That order is needed, since the later steps read the effect indices, the
 * ammunition, the paintball answer and the shooter from the struct. The struct points into the
 * caller's record bytes, so those must last until TraceShot returns.
 */
#include "game/characters/ShotReplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/characters/ShotPath.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/ArmorDataTable.h"
#include "game/data/EffectDataTable.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/FrameStats.h"
#include "game/entity/GameEntity.h"
#include "game/entity/Trace.h"
#include "game/entity/WireBytes.h"

namespace {

// Bounds the walk of TraceShot: after ten surfaces entered it ends, wherever the bullet has got
// to.
constexpr int32_t kMaxPasses = 10;
constexpr int32_t kLiquid = 1;
constexpr int32_t kOfficer = 1;
// FindHitLocation counts body locations from 12, while the ammunition and armour tables are
// indexed from 0, so this is taken off first: location 15 is part 3.
constexpr int32_t kFirstLocation = 12;
constexpr uint32_t kSkinOnly = 0x100000;
constexpr uint32_t kCheatThickWalls = 0x2;
constexpr uint32_t kCheatWeakSuspects = 0x100;
constexpr uint32_t kCheatWeakShots = 0x400;
constexpr int32_t kSuspect = 3;
constexpr float kBloodWindow = 5.0f;

struct MaterialRow {
    const char* effect;
    int32_t ricochet; // n: a chance of 1 in n + 1; 0: never
};
// The row number is the material number of a trace. SpawnSplat and MaterialEffectName test against
// a literal 12, so a row added or removed here must change both.
constexpr MaterialRow kMaterials[] = {
    {"bullet_smoke", 0},   {"bullet_spray", 0}, {"bullet_mud", 0},    {"bullet_gravel", 0},
    {"bullet_plaster", 0}, {"bullet_smoke", 0}, {"bullet_glass", 0},  {"bullet_wood", 3},
    {"bullet_wood", 3},    {"bullet_brick", 2}, {"bullet_sparks", 2}, {"bullet_sparks", 2},
};
// These two rows have an entry sound of their own. Row 10 shares the sparks of row 11 but not its
// metal sound.
constexpr int32_t kGlass = 6, kSteel = 11;

GVector Add(const GVector& a, const GVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
GVector Sub(const GVector& a, const GVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
GVector Mul(const GVector& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

void PlayNamedSound(const char* name, const GVector& at) {
    // The index starts at 0 and 0 is not played, so a name whose lookup leaves it alone stays
    // silent.
    int32_t index = 0;
    GetSoundData(name, &index);
    if (index > 0) PlayTableSound(index, &at, false);
}

int32_t EffectIndex(const char* name) {
    int32_t index = 0;
    // 0 stands for no effect: TraceShot and ShowCharacterHit start one only when its index is
    // above 0.
    if (!GetEffectData(name, &index)) return 0;
    return index;
}

bool Paintball() {
    return TheMissionQueries().IsPaintballGame();
}

bool BloodShown() {
    MissionQueries& game = TheMissionQueries();
    return game.GetBloodSetting() != 0 && !game.IsTutorial();
}

const char* ColourOf(const ShotReplay& shot) {
    // The shooter is looked up only for paintball, so the colour is asked for only on the
    // paintball branches.
    return GetCharacterColorName(shot.shooter);
}

Char* FindClientChar(bool byRole, int32_t value) {
    // A plain walk over the client's actors, comparing mCharRole or mCharID as asked. The result
    // is null without a client game or a match, which callers must expect, since a record may name
    // a character this client does not have.
    EntityClientGame* client = TheClientGame();
    if (!client) return nullptr;
    const EntityList& actors = client->ActorList();
    Char* found = nullptr;
    for (int32_t slot = 0; slot < actors.Count(); ++slot) {
        const EntityRecord* record = actors.At(slot);
        Char* character = record ? AsChar(record->entity) : nullptr;
        if (!character) continue;
        const int32_t v = byRole ? character->mCharRole.value : character->mCharID.value;
        // The last one found when several match.
        if (v == value) found = character;
    }
    return found;
}

// The decal effect: "decal" with the parameter text.
void SpawnDecal(const GVector& at, const GVector& facing, const char* parameters) {
    SpawnEffect("decal", at, facing, parameters);
}

// Out of line, as the other rare paths below, so that the splat of every surface
// is small enough to sit in the replay's loop.
[[gnu::noinline]] void PlayNumberedSound(const char* family, int32_t last, const GVector& at) {
    char sound[32];
    // The number is drawn from 0 to last, both included: "ric" with 7 gives a name from ric0 to
    // ric7, and the sound table must hold them for a sound to be heard.
    std::snprintf(sound, sizeof sound, "%s%d", family, RandomInt(0, last));
    PlayNamedSound(sound, at);
}

[[gnu::noinline]] void SpawnSurfaceDecal(const GVector& at, const GVector& facing, const char* sprite,
                                         int32_t material) {
    // The longest text fits: 7 characters for "sprite=", 95 for the name, 9 for the bank, 8 for
    // the depth, 20 for the liquid part and the terminator make 140 of 192. Recount when a
    // parameter is added.
    char parameters[192];
    // Names are cut at 95 characters.
    std::snprintf(parameters, sizeof parameters, "sprite=%.95s,bank=%d,depth=8%s", sprite, RandomInt(0, 359),
                  material == kLiquid ? ",mat=1,auto_delete=1" : "");
    SpawnDecal(at, facing, parameters);
}

[[gnu::noinline]] void SpawnPaintSplat(const ShotReplay& shot, const AmmoData& ammo, const GVector& point,
                                       const GVector& at, const GVector& direction, int32_t material) {
    char splatName[96];
    // The order of the tests matters: ammunition with both kindFlag2 and kindFlag3 set gets the
    // large splat.
    const char* size = ammo.lessLethal || ammo.kindFlag2 ? "lg" : ammo.kindFlag3 ? "sm" : "med";
    std::snprintf(splatName, sizeof splatName, "splatshot_%s_%s", ColourOf(shot), size);
    SpawnSurfaceDecal(at, direction, splatName, material);
    char splat[64];
    std::snprintf(splat, sizeof splat, "bullet_splat_%s", ColourOf(shot));
    SpawnEffect(splat, at, direction, nullptr);
    if (shot.effects) PlayNumberedSound("paintball", 2, point);
}

// SpawnImpactSplat with the game's paintball answer given: a replay asks it once.
[[gnu::always_inline]] inline void SpawnSplat(const ShotReplay& shot, bool paintball, const GVector& point,
                                              const GVector& normal, const GVector& direction, int32_t material,
                                              bool entrySide, bool final) {
    // Paint does not pass through: it marks the side the bullet enters, and the exit is left bare.
    if (paintball && !entrySide) return;
    // Without a table entry nothing is shown, not even the dust and sounds that depend on the
    // material alone.
    const AmmoData* ammo = shot.Ammo();
    if (!ammo) return;
    // The mark starts 2 units back against the direction, so it is projected onto the surface from
    // outside. At an exit the caller passes the reversed direction, which puts this point on the
    // far side of the wall.
    const GVector p = Sub(point, Mul(direction, 2.0f));
    if (paintball) {
        SpawnPaintSplat(shot, *ammo, point, p, direction, material);
        return;
    }
    // The table's name is used where it stands: every wall a shot passes comes through here twice.
    if (material >= 0 && material < kAmmoMaterialCount) {
        // name1 is the hole on the way in, name2 the one on the way out. An empty name or "0"
        // means no hole, but the effect and sounds below still follow.
        const Str& name = entrySide ? ammo->materials[material].name1 : ammo->materials[material].name2;
        const char* text = name.Text();
        if (text && text[0] && std::strcmp(text, "0") != 0) SpawnSurfaceDecal(p, direction, text, material);
    }
    // Tested apart from the range above because kMaterials has its own length, which need not be
    // that of the ammunition's material list.
    if (material < 0 || material >= 12) return;
    const MaterialRow& row = kMaterials[material];
    // Without the effects bit no sound plays either (pellets or not).
    const bool extra = shot.effects != 0;
    if (entrySide && extra && material == kGlass) PlayNumberedSound("bullet_glass", 2, point);
    if (entrySide && extra && material == kSteel) PlayNumberedSound("bullet_metal", 1, point);
    if (extra && row.effect[0]) SpawnEffect(row.effect, p, normal, nullptr);
    // The draw comes before the test of extra, so it is made with the effects off too; swapping
    // them would change how many random numbers a replay uses. Wood, with 3, draws 0 to 3 and
    // rings on 0, one time in four.
    if (final && row.ricochet > 0 && RandomInt(0, row.ricochet) == 0 && extra) PlayNumberedSound("ric", 7, point);
}

// The health a hit would take, as the server's damage reckons it without its outcome rules.
float EstimateLoss(const ShotReplay& shot, const Char& victim, const AmmoData& ammo, int32_t part,
                   const GVector& point) {
    MissionQueries& game = TheMissionQueries();
    const bool paintball = game.IsPaintballGame();
    const uint32_t cheats = game.GetCheatFlags();
    // The armour share is lowered by the ammunition's fraction: protection 0.5 against fraction
    // 0.2 leaves 0.4. Paintball ignores armour.
    float armour = victim.armorEntry && !paintball ? victim.armorEntry->protection[part] : 0.0f;
    armour *= 1.0f - ammo.fraction;
    const float d = shot.start.Distance(point);
    const float c = d < kShotCloseRange && !paintball ? ammo.damage : 1.0f;
    // The loss falls evenly with distance, but the first tenth of the range, up to 720 units,
    // counts in full. At 1800 units f is 0.75, so with an armour share of 0.4 and c at 1 the
    // damage is 0.6 * 0.75 * 100 = 45.
    float f = 1.0f - d / kShotRange;
    if (f > 0.9f) f = 1.0f;
    float damage = (1.0f - armour) * f * c * 100.0f;
    // The two cheats do not add up: a shot is quartered once, even when both bits are set and the
    // victim is a suspect.
    if (cheats & kCheatWeakShots)
        damage *= 0.25f;
    else if ((cheats & kCheatWeakSuspects) && victim.mCharType.value == kSuspect)
        damage *= 0.25f;
    // An officer takes half at difficulty 0 and four fifths at 1, so the 45 above becomes 36; from
    // 2 on nothing is taken off.
    if (victim.mCharType.value == kOfficer) {
        const int32_t difficulty = game.GetDifficulty();
        if (difficulty == 0) damage *= 0.5f;
        if (difficulty == 1) damage *= 0.8f;
    }
    return damage * ammo.body[part].a;
}

void Replay(const GVector& start, const GVector& end, uint16_t id, uint8_t flags, uint32_t count,
            const uint8_t* extra) {
    // The id is read as signed, so 0xFFFF becomes ammunition type -1, which AmmoOfType answers
    // with null.
    ShotReplay shot;
    PlayShotEffects(shot, start, end, static_cast<int16_t>(id), flags, count, extra);
    TraceShot(shot);
}

// Installs the handler while the program's statics are initialised; the comma expression only
// gives the constant a value to hold.
const bool gInstalled = (SetShotReplayHandler(&Replay), true);

} // namespace

static const AmmoData* AmmoOfType(int32_t type) {
    AmmoDataTable* table = GetAmmoTable();
    if (!table || type < 0 || type >= table->Count()) return nullptr;
    return table->GetEntry(type);
}

const char* MaterialEffectName(int32_t material) {
    return material >= 0 && material < 12 ? kMaterials[material].effect : "";
}

// Starts no effect itself, whatever the name: it fills the struct that TraceShot plays from. The
// order of the lines counts, because the entry needs the type, the shooter needs the paintball
// answer and the role, and the effect names need them all.
void PlayShotEffects(ShotReplay& out, const GVector& start, const GVector& end, int32_t ammoType, uint8_t role,
                     uint32_t recordCount, const uint8_t* records) {
    out.start = start;
    out.end = end;
    out.ammoType = static_cast<int16_t>(ammoType);
    // One byte carries two things: 0x85 is role 5 with the effects on, 0x05 the same role with
    // them off.
    out.role = role & 0x7F;
    out.ammo = AmmoOfType(out.ammoType);
    out.paintball = Paintball();
    // A walk of the client's characters, wanted only for the paint's colour.
    out.shooter = out.paintball ? FindClientChar(true, out.role) : nullptr;
    out.effects = (role & 0x80) ? 1 : 0;
    out.shootEffect = out.surfaceEffect = out.bodyEffect = 0;
    if (out.effects) {
        const AmmoData* ammo = out.Ammo();
        const char* name = ammo && ammo->name.Text() ? ammo->name.Text() : nullptr;
        if (name) {
            // The names are built from the ammunition's own, followed by the suffix and, in
            // paintball, the shooter's colour. One that the effect table lacks leaves its index at
            // 0 and is skipped later without harm to the other two.
            const char* suffixes[3] = {"_shoot", "_hitsolid", "_hitchar"};
            int32_t* indices[3] = {&out.shootEffect, &out.surfaceEffect, &out.bodyEffect};
            for (int i = 0; i < 3; ++i) {
                char effect[128];
                if (out.paintball)
                    std::snprintf(effect, sizeof effect, "%s%s_paintball_%s", name, suffixes[i], ColourOf(out));
                else
                    std::snprintf(effect, sizeof effect, "%s%s", name, suffixes[i]);
                *indices[i] = EffectIndex(effect);
            }
        }
    }
    // Count and pointer are cleared together, so the loop over the records never runs on a null
    // pointer.
    out.recordCount = records ? recordCount : 0;
    out.records = out.recordCount ? records : nullptr;
}

void TraceShot(ShotReplay& shot) {
    GVector d = Sub(shot.end, shot.start);
    d.Normalize();
    // The path is drawn out by 2 units so that the surface the shot ended on is still reached by
    // the trace.
    const GVector end = Add(shot.end, Mul(d, 2.0f));
    if (shot.effects && shot.shootEffect > 0) StartEffectOnClient(shot.shootEffect, shot.start, d);

    const bool paintball = shot.paintball;
    // Traced as TraceSurface does with the replay's flags and no tracer, made
    // here so that a replay sets up no trace run; the frame statistics get the
    // traces once, as the replay ends.
    WorldCollision& world = TheWorldCollision();
    EntityClientGame* client = TheClientGame();
    const EntityList* actors = client ? &client->ActorList() : nullptr;
    struct TraceCount {
        uint32_t traces = 0;
        ~TraceCount() { CountFrameStats(kStatClientTraceRay, traces); }
    } counted;
    auto trace = [&](TraceResult& out, const GVector& from, const GVector& to) {
        ++counted.traces;
        // The world is traced first and its result handed on to the actors' trace, which works on
        // the same result; one that still holds no hit after both is cleared for the callers.
        TraceWorldOnly(out, from, to, kShotReplayTraceFlags, world);
        // Asked at every trace: a mark the replay leaves may be an actor.
        if (!actors || actors->Empty()) return;
        TraceEntities(*actors, from, to, nullptr, 0, kShotReplayTraceFlags, out, 0);
        if (out.distance == kTraceNoHit) out.Clear();
    };
    GVector current = shot.start;
    TraceResult hit;
    trace(hit, current, end);
    // A hit with surface0 set began inside a solid and has no entry face to mark, so the walk ends
    // there.
    for (int32_t pass = 0; pass < kMaxPasses && hit.IsHit() && !hit.surface0; ++pass) {
        current = hit.point;
        if (shot.effects && shot.surfaceEffect > 0) StartEffectOnClient(shot.surfaceEffect, current, d);
        // The distance left, squared first: a root never falls as its argument grows, so
        // a surface 10 or more from the end answers the near-end tests below as the root
        // would, and the root is taken only for a near end or a long doubling.
        GVector gap;
        const float left = current.Subtract(end, gap).LengthSquared();
        const bool far = left >= 100.0f;
        const float remaining = far ? 10.0f : std::sqrt(left);
        const auto within = [far, left, remaining](float length) {
            return length <= remaining || (far && length <= std::sqrt(left));
        };
        // The last surface lies about 2 units before the lengthened end, and 2 squared is 4, so
        // the limit of 4.5 marks it as final with a little room for rounding. Only a final surface
        // can ricochet.
        SpawnSplat(shot, paintball, current, hit.normal, d, static_cast<int32_t>(hit.surface2), true,
                   !far && remaining * remaining <= 4.5f);
        if (!far && remaining <= 1.0f) break;
        // The exit: back traces to the entry point from ever further along the path; one that
        // starts inside the solid goes further, the first that starts clear and hits is the exit.
        float length = remaining < 8.0f ? remaining : 8.0f;
        TraceResult exit;
        bool found = false;
        for (; within(length); length *= 2.0f) {
            trace(exit, Add(current, Mul(d, length)), current);
            if (!exit.IsHit()) break;
            if (!exit.surface0) {
                found = true;
                break;
            }
        }
        // No exit before the end means the bullet stayed in this surface, so nothing behind it is
        // marked.
        if (!found) break;
        SpawnSplat(shot, paintball, exit.point, exit.normal, Mul(d, -1.0f), static_cast<int32_t>(exit.surface2), false,
                   false);
        // One unit past the exit, so that the next trace does not begin on the face just left.
        current = Add(exit.point, d);
        // Within 1 of the end only if within 4 squared.
        const float after = current.Subtract(end, gap).LengthSquared();
        if (after <= 4.0f && std::sqrt(after) <= 1.0f) break;
        trace(hit, current, end);
    }

    for (uint32_t i = 0; i < shot.recordCount; ++i) {
        const uint8_t* record = shot.records + i * kShotHitRecordSize;
        Char* victim = FindClientChar(false, record[0]);
        if (!victim) continue;
        // The offset travels in tenths as signed 16-bit numbers: a raw 65411 is -125 and gives
        // -12.5. Without the cast to int16_t negative offsets would turn into huge positive ones.
        const GVector offset{static_cast<float>(static_cast<int16_t>(GetU16(record + 2))) * 0.1f,
                             static_cast<float>(static_cast<int16_t>(GetU16(record + 4))) * 0.1f,
                             static_cast<float>(static_cast<int16_t>(GetU16(record + 6))) * 0.1f};
        ShowCharacterHit(shot, *victim, record[1] != 0, offset);
    }
}

// For callers outside the replay's loop: it asks the game about paintball afresh instead of
// reading shot.paintball, but the struct's ammunition must be set, and in paintball its shooter
// too.
void SpawnImpactSplat(const ShotReplay& shot, const GVector& point, const GVector& normal, const GVector& direction,
                      int32_t material, bool entrySide, bool final) {
    SpawnSplat(shot, Paintball(), point, normal, direction, material, entrySide, final);
}

void ShowCharacterHit(const ShotReplay& shot, Char& victim, bool close, const GVector& offset) {
    // The hit is given relative to the character, so it lands on the body where this client has it
    // now, not where the server had it.
    const GVector target = Add(victim.mPos.value, offset);
    const GVector d = Sub(target, shot.start);
    TraceResult hit;
    victim.RayTest(shot.start, target, kSkinOnly, hit, 0);
    // The body's pose here may differ from the server's, so the ray to the exact point can miss. A
    // second one is aimed at the character's position, with the result cleared first; if that
    // misses too, the hit is not shown.
    if (!hit.IsHit()) {
        hit.Clear();
        victim.RayTest(shot.start, victim.mPos.value, kSkinOnly, hit, 0);
        if (!hit.IsHit()) return;
    }
    if (shot.effects && shot.bodyEffect > 0) StartEffectOnClient(shot.bodyEffect, hit.point, d);
    const AmmoData* ammo = shot.Ammo();
    if (!ammo) return;
    const int32_t part = FindHitLocation(hit.part).index - kFirstLocation;
    const int32_t woundKind = ammo->body[part].kind;

    // The clock only for the dead.
    const bool alive =
        victim.mHealth.value > 0 || TheEntityApp().GameTime() - victim.mDeadTime.value < kBloodWindow;
    const bool bloodShown = BloodShown();
    const bool blood = alive && bloodShown && !victim.IsKindOfId(kKidClassId);
    const bool paintball = shot.paintball;
    const ArmorData* armour = victim.armorEntry;
    char sprite[96];
    sprite[0] = '\0';
    // Paint picks its size from the estimated loss, so 36 gives "med". Otherwise the mark comes
    // from the armour entry, and a character without one gets no entry mark.
    if (paintball) {
        // Only paint sizes its mark by the damage.
        const float estimate = EstimateLoss(shot, victim, *ammo, part, hit.point);
        std::snprintf(sprite, sizeof sprite, "splatshot_%s_%s", ColourOf(shot),
                      estimate < 20.0f   ? "sm"
                      : estimate < 40.0f ? "med"
                                         : "lg");
    } else if (armour) {
        const char* mark = armour->Mark1(part, woundKind);
        if (mark) std::snprintf(sprite, sizeof sprite, "%s", mark);
    }
    char handleText[32];
    handleText[0] = '\0';
    // Both decals on the body may need the handle's text, so it is made at the first use and kept;
    // an empty buffer means not made yet.
    auto handleOf = [&victim, &handleText]() -> const char* {
        if (!handleText[0]) {
            EntityHandle handle;
            handle.SetFromEntity(&victim);
            std::snprintf(handleText, sizeof handleText, "%s", handle.ToShortText());
        }
        return handleText;
    };
    // Paint shows whatever the blood setting says; a wound needs blood.
    if (sprite[0] && (blood || paintball)) {
        char parameters[192];
        std::snprintf(parameters, sizeof parameters, "sprite=%s, depth=4, target=%s", sprite, handleOf());
        SpawnDecal(Add(hit.point, Mul(hit.normal, 2.0f)), Mul(hit.normal, -1.0f), parameters);
    }

    // Exit wound and the blood on the wall behind.
    if (!close || ammo->lessLethal != 0 || !bloodShown || victim.mCharType.value == kOfficer ||
        victim.IsKindOfId(kTacClassId))
        return;
    const float length = TheMissionQueries().GetCheatFlags() & kCheatThickWalls ? 48.0f : 12.0f;
    TraceResult exit;
    // Traced backwards, from behind the body towards the muzzle, so that the first skin it meets
    // is the side the bullet left by.
    victim.RayTest(Add(hit.point, Mul(d, length)), shot.start, kSkinOnly, exit, 0);
    if (!exit.IsHit()) return;
    if (blood && armour) {
        const char* mark = armour->Mark2(part, woundKind);
        if (mark && mark[0]) {
            char parameters[192];
            std::snprintf(parameters, sizeof parameters, "sprite=%s, depth=4, target=%s", mark, handleOf());
            SpawnDecal(Add(exit.point, Mul(exit.normal, 2.0f)), Mul(exit.normal, -1.0f), parameters);
        }
    }
    TraceResult wall;
    TraceSurface(wall, exit.point, Add(exit.point, Mul(d, 60.0f)), &victim, kShotReplayTraceFlags, 0);
    // The wall is marked without asking for blood again, so a body dead for longer than 5 seconds
    // still leaves a splatter.
    if (wall.IsHit()) SpawnDecal(wall.point, Mul(wall.normal, -1.0f), "sprite=splatter_sm, depth=24");
}
