/*
 * Decides which characters a brain sees and which it remembers. UpdateSight stamps the looker's
 * record with the time, zeroes the counters of one kind and passes that table to JudgeAll, which
 * asks Judge about each target and then writes, keeps or clears the slot at the target's position
 * in the manager's array. CanSee, CountSeen and FindNearest only read what those passes and Note
 * left behind. Allocate has to come first, because without a table the size is 0 and the loops do
 * nothing.
 */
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

// The per-kind arrays are indexed by kind - 1, so a kind has to pass this test before it is used
// as an index.
bool KindInRange(int kind) { return kind >= kBrainCivilian && kind <= kBrainOfficer; }

bool Friendly(const Char& c) { return c.mAIFriendly.value == 1; }

// What one pass judges every target against: the game's rules and the looker,
// read once rather than for each target.
struct SightRules {
    AI_Entity& manager;
    AICharacter& looker;
    const SightGame& game;
    bool lookerFriendly;
};

// Keep only says that the line is blocked; JudgeAll still drops the entry once SeenDelay has run
// out.
enum class Sighting { Empty, Keep, Seen };

// Steps a to e of one target: whether the looker sees it now, keeps its old
// entry (only a blocked line does that), or forgets it at once. The looker
// has a Char.
template <int kind> inline Sighting Judge(const SightRules& r, AICharacter& target, float t) {
    Char* c = target.character;
    if (!c || !c->IsCharVisible()) return Sighting::Empty;
    const int32_t condition = static_cast<int32_t>(c->mState.value);
    if (kind != kBrainOfficer && condition == kCharHiding) return Sighting::Empty;
    if (kind == kBrainOfficer && &target == &r.looker) return Sighting::Empty;
    // In deathmatch a reborn character stays unseen while its protection lasts: reborn at 100 with
    // an invincibleTime of 5, it is ignored up to and including 105.
    if (r.game.deathmatch && c->mRebornTime.value + c->invincibleTime >= r.manager.now) return Sighting::Empty;
    const bool sameCamp = Friendly(*c) == r.lookerFriendly;
    // Suspects of the looker's own camp are not tracked, except by an officer in a coop game.
    if (kind == kBrainSuspect && sameCamp && !(r.looker.kind == kBrainOfficer && r.game.coop)) return Sighting::Empty;
    if (kind == kBrainOfficer) {
        // In team games officers of the looker's own camp are left out, but a civilian looker
        // still tracks them and the rogue officer stays visible to his own side.
        if (r.game.teamGame && sameCamp && r.looker.kind != kBrainCivilian && &target != r.manager.rogueOfficer)
            return Sighting::Empty;
        if (r.game.hideClients && c->IsClientControlled()) return Sighting::Empty;
    }
    // The cheap rule checks come first, so the line of sight is tested only for targets that could
    // count.
    if (!r.looker.CheckLineOfSight(target)) return Sighting::Keep;
    // The stamp depends on the clear line alone, so a target that is judged Empty further down
    // still counts as seen by someone. WasSeenLately reads it.
    target.vision.lastSeenByAnyone = t;
    bool seen = condition == kCharStanding || condition == kCharComplying;
    // Civilians and suspects from secured to dead interest friendly lookers only, and drop out
    // once they are both reported and waiting for evacuation.
    if (!seen && kind != kBrainOfficer && condition >= kCharSecured && condition <= kCharDead)
        seen = !(target.reported && target.evacuationPending) && r.lookerFriendly;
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

// Calling this again starts from empty tables and zero counts, because Free runs first. A kind
// whose count is 0 or whose allocation fails keeps a null table and size 0, which the other
// methods treat as nobody known.
void AIVision::Allocate(int civilians, int suspects, int officers) {
    Free();
    const int counts[kVisionKinds] = {civilians, suspects, officers};
    for (int k = 0; k < kVisionKinds; ++k) {
        if (counts[k] <= 0) continue;
        void* block = TrackedNew(sizeof(AIVisionEntry) * size_t(counts[k]));
        if (!block) continue;
        tables[k] = static_cast<AIVisionEntry*>(block);
        // The block is raw memory, so each entry is constructed in place to get its null brain and
        // kNeverSeen time.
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
    // The exact float comparison works because JudgeAll stores the same t in the entry that
    // UpdateSight stored in updateTime. That time is shared by the three kinds, so a later pass
    // over one kind makes older entries of the others fail this test.
    return !now || entry.time == updateTime;
}

int32_t AIVision::CountSeen(int kind, bool now) const {
    if (!KindInRange(kind)) return 0;
    return now ? inViewCount[kind - 1] : knownCount[kind - 1];
}

// The counters are left alone and follow at the next pass. Since the slot is then filled, that
// pass does not treat the target as a new sighting.
void AIVision::Note(AICharacter* target, float time) {
    if (!target || target->index < 0 || target->index >= TableSize(target->kind)) return;
    Table(target->kind)[target->index] = {target, time};
}

// The flag sits on the character itself and not in this table, so it affects how every looker
// judges that character.
void AIVision::MarkReported(int kind) {
    const AIVisionEntry* table = Table(kind);
    for (int i = 0; i < TableSize(kind); ++i)
        if (table[i].brain) table[i].brain->reported = 1;
}

// Scores each known character by its distance plus penalties, and the lowest score wins. For an
// officer, an armed suspect 500 away, unclaimed and freshly seen, who neither targets him nor has
// aim type 1, scores 500 + 1000 + 1000 = 2500 and beats an unarmed one 100 away with 100 + 3000 =
// 3100.
AICharacter* AIVision::FindNearest(const AICharacter& searcher, const GridPoint& p, int kind) const {
    const AIVisionEntry* table = Table(kind);
    const int size = TableSize(kind);
    AI_Entity* manager = TheAIManager();
    const float now = manager ? manager->now : updateTime;
    AICharacter* best = nullptr;
    AICharacter* bestFree = nullptr;
    int64_t bestScore = 0;
    for (int i = 0; i < size; ++i) {
        AICharacter* t = table[i].brain;
        if (!t) continue;
        int64_t score = TruncatedRoot64(PlainDistanceSq64(p, t->position));
        // A brain without a Char is ranked with the dead.
        const int32_t condition = t->character ? static_cast<int32_t>(t->character->mState.value) : kCharDead;
        if (condition == kCharDead) score += 30000;
        else if (condition == kCharDowned) score += 20000;
        else if (condition == kCharSecured) score += 10000;
        else if (condition == kCharComplying) score += 5000;
        else if (searcher.kind == kBrainOfficer) {
            // A target claimed by another officer costs more, which spreads the officers over the
            // targets.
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

// Needs current suspect and civilian counts, so it belongs after those two sight passes. The old
// point is cleared first and stays unset when nothing qualifies.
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
        // A candidate must beat the best distance rounded down to a whole unit: with a best of 30
        // the root is 5, so 27 is skipped and 24 goes on to the costlier line test.
        if (best >= 0 && d >= Squared64(TruncatedRoot64(best))) continue;
        if (!looker.CanSeePoint(g, LineModes{})) continue;
        best = d;
        pointOfInterest = g;
        // distSq has 32 bits, so a larger square is capped: 5000000000 is stored as 4294967295. It
        // is set after the copy of g, which would overwrite it.
        pointOfInterest.distSq = static_cast<uint32_t>(d > 0xFFFFFFFFll ? 0xFFFFFFFFll : d);
    }
}

namespace {

// One pass over the targets of one kind, the brains of that kind in their array.
template <int kind, class Brain>
bool JudgeAll(AIVision& vision, AICharacter& looker, Brain* brains, float t, const SightGame& game) {
    AI_Entity& manager = *TheAIManager();
    const int k = kind - 1;
    const uint8_t knownBefore = vision.knownCount[k];
    AIVisionEntry* table = vision.tables[k];
    const int size = vision.TableSize(kind);
    const bool officerLooker = looker.kind == kBrainOfficer;
    bool decide = false;
    if (!looker.character) {
        // Nobody to look through: every entry is forgotten.
        for (int i = 0; i < size; ++i) {
            table[i] = AIVisionEntry{};
            if (kind != kBrainOfficer && officerLooker && brains[i].claimingOfficer == uint8_t(looker.index))
                brains[i].claimingOfficer = kNoOfficer;
        }
        return false;
    }
    // Only an officer finding a suspect, or a suspect finding an officer, calls for a decision at
    // once.
    const bool decidesOnNew =
        (kind == kBrainSuspect && officerLooker) || (kind == kBrainOfficer && looker.kind == kBrainSuspect);
    const float seenDelay = gAITuning.SeenDelay;
    const SightRules rules{manager, looker, game, Friendly(*looker.character)};
    for (int i = 0; i < size; ++i) {
        AICharacter* target = &brains[i];
        AIVisionEntry& entry = table[i];
        const Sighting s = Judge<kind>(rules, *target, t);
        // A blocked target stays known but not in view, and its time is not renewed. With a
        // SeenDelay of 3, one last seen at 10 is kept through 13.
        if (s == Sighting::Keep && entry.brain && entry.time + seenDelay >= t) {
            ++vision.knownCount[k];
            continue;
        }
        if (s == Sighting::Seen) {
            if (!entry.brain) {
                vision.newSighting[k] = 1;
                if (decidesOnNew) decide = true;
                if (kind != kBrainCivilian && knownBefore == 0) looker.alerted = 1;
            }
            ++vision.inViewCount[k];
            ++vision.knownCount[k];
            entry = {target, t};
            // An officer's look sets the flag on the civilian or suspect he sees, while a looker
            // who sees an officer sets its own.
            if (officerLooker && kind != kBrainOfficer) target->seesOfficer = 1;
            if (kind == kBrainOfficer) looker.seesOfficer = 1;
            continue;
        }
        // Reached by targets judged Empty and by blocked ones whose entry is missing or too old.
        // The looker's claim goes with the entry, so FindNearest stops penalising the target for
        // other officers.
        entry = AIVisionEntry{};
        if (kind != kBrainOfficer && officerLooker && target->claimingOfficer == uint8_t(looker.index))
            target->claimingOfficer = kNoOfficer;
    }
    return decide;
}

} // namespace

SightGame SightGame::Current() {
    SightGame g;
    g.deathmatch = IsDeathmatchGame();
    g.teamGame = IsTeamGameType();
    g.coop = IsCoopGameType();
    g.hideClients = IsCheatOn(8192);
    return g;
}

void UpdateSight(AIVision& vision, AICharacter& looker, int kind, float t) {
    UpdateSight(vision, looker, kind, t, SightGame::Current());
}

void UpdateSight(AIVision& vision, AICharacter& looker, int kind, float t, const SightGame& game) {
    AI_Entity* manager = TheAIManager();
    if (!manager || !KindInRange(kind)) return;
    const int k = kind - 1;
    vision.updateTime = t;
    vision.newSighting[k] = vision.knownCount[k] = vision.inViewCount[k] = 0;
    // Tables are never larger than the manager's arrays.
    bool decide = false;
    switch (kind) {
    case kBrainCivilian: decide = JudgeAll<kBrainCivilian>(vision, looker, manager->civilians, t, game); break;
    case kBrainSuspect: decide = JudgeAll<kBrainSuspect>(vision, looker, manager->suspects, t, game); break;
    default: decide = JudgeAll<kBrainOfficer>(vision, looker, manager->officers, t, game); break;
    }
    // Thinking waits until the whole table is done, so the decision works with final counts.
    if (decide) looker.Think(t);
}
