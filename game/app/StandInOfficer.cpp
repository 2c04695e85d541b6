/*
 * Keeps an officer's state in replicated variables and marks them changed when the server or the
 * controlling client alters them. The constructor registers the fields and sets defaults,
 * ParseSpawnKeys overwrites some from the map's keys, and Init then marks the server's fields so
 * that the starting state goes out. After that most setters go through Store, which stays quiet
 * when nothing changed, while SetPos marks the position each time.
 */
#include "game/app/StandInOfficer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/EngineUtils.h"
#include "game/entity/EntityParams.h"
#include "game/entity/WireBytes.h"

namespace {

// Equal values cause no notice, which spares the network repeats. A NaN compares unequal to
// itself, so storing one gives a notice each time.
template <class Var, class Value> void Store(Var& var, Value value) {
    if (var.value == value) return;
    var.value = value;
    var.NoticeChange();
}

} // namespace

StandInOfficer::StandInOfficer() {
    // The eleven fields added here match the 11 in sClass's type. The mode gives the direction:
    // the last two travel from client to server, the others from server to client.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&StandInOfficer::mPos>(*this, "mPos", kModeServerToClient, 0);
        f.Add<&StandInOfficer::mCharHeading>(*this, "mCharHeading", kModeServerToClient, 0);
        f.Add<&StandInOfficer::mHealth>(*this, "mHealth", kModeServerToClient, 1);
        f.Add<&StandInOfficer::mVisible>(*this, "mVisible", kModeServerToClient, 1);
        f.Add<&StandInOfficer::mControllingID>(*this, "mControllingID", kModeServerToClient, 1);
        f.Add<&StandInOfficer::mIsClientControlled>(*this, "mIsClientControlled", kModeServerToClient, 1);
        f.Add<&StandInOfficer::mRespawned>(*this, "mRespawned", kModeServerToClient, 1);
        f.Add<&StandInOfficer::mCharID>(*this, "mCharID", kModeServerToClient, 1);
        f.Add<&StandInOfficer::mRespawnPos>(*this, "mRespawnPos", kModeServerToClient, 1);
        f.Add<&StandInOfficer::mClientRequestID>(*this, "mClientRequestID", kModeClientToServer, 1);
        f.Add<&StandInOfficer::mKillMeNow>(*this, "mKillMeNow", kModeClientToServer, 1);
    });
    mHealth.value = 100;
    mVisible.value = 1;
    mControllingID.value = 10;
    mClientRequestID.value = 255;
    mCharID.value = 255;
}

// Values are written without a notice, since Init marks them afterwards. The respawn place starts
// as the spawn place. A slot from 0 to 254 is kept; a missing, negative or larger one becomes 255,
// which GetRosterSlot reports as -1.
void StandInOfficer::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "Origin");
    mRespawnPos.value = mPos.value;
    mCharHeading.value = params.GetFloat("Angle");
    aimHeading_ = mCharHeading.value;
    int found = 0;
    const int32_t slot = params.GetInt("Position", &found);
    mCharID.value = found && slot >= 0 && slot < 255 ? static_cast<uint8_t>(slot) : 255;
}

// Store would skip values that still equal their defaults, so each variable is marked directly.
// The two client-written fields are left out.
void StandInOfficer::Init(int32_t, int32_t, const EntityParams&) {
    for (NetVar* var : std::initializer_list<NetVar*>{&mPos, &mCharHeading, &mHealth, &mVisible, &mControllingID,
                                                      &mIsClientControlled, &mRespawned, &mCharID, &mRespawnPos})
        var->NoticeChange();
}

void StandInOfficer::SetPos(const GVector& p) {
    mPos.value = p;
    mPos.NoticeChange();
}

void StandInOfficer::SetControllingID(int32_t id) {
    Store(mControllingID, static_cast<uint8_t>(id));
}

void StandInOfficer::SetClientControlled(bool on) {
    Store(mIsClientControlled, static_cast<uint8_t>(on ? 1 : 0));
}

// The bits are kept unsigned and GetHealth reads them back as signed: -5 is stored as 65531 and
// returns as -5.
void StandInOfficer::SetHealth(int16_t health) {
    Store(mHealth, static_cast<uint16_t>(health));
}

void StandInOfficer::SetCharVisible(bool visible) {
    Store(mVisible, static_cast<uint8_t>(visible ? 1 : 0));
}

void StandInOfficer::Evacuate() {
    evacuated_ = true;
    SetCharVisible(false);
    SetClientControlled(false);
    SetControllingID(10);
}

void StandInOfficer::SetCharHeading(float heading) {
    Store(mCharHeading, heading);
}

void StandInOfficer::SetClientRequestID(int32_t id) {
    Store(mClientRequestID, static_cast<uint8_t>(id));
}

void StandInOfficer::SetKillMeNow(uint8_t value) {
    Store(mKillMeNow, value);
}

// Reads three floats from the first 12 bytes, which the caller must provide. One bad coordinate
// refuses the whole point and the old position stays. The finite test is needed because a NaN
// would pass the limit comparison; exactly kWorldLimit is accepted.
void StandInOfficer::ApplyClientUpdate(const uint8_t* record) {
    const GVector p = {GetF32(record), GetF32(record + 4), GetF32(record + 8)};
    for (float v : {p.x, p.y, p.z})
        if (!std::isfinite(v) || std::fabs(v) > kWorldLimit) return;
    SetPos(p);
}

int StandInOfficer::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1 && StrEqualNoCase(words[0], "downed")) {
        SetHealth(0);
        return 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}
