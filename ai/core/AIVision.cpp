#include "ai/core/AIVision.h"

#include <cmath>
#include <new>

#include "ai/core/AILineOfFire.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/GridDistance64.h"
#include "engine/Memory.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/entity/EntityLookup.h"
#include "game/level/Trigger.h"

namespace {

bool KindInRange(int kind) { return kind >= kBrainCivilian && kind <= kBrainOfficer; }

// The manager's brain of a kind at an index; null past the array.
AICharacter* BrainAt(AI_Entity& manager, int kind, int index) {
    if (index < 0) return nullptr;
    switch (kind) {
    case kBrainCivilian: return index < kMaxCivilians ? &manager.civilians[index] : nullptr;
    case kBrainSuspect: return index < kMaxSuspects ? &manager.suspects[index] : nullptr;
    case kBrainOfficer: return index < kMaxOfficers ? &manager.officers[index] : nullptr;
    default: return nullptr;
    }
}

bool SameCamp(const AICharacter& a, const AICharacter& b) {
    return (a.character->mAIFriendly.value == 1) == (b.character->mAIFriendly.value == 1);
}

enum class Sighting { Empty, Keep, Seen };

// Steps a to e of one target: whether the looker sees it now, keeps its old
// entry (only a blocked line does that), or forgets it at once.
Sighting Judge(AI_Entity& manager, AICharacter& looker, AICharacter& target, int kind, float t) {
    Char* c = target.character;
    if (!c || !target.IsPresent()) return Sighting::Empty;
    const int32_t condition = target.Condition();
    if (kind != kBrainOfficer && condition == kCharHiding) return Sighting::Empty;
    if (kind == kBrainOfficer && &target == &looker) return Sighting::Empty;
    if (IsDeathmatchGame() && c->mRebornTime.value + c->invincibleTime >= manager.now) return Sighting::Empty;
    if (!looker.character) return Sighting::Empty;
    if (kind == kBrainSuspect && SameCamp(looker, target) && !(looker.kind == kBrainOfficer && IsCoopGameType()))
        return Sighting::Empty;
    if (kind == kBrainOfficer) {
        if (IsTeamGameType() && SameCamp(looker, target) && looker.kind != kBrainCivilian &&
            &target != manager.rogueOfficer)
            return Sighting::Empty;
        if (IsCheatOn(8192) && c->IsClientControlled()) return Sighting::Empty;
    }
    if (!looker.CheckLineOfSight(target)) return Sighting::Keep;
    target.vision.lastSeenByAnyone = t;
    bool seen = condition == kCharStanding || condition == kCharComplying;
    if (!seen && kind != kBrainOfficer && condition >= kCharSecured && condition <= kCharDead)
        seen = !(target.reported && target.evacuationPending) && looker.character->mAIFriendly.value == 1;
    if (kind == kBrainOfficer && target.hiddenFromSight) seen = false;
    return seen ? Sighting::Seen : Sighting::Empty;
}

} // namespace

AIVision::~AIVision() { Free(); }

void AIVision::Free() {
    for (int k = 0; k < kVisionKinds; ++k) {
        TrackedDelete(tables[k]);
        tables[k] = nullptr;
        sizes_[k] = 0;
        knownCount[k] = inViewCount[k] = newSighting[k] = 0;
    }
}

void AIVision::Allocate(int civilians, int suspects, int officers) {
    Free();
    const int counts[kVisionKinds] = {civilians, suspects, officers};
    for (int k = 0; k < kVisionKinds; ++k) {
        if (counts[k] <= 0) continue;
        void* block = TrackedNew(sizeof(AIVisionEntry) * size_t(counts[k]));
        if (!block) continue;
        tables[k] = static_cast<AIVisionEntry*>(block);
        for (int i = 0; i < counts[k]; ++i) new (&tables[k][i]) AIVisionEntry();
        sizes_[k] = counts[k];
    }
}

AIVisionEntry* AIVision::Table(int kind) const { return KindInRange(kind) ? tables[kind - 1] : nullptr; }

int32_t AIVision::TableSize(int kind) const { return KindInRange(kind) ? sizes_[kind - 1] : 0; }

bool AIVision::CanSee(const AICharacter* target, bool now) const {
    if (!target || !KindInRange(target->kind) || target->index < 0 || target->index >= TableSize(target->kind))
        return false;
    const AIVisionEntry& entry = Table(target->kind)[target->index];
    if (!entry.brain) return false;
    return !now || entry.time == updateTime;
}

int32_t AIVision::CountSeen(int kind, bool now) const {
    if (!KindInRange(kind)) return 0;
    return now ? inViewCount[kind - 1] : knownCount[kind - 1];
}

void AIVision::Note(AICharacter* target, float time) {
    if (!target || target->index < 0 || target->index >= TableSize(target->kind)) return;
    Table(target->kind)[target->index] = {target, time};
}

void AIVision::MarkReported(int kind) {
    const AIVisionEntry* table = Table(kind);
    for (int i = 0; i < TableSize(kind); ++i)
        if (table[i].brain) table[i].brain->reported = 1;
}

AICharacter* AIVision::FindNearest(const AICharacter& searcher, const GridPoint& p, int kind) const {
    const AIVisionEntry* table = Table(kind);
    AI_Entity* manager = TheAIManager();
    const float now = manager ? manager->now : updateTime;
    AICharacter* best = nullptr;
    AICharacter* bestFree = nullptr;
    int64_t bestScore = 0;
    for (int i = 0; i < TableSize(kind); ++i) {
        AICharacter* t = table[i].brain;
        if (!t) continue;
        int64_t score = TruncatedRoot64(PlainDistanceSq64(p, t->position));
        const int32_t condition = t->Condition();
        if (condition == kCharDead) score += 30000;
        else if (condition == kCharDowned) score += 20000;
        else if (condition == kCharSecured) score += 10000;
        else if (condition == kCharComplying) score += 5000;
        else if (searcher.kind == kBrainOfficer) {
            if (t->claimingOfficer != kNoOfficer && t->claimingOfficer != uint8_t(searcher.index)) score += 2000;
            if (!t->HasWeapon()) score += 3000;
            else if (table[i].time < now - 1.0f) score += 2000;
            else {
                if (t->GetActionTarget() != &searcher) score += 1000;
                if (!t->character || t->character->mAimType.value != 1) score += 1000;
            }
        } else if (table[i].time != updateTime) {
            score += 1000;
        }
        const bool free = condition == kCharStanding;
        // A free character is preferred to any other, even a nearer one.
        if (!best || score < bestScore || (!bestFree && free)) {
            best = t;
            bestScore = score;
            if (free) bestFree = t;
        }
    }
    return bestFree ? bestFree : best;
}

void AIVision::FindTrigger(AICharacter& looker) {
    pointOfInterest.Clear();
    if (CountSeen(kBrainSuspect, false) > 0 || CountSeen(kBrainCivilian, false) > 0) return;
    int64_t best = -1;
    for (GameEntity* entity : EntitiesOfClass("trigger")) {
        trigger* t = dynamic_cast<trigger*>(entity);
        if (!t || !(t->mFlags.value & 0x40) || t->mState.value != 0) continue;
        GridPoint g;
        WorldToGrid(t->GetPos(), g);
        if (!IsGridPointSet(g)) continue;
        const int64_t d = PlainDistanceSq64(g, looker.position);
        if (best >= 0 && d >= Squared64(TruncatedRoot64(best))) continue;
        if (!looker.CanSeePoint(g, LineModes{})) continue;
        best = d;
        pointOfInterest = g;
        pointOfInterest.distSq = static_cast<uint32_t>(d > 0xFFFFFFFFll ? 0xFFFFFFFFll : d);
    }
}

void UpdateSight(AIVision& vision, AICharacter& looker, int kind, float t) {
    AI_Entity* manager = TheAIManager();
    if (!manager || !KindInRange(kind)) return;
    const int k = kind - 1;
    vision.updateTime = t;
    const uint8_t knownBefore = vision.knownCount[k];
    vision.newSighting[k] = vision.knownCount[k] = vision.inViewCount[k] = 0;
    AIVisionEntry* table = vision.tables[k];
    bool decide = false;
    for (int i = 0; i < vision.TableSize(kind); ++i) {
        AICharacter* target = BrainAt(*manager, kind, i);
        AIVisionEntry& entry = table[i];
        const Sighting s = target ? Judge(*manager, looker, *target, kind, t) : Sighting::Empty;
        if (s == Sighting::Keep && entry.brain && entry.time + gAITuning.SeenDelay >= t) {
            ++vision.knownCount[k];
            continue;
        }
        if (s == Sighting::Seen) {
            if (!entry.brain) {
                vision.newSighting[k] = 1;
                if ((kind == kBrainSuspect && looker.kind == kBrainOfficer) ||
                    (kind == kBrainOfficer && looker.kind == kBrainSuspect))
                    decide = true;
                if (kind != kBrainCivilian && knownBefore == 0) looker.alerted = 1;
            }
            ++vision.inViewCount[k];
            ++vision.knownCount[k];
            entry = {target, t};
            if (looker.kind == kBrainOfficer && kind != kBrainOfficer) target->seesOfficer = 1;
            if (kind == kBrainOfficer) looker.seesOfficer = 1;
            continue;
        }
        entry = AIVisionEntry{};
        if (target && kind != kBrainOfficer && looker.kind == kBrainOfficer &&
            target->claimingOfficer == uint8_t(looker.index))
            target->claimingOfficer = kNoOfficer;
    }
    if (decide) looker.Think(t);
}
