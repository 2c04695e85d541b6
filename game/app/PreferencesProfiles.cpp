// The officer profiles of the preferences and their file "mpofc.dat".
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/EngineUtils.h"
#include "game/app/GameQueries.h"
#include "game/app/OfficerProfileFile.h"
#include "game/app/Preferences.h"
#include "game/data/StringLookup.h"
#include "platform/files.h"

namespace {

constexpr const char* kProfilesFile = "mpofc.dat";
// Far beyond any list of profiles a player keeps; a larger file is not read.
constexpr int64_t kMaxProfilesFileSize = 4 << 20;
constexpr const char* kNameBlanks = " \t\r\n";

bool ReadWholeFile(const char* name, std::string& text) {
    const int64_t size = plat::FileSize(name);
    if (size < 0 || size > kMaxProfilesFileSize) return false;
    FILE* file = plat::OpenFile(name, "rb");
    if (!file) return false;
    text.resize(static_cast<size_t>(size));
    const size_t read = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(read);
    return true;
}

// The string-table text of "<prefix><n>" with n drawn from first..last.
// The first start draws the default officer before the game's generator is seeded, so the
// default names and looks take their own: two machines starting fresh do not both say "Mortar".
int32_t ProfileRandom(int32_t first, int32_t last) {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int32_t>(first, last)(generator);
}

Str DefaultName(const char* prefix, int32_t first, int32_t last) {
    char key[64];
    std::snprintf(key, sizeof key, "%s%d", prefix, ProfileRandom(first, last));
    return Str(LookupString(key));
}

void TrimOrDefault(Str& name, const char* prefix, int32_t last) {
    name.Trim(kNameBlanks);
    if (name.IsEmpty()) name = DefaultName(prefix, 1, last);
}

} // namespace

void Preferences::LoadOfficerProfiles() {
    selectedProfile = 0;
    // A second full read replaces the list instead of adding the same profiles again.
    officerProfiles.Clear(false);
    std::string text;
    if (ReadWholeFile(kProfilesFile, text)) {
        for (const std::string& record : SplitOfficerRecords(text)) {
            auto profile = std::make_unique<OfficerProfile>();
            profile->Parse(record);
            profile->nickName.Trim(kNameBlanks);
            if (profile->nickName.IsEmpty()) profile->nickName = DefaultName("DfltNickName_", 1, 22);
            if (StrEqualNoCase(profile->nickName.Text(), lanUserName.Text())) selectedProfile = officerProfiles.Count();
            officerProfiles.Add(profile.release());
        }
    }
    if (officerProfiles.Count() > 0) return;
    SetDefaultProfileNames();
    lanUserName = editProfile.nickName;
    officerProfiles.Add(new OfficerProfile(editProfile));
    selectedProfile = 0;
    SaveOfficerProfiles();
}

void Preferences::SaveOfficerProfiles() {
    // The names are settled on copies and kept only once the file is written,
    // so a file that cannot be made leaves the list as it was.
    std::vector<OfficerProfile> settled;
    std::string text;
    for (int32_t i = 0; i < officerProfiles.Count(); ++i) {
        OfficerProfile profile = *officerProfiles.At(i);
        TrimOrDefault(profile.nickName, "DfltNickName_", 22);
        TrimOrDefault(profile.firstName, "DfltFirstName_", 3);
        TrimOrDefault(profile.lastName, "DfltLastName_", 10);
        text += profile.Format();
        text += "\n";
        settled.push_back(std::move(profile));
    }
    // A temporary file renamed over the old one: a failed write keeps the old profiles.
    if (!plat::WriteFileAtomic(kProfilesFile, text.data(), text.size())) return;
    for (int32_t i = 0; i < officerProfiles.Count(); ++i) {
        OfficerProfile& profile = *officerProfiles.At(i);
        profile.nickName = settled[static_cast<size_t>(i)].nickName;
        profile.firstName = settled[static_cast<size_t>(i)].firstName;
        profile.lastName = settled[static_cast<size_t>(i)].lastName;
    }
}

OfficerProfile* Preferences::GetActiveOfficerProfile() {
    if (!IsLanGame() && !IsSinglePlayerMode()) return &onlineProfile;
    if (selectedProfile < 0 || selectedProfile >= officerProfiles.Count()) return nullptr;
    return officerProfiles.At(selectedProfile);
}

void Preferences::SelectOfficerProfile(OfficerProfile* profile) {
    for (int32_t i = 0; i < officerProfiles.Count(); ++i) {
        if (officerProfiles.At(i) != profile) continue;
        selectedProfile = i;
        lanUserName = profile->nickName;
    }
}

void Preferences::SelectOfficerProfileByIndex(int32_t index) {
    if (index >= 0 && index < officerProfiles.Count()) SelectOfficerProfile(officerProfiles.At(index));
}

void Preferences::SetDefaultProfileNames() {
    OfficerProfile& p = editProfile;
    p.firstName = DefaultName("DfltFirstName_", 1, 3);
    p.lastName = DefaultName("DfltLastName_", 1, 10);
    p.nickName = DefaultName("DfltNickName_", 1, 22);
    // -1 to 5: the draw keeps its order; where a race is used it is brought to 0..5.
    p.race = ProfileRandom(0, 6) - 1;
    p.years = ProfileRandom(8, 15);
    p.gun1.Assign(nullptr);
    p.gun2.Assign(nullptr);
    p.skin.Assign(nullptr);
    p.camo.Assign(nullptr);
    p.ammo11 = p.ammo12 = p.ammo21 = p.ammo22 = 10;
    p.flashbangs = p.csGas = p.c2 = 10;
}

void Preferences::RemoveOfficerProfile(OfficerProfile* profile) {
    const int32_t index = officerProfiles.IndexOf(profile);
    if (index >= 0) officerProfiles.RemoveAt(index);
    if (officerProfiles.Count() > 0) return;
    SetDefaultProfileNames();
    officerProfiles.Add(new OfficerProfile(editProfile));
    lanUserName = editProfile.nickName;
    selectedProfile = 0;
}
