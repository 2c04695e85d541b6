#include <algorithm>
#include <cstring>

#include "engine/Memory.h"
#include "engine/SortedIndex.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/OfficerProfile.h"
#include "game/data/CamoDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/MPModelDataTable.h"

namespace {

// The default magazine count of one of a gun's two ammunition slots, from the pair of its kind.
int32_t DefaultCount(const GunData& gun, int32_t which) {
    const AmmoSlot& slot = which == 0 ? gun.primary : gun.secondary;
    return gun.kind == 2 ? slot.countB : slot.countA;
}

int32_t GunTotal(const GunData* gun) {
    return gun ? DefaultCount(*gun, 0) + DefaultCount(*gun, 1) : 0;
}

const GunData* Gun(int32_t index) {
    GunDataTable* guns = GetGunTable();
    return guns && index >= 0 && index < guns->Count() ? guns->GetEntry(index) : nullptr;
}

const MPModelData* Model(int32_t index) {
    MPModelDataTable* models = GetMPModelTable();
    return models && index >= 0 && index < models->Count() ? models->GetEntry(index) : nullptr;
}

const CamoData* Camo(int32_t index) {
    CamoDataTable* camos = GetCamoTable();
    return camos && index >= 0 && index < camos->Count() ? camos->GetEntry(index) : nullptr;
}

// The first gun of the table that is a primary (long) gun or a sidearm; 0 when none.
int32_t FirstGun(bool primary) {
    GunDataTable* guns = GetGunTable();
    for (int32_t i = 0; guns && i < guns->Count(); ++i) {
        const GunData* gun = guns->GetEntry(i);
        if (gun && (gun->kind != 0) == primary) return i;
    }
    return 0;
}

} // namespace

PlayerInfo::~PlayerInfo() {
    delete[] missionNames;
}

void PlayerInfo::ReleaseTransports() {
    for (auto& transport : transports)
        transport.Reset();
}

void PlayerInfo::Set(const char* newName, int32_t newClientId, int32_t newSlot, int32_t newRace, int32_t newPlayerId,
                     int32_t extraId, uint32_t newRoutingId, uint8_t newFirewall, int32_t newLocal) {
    ReleaseTransports();
    name.Assign(newName);
    clientId = newClientId;
    slot = newSlot;
    race = newRace;
    playerId = newPlayerId;
    secondAddress = extraId;
    routingId = newRoutingId;
    firewall = newFirewall;
    local = newLocal;
    status = 0;
    ping = 0;
    lastPingReply = 0;
    lastPingSent = 0;
    kept = 0;
    left = 0;
    computer = 0;
    missionCounters[0] = missionCounters[1] = 0;
    if (!local) {
        loadout[kFlashbangs] = loadout[kGasGrenades] = loadout[kC2Charges] = 10;
        loadout[kModel] = 0;
        loadout[kCamo] = 0;
        loadout[kPrimaryGun] = static_cast<uint16_t>(FirstGun(true));
        loadout[kSecondaryGun] = static_cast<uint16_t>(FirstGun(false));
        if (clientId == -1) {
            computer = 1;
            for (int32_t gunWord : {kPrimaryGun, kSecondaryGun}) {
                const GunData* gun = Gun(loadout[gunWord]);
                loadout[gunWord + 1] = static_cast<uint16_t>(gun ? DefaultCount(*gun, 0) : 0);
                loadout[gunWord + 2] = static_cast<uint16_t>(gun ? DefaultCount(*gun, 1) : 0);
            }
        }
        if (setup) setup->SetPlayerSlot(*this, slot);
    } else {
        LoadLoadoutFromProfile();
    }
    SetMissionNames(nullptr, 0);
}

void PlayerInfo::CopyFrom(const PlayerInfo& other) {
    if (&other == this) return;
    ReleaseTransports();
    name = other.name;
    clientId = other.clientId;
    slot = other.slot;
    race = other.race;
    status = other.status;
    local = other.local;
    kept = other.kept;
    routingId = other.routingId;
    firewall = other.firewall;
    ready = other.ready;
    std::copy(std::begin(other.loadout), std::end(other.loadout), loadout);
    computer = other.computer;
    firstSide = other.firstSide;
    left = other.left;
    missionCounters[0] = missionCounters[1] = 0;
    if (local)
        LoadLoadoutFromProfile();
    else if (setup)
        setup->SetPlayerSlot(*this, slot);
    delete[] missionNames;
    missionNames = nullptr;
    missionNameCount = 0;
    if (other.missionNameCount > 0 && other.missionNames) {
        missionNames = new char[static_cast<size_t>(other.missionNameCount) * kMissionNameSize];
        std::memcpy(missionNames, other.missionNames, static_cast<size_t>(other.missionNameCount) * kMissionNameSize);
        missionNameCount = other.missionNameCount;
    }
}

void PlayerInfo::SetLocal(int32_t flag) {
    local = flag;
    if (!flag) return;
    LoadLoadoutFromProfile();
    if (setup) setup->SetPlayerSlot(*this, slot);
}

void PlayerInfo::LoadLoadoutFromProfile() {
    OfficerProfile* active = local ? TheSetupLinks().GetActiveProfile() : nullptr;
    if (!active) return;
    // The setters write back into the profile: work from a copy of what it held.
    const OfficerProfile profile = *active;
    int32_t firstPrimary = -1, firstSidearm = -1, namedPrimary = -1, namedSidearm = -1;
    GunDataTable* guns = GetGunTable();
    for (int32_t i = 0; guns && i < guns->Count(); ++i) {
        const GunData* gun = guns->GetEntry(i);
        if (!gun) continue;
        const bool primary = gun->kind != 0;
        int32_t& first = primary ? firstPrimary : firstSidearm;
        int32_t& named = primary ? namedPrimary : namedSidearm;
        if (first < 0) first = i;
        if (named < 0 && CompareNoCase(gun->name.Text(), (primary ? profile.gun1 : profile.gun2).Text()) == 0)
            named = i;
    }
    SetPrimaryGun(namedPrimary >= 0 ? namedPrimary : std::max(firstPrimary, 0));
    SetSecondaryGun(namedSidearm >= 0 ? namedSidearm : std::max(firstSidearm, 0));
    if (namedPrimary >= 0) {
        SetPrimaryAmmo1(profile.ammo11);
        SetPrimaryAmmo2(profile.ammo12);
    }
    if (namedSidearm >= 0) {
        SetSecondaryAmmo1(profile.ammo21);
        SetSecondaryAmmo2(profile.ammo22);
    }
    SetFlashbangs(profile.flashbangs);
    SetGasGrenades(profile.csGas);
    SetC2Count(profile.c2);
    int32_t wanted = loadout[kModel];
    if (MPModelDataTable* models = GetMPModelTable()) {
        for (int32_t i = 0; i < models->Count(); ++i) {
            const MPModelData* model = models->GetEntry(i);
            if (model && CompareNoCase(model->modelName.Text(), profile.skin.Text()) == 0) {
                wanted = i;
                SetModel(i);
                break;
            }
        }
    }
    if (loadout[kModel] != wanted) return;
    const MPModelData* model = Model(loadout[kModel]);
    CamoDataTable* camos = GetCamoTable();
    for (int32_t i = 0; model && camos && i < camos->Count(); ++i) {
        const CamoData* camo = camos->GetEntry(i);
        if (camo && camo->teamCode == model->teamCode && CompareNoCase(camo->name.Text(), profile.camo.Text()) == 0) {
            SetCamo(i);
            break;
        }
    }
}

void PlayerInfo::StoreGun(int32_t gunWord, int32_t gun) {
    loadout[gunWord] = static_cast<uint16_t>(gun);
    const GunData* data = Gun(gun);
    WriteProfile(gunWord);
    if (gunWord == kPrimaryGun) {
        SetPrimaryAmmo1(data ? DefaultCount(*data, 0) : 0);
        SetPrimaryAmmo2(data ? DefaultCount(*data, 1) : 0);
    } else {
        SetSecondaryAmmo1(data ? DefaultCount(*data, 0) : 0);
        SetSecondaryAmmo2(data ? DefaultCount(*data, 1) : 0);
    }
}

void PlayerInfo::SetAmmo(int32_t gunWord, int32_t word, int32_t otherWord, int32_t count) {
    const int32_t total = GunTotal(Gun(loadout[gunWord]));
    int32_t value = std::min(count, total);
    if (value < 1) value = 0;
    loadout[word] = static_cast<uint16_t>(value);
    if (value + loadout[otherWord] > total) loadout[otherWord] = static_cast<uint16_t>(total - value);
    WriteProfile(word);
    WriteProfile(otherWord);
}

void PlayerInfo::SetPrimaryGun(int32_t gun) {
    StoreGun(kPrimaryGun, gun);
}
void PlayerInfo::SetPrimaryAmmo1(int32_t count) {
    SetAmmo(kPrimaryGun, kPrimaryAmmo1, kPrimaryAmmo2, count);
}
void PlayerInfo::SetPrimaryAmmo2(int32_t count) {
    SetAmmo(kPrimaryGun, kPrimaryAmmo2, kPrimaryAmmo1, count);
}
void PlayerInfo::SetSecondaryGun(int32_t gun) {
    StoreGun(kSecondaryGun, gun);
}
void PlayerInfo::SetSecondaryAmmo1(int32_t count) {
    SetAmmo(kSecondaryGun, kSecondaryAmmo1, kSecondaryAmmo2, count);
}
void PlayerInfo::SetSecondaryAmmo2(int32_t count) {
    SetAmmo(kSecondaryGun, kSecondaryAmmo2, kSecondaryAmmo1, count);
}

void PlayerInfo::SetFlashbangs(int32_t count) {
    loadout[kFlashbangs] = static_cast<uint16_t>(std::clamp(count, 1, 19));
    if (loadout[kFlashbangs] + loadout[kGasGrenades] > 20) loadout[kGasGrenades] = 20 - loadout[kFlashbangs];
    WriteProfile(kFlashbangs);
    WriteProfile(kGasGrenades);
}

void PlayerInfo::SetGasGrenades(int32_t count) {
    loadout[kGasGrenades] = static_cast<uint16_t>(std::clamp(count, 1, 19));
    if (loadout[kFlashbangs] + loadout[kGasGrenades] > 20) loadout[kFlashbangs] = 20 - loadout[kGasGrenades];
    WriteProfile(kFlashbangs);
    WriteProfile(kGasGrenades);
}

void PlayerInfo::SetC2Count(int32_t count) {
    loadout[kC2Charges] = static_cast<uint16_t>(std::clamp(count, 1, 10));
    WriteProfile(kC2Charges);
}

void PlayerInfo::SetModel(int32_t index) {
    MPModelDataTable* models = GetMPModelTable();
    if (!models || index < 0 || index >= models->Count()) return;
    const int32_t type = setup ? setup->gameType
                               : (IsCoopGameType()         ? kGameCoop
                                  : IsTeamDeathmatchGame() ? kGameTeamDeathmatch
                                                           : kGameFreeForAll);
    const bool firstSideSlot = slot < 5;
    // Which team code the side needs: 1 any non-zero code, 0 code 0, -1 any model.
    int32_t need = -1;
    if (type == kGameCoop || (type == kGameTeamDeathmatch && firstSideSlot))
        need = 1;
    else if (type == kGameTeamDeathmatch)
        need = 0;
    int32_t chosen = index;
    const auto fits = [&](int32_t i) {
        const MPModelData* model = models->GetEntry(i);
        return model && (model->teamCode != 0) == (need == 1);
    };
    if (need >= 0 && !fits(index)) {
        chosen = 0;
        for (int32_t i = 0; i < models->Count(); ++i) {
            if (!fits(i)) continue;
            chosen = i;
            break;
        }
    }
    const MPModelData* previous = Model(loadout[kModel]);
    const MPModelData* model = models->GetEntry(chosen);
    loadout[kModel] = static_cast<uint16_t>(chosen);
    const bool sideChanged = previous && model && (previous->teamCode != 0) != (model->teamCode != 0);
    if ((sideChanged || chosen != index) && model) {
        CamoDataTable* camos = GetCamoTable();
        for (int32_t i = 0; camos && i < camos->Count(); ++i) {
            const CamoData* camo = camos->GetEntry(i);
            if (!camo || camo->teamCode != model->teamCode) continue;
            SetCamo(i);
            break;
        }
    }
    if (type == kGameTeamDeathmatch) firstSide = firstSideSlot ? 1 : 0;
    WriteProfile(kModel);
}

void PlayerInfo::SetCamo(int32_t camo) {
    loadout[kCamo] = static_cast<uint16_t>(camo);
    WriteProfile(kCamo);
}

void PlayerInfo::WriteProfile(int32_t word) {
    OfficerProfile* profile = local ? TheSetupLinks().GetActiveProfile() : nullptr;
    if (!profile) return;
    const int32_t value = loadout[word];
    switch (word) {
    case kPrimaryGun:
        profile->gun1.Assign(Gun(value) ? Gun(value)->name.Text() : nullptr);
        break;
    case kPrimaryAmmo1:
        profile->ammo11 = value;
        break;
    case kPrimaryAmmo2:
        profile->ammo12 = value;
        break;
    case kSecondaryGun:
        profile->gun2.Assign(Gun(value) ? Gun(value)->name.Text() : nullptr);
        break;
    case kSecondaryAmmo1:
        profile->ammo21 = value;
        break;
    case kSecondaryAmmo2:
        profile->ammo22 = value;
        break;
    case kFlashbangs:
        profile->flashbangs = value;
        break;
    case kGasGrenades:
        profile->csGas = value;
        break;
    case kC2Charges:
        profile->c2 = value;
        break;
    case kModel:
        profile->skin.Assign(Model(value) ? Model(value)->modelName.Text() : nullptr);
        break;
    case kCamo:
        profile->camo.Assign(Camo(value) ? Camo(value)->name.Text() : nullptr);
        break;
    default:
        break;
    }
}

void PlayerInfo::SetMissionNames(const char* const* names, int32_t count) {
    delete[] missionNames;
    missionNames = nullptr;
    missionNameCount = 0;
    if (!names || count <= 0) return;
    missionNames = new char[static_cast<size_t>(count) * kMissionNameSize]();
    for (int32_t i = 0; i < count; ++i)
        if (names[i]) std::strncpy(missionNames + i * kMissionNameSize, names[i], kMissionNameSize - 1);
    missionNameCount = count;
}

bool PlayerInfo::HasMission(const char* missionName) const {
    if (local) return true;
    if (!missionName || !missionNames) return false;
    for (int32_t i = 0; i < missionNameCount; ++i)
        if (CompareNoCase(missionNames + i * kMissionNameSize, missionName) == 0) return true;
    return false;
}
