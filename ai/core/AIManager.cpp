// The AI manager's birth and death: the brains bound to the mission's
// characters, the teams seated and placed at their start, the side leaders
// chosen; and the lookups from a Char back to its brain.
#include <cstdio>

#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/TeamOrder.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavWorld.h"
#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/GameError.h"

namespace {

PluginRegistration<GameEntity, AI_Entity> gAIEntityPlugin(kPluginEntity, "AI_Entity", 10000);

AI_Entity* gManager = nullptr;
// Kept outside the manager, so the cursors and frame flags carry over when a new AI_Entity is
// made; its constructor writes the two budgets and nothing else here.
AISliceState gSlices;

// Officer roles by their seats: Element and Red or Blue on side 1, Element2 and Orange or Green on side 2.
struct Seat {
    // Two team indexes, each with the seat held in it: 0 to 3 in the element, 0 or 1 in the pair.
    int element, elementSeat, pair, pairSeat;
};

// An officer sits in two teams at once. Role 8, for example, gives Element2 seat 2 (8 - 6) and
// Green seat 0 (8 - 8). Roles 0 and 5, the side leaders, fall to the default: they get no seat and
// out is left untouched.
bool SeatOf(int32_t role, Seat& out) {
    switch (role) {
    case 1:
    case 2: out = {kTeamElement, role - 1, kTeamRed, role - 1}; return true;
    case 3:
    case 4: out = {kTeamElement, role - 1, kTeamBlue, role - 3}; return true;
    case 6:
    case 7: out = {kTeamElement2, role - 6, kTeamOrange, role - 6}; return true;
    case 8:
    case 9: out = {kTeamElement2, role - 6, kTeamGreen, role - 8}; return true;
    default: return false;
    }
}

GameEntity* CellEntityNamed(const char* name) {
    if (!name || !*name) return nullptr;
    EntityHandle cursor;
    return cursor.NextEntityOfClassNamed("cell", name);
}

} // namespace

AI_Entity* TheAIManager() {
    return gManager;
}
AISliceState& TheAISlices() {
    return gSlices;
}

// The order matters. Officers are bound and seated first because PlaceTeamsAtStart reads the
// teams' positions; the suspects and civilians must be counted before othersCount is filled.
// Without a loaded map of at least one cell the constructor returns before live_ is set, and
// UpdateAI and OnDelayedMessage then do nothing.
AI_Entity::AI_Entity() {
    sClass.SetUp(*this);
    for (int32_t t = 0; t < kTeamCount; ++t)
        teams[t] = MakeAITeam(t);
    gManager = this;
    SetAIManagerService(this);
    now = TheEntityApp().GameTime();
    LoadAITuning();
    if (!gCubeCellMap) {
        CubeCellMapService* made = MakeCubeCellMap();
        // Recorded before Load runs, so that a map whose loading fails is still freed by the
        // destructor.
        ownsCellMap_ = made != nullptr;
        if (!made || !made->Load(0)) return;
    }
    if (!gCubeCellMap || gCubeCellMap->cellCount <= 0) return;
    live_ = true;
    status = static_cast<AISender*>(CreateEntityArgs("AISender", {"TargetName=AISender"}));
    try {
        BindOfficers();
    } catch (...) {
        // A fatal map error where the fatal hook returns (tests): no manager is left behind.
        gManager = nullptr;
        // The destructor does not run for an object whose constructor throws, so both globals must
        // be cleared by hand or they would point at a dead manager. The team order handlers are
        // not set until later and need no undoing.
        SetAIManagerService(nullptr);
        throw;
    }
    PlaceTeamsAtStart();
    BindSuspects();
    BindCivilians();
    ChooseSideLeaders();
    AllocateVisionTables();
    othersCount[0] = othersCount[1] = static_cast<uint16_t>(suspectCount + civilianCount);
    ApplyTimeBudgets();
    SetTeamOrderHandlers(this);
    DebugPrint("AI Entity created.");
}

// Each global is cleared only while it still points here, so a manager made in the meantime keeps
// its own. A live manager frees the cell map even when it found the map already made.
AI_Entity::~AI_Entity() {
    if (gManager == this) gManager = nullptr;
    if (TheAIManagerService() == this) SetAIManagerService(nullptr);
    if (TheTeamOrderHandlers() == this) SetTeamOrderHandlers(nullptr);
    if (ownsCellMap_ || live_) FreeCubeCellMap();
}

// Officers go into the slot named by their mCharID, not in the order they are found, so the array
// can have gaps. Both error paths return in case GameError does, leaving the remaining officers
// unbound.
void AI_Entity::BindOfficers() {
    EntityHandle cursor;
    while (Char* c = AsChar(cursor.NextActorOfClass("Char"))) {
        if (c->mCharType.value != 1) continue;
        const int32_t id = c->mCharID.value;
        if (id >= kMaxOfficers) {
            GameError("Invalid officer # %d defined in the map.", id);
            return;
        }
        AIOfficer& brain = officers[id];
        if (brain.IsPlaced() && brain.IsActive()) {
            GameError("Duplicate officers at position %d found.", id);
            return;
        }
        brain.BindToChar(static_cast<int8_t>(id), c);
        // The highest id plus one, not a head count: ids 0, 1 and 4 give 5, with slots 2 and 3
        // unbound. Loops up to officerCount therefore have to test each brain before using its
        // character.
        if (id + 1 > officerCount) officerCount = static_cast<uint8_t>(id + 1);
        Seat seat;
        if (!SeatOf(c->mCharRole.value, seat)) continue;
        teams[seat.element]->AddMember(&brain, seat.elementSeat);
        teams[seat.pair]->AddMember(&brain, seat.pairSeat);
    }
}

// Suspects are packed in the order they are found, so index and slot agree and there are no gaps.
// Past the limit the rest get no brain, with a debug line rather than a game error.
void AI_Entity::BindSuspects() {
    EntityHandle cursor;
    while (Char* c = AsChar(cursor.NextActorOfClass("Char"))) {
        if (c->mCharType.value != 3) continue;
        if (suspectCount >= kMaxSuspects) {
            DebugPrint("Too many Suspects in this map.  Limit is %d", kMaxSuspects);
            return;
        }
        suspects[suspectCount].BindToChar(static_cast<int8_t>(suspectCount), c);
        ++suspectCount;
    }
}

// Types 2 and 4 share one array and one limit; UpdateLeaderView later tells them apart by
// mCharType, 4 being the hostage.
void AI_Entity::BindCivilians() {
    EntityHandle cursor;
    while (Char* c = AsChar(cursor.NextActorOfClass("Char"))) {
        if (c->mCharType.value != 2 && c->mCharType.value != 4) continue;
        if (civilianCount >= kMaxCivilians) {
            DebugPrint("Too many Hostages / Civilians in this map.  Limit is %d", kMaxCivilians);
            return;
        }
        civilians[civilianCount].BindToChar(civilianCount, c);
        ++civilianCount;
    }
}

// Without an officer of current role 0 the first side is led by officer 0.
void AI_Entity::ChooseSideLeaders() {
    sideLeader1 = 0;
    // -1 means the second side has no leader; test for it before using sideLeader2 as an index.
    sideLeader2 = -1;
    // Needed because sideLeader1 is already 0 as a fallback, so its value cannot tell whether a
    // leader was found. The flag lets the first officer of role 0 win over later ones.
    bool found1 = false;
    for (int i = 0; i < officerCount; ++i) {
        AIOfficer& o = officers[i];
        if (!o.IsPresent()) continue;
        const int32_t role = o.character->mCurCharRole.value;
        if (role == 0 && !found1) {
            sideLeader1 = static_cast<uint8_t>(o.index);
            found1 = true;
        } else if (role == 5 && sideLeader2 < 0) {
            sideLeader2 = o.index;
        }
    }
}

// Marks the teams' starting cells as cleared and publishes which teams are valid, then gives each
// side its first order. Without a status sender none of this happens, the orders included.
void AI_Entity::PlaceTeamsAtStart() {
    if (!status) return;
    auto camp = [this](int side) -> uint8_t {
        // A second side without a leader takes the first side's leader here.
        const AIOfficer* leader = side == 0 ? &officers[sideLeader1] : sideLeader2 >= 0 ? &officers[sideLeader2]
                                                                                        : &officers[sideLeader1];
        return leader->character && leader->character->mAIFriendly.value == 1 ? 1 : 0;
    };
    uint16_t cell[kTeamCount];
    for (int t = 0; t < kTeamCount; ++t)
        cell[t] = CellOfPoint(teams[t]->GetPosition());
    auto mark = [&](int team, int side) { gCubeCellMap->GetCubeCell(cell[team]).MarkCleared(camp(side)); };
    auto in = [&](int team) { return cell[team] != kNoCell; };

    status->SetTeamValid(1, kTeamElement);
    if (in(kTeamRed)) {
        mark(kTeamRed, 0);
        status->SetTeamValid(1, kTeamRed);
    } else {
        status->SetTeamValid(0, kTeamRed);
    }
    if (in(kTeamBlue)) {
        mark(kTeamBlue, 0);
        if (teams[kTeamRed]->GetPosition().IsSet()) status->SetTeamValid(1, kTeamBlue);
    } else {
        status->SetTeamValid(0, kTeamBlue);
    }
    // Element2 starts invalid and becomes valid when Orange or Green stands in a cell; Element was
    // made valid unconditionally above.
    status->SetTeamValid(0, kTeamElement2);
    if (in(kTeamOrange)) {
        mark(kTeamOrange, 1);
        status->SetTeamValid(1, kTeamOrange);
        status->SetTeamValid(1, kTeamElement2);
    } else {
        status->SetTeamValid(0, kTeamOrange);
    }
    if (in(kTeamGreen)) {
        mark(kTeamGreen, 1);
        if (teams[kTeamOrange]->GetPosition().IsSet()) status->SetTeamValid(1, kTeamGreen);
        status->SetTeamValid(1, kTeamElement2);
    } else {
        status->SetTeamValid(0, kTeamGreen);
    }

    const bool teamGame = TheMissionQueries().IsTeamGameType();
    // A team in a cell starts at that cell's door nearest to the given point:
    // in team games it stacks there through the Stack order, else it covers it.
    auto startAt = [&](int team, uint16_t at, const GridPoint& from) {
        if (at == kNoCell) return;
        GridPoint door;
        uint16_t beyond = kNoCell;
        // beyond receives the cell behind the door. A cell where no door is found leaves its team
        // without a starting order.
        if (!gCubeCellMap->GetCubeCell(at).FindDoorNear(from, door, beyond, nullptr)) return;
        if (!teamGame) {
            teams[team]->BeginMoveToCover(door, nullptr, now);
            return;
        }
        GVector point;
        GridToWorld(door, point);
        const NavRoom* room = beyond != kNoCell ? gCubeCellMap->GetCubeCell(beyond).Primary() : nullptr;
        EntityHandle target;
        // The order's target is the "cell" entity bearing the name of the room behind the door.
        // With no such room or entity the handle stays empty and the order carries just the door
        // point.
        if (GameEntity* cellEntity = room ? CellEntityNamed(room->Name()) : nullptr) target.SetFromEntity(cellEntity);
        OrderStack(team, TeamOrder(Cmd::Stack, target, EntityHandle(), point, 1), 0.0f);
    };
    auto side = [&](int red, int blue, int element) {
        // Pairs sharing a cell start as one element: Red and Blue both in cell 7 give one order to
        // Element, while cells 7 and 9 give one order to each pair. The kNoCell test keeps two
        // unplaced pairs from counting as together.
        if (cell[red] != kNoCell && cell[red] == cell[blue]) {
            startAt(element, cell[red], teams[element]->GetPosition());
            return;
        }
        startAt(red, cell[red], teams[red]->GetPosition());
        startAt(blue, cell[blue], teams[blue]->GetPosition());
    };
    side(kTeamRed, kTeamBlue, kTeamElement);
    side(kTeamOrange, kTeamGreen, kTeamElement2);
}

// The first brain bound to this character settles the answer: if it is not present the result is
// null and the search stops there. Null therefore does not prove that no brain is bound.
AICharacter* AI_Entity::FindAICharacter(const GameEntity* c) const {
    if (!c) return nullptr;
    auto answer = [](const AICharacter& b) -> AICharacter* {
        return b.IsPresent() ? const_cast<AICharacter*>(&b) : nullptr;
    };
    for (int i = 0; i < officerCount; ++i)
        if (officers[i].character == c) return answer(officers[i]);
    for (int i = 0; i < suspectCount; ++i)
        if (suspects[i].character == c) return answer(suspects[i]);
    for (int i = 0; i < civilianCount; ++i)
        if (civilians[i].character == c) return answer(civilians[i]);
    return nullptr;
}

// Offers the message to officers, then suspects, then civilians, and stops at the first brain that
// takes it. Civilians are handed just its argument and code.
bool AI_Entity::OnDelayedMessage(const EntityMessage& message) {
    if (!live_) return false;
    for (int i = 0; i < officerCount; ++i) {
        AIOfficer& o = officers[i];
        if (o.IsPlaced() && o.IsActive() && o.OnTimerMessage(message, now)) return true;
    }
    for (int i = 0; i < suspectCount; ++i) {
        AISuspect& s = suspects[i];
        if (s.IsPlaced() && s.IsActive() && s.OnTimerMessage(message, now)) return true;
    }
    for (int i = 0; i < civilianCount; ++i) {
        AICivilian& c = civilians[i];
        if (c.IsPlaced() && c.IsActive() && c.OnMessageDone(message.argument, message.code, now)) return true;
    }
    return false;
}

void AI_Entity::ApplyTimeBudgets() {
    MissionQueries& q = TheMissionQueries();
    // Holds a budget between 1 and 20: 0 becomes 1 and 35 becomes 20. The lower bound also matters
    // to ThinkSuspectsAndCivilians, which subtracts 1 from the unsigned othersBudget and would
    // wrap around on 0 with few characters.
    auto clamp = [](int32_t ms) { return static_cast<uint32_t>(ms < 1 ? 1 : ms > 20 ? 20 : ms); };
    gSlices.officerBudget = clamp(q.GetAITimeBudget(0));
    gSlices.othersBudget = clamp(q.GetAITimeBudget(1));
}

bool AI_Entity::HasBrain(GameEntity& character) {
    return FindAICharacter(&character) != nullptr;
}

bool AI_Entity::TeamFlag(int32_t team) {
    // The argument is a side, 0 or 1, not one of the kTeam indexes; other values answer false.
    return team == 0 || team == 1 ? sideDynamic[team] != 0 : false;
}
