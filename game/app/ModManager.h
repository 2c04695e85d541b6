#pragma once
// Mods and drop-in missions. A mod is a folder or archive under "Mods\" whose
// files take precedence over the game's own while it is active and whose
// "mod" override files add rows to the data tables; a drop-in mission is a
// folder or archive under "Missions\" that brings a map with its scene, entry
// points, map and map-load rows and texts. The manager finds both at start,
// switches mods on and off, and reads the override files into every table the
// getters load. It fills the first three places of the engine's file-manager
// list: 0 the active mods' sources, 1 the selected mission's, 2 every mission's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/SortedIndex.h"
#include "game/data/GameTables.h"
#include "game/data/Str.h"

class DataTable;
class FileManager;
class FileManagerList;
class GameSetup;
class GMemStream;
class NetMessage;
struct MapData;
struct MapLoadEntry;

// Places of the engine's file-manager list that the manager fills.
inline constexpr int kModSourcesPlace = 0;
inline constexpr int kSelectedMissionPlace = 1;
inline constexpr int kMissionSourcesPlace = 2;

// Longest mod or mission name; folders and archives with longer names are skipped.
inline constexpr size_t kModNameChars = 31;

struct ModRecord {
    int32_t active = 0;
    Str name; // the folder name, or the archive name without its four-character extension
    Str author;
    Str infoUrl;
    Str downloadUrl;
    Str folder; // the folder scanned
    uint32_t checksum = 0;
    FileManager* source = nullptr; // owned by the mods' source list; enabled while active
};

// The presence bits of the Mission_Info keys.
enum MissionKeyBit : uint32_t {
    kMissionVersion = 0x0001,
    kMissionMapName = 0x0002,
    kMissionDotX = 0x0004,
    kMissionDotY = 0x0008,
    kMissionShortDesc = 0x0010,
    kMissionShortDescType = 0x0020,
    kMissionShortDescTop = 0x0040,
    kMissionShortDescBottom = 0x0080,
    kMissionShortDescLeft = 0x0100,
    kMissionShortDescRight = 0x0200,
    kMissionEstabBmp = 0x0400,
    kMissionFullDesc = 0x0800,
    kMissionPicTop = 0x1000,
    kMissionPicLeft = 0x2000,
    kMissionLoadingText = 0x4000,
    kMissionShortName = 0x8000,
    kMissionInfoUrl = 0x10000,
    kMissionAuthor = 0x20000,
    kMissionDownloadUrl = 0x40000,
};
inline constexpr uint32_t kMissionRequiredKeys = 0x880F;

class DropInMission {
public:
    virtual ~DropInMission() = default;

    Str name; // as for a mod
    Str author;
    Str infoUrl;
    Str downloadUrl;
    Str shortName;
    Str mapName;
    int32_t version = 0;
    uint32_t checksum = 0;
    int32_t dotX = 0, dotY = 0;
    Str shortDesc;
    Str shortDescBorder; // sprite of the short description's border
    int32_t shortDescTop = 0, shortDescBottom = 0, shortDescLeft = 0, shortDescRight = 0;
    int32_t picTop = 0, picLeft = 0;
    int32_t mapDotId = 0; // set when the mission map screen gets the mission's dot
    Str estabPicture;
    Str fullDesc;
    std::vector<Str> entryPoints;
    Str loadingText;
    FileManager* source = nullptr; // owned by the missions' source list
    uint32_t presentKeys = 0;      // MissionKeyBit of every key read
    int32_t textsRegistered = 0;
};

IndexKey DropInMissionKey(const DropInMission& mission);

class ModManager : public TableOverrides {
public:
    // Told the share of the scan done, 0 to 100.
    using ProgressCallback = void (*)(int percent);

    ModManager();
    ~ModManager() override;
    ModManager(const ModManager&) = delete;
    ModManager& operator=(const ModManager&) = delete;

    // Finds the mods and missions under the current folder's "Mods\" and
    // "Missions\", activates the mods that the INI file's "Mods" key (in the
    // section of the engine's name) lists, and fills places 0 and 2 of files,
    // which must outlive the manager's use of it.
    void Scan(FileManagerList& files, const char* iniFileName, ProgressCallback progress = nullptr);

    // The comma-separated names (blanks around them dropped, case ignored)
    // become the active mods; unknown names are ignored. Then the cached data
    // tables and string tables are dropped and the sounds unloaded, so that
    // everything is read again with the new mods.
    void ActivateMods(const char* list);
    int32_t CountActiveMods() const;
    // The n-th active mod in list order (0-based); null past the end.
    ModRecord* GetActiveMod(int32_t n) const;
    // Without regard to case; null when absent.
    ModRecord* FindMod(const char* name) const;
    // Every mod, sorted by name.
    int32_t ModCount() const { return static_cast<int32_t>(mods_.size()); }
    ModRecord* ModAt(int32_t i) const;

    // Without regard to case; null when absent.
    DropInMission* FindMission(const char* name) const;
    int32_t MissionCount() const { return missionIndex_.Count(); }
    DropInMission* MissionAt(int32_t i) const;
    // Makes the mission of that name the game's drop-in mission and puts its
    // source at place 1; without such a mission clears both.
    void SelectMission(const char* mapName);
    void ClearMission();
    // The game setup record whose drop-in mission SelectMission sets; null for none.
    void SetGameSetup(GameSetup* setup) { setup_ = setup; }

    // Copies entry point name index of the mission; an index past the list leaves the buffer empty.
    static void GetEntryPointName(const DropInMission& mission, int32_t index, char* buffer, size_t size);
    // Appends every mission's name as a 32-byte field (cut and zero-padded).
    void WriteMissionNames(NetMessage& message) const;

    // The override files: each active mod's file of the name, in mod order,
    // parsed into the table as not required, so later mods win.
    void ApplyOverrides(const char* fileName, DataTable& table) override;
    // "modstrings.dat", then per mission "Loading_", "MissionInfo" and "shortdesc" + map name.
    void ApplyStringOverrides(StringDataTable& table) override;
    // "modmenustrings.dat", then per mission "MissionInfo" and "shortdesc" + map name.
    void ApplyMenuStringOverrides(StringDataTable& table) override;
    // What the application's entity-layer slot of the same name forwards here.
    void ApplyModOverride(DataTable& table, const char* modFileName) { ApplyOverrides(modFileName, table); }
    void ApplyModAmmoOverrides(DataTable& table) { ApplyOverrides("modammodefs.dat", table); }
    void ApplyModCamoOverrides(DataTable& table) { ApplyOverrides("modcamo.dat", table); }
    void ApplyModMPModelOverrides(DataTable& table) { ApplyOverrides("modmpmodels.dat", table); }
    void ApplyModGunOverrides(DataTable& table) { ApplyOverrides("modguns.dat", table); }
    void ApplyModSkinOverrides(DataTable& table) { ApplyOverrides("modskins.dat", table); }
    void ApplyModEffectOverrides(DataTable& table) { ApplyOverrides("modeffects.dat", table); }
    void ApplyModSpriteOverrides(DataTable& table) { ApplyOverrides("modsprites.dat", table); }
    void ApplyModConfigOverrides(DataTable& table) { ApplyOverrides("modconfig.dat", table); }
    void ApplyModStringOverrides(StringDataTable& table) { ApplyStringOverrides(table); }
    void ApplyModMenuStringOverrides(StringDataTable& table) { ApplyMenuStringOverrides(table); }

    // The readers of the two description files, on their own for tests and fuzzing.
    // "ModInfo" of modinfo.dat: the author and the two addresses.
    static void ReadModInfoFile(ModRecord& mod, GMemStream& stream);
    // The sections of a missioninfo.dat. True when the file is whole and every
    // required key was read; otherwise false with the reason in error. The
    // map-load rows and the last map row are handed back, not yet added.
    struct MissionFile {
        std::vector<std::unique_ptr<MapLoadEntry>> mapLoadRows;
        std::unique_ptr<MapData> mapRow;
        MissionFile();
        ~MissionFile();
        MissionFile(MissionFile&&) noexcept;
        MissionFile& operator=(MissionFile&&) noexcept;
    };
    static bool ReadMissionFile(DropInMission& mission, GMemStream& stream, MissionFile& out, std::string& error);
    // The Mission_Info block, up to its "}"; false with the reason in error.
    static bool ReadMissionKeys(DropInMission& mission, GMemStream& stream, int* lineCounter, std::string& error);
    // The mission's source holds "<map name>.scn" whose header has the scene magic and version 269.
    static bool CheckMissionScene(const DropInMission& mission, FileManager& source, std::string& error);

private:
    using EntryReader = void (ModManager::*)(const std::string& folder, const std::string& name,
                                             std::unique_ptr<FileManager> source, uint32_t checksum);

    void ScanFolder(const std::string& folder, EntryReader reader, ProgressCallback progress, bool computeChecksums);
    void ReadModInfo(const std::string& folder, const std::string& name, std::unique_ptr<FileManager> source,
                     uint32_t checksum);
    void ReadMissionInfo(const std::string& folder, const std::string& name, std::unique_ptr<FileManager> source,
                         uint32_t checksum);
    void SortMods();
    void SetMissionTexts(StringDataTable& table, bool loadingText) const;

    EntryIndex<DropInMission, &DropInMissionKey> missionIndex_{20}; // owns the missions
    std::vector<std::unique_ptr<ModRecord>> mods_;
    // The mods' sources while a scan runs, in mod order once sorted.
    std::vector<std::unique_ptr<FileManager>> scanSources_;
    // The missions' sources until the scan installs them at place 2.
    std::unique_ptr<FileManagerList> pendingMissionSources_;
    FileManagerList* files_ = nullptr;
    GameSetup* setup_ = nullptr;
};
