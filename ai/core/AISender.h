#pragma once
// The officer teams' status from the server to every client: per team where
// it last was, whether that place is usable, its command with the point and
// character the command is about; what each side's leader sees; and each
// side's stealth or dynamic mode. The client's copy serves the HUD.
#include <cstdint>

#include "ai/core/AITeamStatus.h"
#include "ai/core/AITeam.h"
#include "engine/math/GVector.h"
#include "game/entity/AIServices.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

inline constexpr int kAISenderFields = 52;
inline constexpr int32_t kCommandNone = 1;
inline constexpr int32_t kCommandFallIn = 19;
inline constexpr int32_t kCommandStack = 28;
inline constexpr int32_t kCommandTryDoor = 29;
inline constexpr int32_t kCommandPickLock = 30;
inline constexpr int32_t kCommandMirror = 31;

class AISender : public GameEntity, public AIStatusService, public AITeamStatusService {
public:
    AISender();
    ~AISender() override;
    ENTITY_CLASS_OPERATIONS(sClass)

    // Spawn: every team's status cleared and the start modes set; a run-time
    // entity's first update carries them.
    void Init(int32_t, int32_t, const EntityParams&) override;
    // The client's copy after its first state: its own start modes, and it serves the HUD.
    void ClientStart() override;
    // A side's chosen mode comes only from the client whose character leads that side, as 0 or 1.
    bool AcceptsClientWrites(int32_t clientId) const override { return clientId >= 0; }
    void CheckClientWrite(int32_t clientId, NetVar& var) override;
    // The client's copy notes in the debug log whom the first side's leader sees.
    void UpdateRenderObject(float elapsed) override;

    // Teams outside 0-5 read the Element's; setters ignore them.
    EntityHandle& GetLastCellVar(int8_t team);
    EntityHandle& GetLastDoorVar(int8_t team);
    bool HasLastCell(int8_t team) const;
    GVector GetCommandPoint(int32_t team) const override;
    GVector GetRoleCommandPoint(int32_t role) const;
    void SetLastLocation(const EntityHandle& cell, const EntityHandle& door, const GVector& point, int8_t team);
    void SetTeamCommand(const GVector& point, int32_t command, const EntityHandle& target, int8_t team,
                        uint8_t alsoMembers);
    void SetTeamValid(uint8_t valid, int8_t team);
    void ClearTeamStatus(int8_t team);
    void GoDynamic(int32_t side);
    void InitDynamicModes();
    // The side's leader view: kind 3 suspect, 4 hostage, 2 civilian; null clears it.
    void SetLeaderView(int32_t side, int32_t kind, GameEntity* entity);

    // AIStatusService (the client's HUD): side 0 or 1.
    // Side flag 0: mDynamicMode1; any other: mDynamicMode2.
    void SetDynamicMode(int32_t mode, int32_t sideFlag) override;
    int32_t GetAIDynamicMode(int32_t side) const override;
    int32_t GetDynamicMode(int32_t side) const override;

    // AITeamStatusService; team numbers are taken as signed 8-bit ones.
    int32_t GetCommand(int32_t team) override;
    // None for a team above 5 as an unsigned byte (so also for a negative one) or an unset handle.
    GameEntity* GetCharacter(int32_t team) override;
    GameEntity* GetLastCell(int32_t team) override;
    GameEntity* GetLastDoor(int32_t team) override;
    GVector GetLastPoint(int32_t team) override;
    bool IsTeamValid(int32_t team) override;
    GameEntity* GetLeaderTarget(int32_t side, int32_t kind) override;
    GVector GetCommandPointForSquadPosition(int32_t role) const override { return GetRoleCommandPoint(role); }

    EntityHandle mRedLastCell, mBlueLastCell, mElementLastCell, mOrangeLastCell, mGreenLastCell, mElement2LastCell;
    EntityHandle mRedLastDoor, mBlueLastDoor, mElementLastDoor, mOrangeLastDoor, mGreenLastDoor, mElement2LastDoor;
    NetVarVector mRedLastPoint, mBlueLastPoint, mElementLastPoint, mOrangeLastPoint, mGreenLastPoint,
        mElement2LastPoint;
    NetVarU8 mRedValid, mBlueValid, mElementValid, mOrangeValid, mGreenValid, mElement2Valid;
    EntityHandle mLeader1Suspect, mLeader1Hostage, mLeader1Civilian, mLeader2Suspect, mLeader2Hostage,
        mLeader2Civilian;
    NetVarU8 mRedCommand, mBlueCommand, mElementCommand, mOrangeCommand, mGreenCommand, mElement2Command;
    NetVarVector mRedCommandPoint, mBlueCommandPoint, mElementCommandPoint, mOrangeCommandPoint,
        mGreenCommandPoint, mElement2CommandPoint;
    EntityHandle mRedCharacter, mBlueCharacter, mElementCharacter, mOrangeCharacter, mGreenCharacter,
        mElement2Character;
    NetVarU8 mDynamicMode1, mAIDynamicMode1, mDynamicMode2, mAIDynamicMode2;

    static inline EntityClass<kAISenderFields> sClass{"AISender", 10030, "GameEntity"};

private:
    static int8_t Team8(int32_t team) { return static_cast<int8_t>(team); }
    static int Read(int8_t team) { return team >= 0 && team <= 5 ? team : 2; }
    static bool Writes(int8_t team) { return team >= 0 && team <= 5; }
    void SetCommandFields(int team, const GVector& point, int32_t command, const EntityHandle& target);
    static GameEntity* Resolve(const EntityHandle& handle);

    EntityHandle* lastCell_[6];
    EntityHandle* lastDoor_[6];
    NetVarVector* lastPoint_[6];
    NetVarU8* valid_[6];
    NetVarU8* command_[6];
    NetVarVector* commandPoint_[6];
    EntityHandle* character_[6];
    // The side modes as last set here or accepted from the leader's client.
    uint8_t acceptedMode_[2] = {0, 0};
    bool serving_ = false;
    int32_t notedSuspect_[2] = {0, 0};
    void NoteTeamCommands();
    int32_t notedCommands_[7] = {-1, -1, -1, -1, -1, -1, -1};
};

