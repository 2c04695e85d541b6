/*
 * Plays, on a client, what a bullet does where it strikes the level: a mark, a puff or spray, an
 * impact sound and sometimes a ricochet. The event slots come from the server; UpdateRenderObject
 * compares each slot's sequence number with the one last played and hands changed slots to
 * PlayImpact. The shooter named in the slot leads to the ammunition, which supplies the mark,
 * while the hit's flags supply the material and switch the other parts on or off. Paintball games
 * use coloured splats instead and stop before the material effects.
 */
#include <cstdio>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/EffectsView.h"
#include "game/characters/GunItem.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityHandle.h"
#include "game/level/EventSenders.h"

namespace {

PluginRegistration<GameEntity, HitSolidSender> gHitSolidSenderPlugin(kPluginEntity, "HitSolidSender", 2006);

struct MaterialImpact {
    const char* effect;
    int32_t ricochetRange;
};
// Indexed by the material number taken from the hit's flags, so the order of the rows matters. A
// ricochet range of 0 means the material never ricochets; otherwise a draw from 0 up to the range
// must give 0, so wood with 3 sounds less often than brick with 2.
constexpr MaterialImpact kMaterialImpacts[kAmmoMaterialCount] = {
    {"bullet_smoke", 0},   {"bullet_spray", 0}, {"bullet_mud", 0},    {"bullet_gravel", 0},
    {"bullet_plaster", 0}, {"bullet_smoke", 0}, {"bullet_glass", 0},  {"bullet_wood", 3},
    {"bullet_wood", 3},    {"bullet_brick", 2}, {"bullet_sparks", 2}, {"bullet_sparks", 2},
};
constexpr uint32_t kMaterialLiquid = 1;
constexpr uint32_t kMaterialGlass = 6;
constexpr uint32_t kMaterialSteel = 11;

void PlayNamedSound(const char* name, const GVector& at) {
    int32_t index = 0;
    GetSoundData(name, &index);
    PlayTableSound(index, &at, false);
}

// The ammunition of the gun in the shooter's current slot; null when there is none.
const AmmoData* ShooterAmmo(GameEntity* shooter) {
    Char* character = AsChar(shooter);
    if (!character) return nullptr;
    CharItem* gun = character->Inventory().GetGunAt(character->Inventory().mCurrentItem.value);
    // The load the gun fires now (a shotgun's bean bags), else its primary one.
    if (const auto* firing = dynamic_cast<const GunItem*>(gun))
        if (const AmmoData* inUse = firing->AmmoInUse()) return inUse;
    const GunData* data = gun ? GetGunData(gun->GetName()) : nullptr;
    AmmoDataTable* ammo = GetAmmoTable();
    if (!data || !ammo) return nullptr;
    const int32_t type = data->primary.ammo;
    // The type comes from the gun's data row, so it is checked against the ammunition table before
    // it is used as an index.
    if (type < 0 || type >= ammo->Count()) return nullptr;
    return ammo->GetEntry(type);
}

} // namespace

HitSolidSender::HitSolidSender() {
    // Only the events travel from the server. What has been played is kept locally, so each client
    // decides for itself which slots are new.
    mEvents.Register(kModeServerToClient, 0);
    mSeen.Register(kModeLocal, 0);
    sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&HitSolidSender::mCurPos>(*this, "mCurPos", kModeLocal, 0); });
}

void HitSolidSender::UpdateRenderObject(float) {
    for (int32_t i = 0; i < kSlots; ++i) {
        // Any difference counts as new, not just a larger number, so a sequence that wraps round
        // still plays. A slot rewritten twice between two frames plays once, with its latest
        // contents.
        if (mEvents[i].Sequence() == mSeen[i].value) continue;
        PlayImpact(mEvents[i]);
        mSeen[i].value = mEvents[i].Sequence();
    }
}

void HitSolidSender::PlayImpact(const HitEventVar& slot) {
    EntityHandle handle;
    handle.Set(static_cast<int16_t>(slot.ShooterIndex()), slot.ShooterMagic());
    GameEntity* shooter = handle.GetClientEntity();
    // Without a shooter's ammunition nothing is played, and the caller still marks the slot as
    // seen, so the impact is dropped and not tried again.
    if (const AmmoData* ammo = ShooterAmmo(shooter)) PlayImpact(slot, *ammo, shooter);
}

void HitSolidSender::PlayImpact(const HitEventVar& slot, const AmmoData& ammoEntry, GameEntity* shooter) {
    const AmmoData* ammo = &ammoEntry;
    const uint8_t flags = slot.Flags();
    const uint32_t material = flags & kHitMaterialMask;
    // Silent in one case only: the ammunition has kindFlag3 and the hit lacks the material effect
    // flag.
    const bool sounds = !(ammo->kindFlag3 && !(flags & kHitMaterialEffect));
    const GVector point = slot.Point();
    const GVector traceDir = slot.TraceDirection();
    // Two steps back along the shot, so that decals and effects start in front of the surface: a
    // hit at x = 100 with direction x = 1 starts at 98. Sounds use the hit point itself.
    const GVector back{point.x - 2 * traceDir.x, point.y - 2 * traceDir.y, point.z - 2 * traceDir.z};
    MissionQueries& game = TheMissionQueries();

    char splat[128] = "";
    if (material < kAmmoMaterialCount) {
        const AmmoRecord& marks = ammo->materials[material];
        std::snprintf(splat, sizeof splat, "%s", (flags & kHitAlternate) ? marks.name1.Text() : marks.name2.Text());
    }
    // Replaces the mark chosen from the ammunition table, even when the material number was out of
    // range.
    if (game.IsPaintballGame()) {
        const char* size = ammo->lessLethal || ammo->kindFlag2 ? "lg" : ammo->kindFlag3 ? "sm" : "med";
        std::snprintf(splat, sizeof splat, "splatshot_%s_%s", GetCharacterColorName(shooter), size);
    }
    if (splat[0]) {
        char text[192];
        if ((flags & kHitBloodDecal) && game.ShowBloodEffects()) {
            std::snprintf(text, sizeof text, "sprite=%s, depth=24", "splatter_sm");
            SpawnEffect("decal", back, traceDir, text);
        }
        const int written = std::snprintf(text, sizeof text, "sprite=%s,bank=%d,depth=8", splat, RandomInt(0, 359));
        // The snprintf result is the length the text needed, not what was stored. Appending after
        // a cut text would make the remaining size wrap round to a huge number, hence the test
        // against the buffer size.
        if (material == kMaterialLiquid && written > 0 && static_cast<size_t>(written) < sizeof text)
            std::snprintf(text + written, sizeof text - written, ",mat=%u,auto_delete=1", material);
        SpawnEffect("decal", back, traceDir, text);
    }
    char name[64];
    if (game.IsPaintballGame()) {
        std::snprintf(name, sizeof name, "bullet_splat_%s", GetCharacterColorName(shooter));
        SpawnEffect(name, back, traceDir, nullptr);
        if (sounds) {
            std::snprintf(name, sizeof name, "paintball%d", RandomInt(0, 2));
            PlayNamedSound(name, point);
        }
        return;
    }
    // A material number beyond the table gets no effect and a range of 0, so it can neither puff
    // nor ricochet.
    const MaterialImpact impact =
        material < kAmmoMaterialCount ? kMaterialImpacts[material] : MaterialImpact{nullptr, 0};
    if (sounds && (flags & kHitAlternate) && (material == kMaterialGlass || material == kMaterialSteel)) {
        if (material == kMaterialGlass)
            std::snprintf(name, sizeof name, "bullet_glass%d", RandomInt(0, 2));
        else
            std::snprintf(name, sizeof name, "bullet_metal%d", RandomInt(0, 1));
        PlayNamedSound(name, point);
    }
    const int32_t ricochet = (flags & kHitRicochets) ? impact.ricochetRange : 0;
    if ((flags & kHitMaterialEffect) && impact.effect)
        SpawnEffect(impact.effect, back, slot.EffectDirection(), nullptr);
    // A range of 0 must be ruled out first, since a draw from 0 to 0 would always succeed.
    if (ricochet != 0 && RandomInt(0, ricochet) == 0 && sounds) {
        std::snprintf(name, sizeof name, "ric%d", RandomInt(0, 7));
        PlayNamedSound(name, point);
    }
}
