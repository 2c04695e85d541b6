/*
 * Carries the orders and whereabouts of six officer teams from server to clients as the network
 * fields of one entity, and answers queries about them. The constructor indexes the named fields
 * by team number; setters drop a team outside 0-5, while the team getters other than GetCharacter
 * fall back to team 2. Init clears the status and picks start modes, and ClientStart picks the
 * modes again before it registers the object as both status services, which the destructor
 * withdraws. Two mode fields travel from client to server instead, and CheckClientWrite accepts or
 * reverts those against acceptedMode_.
 */
#include "ai/core/AISender.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/DebugPrint.h"
#include "game/app/GameQueries.h"
#include "game/app/MissionQueries.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityClassInfo.h"
#include "game/entity/EntityGames.h"

namespace {

// The name and number are the same as those given to sClass in the header, so they have to change
// together.
PluginRegistration<GameEntity, AISender> gAISenderPlugin(kPluginEntity, "AISender", 10030);

// Stored as the command point whenever a team's command is kCommandNone, so that a withdrawn order
// leaves no usable place behind.
constexpr GVector kUnsetPoint{1e8f, 1e8f, 1e8f};

// Like the other two Store helpers, this reports the change before writing and does so even when
// the value stays the same. A caller that wants to avoid needless changes has to compare first, as
// SetLeaderView does.
void StoreHandle(EntityHandle& var, const EntityHandle& value) {
    var.NoticeChange();
    var.CopyFrom(value);
}

void StoreByte(NetVarU8& var, uint8_t value) {
    var.NoticeChange();
    var.value = value;
}

void StoreVector(NetVarVector& var, const GVector& value) {
    var.NoticeChange();
    var.value = value;
}

// Career is what remains once the other three kinds of game are ruled out, so a new kind of game
// would count as career until it is excluded here.
bool IsCareerGame() {
    MissionQueries& q = TheMissionQueries();
    return !q.IsMultiplayer() && !q.IsSinglePlayerMode() && !q.IsCustomCareer();
}

} // namespace

// Each array lists its fields in one shared order: 0 Red, 1 Blue, 2 Element, 3 Orange, 4 Green, 5
// Element2. The kTeam constants index the same arrays, so the order must agree across all seven.
// The pointers refer to this object's own members, so a memberwise copy would still point into its
// source.
AISender::AISender()
    : lastCell_{&mRedLastCell, &mBlueLastCell, &mElementLastCell, &mOrangeLastCell, &mGreenLastCell,
                &mElement2LastCell},
      lastDoor_{&mRedLastDoor, &mBlueLastDoor, &mElementLastDoor, &mOrangeLastDoor, &mGreenLastDoor,
                &mElement2LastDoor},
      lastPoint_{&mRedLastPoint, &mBlueLastPoint, &mElementLastPoint, &mOrangeLastPoint, &mGreenLastPoint,
                 &mElement2LastPoint},
      valid_{&mRedValid, &mBlueValid, &mElementValid, &mOrangeValid, &mGreenValid, &mElement2Valid},
      command_{&mRedCommand, &mBlueCommand, &mElementCommand, &mOrangeCommand, &mGreenCommand, &mElement2Command},
      commandPoint_{&mRedCommandPoint, &mBlueCommandPoint,  &mElementCommandPoint,
                    &mOrangeCommandPoint, &mGreenCommandPoint, &mElement2CommandPoint},
      character_{&mRedCharacter, &mBlueCharacter, &mElementCharacter, &mOrangeCharacter, &mGreenCharacter,
                 &mElement2Character} {
    constexpr uint8_t kOut = kModeServerToClient;
    constexpr uint8_t kIn = kModeClientToServer;
    // Seven groups of six team fields, six leader views and four modes make 52, the count in
    // kAISenderFields. Adding or removing a field means changing that constant too.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&AISender::mRedLastCell>(*this, "mRedLastCell", kOut, 1);
        f.Add<&AISender::mBlueLastCell>(*this, "mBlueLastCell", kOut, 1);
        f.Add<&AISender::mElementLastCell>(*this, "mElementLastCell", kOut, 1);
        f.Add<&AISender::mOrangeLastCell>(*this, "mOrangeLastCell", kOut, 1);
        f.Add<&AISender::mGreenLastCell>(*this, "mGreenLastCell", kOut, 1);
        f.Add<&AISender::mElement2LastCell>(*this, "mElement2LastCell", kOut, 1);
        f.Add<&AISender::mRedLastDoor>(*this, "mRedLastDoor", kOut, 1);
        f.Add<&AISender::mBlueLastDoor>(*this, "mBlueLastDoor", kOut, 1);
        f.Add<&AISender::mElementLastDoor>(*this, "mElementLastDoor", kOut, 1);
        f.Add<&AISender::mOrangeLastDoor>(*this, "mOrangeLastDoor", kOut, 1);
        f.Add<&AISender::mGreenLastDoor>(*this, "mGreenLastDoor", kOut, 1);
        f.Add<&AISender::mElement2LastDoor>(*this, "mElement2LastDoor", kOut, 1);
        f.Add<&AISender::mRedLastPoint>(*this, "mRedLastPoint", kOut, 1);
        f.Add<&AISender::mBlueLastPoint>(*this, "mBlueLastPoint", kOut, 1);
        f.Add<&AISender::mElementLastPoint>(*this, "mElementLastPoint", kOut, 1);
        f.Add<&AISender::mOrangeLastPoint>(*this, "mOrangeLastPoint", kOut, 1);
        f.Add<&AISender::mGreenLastPoint>(*this, "mGreenLastPoint", kOut, 1);
        f.Add<&AISender::mElement2LastPoint>(*this, "mElement2LastPoint", kOut, 1);
        f.Add<&AISender::mRedValid>(*this, "mRedValid", kOut, 1);
        f.Add<&AISender::mBlueValid>(*this, "mBlueValid", kOut, 1);
        f.Add<&AISender::mElementValid>(*this, "mElementValid", kOut, 1);
        f.Add<&AISender::mOrangeValid>(*this, "mOrangeValid", kOut, 1);
        f.Add<&AISender::mGreenValid>(*this, "mGreenValid", kOut, 1);
        f.Add<&AISender::mElement2Valid>(*this, "mElement2Valid", kOut, 1);
        f.Add<&AISender::mLeader1Suspect>(*this, "mLeader1Suspect", kOut, 1);
        f.Add<&AISender::mLeader1Hostage>(*this, "mLeader1Hostage", kOut, 1);
        f.Add<&AISender::mLeader1Civilian>(*this, "mLeader1Civilian", kOut, 1);
        f.Add<&AISender::mLeader2Suspect>(*this, "mLeader2Suspect", kOut, 1);
        f.Add<&AISender::mLeader2Hostage>(*this, "mLeader2Hostage", kOut, 1);
        f.Add<&AISender::mLeader2Civilian>(*this, "mLeader2Civilian", kOut, 1);
        f.Add<&AISender::mRedCommand>(*this, "mRedCommand", kOut, 1);
        f.Add<&AISender::mBlueCommand>(*this, "mBlueCommand", kOut, 1);
        f.Add<&AISender::mElementCommand>(*this, "mElementCommand", kOut, 1);
        f.Add<&AISender::mOrangeCommand>(*this, "mOrangeCommand", kOut, 1);
        f.Add<&AISender::mGreenCommand>(*this, "mGreenCommand", kOut, 1);
        f.Add<&AISender::mElement2Command>(*this, "mElement2Command", kOut, 1);
        f.Add<&AISender::mRedCommandPoint>(*this, "mRedCommandPoint", kOut, 1);
        f.Add<&AISender::mBlueCommandPoint>(*this, "mBlueCommandPoint", kOut, 1);
        f.Add<&AISender::mElementCommandPoint>(*this, "mElementCommandPoint", kOut, 1);
        f.Add<&AISender::mOrangeCommandPoint>(*this, "mOrangeCommandPoint", kOut, 1);
        f.Add<&AISender::mGreenCommandPoint>(*this, "mGreenCommandPoint", kOut, 1);
        f.Add<&AISender::mElement2CommandPoint>(*this, "mElement2CommandPoint", kOut, 1);
        f.Add<&AISender::mRedCharacter>(*this, "mRedCharacter", kOut, 1);
        f.Add<&AISender::mBlueCharacter>(*this, "mBlueCharacter", kOut, 1);
        f.Add<&AISender::mElementCharacter>(*this, "mElementCharacter", kOut, 1);
        f.Add<&AISender::mOrangeCharacter>(*this, "mOrangeCharacter", kOut, 1);
        f.Add<&AISender::mGreenCharacter>(*this, "mGreenCharacter", kOut, 1);
        f.Add<&AISender::mElement2Character>(*this, "mElement2Character", kOut, 1);
        // The chosen modes are the only fields sent from client to server; their mAI counterparts
        // go out like the rest.
        f.Add<&AISender::mDynamicMode1>(*this, "mDynamicMode1", kIn, 1);
        f.Add<&AISender::mAIDynamicMode1>(*this, "mAIDynamicMode1", kOut, 1);
        f.Add<&AISender::mDynamicMode2>(*this, "mDynamicMode2", kIn, 1);
        f.Add<&AISender::mAIDynamicMode2>(*this, "mAIDynamicMode2", kOut, 1);
    });
    // No order is 1 rather than 0, so the commands need an explicit start value. ClearTeamStatus
    // leaves commands alone and would not supply it.
    for (NetVarU8* command : command_)
        StoreByte(*command, kCommandNone);
}

AISender::~AISender() {
    // Only a copy that went through ClientStart has registered itself. Each service is withdrawn
    // only if it is still this object, so one registered later by another sender stays in place.
    if (!serving_) return;
    if (TheAIStatusService() == this) SetAIStatusService(nullptr);
    if (TheAITeamStatus() == this) SetAITeamStatus(nullptr);
}

void AISender::Init(int32_t, int32_t, const EntityParams&) {
    for (int8_t team = 0; team < 6; ++team)
        ClearTeamStatus(team);
    // The start modes go out as part of the first state, not as changes queued after it.
    MissionQueries& q = TheMissionQueries();
    // The earlier setting is put back afterwards rather than simply switched on, so a caller that
    // had tracking off keeps it off.
    const bool tracking = TheEntityApp().IsChangeTrackingOn();
    q.SetChangeTracking(false);
    InitDynamicModes();
    q.SetChangeTracking(tracking);
}

void AISender::ClientStart() {
    // The modes are settled before the object is registered, so whoever asks the services finds
    // them already set.
    InitDynamicModes();
    SetAIStatusService(this);
    SetAITeamStatus(this);
    serving_ = true;
    DebugPrint("AI teams on the client: valid Red %d Blue %d Element %d Orange %d Green %d Element2 %d",
               mRedValid.value, mBlueValid.value, mElementValid.value, mOrangeValid.value, mGreenValid.value,
               mElement2Valid.value);
    // The start cells the manager cleared for the officers, as this client has them.
    std::string cleared;
    EntityHandle cursor;
    while (GameEntity* cell = cursor.NextClientEntityOfClass("cell")) {
        char value[8];
        // Only the first character of the field's text counts. Each name brings its own leading
        // space, which is why the format below has none after the colon.
        if (GetFieldText(cell->GetClassInfo(), *cell, "GoodCleared", value, sizeof value) && value[0] == '1')
            cleared += std::string(" ") + cell->GetName();
    }
    DebugPrint("AI cells cleared for the officers on the client:%s", cleared.c_str());
}

void AISender::UpdateRenderObject(float) {
    NoteTeamCommands();
    // Slot and magic together identify the suspect, so a reused slot with another magic is noted
    // again. Both start at 0, so a leader who has seen nobody yet produces no line.
    if (mLeader1Suspect.slot == notedSuspect_[0] && mLeader1Suspect.magic == notedSuspect_[1]) return;
    // Noted before the handle is resolved: a suspect that cannot be found yet is logged once with
    // an empty name and not retried on later frames.
    notedSuspect_[0] = mLeader1Suspect.slot;
    notedSuspect_[1] = mLeader1Suspect.magic;
    const GameEntity* seen = Resolve(mLeader1Suspect);
    // Client copies carry no names; on the host the server's character has it.
    const GameEntity* named = seen && TheServerGame() ? mLeader1Suspect.GetServerEntity() : seen;
    DebugPrint("AI leader 1 sees suspect '%s'", named ? named->GetName() : seen ? "?" : "");
}

// The client's copy notes each change of the teams' commands, with the
// element's last door, so that a scripted run can follow its orders.
void AISender::NoteTeamCommands() {
    int32_t commands[7];
    for (int team = 0; team < 6; ++team)
        commands[team] = command_[team]->value;
    // Packs the door handle into one number so that a single comparison covers it: slot 3 with
    // magic 7 gives 196615.
    commands[6] = mElementLastDoor.slot * 65536 + mElementLastDoor.magic;
    // The noted values start at -1, which no command byte can equal, so the first call logs in any
    // case.
    if (std::equal(commands, commands + 7, notedCommands_)) return;
    std::copy(commands, commands + 7, notedCommands_);
    const GameEntity* door = Resolve(mElementLastDoor);
    DebugPrint("AI team commands on the client: Red %d Blue %d Element %d Orange %d Green %d Element2 %d; "
               "Element's last door '%s'",
               commands[0], commands[1], commands[2], commands[3], commands[4], commands[5],
               door ? door->GetName() : "");
}

// The field already holds the client's value when this runs, so refusing means writing the old one
// back. The side is found by the address of the field, not by its name.
void AISender::CheckClientWrite(int32_t clientId, NetVar& var) {
    const int side = &var == &mDynamicMode1 ? 0 : &var == &mDynamicMode2 ? 1 : -1;
    if (side < 0) return;
    auto& mode = static_cast<NetVarU8&>(var);
    EntityServerGame* server = TheServerGame();
    GameEntity* character = server ? server->GetClientPlayerChar(clientId) : nullptr;
    // Role 0 leads the first side and role 5 the second. Without a server or a player character
    // nobody leads, and the write is refused.
    const bool leads = character && character->GetCurCharRole() == (side == 0 ? 0 : 5);
    if (leads && mode.value <= 1) {
        acceptedMode_[side] = mode.value;
        return;
    }
    char line[128];
    std::snprintf(line, sizeof line, "Dropping client %d's mode %d for side %d: %s", static_cast<int>(clientId),
                  static_cast<int>(mode.value), side + 1, leads ? "not 0 or 1" : "not that side's leader");
    TheEntityApp().ConsoleText(line);
    // With 1 accepted earlier, a client's 7 ends up as 1 again. last is set along with value so
    // that the two agree after the refusal.
    mode.value = mode.last = acceptedMode_[side];
}

EntityHandle& AISender::GetLastCellVar(int8_t team) {
    return *lastCell_[Read(team)];
}

EntityHandle& AISender::GetLastDoorVar(int8_t team) {
    return *lastDoor_[Read(team)];
}

// The number is cut to a signed byte before the range test: 258 becomes 2, 256 becomes 0 and reads
// Red, and 255 becomes -1 and falls back to the Element.
GVector AISender::GetLastPoint(int32_t team) {
    return lastPoint_[Read(Team8(team))]->value;
}

// Tests the handle alone. A cell can be recorded here and GetLastCell still return null if the
// handle no longer resolves.
bool AISender::HasLastCell(int8_t team) const {
    return lastCell_[Read(team)]->magic != 0;
}

GVector AISender::GetCommandPoint(int32_t team) const {
    return commandPoint_[Read(Team8(team))]->value;
}

// Roles 1-4 belong to the Red and Blue pairs and 6-9 to Orange and Green; other roles use the
// Element's point.
GVector AISender::GetRoleCommandPoint(int32_t role) const {
    int member = -1;
    int element = kTeamElement;
    switch (role) {
    case 1:
    case 2: member = kTeamRed; break;
    case 3:
    case 4: member = kTeamBlue; break;
    case 6:
    case 7: member = kTeamOrange, element = kTeamElement2; break;
    case 8:
    case 9: member = kTeamGreen, element = kTeamElement2; break;
    default: break;
    }
    // A pair's own order wins over its element's. Role 7 gets Orange's point while Orange has a
    // command, and Element2's once that command is kCommandNone. Testing member first keeps -1
    // from being used as an index.
    if (member >= 0 && command_[member]->value != kCommandNone) return commandPoint_[member]->value;
    return commandPoint_[element]->value;
}

int32_t AISender::GetCommand(int32_t team) {
    // The stored byte is read back as signed, so 255 comes out as -1.
    return static_cast<int8_t>(command_[Read(Team8(team))]->value);
}

GameEntity* AISender::Resolve(const EntityHandle& handle) {
    if (handle.magic == 0) return nullptr;
    // Where a client game exists its entity is preferred, even if a server runs in the same
    // process. A magic of 0 marks an unset handle and is not looked up.
    return TheClientGame() ? handle.GetClientEntity() : handle.GetServerEntity();
}

GameEntity* AISender::GetCharacter(int32_t team) {
    // There is no fallback to the Element here: -1 becomes 255 and gives null, although 258 still
    // wraps to 2.
    const auto byte = static_cast<uint8_t>(team);
    if (byte > 5) return nullptr;
    return Resolve(*character_[byte]);
}

bool AISender::IsTeamValid(int32_t team) {
    return valid_[Read(Team8(team))]->value != 0;
}

GameEntity* AISender::GetLastCell(int32_t team) {
    return Resolve(GetLastCellVar(Team8(team)));
}

GameEntity* AISender::GetLastDoor(int32_t team) {
    return Resolve(GetLastDoorVar(Team8(team)));
}

// The kinds have to match those in SetLeaderView. Only side 1 means the second leader; any other
// number reads the first.
GameEntity* AISender::GetLeaderTarget(int32_t side, int32_t kind) {
    const bool second = side == 1;
    switch (kind) {
    case 3: return Resolve(second ? mLeader2Suspect : mLeader1Suspect);
    case 4: return Resolve(second ? mLeader2Hostage : mLeader1Hostage);
    case 2: return Resolve(second ? mLeader2Civilian : mLeader1Civilian);
    default: return nullptr;
    }
}

void AISender::SetLeaderView(int32_t side, int32_t kind, GameEntity* entity) {
    const bool second = side == 1;
    EntityHandle* var = nullptr;
    switch (kind) {
    case 3: var = second ? &mLeader2Suspect : &mLeader1Suspect; break;
    case 4: var = second ? &mLeader2Hostage : &mLeader1Hostage; break;
    case 2: var = second ? &mLeader2Civilian : &mLeader1Civilian; break;
    default: return;
    }
    EntityHandle value;
    value.SetFromEntity(entity);
    // An unchanged view is left alone, so a caller may report the same target repeatedly without
    // marking the field as changed each time.
    if (value.slot == var->slot && value.magic == var->magic) return;
    StoreHandle(*var, value);
}

// Here any side but 0 means the second, unlike the leader views, where any side but 1 means the
// first. A side outside 0 and 1 would therefore mix the two.
int32_t AISender::GetAIDynamicMode(int32_t side) const {
    return side == 0 ? mAIDynamicMode1.value : mAIDynamicMode2.value;
}

int32_t AISender::GetDynamicMode(int32_t side) const {
    return side == 0 ? mDynamicMode1.value : mDynamicMode2.value;
}

void AISender::SetDynamicMode(int32_t mode, int32_t sideFlag) {
    const int side = sideFlag == 0 ? 0 : 1;
    StoreByte(side == 0 ? mDynamicMode1 : mDynamicMode2, static_cast<uint8_t>(mode));
    // Keeps the fallback in step, so a client write refused later returns to this mode and not to
    // an older one.
    acceptedMode_[side] = static_cast<uint8_t>(mode);
}

void AISender::SetLastLocation(const EntityHandle& cell, const EntityHandle& door, const GVector& point,
                               int8_t team) {
    // Read would turn a bad team into the Element; a write must not do that, or it would overwrite
    // the Element's record.
    if (!Writes(team)) return;
    StoreHandle(*lastCell_[team], cell);
    StoreHandle(*lastDoor_[team], door);
    StoreVector(*lastPoint_[team], point);
}

// Does no range check of its own, so callers must pass a team from 0 to 5. The command is cut to
// one byte.
void AISender::SetCommandFields(int team, const GVector& point, int32_t command, const EntityHandle& target) {
    StoreVector(*commandPoint_[team], point);
    StoreHandle(*character_[team], target);
    StoreByte(*command_[team], static_cast<uint8_t>(command));
}

void AISender::SetTeamCommand(const GVector& given, int32_t command, const EntityHandle& target, int8_t team,
                              uint8_t alsoMembers) {
    if (!Writes(team)) return;
    // The given point is ignored when the order is withdrawn, but the target is still stored as
    // passed.
    const GVector point = command == kCommandNone ? kUnsetPoint : given;
    SetCommandFields(team, point, command, target);
    if (!alsoMembers) return;
    // Orders spread downward only: with alsoMembers set, an element's order also replaces those of
    // its two pairs, while the flag has no effect for a pair.
    if (team == kTeamElement) {
        SetCommandFields(kTeamRed, point, command, target);
        SetCommandFields(kTeamBlue, point, command, target);
    } else if (team == kTeamElement2) {
        SetCommandFields(kTeamOrange, point, command, target);
        SetCommandFields(kTeamGreen, point, command, target);
    }
}

void AISender::SetTeamValid(uint8_t valid, int8_t team) {
    if (!Writes(team)) return;
    // Setting a team valid touches that team alone. Clearing Red also clears Blue but leaves the
    // Element valid, whereas clearing the Element takes both pairs with it.
    StoreByte(*valid_[team], valid);
    if (valid) return;
    // Clearing spreads inside the side: a pair cannot stand without its partner.
    switch (team) {
    case kTeamRed: StoreByte(mBlueValid, 0); break;
    case kTeamBlue: StoreByte(mRedValid, 0); break;
    case kTeamElement: StoreByte(mRedValid, 0), StoreByte(mBlueValid, 0); break;
    case kTeamOrange: StoreByte(mGreenValid, 0); break;
    case kTeamGreen: StoreByte(mOrangeValid, 0); break;
    // Only Element2 gets here, because Writes has already turned away numbers outside 0-5.
    default: StoreByte(mOrangeValid, 0), StoreByte(mGreenValid, 0); break;
    }
}

// The last point, the command and its target keep their values; readers are expected to go by the
// valid flag and the handles.
void AISender::ClearTeamStatus(int8_t team) {
    if (!Writes(team)) return;
    StoreHandle(*lastCell_[team], EntityHandle{});
    StoreHandle(*lastDoor_[team], EntityHandle{});
    StoreByte(*valid_[team], 0);
}

// Marks the AI's mode for the side as dynamic and leaves the mode chosen by the player's side
// untouched.
void AISender::GoDynamic(int32_t side) {
    const int first = side == 0 ? kTeamRed : kTeamOrange;
    StoreByte(side == 0 ? mAIDynamicMode1 : mAIDynamicMode2, 1);
    // Relies on each side's two pairs and its element having consecutive numbers: 0-2 for the
    // first side, 3-5 for the second.
    for (int team = first; team < first + 3; ++team) {
        const int32_t command = command_[team]->value;
        // Drops commands 28 to 31, the orders given at a door; others such as kCommandFallIn, 19,
        // stay in force. The command point and character are not reset.
        if (command >= kCommandStack && command <= kCommandMirror) StoreByte(*command_[team], kCommandNone);
    }
}

// Everything returns to 0 first, so the branches below only need to raise the sides that start
// dynamic and a repeated call leaves nothing over from before.
void AISender::InitDynamicModes() {
    StoreByte(mAIDynamicMode1, 0);
    StoreByte(mDynamicMode1, 0);
    StoreByte(mAIDynamicMode2, 0);
    StoreByte(mDynamicMode2, 0);
    // StoreByte does not touch the accepted modes, so they are reset here by hand; otherwise a
    // refused write could bring back a mode from before the reset.
    acceptedMode_[0] = acceptedMode_[1] = 0;
    MissionQueries& q = TheMissionQueries();
    // In a career game only the first side can start dynamic; the second stays at 0.
    if (IsCareerGame()) {
        if (!q.IsCareerStealthOn()) {
            StoreByte(mAIDynamicMode1, 1);
            SetDynamicMode(1, 0);
        }
        return;
    }
    // Outside team games both sides start dynamic and the side settings are not consulted. In a
    // team game each side follows its own: stealth 1 for side 0 and 0 for side 1 makes only the
    // second dynamic.
    const bool team = q.IsTeamGameType();
    if (!team || q.GetSideStealth(0) == 0) {
        StoreByte(mAIDynamicMode1, 1);
        SetDynamicMode(1, 0);
    }
    if (!team || q.GetSideStealth(1) == 0) {
        StoreByte(mAIDynamicMode2, 1);
        SetDynamicMode(1, 1);
    }
}
