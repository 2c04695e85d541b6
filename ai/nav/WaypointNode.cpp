/*
 * Registers the two marker entities and fills them from the map's spawn keys. The constructors
 * describe the fields sent from server to client; ParseSpawnKeys then writes them, noting each
 * change before the new value goes in. A waypoint is dropped to the floor in grid units and its
 * position written back, so the position sent is the grid one. A threat keeps its origin as given.
 */
#include "ai/nav/WaypointNode.h"

#include "ai/nav/GridQueries.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

// The names and numbers here are the same as those given to each class's sClass.
PluginRegistration<GameEntity, waypointnode> gWaypointNodeClass(kPluginEntity, "waypointnode", 10010);
PluginRegistration<GameEntity, threatnode> gThreatNodeClass(kPluginEntity, "threatnode", 10020);

template <class V, class T> void Write(V& var, const T& value) {
    var.NoticeChange();
    var.value = value;
}

// Null text is stored as an empty string.
void WriteText(NetVarString& var, const char* text) {
    var.NoticeChange();
    var.value.Assign(text ? text : "");
}

} // namespace

// The eight fields added match the count in EntityClass<8>.
waypointnode::waypointnode() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&waypointnode::mPos>(*this, "mPos", kModeServerToClient, 0);
        f.Add<&waypointnode::mStopNode>(*this, "mStopNode", kModeServerToClient, 0);
        f.Add<&waypointnode::mStopNodeRadius>(*this, "mStopNodeRadius", kModeServerToClient, 0);
        f.Add<&waypointnode::mEscapeNode>(*this, "mEscapeNode", kModeServerToClient, 0);
        f.Add<&waypointnode::mCoverNode>(*this, "mCoverNode", kModeServerToClient, 0);
        f.Add<&waypointnode::mViewedList>(*this, "mViewedList", kModeServerToClient, 0);
        f.Add<&waypointnode::mIgnoredList>(*this, "mIgnoredList", kModeServerToClient, 0);
        f.Add<&waypointnode::mConnectName>(*this, "mConnectName", kModeServerToClient, 0);
    });
}

// The connect name is the entity's own name, which other nodes' lists refer to; it has no key of
// its own.
void waypointnode::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    GVector origin{0, 0, 0};
    params.GetVector(origin, "Origin");
    Write(mPos, origin);
    WriteText(mConnectName, GetName());
    Write(mStopNode, static_cast<uint8_t>(params.GetInt("StopNode")));
    Write(mStopNodeRadius, params.GetInt("StopNodeRadius"));
    Write(mEscapeNode, static_cast<uint8_t>(params.GetInt("EscapeNode")));
    Write(mCoverNode, static_cast<uint8_t>(params.GetInt("CoverNode")));
    WriteText(mViewedList, params.GetString("VisibleNodes"));
    WriteText(mIgnoredList, params.GetString("IgnoredNodes"));
    WorldToGrid(mPos.value, gridPos);
    // An unset grid point has no height to trace from, so the drop is skipped.
    if (IsGridPointSet(gridPos)) {
        GridPoint below = gridPos;
        below.y -= 1000;
        uint32_t d = 0;
        uint8_t special = 0;
        // The trace gives the distance down to the floor. From height 200 with d 50 the floor is
        // at 150 and the node ends at 161.
        GridTrace(gridPos, below, false, d, special);
        // No floor within reach: the node ends far below, in no cell, and the validation reports it.
        int64_t y = int64_t(gridPos.y) + 11 - int64_t(d);
        // The sum is made in 64 bits and clamped before narrowing, because d is huge when nothing
        // was hit.
        gridPos.y = static_cast<int32_t>(y < -kGridInvalid + 1 ? -kGridInvalid + 1 : y);
    }
    GVector placed;
    GridToWorld(gridPos, placed);
    Write(mPos, placed);
}

threatnode::threatnode() {
    sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&threatnode::mPos>(*this, "mPos", kModeServerToClient, 0); });
}

// Unlike a waypoint, the threat is not dropped to the floor.
void threatnode::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    GVector origin{0, 0, 0};
    params.GetVector(origin, "Origin");
    Write(mPos, origin);
    WorldToGrid(mPos.value, gridPos);
}
