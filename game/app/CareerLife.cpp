// The career's life: a fresh squad or a new career, the mission sequence and
// its entry ports, officer names and medals, and the end of a mission.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineUtils.h"
#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/CareerWorld.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/data/CharDataTable.h"
#include "game/data/ExcMissionDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/MODataTable.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"
#include "game/data/OfficerDataTable.h"
#include "game/data/Random.h"
#include "game/data/StringLookup.h"
#include "game/data/ValorDataTable.h"

namespace {

// Without a loaded map table the count is 0, so loops over the maps do nothing and
// NextMissionIndex answers -1.
int32_t MapCount() {
    const MapDataTable* maps = GetMapTable();
    return maps ? maps->Count() : 0;
}

const char* MapName(int32_t index) {
    const MapData* map = GetMapDataByIndex(index);
    return map ? map->name.Text() : "";
}

// The numbers match the positions in kLoadGuns (M4 0, MP5 1, Benelli 2, MP5SD 3). An unknown or
// empty word falls back to 0, the M4.
uint32_t WeaponOfRifleWord(const char* word) {
    if (StrEqualNoCase(word, "M4")) return 0;
    if (StrEqualNoCase(word, "MP5")) return 1;
    if (StrEqualNoCase(word, "MP5S")) return 3;
    if (StrEqualNoCase(word, "BEN")) return 2;
    return 0;
}

// The default magazines of the gun's primary or secondary slot.
uint32_t DefaultMagazines(const char* gun, bool secondary) {
    const GunData* data = GetGunData(gun);
    if (!data) return 0;
    const AmmoSlot& slot = secondary ? data->secondary : data->primary;
    const bool shotgun = StrEqualNoCase(gun, "benelli");
    // The shotgun's magazines come from countB and the other guns' from countA. A negative count
    // is raised to 0 before the cast, as it would otherwise wrap to a huge unsigned number.
    return static_cast<uint32_t>(std::max(0, shotgun ? slot.countB : slot.countA));
}

// Guns of the loads in their order: M4, MP5, Benelli, MP5SD, 1911.
constexpr const char* kLoadGuns[5] = {"m4", "mp5", "benelli", "mp5s", "1911"};

} // namespace

void Career::Init() {
    exclusions_ = std::make_unique<ExcMissionDataTable>();
    exclusions_->ReadSection("objectives.dat", "ExcludeMission");
    LoadValorTable();
    Reset();
}

// A fresh table replaces the old one, so a second reading starts from nothing. BuildObjectives
// calls this again for a drop-in mission.
void Career::LoadValorTable() {
    valor_ = std::make_unique<ValorDataTable>();
    valor_->ReadSection("objectives.dat", "ValorEvents");
}

void Career::SetCampaignList(CampaignList* campaigns) {
    campaigns_ = campaigns;
}

void Career::ClearMissions() {
    history_.clear();
    current_.reset();
    objectives_.reset();
}

void Career::Reset() {
    ClearMissions();
    inCareer_ = false;
    missionReady_ = true;
    stealthMode_ = true;
    SetElement(1);
    // The draw is among the maps offered for choice, so a career-only map never becomes the single
    // mission; a table offering none draws among them all.
    std::vector<const char*> names;
    // Runs parallel to names, so that a position in the filtered list leads back to its map. With
    // maps 1 and 3 offered out of four, indexes is {1, 3} and a pick of 1 sets map 3.
    std::vector<int32_t> indexes;
    for (bool offeredOnly : {true, false}) {
        for (int32_t i = 0; i < MapCount(); ++i) {
            const MapData* map = GetMapDataByIndex(i);
            if (offeredOnly && !(map && map->playable)) continue;
            names.push_back(MapName(i));
            indexes.push_back(i);
        }
        // The second pass, over all maps, is reached only when the first one found none on offer.
        if (!names.empty()) break;
    }
    const int32_t pick = PickPlayableMission(names.data(), static_cast<int32_t>(names.size()));
    // A negative pick, as can come from an empty list, leaves the current mission alone and must
    // not be used as an index.
    if (pick >= 0) SetMission(indexes[static_cast<size_t>(pick)]);
    FillOfficers();
}

// The order matters: FillOfficers overwrites the officer records from the tables, so the leader's
// names and score can be set only after it. inCareer_ is raised early because FillDefaultNames
// reads it when choosing a nickname.
void Career::StartNewCareer() {
    ClearMissions();
    inCareer_ = true;
    missionReady_ = true;
    stealthMode_ = true;
    // SetMission clears the ports too, but it returns early when map 0 is already the current one,
    // so they are cleared here for that case.
    entryPorts_[0] = entryPorts_[1] = 0;
    SetElement(1);
    if (MapCount() > 0) SetMission(0);
    nextMission_.Assign(currentMission_.Text());
    FillOfficers();
    SetLeaderToPlayer();
    // leader_ is read only after SetLeaderToPlayer has run. A reference taken before it could
    // belong to another officer.
    OfficerRecord& leader = officers_[leader_];
    // FillDefaultNames writes only into empty fields, so the names from the officer table must be
    // blanked before defaults can be drawn.
    leader.firstName.Assign("");
    leader.lastName.Assign("");
    leader.nickName.Assign("");
    FillDefaultNames(68);
    // The leader starts with the score that freshly initialised totals give, so his leadership
    // agrees with the career totals reset just below.
    LeadershipTotals fresh;
    fresh.Init();
    leader.leadership = static_cast<uint8_t>(fresh.ComputeScore());
    totals_.Init();
}

void Career::FillOfficers() {
    const OfficerDataTable* table = GetOfficerTable();
    // Record 0 is skipped and keeps its contents. FillDefaultNames uses its nickname when a
    // player's own name can't be found.
    for (int32_t number = 1; number < kCareerOfficers; ++number) {
        OfficerRecord& officer = officers_[number];
        // Each record is reset first, so an officer missing from the tables gets default values
        // and not leftovers from an earlier squad.
        officer = OfficerRecord{};
        if (const OfficerData* entry = table ? table->FindByNumber(number) : nullptr) {
            officer.firstName = entry->firstName;
            officer.lastName = entry->lastName;
            officer.nickName = entry->nickName;
            officer.race = static_cast<uint32_t>(std::clamp(entry->race, 0, kOfficerRaces - 1));
            for (int32_t m = 0; m < kOfficerMedalKinds; ++m)
                officer.medals[m] = static_cast<uint8_t>(std::clamp(entry->medals[m], 0, 255));
        }
        char name[32];
        // The character table is keyed by name, so officer 12 is looked up as "Officer12". Without
        // such an entry the attributes and years stay at their defaults.
        std::snprintf(name, sizeof name, "Officer%d", number);
        if (const CharData* data = GetCharData(name)) {
            // The values are clamped before they are narrowed to a byte: 300 becomes 255, where a
            // bare cast would give 44.
            officer.attributes[0] = static_cast<uint8_t>(std::clamp(data->stress, 0, 255));
            officer.attributes[1] = static_cast<uint8_t>(std::clamp(data->marksmanship, 0, 255));
            officer.attributes[2] = static_cast<uint8_t>(std::clamp(data->aggression, 0, 255));
            officer.years = static_cast<uint8_t>(std::clamp(data->experience, 0, kMaxOfficerYears));
            officer.attribute4 = static_cast<uint8_t>(std::clamp(data->value5, 0, 255));
        }
    }
}

// Fills only the names that are empty, so it can be called again without changing a name already
// given. First and last names are drawn from numbered strings; the nickname prefers the player's
// own name outside a career.
void Career::FillDefaultNames(int32_t number) {
    OfficerRecord* officer = Officer(number);
    if (!officer) return;
    char key[40];
    if (officer->firstName.IsEmpty()) {
        std::snprintf(key, sizeof key, "DfltFirstName_%d", RandomInt(1, 3));
        officer->firstName.Assign(LookupString(key));
    }
    if (officer->lastName.IsEmpty()) {
        std::snprintf(key, sizeof key, "DfltLastName_%d", RandomInt(1, 10));
        officer->lastName.Assign(LookupString(key));
    }
    if (officer->nickName.IsEmpty()) {
        // Players' names are used in network games and in single missions. In a career the
        // nickname is drawn from the default strings.
        const bool fromRoster = IsMultiplayer() || (IsSinglePlayerMode() && !inCareer_);
        const PlayerInfo* player =
            fromRoster && setup_ && number >= 68 && number <= 77 ? setup_->FindPlayerBySlot(number - 68) : nullptr;
        if (fromRoster) {
            SetNickName(*officer, player ? player->name.Text() : officers_[0].nickName.Text());
        }
        // Reached with an empty nickname in a career, and also when the player's name or record
        // 0's nickname was itself empty.
        if (officer->nickName.IsEmpty()) {
            std::snprintf(key, sizeof key, "DfltNickName_%d", RandomInt(1, 22));
            SetNickName(*officer, LookupString(key));
        }
    }
}

// Cuts the name to kMostNickNameChars bytes and treats null as an empty name. Nicknames set in
// this class by the setter or the defaults pass through here, so the limit holds for both.
void Career::SetNickName(OfficerRecord& officer, const char* name) {
    const std::string cut(name ? name : "", 0, std::min<size_t>(name ? std::strlen(name) : 0, kMostNickNameChars));
    officer.nickName.Assign(cut.c_str());
}

// An unknown number gives a negative slot and an empty string, never null, so callers can use the
// text directly.
const char* Career::GetOfficerFirstName(int32_t number) const {
    const int32_t slot = GetOfficerSlot(number);
    return slot >= 0 ? officers_[slot].firstName.Text() : "";
}

const char* Career::GetOfficerLastName(int32_t number) const {
    const int32_t slot = GetOfficerSlot(number);
    return slot >= 0 ? officers_[slot].lastName.Text() : "";
}

const char* Career::GetOfficerNickName(int32_t number) const {
    // In a network game the players' names stand for their officers.
    if (IsMultiplayer() && setup_ && number >= 68 && number <= 77) {
        // A slot without a player falls through to the nickname in the officer's own record.
        if (const PlayerInfo* player = setup_->FindPlayerBySlot(number - 68)) return player->name.Text();
    }
    const int32_t slot = GetOfficerSlot(number);
    return slot >= 0 ? officers_[slot].nickName.Text() : "";
}

void Career::SetOfficerFirstName(int32_t number, const char* name) {
    if (OfficerRecord* officer = Officer(number)) officer->firstName.Assign(name);
}

void Career::SetOfficerLastName(int32_t number, const char* name) {
    if (OfficerRecord* officer = Officer(number)) officer->lastName.Assign(name);
}

void Career::SetOfficerNickName(int32_t number, const char* name) {
    if (OfficerRecord* officer = Officer(number)) SetNickName(*officer, name);
}

int32_t Career::GetOfficerPersonality(int32_t number) const {
    const int32_t slot = GetOfficerSlot(number);
    return slot >= 0 ? officers_[slot].personality : 0;
}

// Personalities outside 0 to 4 are pulled to the nearest end, and an unknown officer is ignored.
void Career::SetOfficerPersonality(int32_t number, int32_t personality) {
    if (OfficerRecord* officer = Officer(number))
        officer->personality = static_cast<uint8_t>(std::clamp(personality, 0, 4));
}

int32_t Career::GetOfficerMedal(int32_t number, int32_t kind) const {
    const int32_t slot = GetOfficerSlot(number);
    if (slot < 0 || kind < 0 || kind >= kOfficerMedalKinds) return 0;
    return officers_[slot].medals[kind];
}

const char* Career::GetOfficerSerialNumber(int32_t number) const {
    const OfficerDataTable* table = GetOfficerTable();
    if (!table) return "";
    int32_t record = GetOfficerSlot(number);
    // In a network game, a number from 68 to 77 stands for player slot 0 to 9. A slot nobody
    // occupies shows record 0's serial, as does an officer without a record.
    if (IsMultiplayer() && number >= 68 && number <= 77 && !World().SlotHasPlayer(number - 68)) record = 0;
    const OfficerData* entry = table->FindByNumber(record < 0 ? 0 : record);
    return entry ? entry->codeName.Text() : "";
}

// Falls back to record 0 for an unknown officer, but unlike the serial number it doesn't look at
// whether a network slot has a player.
const char* Career::GetOfficerBiography(int32_t number) const {
    const OfficerDataTable* table = GetOfficerTable();
    const int32_t record = GetOfficerSlot(number);
    const OfficerData* entry = table ? table->FindByNumber(record < 0 ? 0 : record) : nullptr;
    return entry ? entry->biography.Text() : "";
}

Str Career::FormatOfficerSerial(int32_t number) const {
    const std::string text = std::string(LookupString("elem_serial")) + " " + GetOfficerSerialNumber(number);
    return Str(text.c_str());
}

Str Career::FormatOfficerYears(int32_t number) const {
    const std::string text = std::string(LookupString("elem_years")) + " " + std::to_string(GetOfficerYears(number));
    return Str(text.c_str());
}

// Makes the map at the index the current mission. An invalid index or the map already chosen
// changes nothing, so choosing the same map again keeps its entry ports.
void Career::SetMission(int32_t index) {
    const MapData* map = GetMapDataByIndex(index);
    if (!map || (!currentMission_.IsEmpty() && StrEqualNoCase(map->name.Text(), currentMission_.Text()))) return;
    missionIndex_ = index;
    currentMission_.Assign(map->name.Text());
    // Looked up anew for each map, because EntryPortCount and GetEntryPortText take a non-null
    // dropInMission_ to mean that its own entry points apply.
    dropInMission_ = World().FindDropInMission(currentMission_.Text());
    // The map's suggested loadouts are copied only while this flag is clear. Later missions
    // therefore keep what loadouts_ holds by then instead of overwriting it.
    if (!loadoutsCopied_) {
        loadoutsCopied_ = true;
        for (int32_t i = 0; i < kCareerLoadouts; ++i) {
            LoadoutRecord& loadout = loadouts_[i];
            const OfficerItem& item = map->loadouts[i];
            loadout.primaryWeapon = WeaponOfRifleWord(item.rifle.Text());
            loadout.flashbangs = static_cast<uint32_t>(std::max(0, item.flashbangs));
            loadout.gasGrenades = static_cast<uint32_t>(std::max(0, item.gasGrenades));
            loadout.c2Charges = static_cast<uint32_t>(std::max(0, item.c2Charges));
            for (int32_t g = 0; g < 5; ++g) {
                loadout.firstLoad[g] = DefaultMagazines(kLoadGuns[g], false);
                loadout.secondLoad[g] = DefaultMagazines(kLoadGuns[g], true);
            }
        }
    }
    // A port is a position in the old map's list of entries and means nothing on the new one.
    entryPorts_[0] = entryPorts_[1] = 0;
    missionReady_ = true;
}

// Contains is asked first, so an unknown or null name gives -1 and never reaches the index search.
int32_t MapIndexOf(const char* name) {
    const MapDataTable* maps = GetMapTable();
    return maps && name && maps->Contains(name) ? maps->FindIndexQuiet(name) : -1;
}

void Career::SetMissionByName(const char* name) {
    const int32_t index = MapIndexOf(name);
    if (index >= 0) SetMission(index);
}

void Career::ChooseMission(const char* mapName) {
    SetMissionByName(mapName);
}

void Career::ResetEntryPoints() {
    entryPorts_[0] = entryPorts_[1] = 0;
}

int32_t Career::GetEntryPort(int32_t element) const {
    // Any element above 0 shares the second port; 0 and below use the first. The setter and the
    // stepping follow the same rule.
    return entryPorts_[element > 0 ? 1 : 0];
}

void Career::SetEntryPort(int32_t element, int32_t port) {
    entryPorts_[element > 0 ? 1 : 0] = static_cast<uint32_t>(std::max(0, port));
}

// A drop-in mission brings its own list of entry points; for other missions the count comes from
// the map load table.
int32_t Career::EntryPortCount() const {
    if (dropInMission_) return static_cast<int32_t>(dropInMission_->entryPoints.size());
    const MapLoadDataTable* loads = GetMapLoadTable();
    return loads ? loads->CountEntries(currentMission_.Text()) : 0;
}

void Career::StepEntryPort(int32_t element, int32_t step) {
    uint32_t& port = entryPorts_[element > 0 ? 1 : 0];
    const int32_t count = EntryPortCount();
    if (count <= 0) {
        port = 0;
        return;
    }
    // The stored port is reduced to the range first, and adding count keeps a backward step from
    // going negative. With three ports, port 0 stepped by -1 gives (0 - 1 + 3) % 3 = 2. The step
    // must not be below -count.
    port = static_cast<uint32_t>((static_cast<int32_t>(port % static_cast<uint32_t>(count)) + step + count) % count);
}

const char* Career::GetEntryPortText(int32_t element) const {
    if (!dropInMission_) return "";
    const uint32_t port = entryPorts_[element > 0 ? 1 : 0];
    if (port >= dropInMission_->entryPoints.size()) return "";
    return dropInMission_->entryPoints[port].Text();
}

// Finds the next map after the current one that isn't excluded. When none is left it returns the
// last map, even an excluded one, so -1 means only that there are no maps.
int32_t Career::NextMissionIndex() const {
    const int32_t count = MapCount();
    if (count <= 0) return -1;
    for (int32_t index = missionIndex_ + 1; index < count; ++index) {
        if (!exclusions_ || !exclusions_->IsExcluded(MapName(index), *this)) return index;
    }
    return count - 1;
}

// Closes the running mission. Outside a career its record is simply dropped. In a career medals
// are given, the next four roles are chosen by health, the record is filed in history_ and the
// next mission is set.
void Career::FinishMission() {
    if (!inCareer_) {
        current_.reset();
        return;
    }
    static constexpr int32_t kAwarded[] = {68, 69, 70, 71, 72};
    for (const int32_t number : kAwarded) {
        int32_t first = -1, second = -1;
        GetOfficerAwards(number, first, second);
        OfficerRecord* officer = Officer(number);
        if (!officer) continue;
        for (const int32_t kind : {first, second}) {
            // A negative kind means no award. The count stops at 255, since one more would wrap
            // the byte to 0.
            if (kind >= 0 && kind < kOfficerMedalKinds && officer->medals[kind] < 255) ++officer->medals[kind];
        }
    }
    HealElement();

    struct Member {
        uint32_t slot;
        uint8_t health;
    };
    std::vector<Member> team;
    // Each element owns eight consecutive records: element 0 has 11 to 18 and element 1 has 19 to
    // 26. Health is read after HealElement has done its work.
    for (uint32_t slot = element_ * 8 + 11; slot <= element_ * 8 + 18 && slot < kCareerOfficers; ++slot)
        team.push_back({slot, officers_[slot].health});
    std::stable_sort(team.begin(), team.end(), [](const Member& a, const Member& b) { return a.health > b.health; });
    // Only members at full health are shuffled. Those below 100 keep their sorted places behind
    // them, so a hurt officer can't move ahead of a healthy one by chance.
    for (size_t i = 0; i < team.size(); ++i) {
        for (size_t j = 0; j < team.size(); ++j) {
            if (team[i].health == 100 && team[j].health == 100 && (GameRand() & 1)) std::swap(team[i], team[j]);
        }
    }
    // The first four take the roles and start at full health; the others keep the health they
    // have.
    for (size_t r = 0; r < 4 && r < team.size(); ++r) {
        roles_[r] = team[r].slot;
        officers_[team[r].slot].health = 100;
    }

    if (current_) {
        for (int32_t i = 0; i < LeadershipTotals::kSavedCount; ++i)
            totals_.value[i] += current_->totalsA.value[i];
        // The record needs its own hold on the objectives, because BuildMissionSummary reads a
        // filed record's table and objectives_ is replaced by the next mission.
        if (!current_->objectives) current_->objectives = objectives_;
        auto same = std::find_if(history_.begin(), history_.end(), [&](const auto& record) {
            return StrEqualNoCase(record->name.Text(), current_->name.Text());
        });
        // A replayed mission replaces its earlier record, so history_ gains no second entry for
        // one name. The move leaves current_ empty, which marks that no mission is running.
        if (same != history_.end())
            *same = std::move(current_);
        else
            history_.push_back(std::move(current_));
    }
    // Asked only after the record is filed, so the exclusion test is handed a career that already
    // includes the mission just finished.
    const int32_t next = NextMissionIndex();
    if (next >= 0) {
        nextMission_.Assign(MapName(next));
        SetMission(next);
    }
}

// Looks through filed missions only; a death in the running mission counts once FinishMission has
// moved its record to history_.
bool Career::WasCharacterKilled(const char* name) const {
    for (const auto& record : history_) {
        const MissionCharacter* entry = record->FindCharacter(name);
        if (entry && (entry->killedAsThreat || entry->killedAsNonThreat)) return true;
    }
    return false;
}

int32_t Career::CampaignOutcome() const {
    return campaigns_ ? campaigns_->CampaignOutcome(*this) : 0;
}
