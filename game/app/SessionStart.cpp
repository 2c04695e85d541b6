/*
 * Keeps two things between screens: the installed session service and up to three transports
 * waiting for a session to take them. Parking, taking and releasing work on the same three slots,
 * so a second take finds them empty.
 */
#include "game/app/SessionStart.h"

namespace {
SessionService* gSession = nullptr;
TransportRef<NetTransport> gPending[3];
} // namespace

SessionService* TheSessionService() {
    return gSession;
}
// The pointer is only borrowed; nothing here deletes the service.
void SetSessionService(SessionService* service) {
    gSession = service;
}

void TakePendingTransports(SessionStartParams& record) {
    record.firstLink = std::move(gPending[0]);
    record.secondLink = std::move(gPending[1]);
    record.hostLink = std::move(gPending[2]);
}

void ParkPendingTransports(TransportRef<NetTransport> first, TransportRef<NetTransport> second,
                           TransportRef<NetTransport> third) {
    gPending[0] = std::move(first);
    gPending[1] = std::move(second);
    gPending[2] = std::move(third);
}

bool HasPendingTransports() {
    return gPending[0] || gPending[1] || gPending[2];
}

void ReleasePendingTransports() {
    for (auto& pending : gPending)
        pending.Reset();
}
