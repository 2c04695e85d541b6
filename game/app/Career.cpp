/*
 * Keeps the squad side of a career: who leads, which element is chosen, who fills the four team
 * roles, and what each loadout carries. Callers pass an officer number, and GetOfficerSlot turns
 * it into an index of officers_, so the getters, the setters and role assignment follow the
 * current leader, element and roles. Changing the leader or element recomputes the other and
 * refills the roles, so manual role assignments must come after it. Loadouts are addressed
 * separately, by numbers 68 to 72 and an item code.
 */
#include "game/app/Career.h"

#include <algorithm>
#include <vector>

#include "engine/EngineUtils.h"
#include "game/app/CareerWorld.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/data/ExcMissionDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/MODataTable.h"
#include "game/data/Random.h"
#include "game/data/ValorDataTable.h"

namespace {

constexpr int32_t kPlayerLoadout = 68;
constexpr int32_t kFirstRole = 69;
constexpr int32_t kLastRole = 72;
constexpr int32_t kFirstPosition = 78;
constexpr int32_t kLastPosition = 85;
// Leaders are records 7 to 18, two to an element: 7 and 8 lead element 1, 17 and 18 lead element
// 6.
constexpr uint32_t kFirstLeader = 7;
constexpr uint32_t kLastLeader = 18;

bool IsSpecialMapName(const char* name) {
    return StrEqualNoCase(name, "MissionW") || StrEqualNoCase(name, "Defeat") || StrEqualNoCase(name, "Victory");
}

} // namespace

Career::Career() {
    SetRolesForElement();
}

// Defined here, where the included headers complete the types that the class header only
// forward-declares; the unique_ptr members need them complete to delete their objects.
Career::~Career() = default;

void Career::SetWorld(CareerWorld* world) {
    world_ = world;
}

// world_ is the pointer in use and ownedWorld_ only holds the lifetime, so both change together; a
// previously adopted world is destroyed by the move.
void Career::AdoptWorld(std::unique_ptr<CareerWorld> world) {
    ownedWorld_ = std::move(world);
    world_ = ownedWorld_.get();
}

// The next mission's name doubles as the end marker. The victory flag is cleared first, so it is
// false on each path but the victorious one.
bool Career::IsCareerOver(bool& victory) const {
    victory = false;
    if (!inCareer_) return false;
    if (StrEqualNoCase(nextMission_.Text(), "victory")) {
        victory = true;
        return true;
    }
    return StrEqualNoCase(nextMission_.Text(), "defeat");
}

int32_t Career::PickPlayableMission(const char* const* names, int32_t count) {
    // Drawing among the candidates left, rather than drawing until one fits,
    // ends even on a table of only special names.
    std::vector<int32_t> left;
    for (int32_t i = 0; i < count; ++i)
        left.push_back(i);
    while (!left.empty()) {
        const int32_t pick = RandomInt(0, static_cast<int32_t>(left.size()) - 1);
        // pick is a position in the shrinking list, index the position in names; they differ once
        // a special name has been erased.
        const int32_t index = left[static_cast<size_t>(pick)];
        if (!IsSpecialMapName(names[index])) return index;
        left.erase(left.begin() + pick);
    }
    return -1;
}

// Numbers 1 to 66 are records themselves; higher ones are looked up in the current state. Numbers
// 68 to 77 try the player's own record first and fall through to leader, role or random draw when
// there is none. Since 73 to 77 can draw at random, resolve once and keep the slot if several
// steps must concern the same officer.
int32_t Career::GetOfficerSlot(int32_t number) const {
    if (number >= 1 && number <= 66) return number;
    if (number == 67) return static_cast<int32_t>(element_);
    if (number >= 68 && number <= 77) {
        if (const int32_t player = PlayerRecord(number - 68); player >= 0) return player;
    }
    if (number == 68) return static_cast<int32_t>(leader_);
    if (number >= kFirstRole && number <= kLastRole) return static_cast<int32_t>(roles_[number - kFirstRole]);
    if (number >= 73 && number <= 77) return RandomInt(19, 65);
    if (number >= kFirstPosition && number <= kLastPosition) {
        // An element outside 1 to 6 names no record rather than one past the squad.
        const int64_t slot = number - 67 + static_cast<int64_t>(element_) * 8;
        return slot < kCareerOfficers ? static_cast<int32_t>(slot) : -1;
    }
    return -1;
}

int32_t Career::PlayerRecord(int32_t slot) const {
    // Single-player mode and a custom campaign on one machine give the players' own records.
    if (!setup_ || IsMultiplayer() || !(IsSinglePlayerMode() || IsCustomCareer())) return -1;
    const PlayerInfo* player = setup_->FindPlayerBySlot(slot);
    if (!player) return -1;
    // Client 0 has the fixed record 12, whatever the element.
    if (player->clientId == 0) return 12;
    int32_t position = -1;
    for (int32_t i = 0; i < setup_->GetPlayerListSize(); ++i) {
        if (setup_->PlayerAt(i) == player) position = i;
    }
    if (position < 0) return -1;
    // The first two in the player list take the element's leader records, the later ones its
    // officers: with element 2, position 1 gives 1 + 4 + 5 = 10 and position 3 gives 3 + 16 + 9 =
    // 28.
    const int64_t record = position <= 1 ? position + static_cast<int64_t>(element_) * 2 + 5
                                         : position + static_cast<int64_t>(element_) * 8 + 9;
    return record < kCareerOfficers ? static_cast<int32_t>(record) : -1;
}

OfficerRecord* Career::Officer(int32_t number) {
    const int32_t slot = GetOfficerSlot(number);
    if (slot < 0 || slot >= kCareerOfficers) return nullptr;
    return &officers_[slot];
}

uint32_t Career::Role(int32_t roleNumber) const {
    if (roleNumber < kFirstRole || roleNumber > kLastRole) return 0;
    return roles_[roleNumber - kFirstRole];
}

// The roles go to the first four of the element's eight officers: element 1 gives 19 to 22.
void Career::SetRolesForElement() {
    for (uint32_t i = 0; i < 4; ++i)
        roles_[i] = element_ * 8 + 11 + i;
}

void Career::NextLeader() {
    leader_ = leader_ >= kLastLeader ? kFirstLeader : leader_ + 1;
    element_ = (leader_ - kFirstLeader) / 2 + 1;
    SetRolesForElement();
}

void Career::PrevLeader() {
    leader_ = leader_ <= kFirstLeader ? kLastLeader : leader_ - 1;
    element_ = (leader_ - kFirstLeader) / 2 + 1;
    SetRolesForElement();
}

// Picks the first of the element's two leaders: element 3 gives 11, which NextLeader's formula
// maps back to element 3.
void Career::SetElement(uint32_t element) {
    element_ = element;
    leader_ = element * 2 + 5;
    SetRolesForElement();
}

void Career::AssignOfficerToRole(int32_t roleNumber, int32_t officer) {
    if (roleNumber < kFirstRole || roleNumber > kLastRole) return;
    const int32_t slot = GetOfficerSlot(officer);
    if (slot < 0) return;
    uint32_t& role = roles_[roleNumber - kFirstRole];
    // Swap, so that no two roles hold the same officer.
    for (uint32_t& other : roles_) {
        // Must run before the role is overwritten, as it hands over the old officer. With roles
        // 19, 20, 21, 22, putting 21 in role 69 leaves 21, 20, 19, 22.
        if (&other != &role && other == static_cast<uint32_t>(slot)) other = role;
    }
    role = static_cast<uint32_t>(slot);
}

int32_t Career::GetRoleOfPosition(int32_t position) const {
    if (position < kFirstPosition || position > kLastPosition) return -1;
    const uint32_t slot = static_cast<uint32_t>(GetOfficerSlot(position));
    for (int32_t i = 0; i < 4; ++i) {
        if (roles_[i] == slot) return kFirstRole + i;
    }
    return -1;
}

int32_t Career::GetOfficerYears(int32_t number) const {
    const int32_t slot = GetOfficerSlot(number);
    return slot < 0 ? 0 : officers_[slot].years;
}

void Career::IncOfficerYears(int32_t number) {
    if (OfficerRecord* officer = Officer(number); officer && officer->years < kMaxOfficerYears) ++officer->years;
}

void Career::DecOfficerYears(int32_t number) {
    // The check for zero keeps the unsigned byte from wrapping to 255.
    if (OfficerRecord* officer = Officer(number); officer && officer->years > 0) --officer->years;
}

int32_t Career::GetOfficerRace(int32_t number) const {
    const int32_t slot = GetOfficerSlot(number);
    return slot < 0 ? 0 : static_cast<int32_t>(officers_[slot].race);
}

void Career::NextOfficerRace(int32_t number) {
    if (OfficerRecord* officer = Officer(number)) officer->race = (officer->race + 1) % kOfficerRaces;
}

void Career::PrevOfficerRace(int32_t number) {
    if (OfficerRecord* officer = Officer(number)) {
        // Adding one less than the count steps back without going below zero in unsigned
        // arithmetic: race 0 becomes 5.
        officer->race = (officer->race + kOfficerRaces - 1) % kOfficerRaces;
    }
}

// Rank 1 asks the most years, 22, and rank 4 the fewest, 11.
bool Career::HasYearsForRank(int32_t years, int32_t rank) {
    static constexpr int32_t kNeeded[] = {22, 17, 13, 11};
    if (rank < 1 || rank > 4) return false;
    return years >= kNeeded[rank - 1];
}

LoadoutRecord* Career::Loadout(int32_t number) {
    if (number < kPlayerLoadout || number > kLastRole) return nullptr;
    return &loadouts_[number - kPlayerLoadout];
}

const LoadoutRecord* Career::Loadout(int32_t number) const {
    if (number < kPlayerLoadout || number > kLastRole) return nullptr;
    return &loadouts_[number - kPlayerLoadout];
}

int32_t Career::GetPrimaryWeapon(int32_t number) const {
    const LoadoutRecord* loadout = Loadout(number);
    return loadout ? static_cast<int32_t>(loadout->primaryWeapon) : 0;
}

void Career::NextPrimaryWeapon(int32_t number) {
    if (LoadoutRecord* loadout = Loadout(number))
        loadout->primaryWeapon = (loadout->primaryWeapon + 1) % kPrimaryWeapons;
}

void Career::PrevPrimaryWeapon(int32_t number) {
    if (LoadoutRecord* loadout = Loadout(number)) {
        loadout->primaryWeapon = (loadout->primaryWeapon + kPrimaryWeapons - 1) % kPrimaryWeapons;
    }
}

void Career::CopyLoadoutToAll(int32_t number) {
    const LoadoutRecord* source = Loadout(number);
    if (!source) return;
    // Copied out first, because the fill also overwrites the source loadout.
    const LoadoutRecord copy = *source;
    std::fill(std::begin(loadouts_), std::end(loadouts_), copy);
}

namespace {

// Item codes 9 to 18 as (gun index of the loads, first or second load).
struct MagazineCode {
    int32_t gun;
    bool second;
};
// Item codes list the guns in another order than the load arrays, hence the table: code 12 is
// entry 3, the second load of gun index 2.
constexpr MagazineCode kMagazineCodes[] = {
    {0, false}, {0, true}, // 9, 10 M4
    {2, false}, {2, true}, // 11, 12 Benelli
    {1, false}, {1, true}, // 13, 14 MP5
    {4, false}, {4, true}, // 15, 16 1911
    {3, false}, {3, true}, // 17, 18 MP5SD
};

// The code sharing a limit with the item, or 0 when it has none.
int32_t PairedItem(int32_t item) {
    if (item == 6) return 7;
    if (item == 7) return 6;
    if (item >= 9 && item <= 18) return (item - 9) % 2 == 0 ? item + 1 : item - 1;
    return 0;
}

} // namespace

uint32_t* Career::LoadoutItem(int32_t number, int32_t item) {
    LoadoutRecord* loadout = Loadout(number);
    if (!loadout) return nullptr;
    if (item == 6) return &loadout->flashbangs;
    if (item == 7) return &loadout->gasGrenades;
    if (item == 8) return &loadout->c2Charges;
    if (item >= 9 && item <= 18) {
        const MagazineCode code = kMagazineCodes[item - 9];
        return code.second ? &loadout->secondLoad[code.gun] : &loadout->firstLoad[code.gun];
    }
    return nullptr;
}

// Callers must pass a code from 9 to 18. A stored limit of 0 means no override, so
// SetMagazineLimit with 0 restores the gun table's value.
uint32_t Career::MagazineLimit(int32_t item) const {
    if (magazineLimit_[item - 9] != 0) return magazineLimit_[item - 9];
    // Twice the magazines the gun's primary slot starts with; the shotgun counts its shells.
    static constexpr const char* kGuns[5] = {"m4", "benelli", "mp5", "1911", "MP5S"};
    const char* gun = kGuns[(item - 9) / 2];
    const GunData* data = GetGunData(gun);
    if (!data) return 0;
    const int32_t count = item == 11 || item == 12 ? data->primary.countB : data->primary.countA;
    return static_cast<uint32_t>(std::max(0, count) * 2);
}

void Career::SetMagazineLimit(int32_t item, uint32_t limit) {
    if (item < 9 || item > 18) return;
    magazineLimit_[item - 9] = limit;
}

int32_t Career::GetLoadoutCount(int32_t number, int32_t item) const {
    // LoadoutItem exists only in a non-const form; the cast is used here just to read.
    const uint32_t* count = const_cast<Career*>(this)->LoadoutItem(number, item);
    return count ? static_cast<int32_t>(*count) : 0;
}

// Paired items share one limit. Below it the count simply grows; at the limit one of the pair is
// traded in, so 15 flashbangs and 5 gas grenades become 16 and 4. With none of the pair left,
// nothing changes.
void Career::IncLoadoutCount(int32_t number, int32_t item) {
    uint32_t* count = LoadoutItem(number, item);
    if (!count) return;
    const uint32_t limit = item <= 7 ? 20 : item == 8 ? 10 : MagazineLimit(item);
    const int32_t pairItem = PairedItem(item);
    if (pairItem == 0) {
        if (*count < limit) ++*count;
        return;
    }
    uint32_t* pair = LoadoutItem(number, pairItem);
    if (*count + 1 + *pair <= limit) {
        ++*count;
    } else if (*pair > 0) {
        ++*count;
        --*pair;
    }
}

void Career::DecLoadoutCount(int32_t number, int32_t item) {
    if (uint32_t* count = LoadoutItem(number, item); count && *count > 0) --*count;
}

void Career::HealElement() {
    // Covers the element's eight officers, such as 19 to 26 for element 1, but not its leaders;
    // the second bound keeps a large element inside the array.
    for (uint32_t slot = element_ * 8 + 11; slot <= element_ * 8 + 18 && slot < kCareerOfficers; ++slot) {
        OfficerRecord& officer = officers_[slot];
        const uint32_t health = std::min<uint32_t>(officer.health + 20u, 100u);
        // Health 60 reaches 80 and so becomes 100, while 59 stops at 79.
        officer.health = static_cast<uint8_t>(health >= 80 ? 100 : health);
    }
}
