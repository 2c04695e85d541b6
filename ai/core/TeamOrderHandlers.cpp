/*
 * Keeps the installed handler as a plain pointer; installing another replaces it without deleting.
 */
#include "ai/core/TeamOrderHandlers.h"

namespace {
TeamOrderHandlerService* gHandlers = nullptr;
} // namespace

void SetTeamOrderHandlers(TeamOrderHandlerService* handlers) {
    gHandlers = handlers;
}

TeamOrderHandlerService* TheTeamOrderHandlers() {
    return gHandlers;
}
