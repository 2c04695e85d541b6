// What a brain makes of its tables and its ears: threats known, whether
// officers are about, and the remembered loudest sound with its decay.
#include <cmath>

#include "ai/core/AICharacter.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"

namespace {

// Connected cells, and either the same cell or within half the view range.
bool OfficerNear(const CubeCellMap& map, const AICharacter& self, const AICharacter& officer) {
    // AreCellsConnected fills in same. Sharing a cell settles the matter; for other connected
    // cells the distance decides, compared as squares so no root is needed.
    bool same = false;
    if (!map.AreCellsConnected(self.cell, officer.cell, &same)) return false;
    return same || PathDistanceSq64(self.position, officer.position) < Squared64(gAITuning.MaxViewRange / 2);
}

} // namespace

int32_t AICharacter::CountThreats(bool now) const {
    return vision.CountSeen(kBrainOfficer, now) + vision.CountSeen(kBrainSuspect, now);
}

// An officer in the table wins over a suspect at whatever distance; suspects are looked up when no
// officer is found.
AICharacter* AICharacter::FindNearestThreat() const {
    if (AICharacter* officer = vision.FindNearest(*this, position, kBrainOfficer)) return officer;
    return vision.FindNearest(*this, position, kBrainSuspect);
}

// Finding contact sets seesOfficer, so later calls return at the first test while it stays set.
// The deathmatch answer leaves the flag alone.
bool AICharacter::CheckOfficerContact() {
    if (seesOfficer || IsDeathmatchGame()) return true;
    const bool contact = [this] {
        if (shooterKnown) return true;
        if (soundValue >= 20 && character && character->mStartMode.value != 5 && character->mStartMode.value != 1)
            return true;
        AI_Entity* manager = TheAIManager();
        const CubeCellMap* map = gCubeCellMap;
        if (!manager || !map) return false;
        for (int side = 0; side < 2; ++side)
            if (AIOfficer* leader = AI_Entity::GetLeader(side); leader && OfficerNear(*map, *this, *leader))
                return true;
        // Leaders were tried above without a look at their condition; here an officer must be
        // present and standing or complying. One in the cell of his own side's leader is skipped,
        // the leader's test standing for that cell.
        for (int i = 0; i < manager->officerCount; ++i) {
            const AIOfficer& officer = manager->officers[i];
            if (!officer.character || !officer.IsPresent()) continue;
            const int32_t condition = officer.Condition();
            if (condition != kCharStanding && condition != kCharComplying) continue;
            const int side = officer.character->mCurCharRole.value >= 5 ? 1 : 0;
            if (officer.cell == AI_Entity::GetLeaderCell(side)) continue;
            if (OfficerNear(*map, *this, officer)) return true;
        }
        return false;
    }();
    if (contact) seesOfficer = 1;
    return contact;
}

uint8_t AICharacter::NoteSound(const GridPoint& point, float t, int16_t heard, uint16_t source, uint8_t byOfficer,
                               uint8_t gunfire) {
    heardSound = 1;
    // A weaker sound close to the remembered one is the same sound again.
    const bool same = heard < soundStrength && IsGridPointSet(point) && IsGridPointSet(soundPoint) &&
                      PlainDistanceSq64(point, soundPoint) <= Squared64(gAITuning.CharacterClearance);
    // A repeat does not lower newSound, so an earlier flag stays up until DecaySound clears it.
    // The memory below is overwritten either way, even by a weaker sound; HearsLouder is where
    // loudness is compared.
    if (!same) newSound = 1;
    soundPoint = point;
    soundStrength = heard;
    soundValue = source;
    soundTime = t;
    soundByOfficer = byOfficer;
    gunfireHeard = gunfire;
    return gunfire;
}

int32_t AICharacter::SoundLevel(float t) const {
    // The decay is linear and cut toward zero: at a DecayPerSecond of 10, a strength of 100 heard
    // 2.55 s ago gives 74.5, so 74. The result is then held at RememberSound or above.
    const int32_t level = static_cast<int32_t>(std::trunc(soundStrength - (t - soundTime) * gAITuning.DecayPerSecond));
    return level < gAITuning.RememberSound ? gAITuning.RememberSound : level;
}

bool AICharacter::HearsLouder(float t, int16_t strength) {
    // Equal loudness is not louder, so a new sound matching the faded one gets through. While the
    // brain itself fires, the answer is true for every strength.
    if (heardSound && SoundLevel(t) > strength) return true;
    return IsFiring();
}

int32_t AICharacter::DecaySound(float t) {
    const int32_t level = SoundLevel(t);
    // SoundLevel does not go below RememberSound, so a level equal to it means the sound has faded
    // and the memory is wiped.
    if (level > gAITuning.RememberSound) {
        newSound = 0;
        return level;
    }
    heardSound = newSound = 0;
    soundStrength = 0;
    soundByOfficer = 0;
    soundPoint.Clear();
    return 0;
}
