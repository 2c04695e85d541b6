// The door's side of breaching: the least the tactical items need for now. A
// charge is placed on a shut door that takes one and sets the door open fast
// when it goes off; shots pass as they do through any solid.
#include "game/entity/EntityMessage.h"
#include "game/level/Door.h"

bool door::CanPlaceSemtex() const {
    return mState.value == kDoorShut && !(mFlags.value & kDoorNoCharge);
}

void door::Shot(const TraceResult& hit, ShotPath& shot) {
    actor::Shot(hit, shot);
}

void door::PlaceSemtex(const GVector&) {
    if (!CanPlaceSemtex()) {
        Log("Attempt to place semtex on non-semtexable door");
        return;
    }
    Log("Placed semtex");
    mSemtexPlaced.value = 1;
    mSemtexPlaced.NoticeChange();
}

void door::BlowSemtex() {
    if (!mSemtexPlaced.value) {
        Log("Semtex not placed");
        return;
    }
    mSemtexPlaced.value = 0;
    mSemtexPlaced.NoticeChange();
    Log("Blowing semtex");
    Breach();
}

void door::Breach() {
    Unlock();
    Open(1);
}

void door::OnEntityMessage(const EntityMessage& message) {
    if (message.code == 2) Breach();
}
