#include "game/app/ModManager.h"

#include "engine/FileManager.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"

IndexKey DropInMissionKey(const DropInMission& mission) {
    return IndexKey{mission.name.Text(), nullptr, 0};
}

ModManager::MissionFile::MissionFile() = default;
ModManager::MissionFile::~MissionFile() = default;
ModManager::MissionFile::MissionFile(MissionFile&&) noexcept = default;
ModManager::MissionFile& ModManager::MissionFile::operator=(MissionFile&&) noexcept = default;

ModManager::ModManager() = default;
ModManager::~ModManager() = default;

void ModManager::Scan(FileManagerList& files, const char*, ProgressCallback) {
    files_ = &files;
}
void ModManager::ActivateMods(const char*) {}
int32_t ModManager::CountActiveMods() const {
    return 0;
}
ModRecord* ModManager::GetActiveMod(int32_t) const {
    return nullptr;
}
ModRecord* ModManager::FindMod(const char*) const {
    return nullptr;
}
ModRecord* ModManager::ModAt(int32_t i) const {
    return i >= 0 && i < ModCount() ? mods_[static_cast<size_t>(i)].get() : nullptr;
}
DropInMission* ModManager::FindMission(const char* name) const {
    return missionIndex_.EntryAt(missionIndex_.Find(name ? name : ""));
}
DropInMission* ModManager::MissionAt(int32_t i) const {
    return missionIndex_.EntryAt(i);
}
void ModManager::SelectMission(const char*) {}
void ModManager::ClearMission() {}
void ModManager::GetEntryPointName(const DropInMission&, int32_t, char* buffer, size_t size) {
    if (buffer && size) buffer[0] = '\0';
}
void ModManager::WriteMissionNames(NetMessage&) const {}
void ModManager::ApplyOverrides(const char*, DataTable&) {}
void ModManager::ApplyStringOverrides(StringDataTable&) {}
void ModManager::ApplyMenuStringOverrides(StringDataTable&) {}
void ModManager::ReadModInfoFile(ModRecord&, GMemStream&) {}
bool ModManager::ReadMissionFile(DropInMission&, GMemStream&, MissionFile&, std::string& error) {
    error = "not read";
    return false;
}
bool ModManager::ReadMissionKeys(DropInMission&, GMemStream&, int*, std::string&) {
    return false;
}
bool ModManager::CheckMissionScene(const DropInMission&, FileManager&, std::string&) {
    return false;
}
void ModManager::ScanFolder(const std::string&, EntryReader, ProgressCallback, bool) {}
void ModManager::ReadModInfo(const std::string&, const std::string&, std::unique_ptr<FileManager>, uint32_t) {}
void ModManager::ReadMissionInfo(const std::string&, const std::string&, std::unique_ptr<FileManager>, uint32_t) {}
void ModManager::SortMods() {}
void ModManager::SetMissionTexts(StringDataTable&, bool) const {}
