#pragma once
// The map's AI marker entities: a waypoint node (a place characters walk to
// and through, with its stop, escape and cover marks and the nodes it sees
// or ignores) and a threat node (a place a threat is expected from).
#include "ai/nav/GridPoint.h"
#include "ai/nav/NavWorld.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

class waypointnode : public GameEntity, public NavWaypointEntity {
public:
    waypointnode();
    ENTITY_CLASS_OPERATIONS(sClass)
    // Reads the keys, then stands the node 11 grid units above the floor below it.
    void ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) override;

    GVector Pos() const override { return mPos.value; }
    uint8_t StopNode() const override { return mStopNode.value; }
    int32_t StopNodeRadius() const override { return mStopNodeRadius.value; }
    uint8_t EscapeNode() const override { return mEscapeNode.value; }
    uint8_t CoverNode() const override { return mCoverNode.value; }
    const char* ViewedList() const override { return mViewedList.value.Text(); }
    const char* IgnoredList() const override { return mIgnoredList.value.Text(); }
    const char* ConnectName() const override { return mConnectName.value.Text(); }
    void SetRecord(const GridPoint& point, uint16_t index) override {
        gridPos = point;
        recordIndex = index;
    }

    NetVarVector mPos;
    NetVarU8 mStopNode;
    NetVarInt mStopNodeRadius;
    NetVarU8 mEscapeNode;
    NetVarU8 mCoverNode;
    NetVarString mViewedList;
    NetVarString mIgnoredList;
    NetVarString mConnectName;
    GridPoint gridPos;
    uint16_t recordIndex = 0;

    static inline EntityClass<8> sClass{"waypointnode", 10010, "GameEntity"};
};

class threatnode : public GameEntity {
public:
    threatnode();
    ENTITY_CLASS_OPERATIONS(sClass)
    void ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) override;

    NetVarVector mPos;
    GridPoint gridPos;

    static inline EntityClass<1> sClass{"threatnode", 10020, "GameEntity"};
};
