// End-of-mission judgement of the element leaders: the five leadership areas
// and the valor awards of the leader and the team.
#include <vector>

#include "game/app/Career.h"
#include "game/app/CareerWorld.h"
#include "game/app/GameQueries.h"
#include "game/data/ValorDataTable.h"

namespace {

// Turns the finished mission's record into leadership counts, valor awards and scores.
// ScoreMission closes the elapsed time, copies health from the world, fills the two totals of the
// current record, and only then computes the leadership of officers 68 and 73 from them. GetAwards
// judges one officer number from 68 to 77 and packs two awards into one word, which the respect
// bonus and GetOfficerAwards split again. SumLeadership adds the current mission's first totals to
// the career's without storing the sum.
void AddCount(LeadershipTotals& totals, int32_t good, int32_t bad, int32_t n) {
    // A count of 3 adds 3 to the bad side and nothing to the good; a count of zero adds a single
    // good mark.
    if (n > 0)
        totals.value[bad] += n;
    else
        ++totals.value[good];
}

uint16_t FirstAward(uint32_t pair) {
    return static_cast<uint16_t>(pair & 0xFFFFu);
}

// The second award sits in the high half: first 1 and second 3 are packed as 0x00030001.
uint16_t SecondAward(uint32_t pair) {
    return static_cast<uint16_t>(pair >> 16);
}

} // namespace

void Career::ScoreMission() {
    if (!current_) return;
    MissionRecord& record = *current_;
    // Until scored is set, elapsed holds the start time. Started at 40 and ended at 100 gives 60;
    // without the flag, another call at 100 would turn that 60 into 40.
    if (!record.scored) {
        record.elapsed = World().GameTime() - record.elapsed;
        record.scored = true;
    }
    std::vector<CareerCharacterView> characters;
    World().ListCharacters(characters);
    for (const CareerCharacterView& view : characters) {
        MissionCharacter* entry = record.FindCharacterByIndex(view.role);
        if (!entry) continue;
        entry->health = static_cast<uint8_t>(view.health);
        // Roles 1 to 4 map to roles_[0] to roles_[3]; the slot check keeps a role without a valid
        // officer from indexing past officers_.
        if (inCareer_ && view.role >= 1 && view.role <= 4) {
            const uint32_t slot = roles_[view.role - 1];
            if (slot < kCareerOfficers) officers_[slot].health = entry->health;
        }
    }

    LeadershipTotals& a = record.totalsA;
    LeadershipTotals& b = record.totalsB;
    const int32_t lost = record.officersDowned + record.officersEvacuated;
    AddCount(a, LeadershipTotals::kSurvivalGood, LeadershipTotals::kSurvivalBad, lost);
    AddCount(b, LeadershipTotals::kSurvivalGood, LeadershipTotals::kSurvivalBad, lost);

    int32_t forceA = 0, forceB = 0, dumbOrders = 0;
    for (const uint32_t word : record.events) {
        const uint32_t type = GameEventType(word);
        // Only the leaders' own shots count here: actor 0 is number 68 and actor 5 is number 73.
        // Dumb orders count whoever the actor is, and go to the first totals alone.
        if (type == kEventShotNonThreat && GameEventActor(word) == 0) ++forceA;
        if (type == kEventShotNonThreat && GameEventActor(word) == 5) ++forceB;
        if (type == kEventDumbOrder) ++dumbOrders;
    }
    AddCount(a, LeadershipTotals::kForceGood, LeadershipTotals::kForceBad, forceA);
    AddCount(b, LeadershipTotals::kForceGood, LeadershipTotals::kForceBad, forceB);
    AddCount(a, LeadershipTotals::kRespectGood, LeadershipTotals::kRespectBad, dumbOrders + record.officersDowned);

    const bool network = IsMultiplayer();
    // Covers the leader and the four numbers after him, so 68 to 72 or 73 to 77. With both awards
    // for the leader and a first award for each of the others, the bonus is 10 + 5 + 4 * 2 = 23.
    // In network games empty slots add nothing.
    auto bonus = [&](LeadershipTotals& totals, int32_t leader) {
        for (int32_t number = leader; number <= leader + 4; ++number) {
            if (network && !World().SlotHasPlayer(number - 68)) continue;
            const uint32_t pair = GetAwards(&record, number);
            if (number == leader) {
                if (FirstAward(pair) != kNoAward) totals.value[LeadershipTotals::kRespectBonus] += 10;
                if (SecondAward(pair) != kNoAward) totals.value[LeadershipTotals::kRespectBonus] += 5;
            } else if (FirstAward(pair) != kNoAward) {
                totals.value[LeadershipTotals::kRespectBonus] += 2;
            }
        }
    };
    bonus(a, 68);
    bonus(b, 73);

    int32_t downedOthers = 0;
    for (const auto& entry : record.characters) {
        // Officers are left out because officersDowned already brings them into harmed.
        if (entry->type != kCharTypeOfficer && entry->downed) ++downedOthers;
    }
    const int32_t rescued =
        RecordStat(record, 2, 68) + RecordStat(record, 6, 68) + RecordStat(record, 10, 68) + record.officersEvacuated;
    const int32_t harmed = RecordStat(record, 4, 68) + RecordStat(record, 8, 68) + RecordStat(record, 12, 68) +
                           record.officersDowned + downedOthers;
    // Both leaders get the same rescue counts, taken from the statistics of number 68.
    for (LeadershipTotals* totals : {&a, &b}) {
        totals->value[LeadershipTotals::kRescueGood] += rescued;
        totals->value[LeadershipTotals::kRescueBad] += harmed;
    }
    const bool success = GetMissionResult(&record) == 1;
    for (LeadershipTotals* totals : {&a, &b})
        ++totals->value[success ? LeadershipTotals::kMissionsSucceeded : LeadershipTotals::kMissionsFailed];

    if (OfficerRecord* leader = Officer(68)) leader->leadership = static_cast<uint8_t>(a.ComputeScore());
    const int32_t scoreB = b.ComputeScore();
    if (OfficerRecord* second = Officer(73)) second->leadership = static_cast<uint8_t>(scoreB);
}

// Without a record the awards come from the stored result rows; the range check before that keeps
// the row index within 0 to 9.
uint32_t Career::GetAwards(const MissionRecord* record, int32_t number) const {
    if (number < 68 || number > 77) return kNoAwards;
    if (!record) return results_.rows[number - 68].awards;

    const MissionCharacter* leader = record->FindCharacterByIndex(0);
    const MissionCharacter* self = record->FindCharacterByIndex(static_cast<uint32_t>(number - 68));
    const int32_t p = leader ? leader->shotsAtSuspects : 0;
    const int32_t s = self ? self->shotsAtSuspects : 0;
    const int32_t f = self ? self->firedAt : 0;
    const int32_t u = record->CountUnjustifiedForce(number);

    bool allSafe = true, officersSafe = true, officersUp = true, noSuspectExecuted = true, someoneUntouched = false;
    for (const auto& entry : record->characters) {
        if (entry->type == kCharTypeCivilian || entry->type == kCharTypeHostage) {
            // Evacuation makes up for a downed civilian or hostage. For officers it restores
            // officersSafe but not officersUp, which the second award also needs.
            if (entry->downed && !entry->evacuated) allSafe = false;
            if (!entry->shot && !entry->killedAsNonThreat && !entry->downed) someoneUntouched = true;
        } else if (entry->type == kCharTypeOfficer) {
            if (entry->charId != 0 && entry->downed) {
                officersUp = false;
                if (!entry->evacuated) officersSafe = false;
            }
        } else if (entry->type == kCharTypeSuspect && entry->killedAsNonThreat) {
            noSuspectExecuted = false;
        }
    }

    uint16_t first = kNoAward;
    // An award earned through the valor data comes first and skips the shot thresholds below.
    if (valor_ && valor_->IsAwardEarned(record->name.Text(), *this)) {
        first = 0;
    } else if (s >= 2 && s > f) {
        // Tiers run from strictest to loosest, 0 being the highest. With s = 30, f = 10, no
        // unjustified force and everyone safe, the award is 1; at s = 20 it is 2, which doesn't
        // ask for officersSafe. With s = 50 but nobody untouched, it falls to 1.
        if (someoneUntouched && s >= 50 && u == 0 && officersSafe && allSafe)
            first = 0;
        else if (u == 0 && s >= 25 && officersSafe && allSafe)
            first = 1;
        else if (u == 0 && s >= 15 && allSafe)
            first = 2;
    }

    int32_t unjustified = 0;
    for (int32_t n = 68; n <= 77; ++n)
        unjustified += record->CountUnjustifiedForce(n);
    // Nothing here depends on number: it uses the shots of character 0 and the unjustified force
    // of all ten numbers, so one officer's lapse costs everyone the second award.
    const bool second = record->officersDowned == 0 && record->officersEvacuated == 0 && p >= 7 && unjustified == 0 &&
                        officersSafe && allSafe && officersUp && noSuspectExecuted;
    return static_cast<uint32_t>(first) | static_cast<uint32_t>(second ? 3u : kNoAward) << 16;
}

// Both results stay -1 for an empty network slot. The signed casts also turn a half of 0xFFFF into
// -1.
void Career::GetOfficerAwards(int32_t number, int32_t& first, int32_t& second) const {
    first = second = -1;
    if (IsMultiplayer() && !World().SlotHasPlayer(number - 68)) return;
    const uint32_t pair = GetAwards(current_.get(), number);
    first = static_cast<int16_t>(FirstAward(pair));
    second = static_cast<int16_t>(SecondAward(pair));
}

int32_t Career::SumLeadership() const {
    // Works on a copy, so the running mission can be included repeatedly without changing totals_.
    LeadershipTotals sum = totals_;
    if (current_) {
        for (int32_t i = 0; i < LeadershipTotals::kSavedCount; ++i)
            sum.value[i] += current_->totalsA.value[i];
    }
    return sum.ComputeScore();
}
