#pragma once
// The order dispatch on the machine that runs the AI: turns an order's red and
// blue flags and the sender's side into one of the six teams and calls the AI
// manager's handler for the command.
#include <cstdint>

#include "engine/math/GVector.h"

struct TeamOrder;
class EntityHandle;
class GameEntity;

// Nothing without installed handlers (the AI is off); the order is then
// dropped with one console line.
void DispatchTeamOrder(const TeamOrder& order, int32_t red, int32_t blue, int32_t side, GameEntity* sender);

// The order as a client's character carries it. Fields a client could have
// sent wrong (a command outside 0-86, flags outside 0-15, a point that is not
// finite) drop the order with one console line; the rest goes to the dispatch.
void DispatchOrderFields(int32_t command, const EntityHandle& target, const EntityHandle& door, const GVector& point,
                         int32_t side, int32_t red, int32_t blue, GameEntity* sender);

// The one console line of an order that is dropped or refused: "Order %d dropped: %s".
void RefuseOrder(int32_t command, const char* why);

// Puts the dispatch behind the games' order service (the program does this at start).
void InstallTeamOrderDispatch();
void UninstallTeamOrderDispatch();
