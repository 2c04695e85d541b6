#pragma once
// The AI manager's order handlers as the order dispatch calls them. The AI
// manager implements them and installs itself while it exists; with none
// installed there is no AI, and the dispatch drops every order.
#include <cstdint>

struct TeamOrder;
class GameEntity;

class TeamOrderHandlerService {
public:
    virtual ~TeamOrderHandlerService() = default;

    // The side's AI goes dynamic (through the AI status entity, when the manager
    // has one); the manager notes the side as compromised and when.
    virtual void MarkSideCompromised(int32_t side) = 0;

    // Team orders: the team 0-5, the order and a start delay in seconds.
    virtual void OrderClearRoom(int32_t team, const TeamOrder& order, int32_t bang, int32_t gas, float delay) = 0;
    virtual void OrderSearchLeft(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderSearchRight(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderCover(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderFallIn(int32_t team, float delay) = 0;
    virtual void OrderDeployChem(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderDeployC2(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderDeployBang(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderDeployGas(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderDeploySlug(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderDisable(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderRestrain(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderStack(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderTryDoor(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderMirror(int32_t team, const TeamOrder& order, float delay) = 0;
    virtual void OrderStackClear(int32_t team, const TeamOrder& order, int32_t gas, float delay) = 0;
    virtual void OrderCleared(int32_t team, const TeamOrder& order, GameEntity* sender) = 0;

    // Reports about the order's target.
    virtual void ReportCompliance(const TeamOrder& order, GameEntity* sender) = 0;
    virtual void ReportDown(const TeamOrder& order, GameEntity* sender) = 0;
    virtual void OrderEvacuate(const TeamOrder& order, GameEntity* sender) = 0;
    virtual void ReportNeutralized(const TeamOrder& order, GameEntity* sender) = 0;
    virtual void ReportContact(const TeamOrder& order) = 0;

    // Reports of the sender's own officer and its team.
    virtual void OfficerInPosition(GameEntity* sender) = 0;
    virtual void OfficerAbortOrder(GameEntity* sender) = 0;
    virtual void OfficerCompleteOrder(GameEntity* sender) = 0;
    virtual void OfficerAnswer(GameEntity* sender, int32_t refused, int32_t doorKind) = 0;
};

// Null uninstalls; null while nothing is installed.
void SetTeamOrderHandlers(TeamOrderHandlerService* handlers);
TeamOrderHandlerService* TheTeamOrderHandlers();
