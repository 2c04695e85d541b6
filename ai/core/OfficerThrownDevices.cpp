// The officer's throws at a point: a flashbang, CS gas, a chemical light and
// the flashbang or gas a team throws into a room before it goes in; the walk
// to a spot from which the point can be hit; and which items an officer can
// serve an order with.
#include "ai/core/AICharacter.h"
#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/PathPoint.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/GunItem.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/GunDataTable.h"

namespace {

// The 64-bit parameter widens the value before it is multiplied, so a large distance setting does
// not overflow 32 bits.
uint64_t Sq(int64_t v) {
    return static_cast<uint64_t>(v * v);
}

// An unset start gives 0, which passes every range test in RunThrow.
uint32_t PlainDistanceSq(const GridPoint& from, const GridPoint& to) {
    if (!from.IsSet()) return 0;
    GridPoint a = from;
    return UpdateDistanceSqPlain(a, to);
}

// How each of the four throws differs.
struct ThrowKind {
    int32_t state;
    int32_t teamAction; // 0: the team is not told
    // When set, an officer already walking to a goal within throwing range of the point is left to
    // finish that walk instead of being sent to a new place each turn.
    bool waitWhileOnWay;
    // Chooses what must be still before the throw: the aim, settled within 0.1, or else the legs,
    // with no path being followed.
    bool steadyByAim;
    // Handed to MoveToThrowPosition as m1 to m4. With m3 set, FindEngagePosition accepts only
    // places that see the point from within ThrowDistance.
    EngageModes modes;
};

constexpr ThrowKind kFlashbang{CmdState::Flashbang, kActDeployBang, true, false, {false, false, true, true}};
constexpr ThrowKind kGas{CmdState::Gas, kActDeployGas, true, false, {false, false, true, true}};
constexpr ThrowKind kChemlight{CmdState::Chemlight, kActDeployChem, true, true, {false, false, true, true}};
// Team action 0 means RunThrow never finishes the team's item action for this kind.
constexpr ThrowKind kBangRoom{CmdState::BangRoom, 0, false, false, {true, false, true, true}};

// An item that is not carried and one whose count has run down to 0 give the same answer.
bool HasCount(const Char& c, const char* name) {
    const int32_t index = c.Inventory().IndexOfItem(name);
    const CharItem* item = index >= 0 ? c.Inventory().GetItem(index) : nullptr;
    return item && item->GetCount() > 0;
}

bool IsBreachingAmmo(int32_t ammo) {
    const AmmoDataTable* table = GetAmmoTable();
    const AmmoData* row = table && ammo >= 0 && ammo < table->Count() ? table->GetEntry(ammo) : nullptr;
    return row && row->kindFlag2 != 0;
}

// Either of the gun's two ammunition types is breaching and has rounds left.
bool GunHasBreachingRounds(const Char& c, int32_t itemIndex) {
    // Index 0 is turned away together with the negative ones, so only items from index 1 up are
    // looked at.
    if (itemIndex <= 0) return false;
    const GunItem* gun = AsGunItem(c.Inventory().GetItem(itemIndex));
    if (!gun || !gun->Data()) return false;
    // Each ammunition type is paired with its own rounds: breaching primary ammunition with 0
    // rounds does not count, even if ordinary secondary rounds remain.
    return (IsBreachingAmmo(gun->Data()->primary.ammo) && gun->GetTotalPrimaryRounds() > 0) ||
           (IsBreachingAmmo(gun->Data()->secondary.ammo) && gun->GetTotalSecondaryRounds() > 0);
}

} // namespace

// Called again and again while the order stands, with taskStarted carrying the progress. The first
// call readies the item and starts the walk; later calls wait for a clear line and a steady
// officer, trigger the use once, and clean up when the item action has ended. Losing the line or
// the range leads back to a new approach.
void AIOfficer::RunThrow(int32_t throwKind, const GridPoint& point, float now, uint8_t newTeam) {
    const ThrowKind& k = throwKind == CmdState::Gas         ? kGas
                         : throwKind == CmdState::Chemlight ? kChemlight
                         : throwKind == CmdState::BangRoom  ? kBangRoom
                                                            : kFlashbang;
    // Copied first because point is a reference: it could name commandPoint or another member that
    // the next calls change.
    const GridPoint p = point;
    SetCommandState(k.state, newTeam);
    commandPoint = p;
    const auto useItem = [&](uint8_t use) {
        switch (k.state) {
        case CmdState::Gas: return UseCSGas(p, use, 0);
        case CmdState::Chemlight: return UseChemlight(p, use);
        case CmdState::BangRoom: return bangUsesGas ? UseCSGas(p, use, 1) : UseFlashbang(p, use, 1);
        default: return UseFlashbang(p, use, 0);
        }
    };
    const uint64_t range = Sq(gAITuning.ThrowDistance);
    if (taskStarted) {
        LineModes modes;
        modes.extraSolid = true, modes.noIgnore = true;
        if (PlainDistanceSq(position, p) <= range && CheckLineOfFireToPoint(p, modes)) {
            const bool steady = k.steadyByAim ? IsAimSettledWithin(0.1f) : !IsFollowingPath();
            if (!steady) return;
            const bool targetComplies = k.state == CmdState::Gas && gasTarget && gasTarget->character &&
                                        gasTarget->IsPresent() && gasTarget->Condition() == kCharComplying;
            // With the officer in place, no item action at work means the throw is over. Gas also
            // ends early when its target has complied, since there is then no need to throw.
            if (itemActionState == 0 || targetComplies) {
                ReturnToPosition(now);
                taskStarted = 0;
                if (k.state == CmdState::Gas || k.state == CmdState::Chemlight) mover.SetSide(0);
                if (k.state == CmdState::Gas) gasTarget = nullptr;
                AITeam* t = FindAITeam(team);
                // The team may have moved on to another action meanwhile, so only an action of
                // this throw's own kind is finished.
                if (k.teamAction && t && t->action == k.teamAction) t->FinishItemAction();
                return;
            }
            // The use has already been asked for; asking again each turn would repeat the request
            // while the item is still at work.
            if (useNow) return;
            if (k.state == CmdState::BangRoom) actedThisTurn = 1;
            useItem(1);
            return;
        }
        if (k.waitWhileOnWay && PlainDistanceSq(mover.path.goal, p) <= range && IsFollowingPath()) return;
    }
    // Use 0 comes with the walk and only readies the item; the call with 1 above is the one that
    // lets it go.
    useItem(0);
    MoveToThrowPosition(p, now, k.modes.m1, k.modes.m2, k.modes.m3, k.modes.m4, 0);
    taskStarted = 1;
}

void AIOfficer::RunFlashbang(const GridPoint& point, float now, uint8_t newTeam) {
    RunThrow(CmdState::Flashbang, point, now, newTeam);
}

void AIOfficer::RunGas(const GridPoint& point, float now, uint8_t newTeam) {
    RunThrow(CmdState::Gas, point, now, newTeam);
}

void AIOfficer::RunChemlight(const GridPoint& point, float now, uint8_t newTeam) {
    RunThrow(CmdState::Chemlight, point, now, newTeam);
}

void AIOfficer::RunBangRoom(const GridPoint& point, float now, uint8_t newTeam, uint8_t useGas) {
    // Stored before RunThrow, whose item choice reads it for both the readying and the throwing
    // call.
    bangUsesGas = useGas;
    // A fresh bang-room order always starts with the approach.
    if (commandState != CmdState::BangRoom) taskStarted = 0;
    RunThrow(CmdState::BangRoom, point, now, newTeam);
}

// Takes the best place FindEngagePosition rates, keeping clear of points other characters occupy.
// If there is none it falls back to a plain stand point near the target, and last to the target
// point itself, so MoveTo is given a destination in each case.
bool AIOfficer::MoveToThrowPosition(const GridPoint& point, float now, uint8_t m1, uint8_t m2, uint8_t m3, uint8_t m4,
                                    uint8_t strict) {
    const GridPoint p = point;
    PathPointArray occupied(20);
    if (AI_Entity* manager = TheAIManager()) manager->CollectOccupiedPoints(occupied, this);
    EngageResult spot;
    EngageModes modes;
    modes.m1 = m1 != 0, modes.m2 = m2 != 0, modes.m3 = m3 != 0, modes.m4 = m4 != 0;
    const uint8_t side = character && character->mAIFriendly.value == 1 ? 1 : 0;
    // Places nearer to the point than twice CharacterClearance are penalised, not ruled out. The
    // last argument keeps the cells beyond the officer's own to those cleared for its side.
    bool found = gCubeCellMap && FindEngagePosition(*gCubeCellMap, position, p, character, nullptr, false, spot,
                                                    gAITuning.ThrowDistance, 2 * gAITuning.CharacterClearance,
                                                    modes, &occupied, strict != 0, side, true);
    GridPoint stand = spot.point;
    uint8_t low = spot.lowThreat;
    int8_t lean = static_cast<int8_t>(spot.kind);
    if (!found || !stand.IsSet()) {
        stand.Clear();
        if (gCubeCellMap)
            gCubeCellMap->FindStandPoint(position, p, stand, gAITuning.CharacterProximity, true, m1 != 0, true, p);
        if (!stand.IsSet()) stand = p;
        // The crouch and lean belonged to the rated place and mean nothing at the fallback one.
        low = 0, lean = 0;
    }
    mover.SetSide(lean);
    mover.crouch = low;
    const PathPointArray none(0);
    GridPoint unset;
    return MoveTo(stand, now, p, p, unset, low, TaskHurry(), none);
}

bool AIOfficer::HasItemKind(uint32_t itemKind) {
    if (!position.IsSet() || !character) return false;
    // An officer who is neither standing and present, nor complying, nor hiding can serve no
    // order, whatever it carries.
    const bool standingFree = IsPresent() && Condition() == kCharStanding;
    if (!standingFree && !IsComplying() && !IsHiding()) return false;
    switch (itemKind) {
    case 0:
    case 1:
    case 2:
    case 3:
    // These kinds need no item from the inventory, so the state checks above are enough.
    case 8: return true;
    case 4: return HasCount(*character, "Semtex");
    case 5: return HasCount(*character, "CSGas");
    case 6: return HasCount(*character, "Flashbang");
    case 7:
        return GunHasBreachingRounds(*character, character->mPrimaryItem.value) ||
               GunHasBreachingRounds(*character, character->mSecondaryItem.value);
    default: return false;
    }
}
