/*
 * Keeps one global pointer for each of three AI services. The setters only replace the pointer:
 * they take no lock and delete nothing, so ownership stays with the installer.
 */
#include "game/entity/AIServices.h"

namespace {
AIManagerService* gManager = nullptr;
AIStatusService* gStatus = nullptr;
TeamOrderDispatch* gDispatch = nullptr;
} // namespace

void SetAIManagerService(AIManagerService* manager) {
    gManager = manager;
}

AIManagerService* TheAIManagerService() {
    return gManager;
}

void SetAIStatusService(AIStatusService* status) {
    gStatus = status;
}

AIStatusService* TheAIStatusService() {
    return gStatus;
}

void SetTeamOrderDispatch(TeamOrderDispatch* dispatch) {
    gDispatch = dispatch;
}

TeamOrderDispatch* TheTeamOrderDispatch() {
    return gDispatch;
}
