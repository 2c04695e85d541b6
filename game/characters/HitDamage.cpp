// Where a bullet struck a character and what it did there.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/ShotPath.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/ArmorDataTable.h"
#include "game/data/ConfigLookup.h"
#include "game/data/Random.h"
#include "game/entity/Trace.h"

namespace {

constexpr uint32_t kCheatGodOfficers = 0x1;
constexpr uint32_t kCheatThickWalls = 0x2;
constexpr uint32_t kCheatWeakSuspects = 0x100;
constexpr uint32_t kCheatWeakShots = 0x400;
constexpr uint32_t kCheatGodPlayers = 0x800;
constexpr float kFullDamageFalloff = 0.9f;
constexpr float kBaseDamage = 100.0f;
// At or below this health a character counts as downed, and 0 is kept for the dead.
constexpr int32_t kDownedHealth = 15;
constexpr int32_t kOfficer = 1;
constexpr int32_t kSuspect = 3;
constexpr uint32_t kSkinOnly = 0x100000;

struct LocationRow {
    uint32_t code;
    HitLocation location;
};
// The row order matters, because LocationRowOf returns positions in this table. Codes 0x000000 and
// 0x0000F8 are both the abdomen and share index 15.
constexpr LocationRow kLocations[] = {
    {0x000040, {12, "head", true}},        {0x000080, {13, "neck", true}},        {0x0000C0, {14, "chest", true}},
    {0x000000, {15, "abdomen", true}},     {0x0000F8, {15, "abdomen", true}},     {0xF80000, {16, "pelvis", true}},
    {0x004040, {17, "r shoulder", false}}, {0x008080, {18, "r elbow", false}},    {0x00C0C0, {19, "r forearm", false}},
    {0x00F8F8, {20, "r hand", false}},     {0x404000, {21, "l shoulder", false}}, {0x808000, {22, "l elbow", false}},
    {0xC0C000, {23, "l forearm", false}},  {0xF8F800, {24, "l hand", false}},     {0x400040, {25, "r thigh", false}},
    {0x800080, {26, "r knee", false}},     {0xC000C0, {27, "r shin", false}},     {0xF800F8, {28, "r foot", false}},
    {0x004000, {29, "l thigh", false}},    {0x008000, {30, "l knee", false}},     {0x00C000, {31, "l shin", false}},
    {0x00F800, {32, "l foot", false}},
};
// Subtracted from a location's index to reach the body and protection arrays: 12 to 32 become 0 to
// 20, so "l foot" reads entry 20.
constexpr int32_t kFirstLocation = 12;

void RunOneWord(Char& victim, const char* word) {
    const char* const words[] = {word};
    victim.HandleCommand(words, 1, nullptr);
}

// The row of a code, -1 for none: a switch the compiler searches in a few
// steps, where walking the table took one compare per row on every hit.
constexpr int32_t LocationRowOf(uint32_t code) {
    switch (code) {
    case 0x000040:
        return 0;
    case 0x000080:
        return 1;
    case 0x0000C0:
        return 2;
    case 0x000000:
        return 3;
    case 0x0000F8:
        return 4;
    case 0xF80000:
        return 5;
    case 0x004040:
        return 6;
    case 0x008080:
        return 7;
    case 0x00C0C0:
        return 8;
    case 0x00F8F8:
        return 9;
    case 0x404000:
        return 10;
    case 0x808000:
        return 11;
    case 0xC0C000:
        return 12;
    case 0xF8F800:
        return 13;
    case 0x400040:
        return 14;
    case 0x800080:
        return 15;
    case 0xC000C0:
        return 16;
    case 0xF800F8:
        return 17;
    case 0x004000:
        return 18;
    case 0x008000:
        return 19;
    case 0x00C000:
        return 20;
    case 0x00F800:
        return 21;
    default:
        return -1;
    }
}

// Evaluated by the static_assert, so a row added, moved or recoded in kLocations without its
// matching case stops the build.
constexpr bool EveryRowFound() {
    for (size_t i = 0; i < std::size(kLocations); ++i)
        if (LocationRowOf(kLocations[i].code) != static_cast<int32_t>(i)) return false;
    return true;
}
static_assert(EveryRowFound(), "LocationRowOf must list the codes of kLocations in its order");

// Inline where every hit asks it.
[[gnu::always_inline]] inline HitLocation LocationOf(uint32_t code) {
    // The top byte is dropped before the search: 0xFF0000C0 is looked up as 0x0000C0 and gives row
    // 2, the chest.
    const int32_t row = LocationRowOf(code & 0xFFFFFF);
    // An unknown code takes the abdomen's index, so the array lookups stay in range, but it is not
    // vital and has no name.
    return row >= 0 ? kLocations[row].location : HitLocation{15, "", false};
}

} // namespace

HitLocation FindHitLocation(uint32_t code) {
    return LocationOf(code);
}

// Turns one hit into lost health and skill, settles whether the victim is killed or downed, and
// leaves its verdict on the flight in shot.energy: zero stops the bullet here, an untouched value
// lets it go on.
void ApplyHitDamage(ShotPath& shot, const TraceResult& hit, Char& victim) {
    // A running shot has asked the game already.
    const ShotPath::GameAnswers* known = shot.Answers();
    // Fetched only on demand. The difficulty is not among the shot's stored answers, so an
    // officer's hit asks for it even during a running shot.
    const auto game = []() -> MissionQueries& { return TheMissionQueries(); };
    const uint32_t cheats = known ? known->cheats : game().GetCheatFlags();
    const int32_t gameType = known ? known->gameType : game().GetGameType();
    const bool deathmatch = gameType >= 1 && gameType <= 3;
    const bool godOfficers = (cheats & kCheatGodOfficers) != 0;
    const bool godPlayers = (cheats & kCheatGodPlayers) && (victim.mCharID.value >= 10 || victim.IsClientControlled());
    // Leaving here keeps health, skill and state as they were, and the bullet ends in the body.
    if ((godOfficers || godPlayers) && victim.IsKindOfId(kVskClassId)) {
        shot.energy = 0.0f;
        return;
    }
    const HitLocation location = LocationOf(hit.part);
    const int32_t part = location.index - kFirstLocation;
    const bool paintball = known ? known->paintball : game().IsPaintballGame();
    const AmmoData* ammo = shot.Ammo();
    // Without an ammo row the round is lethal, pierces no armour and does its full damage to both
    // health and skill.
    const float closeFactor = ammo ? ammo->damage : 1.0f;
    const float piercing = ammo ? ammo->fraction : 0.0f;
    const bool lethal = !ammo || ammo->lessLethal == 0;
    // The table keeps its percentages as fractions already.
    const float healthFraction = ammo ? ammo->body[part].a : 1.0f;
    const float skillFraction = ammo ? ammo->body[part].b : 1.0f;

    // Armour, range and cheats.
    float armour = victim.armorEntry && !paintball ? victim.armorEntry->protection[part] : 0.0f;
    // Piercing takes away a share of the protection: armour 0.8 against piercing 0.25 leaves 0.6,
    // so 40 of the base 100 get through.
    armour *= 1.0f - piercing;
    const float d = shot.origin.Distance(hit.point);
    const float c = d < kShotCloseRange && !paintball ? closeFactor : 1.0f;
    float f = 1.0f - d / kShotRange;
    // Within the first tenth of kShotRange nothing is lost; beyond that the fall is linear, down
    // to half at half the range.
    if (f > kFullDamageFalloff) f = 1.0f;
    float damage = (1.0f - armour) * f * c * kBaseDamage;
    const bool officer = victim.mCharType.value == kOfficer;
    // One quarter at most: with both cheats on, a suspect's damage is still cut only once.
    if (cheats & kCheatWeakShots)
        damage *= 0.25f;
    else if ((cheats & kCheatWeakSuspects) && victim.mCharType.value == kSuspect)
        damage *= 0.25f;

    // The difficulty spares officers; the damage itself stays as it is.
    float dealt = damage;
    if (officer) {
        const bool friendly = victim.mAIFriendly.value == 1;
        // At 0 only friendly officers are spared, at 2 only the others, and at 1 both take four
        // fifths. Any other difficulty changes nothing.
        switch (game().GetDifficulty()) {
        case 0:
            if (friendly) dealt = damage * 0.5f;
            break;
        case 1:
            dealt = damage * 0.8f;
            break;
        case 2:
            if (!friendly) dealt = damage * 0.5f;
            break;
        default:
            break;
        }
    }
    // The cast drops the fraction: 40 dealt at 0.33 costs 13 health.
    const int32_t healthLoss = static_cast<int32_t>(dealt * healthFraction);
    const int32_t skillLoss = paintball ? 0 : static_cast<int32_t>(dealt * skillFraction);
    // Kept from before the loss, since the last man standing rule must know whether the victim was
    // still up when struck.
    const int32_t old = victim.mHealth.value;
    // Only a value that moves is queued for the clients.
    auto put = [](auto& var, int32_t v, int32_t top) {
        // Clamped before the cast, so a number out of range stops at 0 or top before it is
        // narrowed to the variable's type.
        const auto next = static_cast<decltype(var.value)>(std::clamp(v, 0, top));
        if (var.value == next) return;
        var.value = next;
        var.NoticeChange();
    };
    auto setHealth = [&](int32_t v) { put(victim.mHealth, v, 65535); };
    auto setSkills = [&](int32_t skill, int32_t maxSkill) {
        put(victim.mSkill, skill, 255);
        put(victim.mMaxSkill, maxSkill, 255);
    };
    setHealth(std::max(old - healthLoss, 0));
    setSkills(std::max(victim.mSkill.value - skillLoss, 0), std::max(victim.mMaxSkill.value - skillLoss, 0));

    // Last man standing: a player's hits feed or drain the player.
    Char* shooter = shot.shooter;
    if (gameType == 3 && shooter && shooter->IsClientControlled() && shooter->mHealth.value > kDownedHealth) {
        const float enemyShare = GetConfigFloat("DeathmatchLMSEnemyHit", 0.2f);
        const float unarmedShare = GetConfigFloat("DeathmatchLMSUnarmedHit", -0.2f);
        int32_t health = shooter->mHealth.value;
        // A body already down gives and costs nothing. With the default shares, a loss of 40 gives
        // the shooter 8 for an enemy and takes 8 for anyone else.
        if (old > kDownedHealth) {
            const bool enemy = victim.IsClientControlled() || officer || victim.IsActiveThreat() ||
                               (victim.mCharType.value == kSuspect && victim.mState.value == kCharStanding);
            if (enemy) {
                if (known ? known->lifeSupport : game().IsLifeSupportOn())
                    health += static_cast<int32_t>(healthLoss * enemyShare);
            } else {
                health += static_cast<int32_t>(healthLoss * unarmedShare);
            }
        }
        // The floor of 16 means this rule can never down the shooter.
        put(shooter->mHealth, std::clamp(health, kDownedHealth + 1, 100), 100);
    }

    bool vital = location.vital;
    if (!deathmatch) {
        // Asked only where it decides, and before the draw it guards.
        const auto unarmed = [&victim] { return victim.Inventory().GetCurrentGun() == nullptr; };
        if (shooter && shooter->IsClientControlled() && lethal) {
            // The draw comes before the officer test, so an officer's hit uses one up too;
            // swapping them would shift the later draws.
            if (RandomInt(0, 7) == 1 && !officer) vital = true;
            if (unarmed() && RandomInt(0, 4) == 1) {
                vital = true;
                setHealth(0);
                setSkills(0, 0);
            }
        }
        // An unarmed victim goes straight down from a vital lethal hit, however much health it had
        // left.
        if (victim.mHealth.value > 0 && vital && lethal && !officer && unarmed()) {
            setHealth(kDownedHealth);
            setSkills(0, 0);
        }
    } else if (victim.mHealth.value <= kDownedHealth) {
        setHealth(0);
        vital = true;
    }

    if (victim.mHealth.value == 0 && vital && !officer && !paintball) {
        RunOneWord(victim, "killed");
    } else if (victim.mHealth.value <= kDownedHealth) {
        // Officers, paintball victims and those without a vital hit end here even at 0, and are
        // lifted to 1 because they are downed, not dead.
        if (victim.mHealth.value == 0) setHealth(1);
        RunOneWord(victim, "downed");
    }

    // A close lethal round may leave a thin body through its far side.
    if (c > 1.0f && lethal && !officer && !victim.IsKindOfId(kTacClassId)) {
        GVector from;
        // The ray starts beyond the body and looks back to the entry point. Finding no skin within
        // that length means no way out, so the bullet stops; otherwise its energy is left alone.
        shot.direction.Scale(cheats & kCheatThickWalls ? 48.0f : 12.0f, from);
        from.AddInPlace(shot.position);
        TraceResult exit;
        // Mode 1 reaches the body even when the hit has just made it fall.
        victim.RayTest(from, shot.position, kSkinOnly, exit, 1);
        if (!exit.IsHit()) {
            shot.energy = 0.0f;
            return;
        }
    } else {
        shot.energy = 0.0f;
    }
    NoOp("Shot in %s, health=-%d, skill=-%d, new health=%d, new skill=%d, new max skill=%d", location.name, healthLoss,
         skillLoss, victim.mHealth.value, victim.mSkill.value, victim.mMaxSkill.value);
}
