/*
 * Holds the one installed status service as a bare, unowned pointer.
 */
#include "ai/core/AITeamStatus.h"

namespace {
AITeamStatusService* gStatus = nullptr;
} // namespace

void SetAITeamStatus(AITeamStatusService* status) {
    gStatus = status;
}

AITeamStatusService* TheAITeamStatus() {
    return gStatus;
}
