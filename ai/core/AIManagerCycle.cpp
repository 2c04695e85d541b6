// The manager's per-frame update: the sides' modes and leaders, then one pass
// of the four-frame cycle (sight, officers and teams, sight, suspects and
// civilians), each in its time slice.
#include "ai/core/AISender.h"
#include "ai/core/AISlices.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "engine/DebugPrint.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/GunItem.h"
#include "game/entity/EntityGames.h"

namespace {

constexpr uint32_t kCheatTimeDivisor = 1024;

// Gives notice before the write, and only on a real change, so UpdateSides can call it each frame
// without sending a notice for a mode that stays the same.
void StoreMode(NetVarU8& var, uint8_t value) {
    if (var.value == value) return;
    var.NoticeChange();
    var.value = value;
}

bool FreeOrComplying(const AICharacter& brain) {
    const int32_t c = brain.Condition();
    return brain.IsPresent() && (c == kCharStanding || c == kCharComplying);
}

// Placed and active, or present and in one of the extra conditions.
bool MayDecide(const AICharacter& brain, int32_t extra1, int32_t extra2) {
    if (brain.IsPlaced() && brain.IsActive()) return true;
    // The extra conditions let a brain go on thinking after it stops being placed and active.
    // Officers pass kCharDowned twice because they have just the one.
    const int32_t c = brain.Condition();
    return brain.IsPresent() && (c == extra1 || c == extra2);
}

} // namespace

// sightFrame flips on each update that gets past the checks, officerFrame only on the thinking
// ones. Starting with both set, the frames run sight, officers and teams, sight, suspects and
// civilians, then repeat. The side modes and NoteTeams are brought up to date on all of them.
void AI_Entity::UpdateAI(float seconds) {
    now = TheEntityApp().GameTime();
    // Written as a negated comparison so that a NaN frame time is turned away along with zero and
    // negative ones.
    if (!live_ || !enabled || !(seconds > 0.0f)) return;
    AISliceState& slices = TheAISlices();
    UpdateSides();
    if (slices.sightFrame) {
        // Its lifetime covers both sight passes, so eye and chest points kept in one serve the
        // other. It ends before any thinking frame, when characters may move and kept points would
        // be stale.
        const SightFrame frame;
        UpdateOfficerSight();
        UpdateOtherSight();
    } else {
        if (slices.officerFrame) {
            ThinkTeamsAndOfficers();
            UpdateLeaderAmmo(0);
        } else {
            ThinkSuspectsAndCivilians();
            UpdateLeaderAmmo(1);
        }
        slices.officerFrame = !slices.officerFrame;
    }
    slices.sightFrame = !slices.sightFrame;
    NoteTeams();
    MissionQueries& q = TheMissionQueries();
    if (q.IsCheatOn(kCheatTimeDivisor)) {
        const AIVision& v = officers[sideLeader1].vision;
        q.SetTimeDivisor(v.CountSeen(kBrainSuspect, false) + v.CountSeen(kBrainOfficer, false) > 0 ? 4.0f : 1.0f);
    }
}

// A side is dynamic (1) unless this is a team game, its mDynamicMode is off and it has been quiet
// for longer than DynamicEventBuffer. With a buffer of 10 and a last event at 100, the mode drops
// to 0 once now passes 110. Outside team games both sides stay dynamic and no leader is replaced.
void AI_Entity::UpdateSides() {
    MissionQueries& q = TheMissionQueries();
    const bool teamGame = q.IsTeamGameType();
    auto quietFor = [this](int side) { return lastDynamicEvent[side] + gAITuning.DynamicEventBuffer < now; };
    uint8_t side1 = 1;
    if (!status->mDynamicMode1.value && teamGame) side1 = quietFor(0) ? 0 : 1;
    sideDynamic[0] = side1;
    StoreMode(status->mAIDynamicMode1, side1);
    uint8_t side2 = 1;
    if (!status->mDynamicMode2.value && teamGame) side2 = quietFor(1) ? 0 : 1;
    sideDynamic[1] = side2;
    StoreMode(status->mAIDynamicMode2, side2);
    if (!teamGame) return;
    AIOfficer& leader1 = officers[sideLeader1];
    // A leader who can no longer lead is replaced by a player if one is standing on that side,
    // else by any standing officer. If neither search finds one, the old leader stays and the
    // search is repeated on the next update.
    if (!FreeOrComplying(leader1) && !CanLeaderContinue(leader1))
        if (!ChooseNewLeader(0, false)) ChooseNewLeader(0, true);
    if (sideLeader2 < 0) return;
    AIOfficer& leader2 = officers[sideLeader2];
    if (!FreeOrComplying(leader2) && !CanLeaderContinue(leader2))
        if (!ChooseNewLeader(1, false)) ChooseNewLeader(1, true);
}

// Lets a fallen deathmatch leader keep the post while he can still come back. A lives limit of -1
// means no limit; with a limit of 3, a third death ends his lead.
bool AI_Entity::CanLeaderContinue(AIOfficer& leader) const {
    MissionQueries& q = TheMissionQueries();
    if (!q.IsDeathmatchGame() || !leader.character) return false;
    const Char& c = *leader.character;
    const int32_t lives = q.GetLivesLimit();
    if (lives != -1 && c.mTimesDied.value >= lives) return false;
    const bool client = c.mIsClientControlled.value != 0;
    return q.GetRespawnOption() == 1 || client || (c.mCharID.value < 10 && !client);
}

// Takes the lowest-indexed standing officer of the side, with any false only a player, and swaps
// roles with the old leader. If role 3 replaces a fallen role 0, the old leader becomes 3 and the
// new one 0. UpdateSides calls this only when the old leader is not standing, so the two differ.
bool AI_Entity::ChooseNewLeader(int32_t side, bool any) {
    AIOfficer* chosen = nullptr;
    for (int i = 0; i < officerCount && !chosen; ++i) {
        AIOfficer& o = officers[i];
        if (!o.IsPresent() || o.Condition() != kCharStanding) continue;
        if (!any && !o.character->mIsClientControlled.value) continue;
        const bool second = o.character->mCurCharRole.value >= 5;
        // Current roles 5 and up belong to the second side, lower ones to the first.
        if (second == (side == 1)) chosen = &o;
    }
    if (!chosen) return false;
    AIOfficer& old = side == 0 ? officers[sideLeader1] : officers[sideLeader2];
    if (old.character) {
        old.character->mCurCharRole.NoticeChange();
        // Must come before the chosen officer's role is overwritten below, or the role to hand
        // over would be lost.
        old.character->mCurCharRole.value = chosen->character->mCurCharRole.value;
    }
    chosen->character->mCurCharRole.NoticeChange();
    chosen->character->mCurCharRole.value = side == 0 ? 0 : 5;
    if (chosen->team != kNoTeam) {
        // The new leader's seats go to the old one, who took his role.
        for (auto& team : teams)
            team->ReplaceMember(chosen, &old, now);
        chosen->SetCommandState(0, kNoTeam);
    }
    if (side == 0)
        sideLeader1 = static_cast<uint8_t>(chosen->index);
    else
        sideLeader2 = chosen->index;
    DebugPrint("AI side %d is now led by officer %d (%s)", static_cast<int>(side + 1), chosen->index,
               chosen->character->IsClientControlled() ? "a player" : "the AI");
    return true;
}

// Keeps the last known value when the leader holds no GunItem or does not use leader ammo. For a
// second side without a leader, GetLeader answers with officer 0.
void AI_Entity::UpdateLeaderAmmo(int32_t side) {
    AIOfficer& leader = *GetLeader(side);
    if (!leader.character) return;
    auto* gun = dynamic_cast<GunItem*>(leader.character->Inventory().GetCurrentGun());
    if (gun && leader.UsesLeaderAmmo()) leaderAmmo[side == 1 ? 1 : 0] = gun->HasSecondaryLoad() ? 1 : 0;
}

// One cursor runs over teams and officers together: entries below kTeamCount are teams, and entry
// kTeamCount is officer 0. The slice's deadline is also given to the cell map as its search
// deadline.
void AI_Entity::ThinkTeamsAndOfficers() {
    AISliceState& slices = TheAISlices();
    const uint32_t deadline = SliceDeadline(slices.officerBudget);
    if (gCubeCellMap) gCubeCellMap->searchDeadline = deadline;
    RunSlice(slices.officerThinkCursor, officerCount + kTeamCount, deadline, [this](uint16_t entry) {
        if (entry < kTeamCount) {
            teams[entry]->Update(now);
            return;
        }
        AIOfficer& o = officers[entry - kTeamCount];
        if (MayDecide(o, kCharDowned, kCharDowned)) o.ChooseBehaviour(now);
    });
}

void AI_Entity::ThinkSuspectsAndCivilians() {
    AISliceState& slices = TheAISlices();
    const uint32_t count = othersCount[1];
    // The slice grows with the crowd: 24 characters and a budget of 5 give 24 / 8 + 5 - 1 = 7,
    // while fewer than 8 characters give 4.
    const uint32_t deadline = SliceDeadline(count / 8 + slices.othersBudget - 1);
    if (gCubeCellMap) gCubeCellMap->searchDeadline = deadline;
    RunSlice(slices.otherThinkCursor, count, deadline, [this](uint16_t entry) {
        if (entry < suspectCount) {
            AISuspect& s = suspects[entry];
            if (MayDecide(s, kCharSecured, kCharDowned)) s.Think(now);
            return;
        }
        // Civilians follow the suspects in the numbering: with 10 suspects, entry 12 is civilian
        // 2.
        const int i = entry - suspectCount;
        if (i >= civilianCount) return;
        AICivilian& c = civilians[i];
        if (MayDecide(c, kCharSecured, kCharDowned)) c.Behave(now);
    });
}

// The nearest suspect, and the nearest hostage or civilian, that the leader
// knows, published while the leader sees at least one of that kind now.
void AI_Entity::UpdateLeaderView(int32_t side, AIOfficer& leader) {
    if (!status) return;
    AICharacter* suspect = leader.vision.CountSeen(kBrainSuspect, true) > 0
                               ? leader.vision.FindNearest(leader, leader.position, kBrainSuspect)
                               : nullptr;
    status->SetLeaderView(side, 3, suspect ? suspect->character : nullptr);
    AICharacter* other = leader.vision.CountSeen(kBrainCivilian, true) > 0
                             ? leader.vision.FindNearest(leader, leader.position, kBrainCivilian)
                             : nullptr;
    // Hostages and civilians compete for one nearest place, so at most one of the two views below
    // is filled and the other is cleared, even if the leader knows one of each.
    const bool hostage = other && other->character && other->character->mCharType.value == 4;
    status->SetLeaderView(side, 4, hostage ? other->character : nullptr);
    status->SetLeaderView(side, 2, other && !hostage ? other->character : nullptr);
}
