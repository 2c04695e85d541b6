/*
 * Turns the folders and archives found on disk into records, each with a file source, and hands
 * those sources to the engine's file-manager list. Scan drives this through ScanFolder, which
 * passes every usable entry to the mod or the mission reader. Records keep plain pointers to
 * sources that the list owns after installation, so the list must live as long as they are used.
 * Later calls change only which sources count: ActivateMods sets a record's flag and its source's
 * flag together, and SelectMission puts a forwarding wrapper at its own place. The override
 * methods then ask the active sources directly while tables load.
 */
#include "game/app/ModManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/IniFilePath.h"
#include "engine/resources/GFileSystem.h"
#include "engine/resources/GZipArchive.h"
#include "game/app/GameSetup.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"
#include "game/entity/NetMessage.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace {

constexpr const char* kModInfoFile = "modinfo.dat";
constexpr const char* kMissionInfoFile = "missioninfo.dat";
constexpr size_t kArchiveNameChars = 35; // a 31-character name and its extension
constexpr uint32_t kModListChars = 6000;
constexpr size_t kMissionNameField = 32;

// The debug output; it discards its text unless a log is attached to the engine's print.
void DebugText(const char* format, ...) VESK_PRINTF_LIKE(1, 2);
// Does nothing until the engine has its game object. Longer text is cut to 1023 characters, and
// the result is printed through "%s" so that a percent sign in a file name is not taken as a
// format.
void DebugText(const char* format, ...) {
    GEngine* game = gEngineGlobals->game;
    if (!game) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    game->Print("%s", text);
}

// Takes finished text, such as a reader's error, as an argument and not as the format, since it
// may contain percent signs.
void DebugText(const std::string& text) {
    DebugText("%s", text.c_str());
}

// The length test comes first because the subtraction would otherwise point before the start of a
// short name. For "a.zip" and ".zip" the comparison starts at offset 1.
bool EndsWithNoCase(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    return name.size() >= n && StrEqualNoCase(name.c_str() + name.size() - n, ending);
}

// Place 1 shows the selected mission's source, which the missions' list at place 2 owns.
class BorrowedSource : public FileManager {
public:
    // The wrapper only refers to the source, which must outlive it; destroying the wrapper leaves
    // the source intact.
    explicit BorrowedSource(FileManager& source) : source_(source) {}
    GMemStream* Open(const char* name) override { return source_.Open(name); }
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) override {
        return source_.OpenRegion(name, offset, size, seek);
    }
    bool Find(const char* name, char* buffer, uint32_t size) override { return source_.Find(name, buffer, size); }

private:
    FileManager& source_;
};

// Strips blanks and tabs at the ends only: for " a b " first is 1 and last is 3, giving "a b".
// Text of nothing but blanks gives an empty string, which ActivateMods skips.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// The key refers to the mission's own name text, so the name must be set before the mission enters
// the index and must not change while it is there.
IndexKey DropInMissionKey(const DropInMission& mission) {
    return IndexKey{mission.name.Text(), nullptr, 0};
}

// These members are defined here because the header only declares the row types, and destroying a
// unique_ptr needs the complete type.
ModManager::MissionFile::MissionFile() = default;
ModManager::MissionFile::~MissionFile() = default;
ModManager::MissionFile::MissionFile(MissionFile&&) noexcept = default;
ModManager::MissionFile& ModManager::MissionFile::operator=(MissionFile&&) noexcept = default;

ModManager::ModManager() = default;

// The sources belong to the engine's file-manager list once installed.
ModManager::~ModManager() = default;

// The order matters: activation drops the cached data tables, so it runs before the mission scan
// adds map rows to them. The mods' sources are installed last, after sorting.
void ModManager::Scan(FileManagerList& files, const char* iniFileName, ProgressCallback progress) {
    files_ = &files;
    std::string base = plat::GetCurrentDirectory();
    if (base.empty() || (base.back() != '/' && base.back() != '\\')) base += '/';
    const std::string modsFolder = base + "Mods/";
    const std::string missionsFolder = base + "Missions/";

    scanSources_.clear();
    ScanFolder(modsFolder, &ModManager::ReadModInfo, progress, true);

    char list[kModListChars] = {};
    // The INI file is found as the resource paths find it.
    const IniFilePath iniPath(iniFileName);
    plat::GetPrivateProfileString(gEngineGlobals->appName, "Mods", "", list, sizeof list, iniPath.Path());
    // Without a list nothing needs switching: freshly read mods are already inactive and their
    // sources disabled, so the loaded tables can stay.
    if (list[0]) ActivateMods(list);

    ScanFolder(missionsFolder, &ModManager::ReadMissionInfo, progress, true);
    // Null when no mission was accepted; place 2 and the string tables are then left as they are.
    if (pendingMissionSources_) {
        files.SetAt(kMissionSourcesPlace, pendingMissionSources_.release());
        // Reading the missions' rows may have loaded the string tables already;
        // read again, they take the missions' texts.
        if (GameTables* tables = TheGameTables()) {
            tables->ResetStringTables();
            tables->ReleaseOwnTable(GameTable::MenuStrings);
        }
    }

    // Sorting must come before the hand-over, while records and sources can still be paired by
    // position; it gives the list the same order as mods_.
    SortMods();
    auto modSources = std::make_unique<FileManagerList>();
    for (auto& source : scanSources_)
        modSources->Add(source.release());
    scanSources_.clear();
    files.SetAt(kModSourcesPlace, modSources.release());
}

// Gives the reader the bare name and the ownership of an opened source. Entries that are too long
// or unreadable are logged and skipped, other files are passed over silently, and all of them
// count towards the progress.
void ModManager::ScanFolder(const std::string& folder, EntryReader reader, ProgressCallback progress,
                            bool computeChecksums) {
    const std::vector<plat::DirEntry> entries = plat::ListDirectory(folder);
    int percent = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const plat::DirEntry& entry = entries[i];
        const std::string& name = entry.name;
        if (entry.isDirectory) {
            if (name.size() > kModNameChars) {
                DebugText("Skipping mod %s, name too long", name.c_str());
            } else if (!name.empty() && name.back() != '.') {
                // Names ending in a dot do not get here, which keeps out "." and ".." should the
                // listing contain them.
                auto source = std::make_unique<GFileSystem>();
                uint32_t checksum = 0;
                source->IndexDirectory((folder + name + "/").c_str(), 1, computeChecksums ? &checksum : nullptr, 0);
                (this->*reader)(folder, name, std::move(source), checksum);
            }
        } else if (EndsWithNoCase(name, ".zip") || EndsWithNoCase(name, ".res")) {
            if (name.size() > kArchiveNameChars) {
                DebugText("Skipping mod %s, name too long", name.c_str());
            } else {
                auto source = std::make_unique<GZipArchive>();
                uint32_t checksum = 0;
                // Both accepted extensions are four characters long, so cutting four turns
                // "maps.zip" into "maps".
                if (source->Open((folder + name).c_str(), nullptr, &checksum, 0))
                    (this->*reader)(folder, name.substr(0, name.size() - 4), std::move(source), checksum);
                else
                    DebugText("Skipping mod %s, not a readable archive", name.c_str());
            }
        }
        // Three entries report 33, 66 and 100. An empty folder never enters the loop, so there is
        // no division by zero and no report either.
        percent = std::min(100, static_cast<int>((i + 1) * 100 / entries.size()));
        if (progress) progress(percent);
    }
}

// Adds the record and its source in the same call, so that both vectors stay parallel for
// SortMods. A mod without a description file is kept, with its author and addresses unset.
void ModManager::ReadModInfo(const std::string& folder, const std::string& name, std::unique_ptr<FileManager> source,
                             uint32_t checksum) {
    DebugText("Loading mod '%s' [%s] -- crc is %08x", name.c_str(), folder.c_str(), checksum);
    auto mod = std::make_unique<ModRecord>();
    mod->name.Assign(name.c_str());
    mod->folder.Assign(folder.c_str());
    mod->checksum = checksum;
    source->enabled = 0;
    if (std::unique_ptr<GMemStream> info{source->Open(kModInfoFile)}) ReadModInfoFile(*mod, *info);
    // The pointer has to be taken before the move below, which leaves the local source null.
    mod->source = source.get();
    scanSources_.push_back(std::move(source));
    mods_.push_back(std::move(mod));
}

// Checks everything before it changes any shared state, so a rejected mission leaves no rows and
// no source behind.
void ModManager::ReadMissionInfo(const std::string&, const std::string& name, std::unique_ptr<FileManager> source,
                                 uint32_t checksum) {
    std::unique_ptr<GMemStream> info{source->Open(kMissionInfoFile)};
    if (!info) {
        DebugText("Couldn't find mission file missioninfo.dat in mission %s", name.c_str());
        return;
    }
    auto mission = std::make_unique<DropInMission>();
    mission->name.Assign(name.c_str());
    mission->checksum = checksum;
    MissionFile file;
    std::string error;
    // The scene check runs second because it needs the map name that the mission file supplies;
    // the first failure gives the logged reason.
    if (!ReadMissionFile(*mission, *info, file, error) || !CheckMissionScene(*mission, *source, error)) {
        DebugText(error);
        return;
    }
    if (file.mapRow) {
        if (MapDataTable* maps = GetMapTable()) maps->AddRow(std::move(file.mapRow));
    }
    if (MapLoadDataTable* loads = GetMapLoadTable()) {
        for (auto& row : file.mapLoadRows)
            loads->AddRow(std::move(row));
    }
    if (!pendingMissionSources_) pendingMissionSources_ = std::make_unique<FileManagerList>();
    mission->source = source.get();
    pendingMissionSources_->Add(source.release());
    // The index takes ownership only when it returns a place; on a negative result the record is
    // freed here.
    if (missionIndex_.Add(mission.get()) >= 0) mission.release();
}

// Sorts positions instead of records so that one order can be applied to both vectors: names "b",
// "A" give 1, 0. The sort is stable, so among names equal but for case FindMod keeps finding the
// same one first.
void ModManager::SortMods() {
    std::vector<size_t> order(mods_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CompareNoCase(mods_[a]->name.Text(), mods_[b]->name.Text()) < 0;
    });
    std::vector<std::unique_ptr<ModRecord>> mods;
    std::vector<std::unique_ptr<FileManager>> sources;
    for (size_t i : order) {
        mods.push_back(std::move(mods_[i]));
        if (i < scanSources_.size()) sources.push_back(std::move(scanSources_[i]));
    }
    mods_ = std::move(mods);
    scanSources_ = std::move(sources);
}

// Everything is switched off first, so a mod left out of the list ends up inactive; a null list
// switches all of them off.
void ModManager::ActivateMods(const char* list) {
    for (auto& mod : mods_) {
        mod->active = 0;
        if (mod->source) mod->source->enabled = 0;
    }
    const std::string text = list ? list : "";
    size_t start = 0;
    // For "a, ,B" the items are "a", an empty one that is skipped, and "B". The order of the names
    // has no effect, as precedence follows mods_.
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item =
            Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (ModRecord* mod = item.empty() ? nullptr : FindMod(item.c_str())) {
            DebugText("Activating mod '%s'", mod->name.Text());
            mod->active = 1;
            if (mod->source) mod->source->enabled = 1;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Everything is read again, now through the new mods.
    if (GameTables* tables = TheGameTables()) {
        tables->Registry().Clear();
        tables->ResetStringTables();
        tables->ReleaseOwnTable(GameTable::MenuStrings);
    }
    if (GEngine* game = gEngineGlobals->game) game->UnloadAllSounds();
}

int32_t ModManager::CountActiveMods() const {
    return static_cast<int32_t>(std::count_if(mods_.begin(), mods_.end(), [](const auto& m) { return m->active; }));
}

ModRecord* ModManager::GetActiveMod(int32_t n) const {
    if (n < 0) return nullptr;
    // n drops only at active mods, because the flag is tested first. With flags 0, 1, 1 and n = 1,
    // the second mod lowers n to 0 and the third is returned.
    for (const auto& mod : mods_)
        if (mod->active && n-- == 0) return mod.get();
    return nullptr;
}

// A null name is compared as an empty one. When a folder and an archive share a name, the first in
// mods_ is returned.
ModRecord* ModManager::FindMod(const char* name) const {
    for (const auto& mod : mods_)
        if (StrEqualNoCase(mod->name.Text(), name ? name : "")) return mod.get();
    return nullptr;
}

ModRecord* ModManager::ModAt(int32_t i) const {
    return i >= 0 && i < ModCount() ? mods_[static_cast<size_t>(i)].get() : nullptr;
}

DropInMission* ModManager::FindMission(const char* name) const {
    if (!name || !*name) return nullptr;
    return missionIndex_.EntryAt(missionIndex_.Find(name));
}

DropInMission* ModManager::MissionAt(int32_t i) const {
    return missionIndex_.EntryAt(i);
}

// Tries the mission's own name first and falls back to the first mission in index order with that
// map. A mission without a source counts as not found.
void ModManager::SelectMission(const char* mapName) {
    DropInMission* mission = FindMission(mapName);
    // A mission whose folder is not named after its map is still found by the map.
    for (int32_t i = 0; !mission && mapName && *mapName && i < MissionCount(); ++i)
        if (StrEqualNoCase(MissionAt(i)->mapName.Text(), mapName)) mission = MissionAt(i);
    if (!mission || !mission->source) {
        ClearMission();
        return;
    }
    if (setup_) setup_->dropInMission = mission;
    if (files_) files_->SetAt(kSelectedMissionPlace, new BorrowedSource(*mission->source));
}

// The place is touched only when it is filled, so clearing twice is harmless; only the wrapper
// goes, while the mission keeps its source.
void ModManager::ClearMission() {
    if (setup_) setup_->dropInMission = nullptr;
    if (files_ && files_->At(kSelectedMissionPlace)) files_->SetAt(kSelectedMissionPlace, nullptr);
}

// The buffer is emptied before the index is checked, so a caller with a usable buffer gets a
// terminated string in every case. Longer names are cut to size - 1 characters.
void ModManager::GetEntryPointName(const DropInMission& mission, int32_t index, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    if (index < 0 || static_cast<size_t>(index) >= mission.entryPoints.size()) return;
    std::snprintf(buffer, size, "%s", mission.entryPoints[static_cast<size_t>(index)].Text());
}

// Names follow index order without a count, so name i starts 32 * i bytes after the first. The
// last byte of a field stays zero, leaving room for 31 characters, the longest name a scan
// accepts.
void ModManager::WriteMissionNames(NetMessage& message) const {
    for (int32_t i = 0; i < MissionCount(); ++i) {
        char field[kMissionNameField] = {};
        std::strncpy(field, MissionAt(i)->name.Text(), sizeof field - 1);
        message.Append(field, sizeof field);
    }
}

// Asks each active source directly, so several mods can each contribute their own copy of the same
// file.
void ModManager::ApplyOverrides(const char* fileName, DataTable& table) {
    if (!fileName) return;
    for (const auto& mod : mods_) {
        if (!mod->active || !mod->source) continue;
        std::unique_ptr<GMemStream> stream{mod->source->Open(fileName)};
        if (stream) table.Parse(*stream, 0);
    }
}

// Keys are built from the map name, not the mission name: map "Harbor" gives "Loading_Harbor",
// "MissionInfoHarbor" and "shortdescHarbor". Missions sharing a map share these keys, so the later
// one in the index wins.
void ModManager::SetMissionTexts(StringDataTable& table, bool loadingText) const {
    for (int32_t i = 0; i < MissionCount(); ++i) {
        const DropInMission& mission = *MissionAt(i);
        const std::string map = mission.mapName.Text();
        if (loadingText) table.Replace(("Loading_" + map).c_str(), mission.loadingText.Text());
        table.Replace(("MissionInfo" + map).c_str(), mission.fullDesc.Text());
        table.Replace(("shortdesc" + map).c_str(), mission.shortDesc.Text());
    }
}

// Mission texts go in after the mods' rows, so they win where both set the same key.
void ModManager::ApplyStringOverrides(StringDataTable& table) {
    ApplyOverrides("modstrings.dat", table);
    SetMissionTexts(table, true);
}

void ModManager::ApplyMenuStringOverrides(StringDataTable& table) {
    ApplyOverrides("modmenustrings.dat", table);
    SetMissionTexts(table, false);
}
