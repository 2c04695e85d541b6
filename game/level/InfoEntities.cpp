/*
 * Carries out what named, invisible level entities do when commanded or triggered. A command group
 * splits its target list into names and hands the command to every entity it finds under them,
 * guarding against loops. An effect works out its direction once after spawning and uses it each
 * time it is triggered. An explosion first collects the characters in its radius, then hurts each
 * one it has a clear line to, which may in turn send that character a "downed" or "killed"
 * command.
 */
#include "game/level/InfoEntities.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineUtils.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Trace.h"
#include "game/level/Timer.h"

namespace {

PluginRegistration<GameEntity, info_commandgroup> gCommandGroupPlugin(kPluginEntity, "info_commandgroup", 1019);
PluginRegistration<GameEntity, info_effect> gInfoEffectPlugin(kPluginEntity, "info_effect", 1027);
PluginRegistration<GameEntity, info_explosion> gInfoExplosionPlugin(kPluginEntity, "info_explosion", 1029);

constexpr uint32_t kExplosionTraceFlags = 0x21008A;
// At or below this health a character counts as down: Hurt leaves it alone if it is already there,
// and sends "downed" or "killed" when the damage takes it there.
constexpr int16_t kDownedHealth = 15;
constexpr uint32_t kCheatSparePlayers = 2048;
constexpr uint32_t kCheatSpareOfficers = 1;
constexpr int32_t kEventShotNonThreat = 2;
constexpr int32_t kEventDownedNonThreat = 4;
constexpr int32_t kEventKilledNonThreat = 6;

void Command(GameEntity& entity, const char* word) {
    const char* words[1] = {word};
    entity.HandleCommand(words, 1, nullptr);
}

} // namespace

info_commandgroup::info_commandgroup() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&info_commandgroup::mTarget>(*this, "mTarget", kModeListed, 0);
    });
}

void info_commandgroup::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    mTarget.value.Assign(params.GetString("Target"));
}

int info_commandgroup::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    // Two groups that name each other would otherwise pass a command back and forth without end.
    if (passing_) return 0;
    const TriggerChainLink link;
    if (!link.Entered()) return 0;
    // Set only after both early returns, so that neither can leave the group blocked. Nothing
    // below returns before the flag is cleared, and new code must keep it so.
    passing_ = true;
    // A copy: a target may change this group's list while the command passes.
    const std::string list = mTarget.value.Text();
    std::vector<std::string> names;
    const char* separators = " ,\t\r\n()";
    // Cuts the list at spaces, commas, tabs, line ends and brackets: "(door1, lamp)" gives door1
    // and lamp. Runs of separators yield no empty names. After the last name the position is npos,
    // and searching from there ends the loop.
    for (size_t at = list.find_first_not_of(separators); at != std::string::npos;
         at = list.find_first_not_of(separators, at)) {
        const size_t end = list.find_first_of(separators, at);
        names.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    int handled = 0;
    for (const std::string& name : names) {
        EntityHandle cursor;
        while (GameEntity* target = cursor.NextEntityNamed(name.c_str())) {
            // Each target is counted before it gets the command. A refusal ends the walk for this
            // name only; the next name asks again.
            if (!TriggerChainLink::CountTarget()) break;
            EntityRecord* record = target->Record();
            // The command may remove the target, so its record is fetched and held beforehand, and
            // the target itself is not touched afterwards.
            if (record) record->AddRef();
            if (target->HandleCommand(words, count, reply)) handled = 1;
            if (record) record->Release();
        }
    }
    passing_ = false;
    return handled;
}

info_effect::info_effect() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&info_effect::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&info_effect::mDir>(*this, "mDir", kModeListed, 0);
        f.Add<&info_effect::mEffect>(*this, "mEffect", kModeListed, 0);
        f.Add<&info_effect::mTarget>(*this, "mTarget", kModeListed, 0);
        f.Add<&info_effect::mFlags>(*this, "mFlags", kModeListed, 0);
    });
}

void info_effect::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "origin");
    mEffect.value.Assign(params.GetString("effect"));
    mTarget.value.Assign(params.GetString("target"));
    mFlags.value = static_cast<uint8_t>(params.GetInt("spawnflags"));
}

void info_effect::PostSpawn() {
    mDir.value = {0, 0, 0};
    if (!mTarget.value.IsEmpty()) {
        // A target that names a point gives a unit direction. Otherwise the text is read as three
        // numbers and kept at the length given, so "0 0 2" stays 2 long. Text that is neither
        // leaves the direction at zero.
        if (const Target* point = FindTargetPoint(mTarget.value.Text())) {
            point->mPos.value.Subtract(mPos.value, mDir.value);
            mDir.value.Normalize();
        } else {
            char text[80];
            SafeStrCopy(text, mTarget.value.Text(), sizeof text);
            float x = 0, y = 0, z = 0;
            if (std::sscanf(text, "%f %f %f", &x, &y, &z) == 3) mDir.value = {x, y, z};
        }
    }
    // Must come before the removal below: a nameless effect with this flag plays once and then
    // goes, while one without the flag goes unplayed.
    if (mFlags.value & kInfoStartAtLevelStart) Triggered();
    // Nothing could reach a nameless effect later.
    if (!GetName()[0]) Remove();
}

void info_effect::Triggered() {
    const GVector& d = mDir.value;
    // A direction with all three parts under 0.001 is passed on as exactly zero: 0.0005 on one
    // axis is dropped, 0.002 is kept.
    const bool none = std::fabs(d.x) < 0.001f && std::fabs(d.y) < 0.001f && std::fabs(d.z) < 0.001f;
    const GVector direction = none ? GVector{0, 0, 0} : d;
    SpawnServerEffect(mEffect.value.Text(), mPos.value, direction, "");
}

info_explosion::info_explosion() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&info_explosion::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&info_explosion::mRadius>(*this, "mRadius", kModeListed, 0);
        f.Add<&info_explosion::mDamage>(*this, "mDamage", kModeListed, 0);
        f.Add<&info_explosion::mFlags>(*this, "mFlags", kModeListed, 0);
    });
}

void info_explosion::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "origin");
    mRadius.value = params.GetFloat("radius");
    mDamage.value = params.GetFloat("damage");
    mFlags.value = static_cast<uint8_t>(params.GetInt("spawnflags"));
}

void info_explosion::Triggered() {
    // The characters first: hurting one may change the lists the iterator walks.
    std::vector<EntityRecord*> reached;
    ActorRadiusIterator actors(mPos.value, mRadius.value);
    while (GameEntity* e = actors.Next()) {
        // A character without a record is skipped, since the record is what keeps the entry valid
        // until its turn.
        if (!e->IsKindOf("Char") || !e->Record()) continue;
        e->Record()->AddRef();
        reached.push_back(e->Record());
    }
    for (EntityRecord* record : reached) {
        // Hurting an earlier character may have removed this one, so the record is checked again.
        // It is released either way, to balance the AddRef above.
        if (record->entity && !record->deleted) Hurt(*record->entity);
        record->Release();
    }
}

void info_explosion::Hurt(GameEntity& character) {
    const GVector at = character.GetPos();
    TraceResult hit;
    Trace(hit, mPos.value, at, &character, kExplosionTraceFlags, 0);
    // Something other than the character stopped the line, so it is in cover and takes no damage.
    // No hit, or a hit on the character itself, lets the blast through.
    if (hit.IsHit() && hit.hitEntity != &character) return;
    float damage = mDamage.value;
    if (!(mFlags.value & kInfoFullDamage)) {
        float r = mPos.value.Distance(at);
        if (r > mRadius.value) r = mRadius.value;
        // A radius of 0 reaches only the centre, with full damage.
        if (r > 0.0f && mRadius.value > 0.0f) damage = mDamage.value * (1.0f - r / mRadius.value);
    }
    const bool officer = character.IsKindOf("VSK");
    // This cheat spares a VSK character whose ID is 10 or more or who is controlled by a client;
    // the next one spares every VSK character.
    if (officer && IsCheatOn(kCheatSparePlayers) && (character.GetCharID() >= 10 || character.IsClientControlled()))
        return;
    if (officer && IsCheatOn(kCheatSpareOfficers)) return;
    const int16_t health = character.GetHealth();
    if (health <= kDownedHealth) return;
    // The fraction is dropped, so 12.9 costs 12. A loss of 0 still goes on to send the shot event.
    const int32_t loss = static_cast<int32_t>(damage);
    int32_t left = health - loss;
    if (left < 0) left = 0;
    character.SetHealth(static_cast<int16_t>(left));
    SendGameEvent(kEventShotNonThreat, character, nullptr);
    if (left > kDownedHealth) return;
    if (left <= 0) {
        // A VSK character is never killed here, only downed with 1 health left. From health 40,
        // damage 30 leaves 10 and downs anyone; damage 60 downs a VSK character and kills any
        // other.
        left = officer ? 1 : 0;
        character.SetHealth(static_cast<int16_t>(left));
    }
    if (left == 0) {
        Command(character, "killed");
        SendGameEvent(kEventKilledNonThreat, character, nullptr);
    } else {
        Command(character, "downed");
        SendGameEvent(kEventDownedNonThreat, character, nullptr);
    }
}
