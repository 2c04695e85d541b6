#include "game/app/SessionStart.h"

namespace {
SessionService* gSession = nullptr;
}

SessionService* TheSessionService() {
    return gSession;
}
void SetSessionService(SessionService* service) {
    gSession = service;
}

void TakePendingTransports(SessionStartParams&) {}
