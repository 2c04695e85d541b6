// Mods and drop-in missions found on disk: folder mods, an archive mod and drop-in missions.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/GResource.h"
#include "engine/NullGame.h"
#include "engine/resources/tests/ZipBuilder.h"
#include "game/app/ModItems.h"
#include "game/app/ModManager.h"
#include "game/data/GunDataTable.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetMessage.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"

namespace {

// The engine's print, kept.
class PrintingGame : public NullGame {
public:
    // Formats into a fixed buffer, so a message of 2048 characters or more is kept cut to its
    // first 2047. Each call becomes one entry of printed.
    void Print(const char* format, ...) override {
        char text[2048];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        printed.emplace_back(text);
    }
    // Compares whole messages, not parts of them, so an expected text must match the printed one
    // to the last character, including any line end.
    bool Printed(const std::string& text) const {
        for (const std::string& line : printed)
            if (line == text) return true;
        return false;
    }
    // In the order of the calls. Nothing empties it during a test, so a message from an earlier
    // scan or activation still counts as printed.
    std::vector<std::string> printed;
};

// Builds one gun row whose fields are fixed except the last, the friendly name. That name tells
// the tests which mod's row ended up in the table.
std::string RifleLine(const char* friendlyName) {
    return std::string("rifle 1.5 0 0.25 90 shot shot2 flash flash2 (nato,4,0) (bean,2,0) dry 15 1 2.5 (1,2,3) 30 "
                       "0 0.5 1.25 2 1.5 0 1 1 ") +
           friendlyName + "\n";
}

// A complete modguns.dat with the rifle as its single row.
std::string GunOverride(const char* friendlyName) {
    return "Guns\n{\n" + RifleLine(friendlyName) + "}\n";
}

// The first bytes of a scene file of that format version.
std::string SceneHeader(uint32_t version) {
    // Only the first eight bytes carry values; the other 144 stay zero.
    std::string header(152, '\0');
    const uint32_t words[2] = {0x4D53434E, version};
    // Writes each word lowest byte first, whatever the host's byte order. Version 269 is 0x10D, so
    // the bytes from offset 4 on are 0D 01 00 00.
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 4; ++i)
            header[static_cast<size_t>(w * 4 + i)] = static_cast<char>((words[w] >> (8 * i)) & 0xFF);
    return header;
}

// The middle of a Maps row: callers put the map name and a 1 before it and the description and map
// name behind it. The blank at the end is needed because the next field is appended directly.
const char kMapRow[] = "(M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 ";

// A whole mission description; the replacements break one part of it.
std::string MissionInfo(const std::string& map, const std::string& extraKeys = "",
                        const std::string& fullDesc = "FullDesc The full story\n", const std::string& ending = "}\n") {
    // With the defaults this is a mission the scan accepts. The extra keys land inside
    // Mission_Info after the regular ones, so "Dot_X 801" is read after the valid "Dot_X 400". An
    // empty fullDesc removes that key, and an empty ending leaves the outermost brace open.
    return "{\nMission_Info\n{\nVersion 3\nMapName " + map +
           "\nDot_X 400\nDot_Y 300\nShortName Dock Job\nShortDesc Short words\n" + fullDesc +
           "LoadingText Loading the dock\n[Author]\nJo\n[end]\n" + extraKeys +
           "}\nEntryPoints\n{\nFront door\nBack door\n}\nMapLoadData\n{\n" + map + " 0 0 estab dock_text 0 0 ()\n" +
           map + " 1 0 estab dock_text 0 0 ()\n}\nMaps\n{\ndropped 1 " + kMapRow + "x dropped\n" + map + " 1 " +
           kMapRow + "x " + map + "\n}\n" + ending;
}

// Counts line ends, which equals the number of lines as long as the text ends with one. A default
// mission text without its closing brace gives 30, the line number expected in the error for the
// unclosed mission.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The zlib CRC-32 of the whole text, begun at 0. The sum of two such values wraps at 32 bits, just
// as the unsigned checksum it is compared with.
uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Each test writes Mods and Missions folders into a temporary directory, scans them, and then
// looks at the result from the outside: through the manager's lists, the engine's file list, the
// data tables, the string lookup and the printed messages.
class ModManagerTest : public apptest::AppTest {
protected:
    // The base fixture has to run first, because the steps here replace or extend the engine
    // globals, tables and state it provides.
    void SetUp() override {
        AppTest::SetUp();
        // Places 0 to 2 are the manager's; the game's files come behind them.
        delete gEngineGlobals->fileManager;
        // The engine globals take this list over below; the fixture keeps the plain pointer only
        // to look into the places.
        list = new FileManagerList;
        // Setting the last of the manager's places to null first makes the Add below put the
        // game's files behind it. Without this they would sit in a place that the manager fills or
        // clears itself.
        list->SetAt(kSelectedMissionPlace + 1, nullptr);
        files = new tabletest::MemoryFiles;
        list->Add(files);
        gEngineGlobals->fileManager = list;
        apptest::PutStandardTables(*files);
        // base_text is the control key: it must still be found after a mission has added its
        // texts. The menu strings get only a placeholder, so a menu text found later has to come
        // from a mission.
        files->Put("strings.dat", "Strings\n{\nplaceholder held\nbase_text base\n}\n");
        files->Put("menustrings.dat", "Strings\n{\nplaceholder held\n}\n");
        // lobby is the one map of the game itself, and no map has load rows, so whatever else the
        // tables hold after a scan was added by a mission.
        files->Put("Maps.dat", std::string("Maps\n{\nlobby 1 ") + kMapRow + "lobby_desc lobby\n}\nMapLoadData\n{\n}\n");
        game = new PrintingGame;
        // Put in place before any scan, so that the messages of the scan are caught.
        gEngineGlobals->game = game;
        // The same name as the section that Scan writes into vesk.ini.
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "Vesk");
        // Connects the data tables to the manager; the override tests depend on it to see a mod's
        // rows in the gun table.
        tables->SetOverrides(&mods);
        // SelectMission and ClearMission record their choice in this setup, where the tests read
        // it.
        mods.SetGameSetup(&state.setup);
        // The current directory belongs to the whole process, so it is remembered here for
        // TearDown to restore.
        oldFolder = plat::GetCurrentDirectory();
        // The ini file and the Mods and Missions folders are named by relative paths. If the
        // change failed, a scan would look into whatever directory the tests were started from, so
        // the test stops here.
        ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
    }
    // Leaves the temporary directory while it still exists: the folder member is destroyed only
    // after TearDown, and some systems refuse to remove a directory that is in use as the current
    // one.
    void TearDown() override {
        plat::SetCurrentDirectory(oldFolder);
        AppTest::TearDown();
    }

    // Writes the ini file anew on each call. With the default empty value the mods are found but
    // none is activated.
    void Scan(const std::string& modsValue = "") {
        folder.Write("vesk.ini", "[Vesk]\nMods=" + modsValue + "\n");
        mods.Scan(*list, "vesk.ini");
    }
    // The folder name and the map name may differ; if no map is given, the scene takes the
    // folder's name. An empty info leaves out missioninfo.dat and a scene version of 0 leaves out
    // the scene, which is how the tests make incomplete missions.
    void WriteMission(const std::string& name, const std::string& info, uint32_t sceneVersion = 269,
                      const std::string& map = "") {
        if (!info.empty()) folder.Write("Missions/" + name + "/missioninfo.dat", info);
        if (sceneVersion)
            folder.Write("Missions/" + name + "/" + (map.empty() ? name : map) + ".scn", SceneHeader(sceneVersion));
    }
    // Index 0 is taken as not found. The string files therefore begin with a placeholder entry,
    // which keeps a real key from having that index.
    std::string GameText(const std::string& key) {
        int32_t index = 0;
        const std::string text = LookupString(key.c_str(), &index);
        return index ? text : "(absent)";
    }
    // Asks the table anew each time, so it shows the row that holds after the latest activation.
    std::string RifleName() {
        GunData* rifle = GetGunData("rifle");
        return rifle ? rifle->friendlyName.Text() : "(none)";
    }

    // Declared before the manager, so it is destroyed after it and the directory outlives the
    // manager's sources.
    plat::test::TempDir folder;
    std::string oldFolder;
    FileManagerList* list = nullptr; // the engine's
    PrintingGame* game = nullptr;    // the engine's
    ModManager mods;
};

// At file scope because the progress callback is a plain function that gets the percentage and no
// pointer to the test.
std::vector<int> gProgress;
void NoteProgress(int percent) {
    gProgress.push_back(percent);
}

// The percentage is rounded down and starts over for the missions: three mods give 33, 66 and 100,
// then the single mission gives 100. The mission has no missioninfo.dat, but it is counted as
// handled all the same.
TEST_F(ModManagerTest, TheScanReportsItsProgressPerFolder) {
    for (const char* name : {"a", "b", "c"})
        folder.Write(std::string("Mods/") + name + "/x.dat", "x");
    WriteMission("m1", "");
    gProgress.clear();
    folder.Write("vesk.ini", "");
    // Calls the manager directly, since the fixture's Scan passes no callback.
    mods.Scan(*list, "vesk.ini", &NoteProgress);
    EXPECT_EQ(gProgress, (std::vector<int>{33, 66, 100, 100}));
}

// The mods are written as zeta, Alpha, beta and must come back in alphabetical order without
// regard to case. A loose file that is neither a folder nor an archive is no mod.
TEST_F(ModManagerTest, FolderAndArchiveModsAreFoundSortedAndInactive) {
    folder.Write("Mods/zeta/modguns.dat", GunOverride("Zeta"));
    // In the file the address reads http:\/\/alpha.example, and the value must come out without
    // the backslashes. The unknown key Colour must not cost the mod its other values.
    folder.Write("Mods/Alpha/modinfo.dat",
                 "ModInfo\n{\nAuthor Sam Q\nInfoURL http:\\/\\/alpha.example\nDownloadURL get\nColour blue\n}\n");
    // The extension counts in upper case too, and it is not part of the mod's name.
    folder.Write("Mods/beta.ZIP", BuildZip({ZipEntry("modguns.dat", GunOverride("Beta"), true)}).bytes);
    folder.Write("Mods/notes.txt", "not a mod");
    Scan();
    ASSERT_EQ(mods.ModCount(), 3);
    EXPECT_STREQ(mods.ModAt(0)->name.Text(), "Alpha");
    EXPECT_STREQ(mods.ModAt(1)->name.Text(), "beta");
    EXPECT_STREQ(mods.ModAt(2)->name.Text(), "zeta");
    EXPECT_STREQ(mods.ModAt(0)->author.Text(), "Sam Q");
    EXPECT_STREQ(mods.ModAt(0)->infoUrl.Text(), "http://alpha.example");
    EXPECT_STREQ(mods.ModAt(0)->downloadUrl.Text(), "get");
    // A mod without a modinfo.dat is still a mod; its texts just stay empty.
    EXPECT_TRUE(mods.ModAt(1)->author.IsEmpty());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mods.ModAt(i)->active, 0);
        // The source's own switch has to agree with the record, as it decides whether the mod's
        // files are found.
        EXPECT_EQ(mods.ModAt(i)->source->enabled, 0u);
    }
    EXPECT_EQ(mods.CountActiveMods(), 0);
    EXPECT_EQ(mods.GetActiveMod(0), nullptr);
    // Checked with a dynamic cast first, because the next line casts the same place without a
    // check.
    ASSERT_NE(dynamic_cast<FileManagerList*>(list->At(kModSourcesPlace)), nullptr);
    EXPECT_EQ(static_cast<FileManagerList*>(list->At(kModSourcesPlace))->At(1), mods.ModAt(1)->source)
        << "the sources follow the mods' order";
    // The message names the full path of the Mods folder and gives the checksum as eight
    // lower-case hex digits, padded with zeros.
    EXPECT_TRUE(game->Printed("Loading mod 'beta' [" + plat::GetCurrentDirectory() + "/Mods/] -- crc is " + [&] {
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08x", mods.ModAt(1)->checksum);
        return std::string(crc);
    }()));
}

// The checksum is the sum of the CRCs of the unpacked file contents. A sum does not depend on the
// order of the files, so a folder and an archive agree even if they list them differently.
TEST_F(ModManagerTest, AFolderAndAnArchiveOfTheSameFilesHaveOneChecksum) {
    const std::string guns = GunOverride("Twin"), info = "ModInfo\n{\nAuthor twin\n}\n";
    folder.Write("Mods/twin/modguns.dat", guns);
    folder.Write("Mods/twin/modinfo.dat", info);
    folder.Write("Mods/twinzip.zip",
                 BuildZip({ZipEntry("modguns.dat", guns, true), ZipEntry("modinfo.dat", info)}).bytes);
    Scan();
    ASSERT_EQ(mods.ModCount(), 2);
    EXPECT_EQ(mods.ModAt(0)->checksum, Crc(guns) + Crc(info));
    EXPECT_EQ(mods.ModAt(1)->checksum, mods.ModAt(0)->checksum);
}

TEST_F(ModManagerTest, TheIniListActivatesModsByNameWithoutRegardToCase) {
    folder.Write("Mods/moda/modguns.dat", GunOverride("A"));
    folder.Write("Mods/ModB.zip", BuildZip({ZipEntry("modguns.dat", GunOverride("B"))}).bytes);
    const struct {
        const char* value;
        // The values cover blanks around names, other case, unknown names, an empty entry between
        // two commas and an empty list.
        int32_t active;
    } cases[] = {{" ModB , moda ", 2}, {"MODA", 1}, {"nosuchmod", 0}, {"moda,,nosuchmod", 1}, {"", 0}};
    for (const auto& c : cases) {
        // In the first round no mod is known yet, so this finds nothing and the scan then takes
        // the value from the ini file. Later rounds activate directly. Each call replaces the
        // former choice: after two active mods, "MODA" leaves one.
        mods.ActivateMods(c.value);
        if (mods.ModCount() == 0) Scan(c.value);
        EXPECT_EQ(mods.CountActiveMods(), c.active) << c.value;
        for (int32_t i = 0; i < mods.ModCount(); ++i)
            EXPECT_EQ(mods.ModAt(i)->source->enabled, static_cast<uint32_t>(mods.ModAt(i)->active)) << c.value;
    }
    mods.ActivateMods("moda, modb");
    // The index counts active mods only, and the first one past the end gives null.
    EXPECT_STREQ(mods.GetActiveMod(0)->name.Text(), "moda");
    EXPECT_STREQ(mods.GetActiveMod(1)->name.Text(), "ModB");
    EXPECT_EQ(mods.GetActiveMod(2), nullptr);
    EXPECT_EQ(mods.FindMod("MODB"), mods.ModAt(1));
    EXPECT_EQ(mods.FindMod("modc"), nullptr);
    EXPECT_TRUE(game->Printed("Activating mod 'ModB'"));
}

// The limit holds for the name without its extension. The first archive has 32 letters and is
// skipped, although its file name of 36 characters is only one longer than that of the accepted
// archive with 31. Folders follow the same limit, and the skip message shows an archive with its
// extension.
TEST_F(ModManagerTest, NamesLongerThanThirtyOneCharactersAreSkipped) {
    const std::string name31(31, 'n');
    folder.Write("Mods/" + std::string(36 - 4, 'a') + ".zip", BuildZip({ZipEntry("x.dat", "x")}).bytes);
    folder.Write("Mods/" + name31 + ".zip", BuildZip({ZipEntry("x.dat", "x")}).bytes);
    folder.Write("Mods/" + std::string(32, 'f') + "/x.dat", "x");
    folder.Write("Mods/" + std::string(31, 'g') + "/x.dat", "x");
    Scan();
    ASSERT_EQ(mods.ModCount(), 2);
    EXPECT_EQ(mods.ModAt(0)->name.Text(), std::string(31, 'g'));
    EXPECT_EQ(mods.ModAt(1)->name.Text(), name31);
    EXPECT_TRUE(game->Printed("Skipping mod " + std::string(32, 'a') + ".zip, name too long"));
    EXPECT_TRUE(game->Printed("Skipping mod " + std::string(32, 'f') + ", name too long"));
}

// The order of the mods decides, not that of the ini list: "ModB,moda" names moda last, yet ModB
// sorts behind it and wins. With no active mod the game's own row, named rifle, is back.
TEST_F(ModManagerTest, TheLaterModByNameWinsARowBothOverride) {
    folder.Write("Mods/moda/modguns.dat", GunOverride("FromA"));
    folder.Write("Mods/ModB.zip", BuildZip({ZipEntry("modguns.dat", GunOverride("FromB"), true)}).bytes);
    Scan("ModB,moda");
    EXPECT_EQ(RifleName(), "FromB");
    mods.ActivateMods("moda");
    EXPECT_EQ(RifleName(), "FromA") << "the tables are read again with the new mods";
    mods.ActivateMods("");
    EXPECT_EQ(RifleName(), "rifle");
}

// A sound that counts how often it is unloaded.
class ProbeSound : public GResource {
public:
    // Keeps a reference to the test's counter, so the sound must be gone before that variable is.
    explicit ProbeSound(int& unloads) : GResource("probe"), unloads_(unloads) {}
    void Unload() override {
        ++unloads_;
        GResource::Unload();
    }
    const char* TypeName() const override { return "sound"; }

private:
    int& unloads_;
};

TEST_F(ModManagerTest, ActivatingModsUnloadsTheSounds) {
    folder.Write("Mods/moda/x.dat", "x");
    Scan();
    int unloads = 0;
    // Added after the scan, so only the activation below can be what unloads it.
    game->sounds.Append(new ProbeSound(unloads));
    mods.ActivateMods("moda");
    EXPECT_EQ(unloads, 1);
    // Empties the list while the counter is still in scope; the engine's game object lives longer
    // than this test body.
    game->sounds.Clear();
}

TEST_F(ModManagerTest, AnActiveModsFileReplacesTheGamesOwn) {
    files->Put("sky.txt", "game");
    folder.Write("Mods/moda/sky.txt", "mod");
    Scan();
    auto read = [&] {
        // The caller owns the opened stream. Its contents are taken with their size, as nothing
        // here promises a closing zero byte.
        std::unique_ptr<GMemStream> stream(list->Open("sky.txt"));
        return stream ? std::string(reinterpret_cast<const char*>(stream->Data()), stream->Size()) : "(none)";
    };
    // Being found is not enough: an inactive mod's file is passed over.
    EXPECT_EQ(read(), "game");
    mods.ActivateMods("moda");
    EXPECT_EQ(read(), "mod");
}

TEST_F(ModManagerTest, AGoodMissionAddsItsRowsAndTexts) {
    // The folder and the map have different names on purpose: the mission is found by its folder,
    // while its rows and texts are filed under the map.
    WriteMission("DockJob", MissionInfo("dockmap"), 269, "dockmap");
    Scan();
    ASSERT_EQ(mods.MissionCount(), 1);
    DropInMission* mission = mods.FindMission("DOCKJOB");
    ASSERT_NE(mission, nullptr) << "found in any case";
    EXPECT_STREQ(mission->mapName.Text(), "dockmap");
    EXPECT_EQ(mission->version, 3);
    EXPECT_EQ(mission->dotX, 400);
    EXPECT_STREQ(mission->author.Text(), "Jo");
    // Nine bits for the nine keys that MissionInfo writes. Comparing for equality also shows that
    // no other key is marked as present.
    EXPECT_EQ(mission->presentKeys, 0x0001u | 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0800 | 0x4000 | 0x8000 | 0x20000);
    ASSERT_EQ(mission->entryPoints.size(), 2u);
    // Starts with other text, so each result proves that the call wrote to the buffer. An index
    // past the last entry must empty it, not leave "Back door" standing.
    char entry[32] = "x";
    ModManager::GetEntryPointName(*mission, 1, entry, sizeof entry);
    EXPECT_STREQ(entry, "Back door");
    ModManager::GetEntryPointName(*mission, 2, entry, sizeof entry);
    EXPECT_STREQ(entry, "");

    MapData* row = GetMapData("dockmap");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name.Text(), "dockmap");
    EXPECT_STREQ(row->description.Text(), "Dock Job") << "the description is the short name";
    EXPECT_EQ(GetMapTable()->FindKey("dropped"), -1) << "only the last row of the section is kept";
    EXPECT_EQ(GetMapLoadTable()->CountEntries("dockmap"), 2);

    // The keys are a fixed prefix followed by the map name. The game's own strings must survive
    // the addition.
    EXPECT_EQ(GameText("Loading_dockmap"), "Loading the dock");
    EXPECT_EQ(GameText("MissionInfodockmap"), "The full story");
    EXPECT_EQ(GameText("shortdescdockmap"), "Short words");
    EXPECT_EQ(GameText("base_text"), "base");
    Str menuText;
    EXPECT_TRUE(LookupMenuString(Str("MissionInfodockmap"), menuText));
    EXPECT_STREQ(menuText.Text(), "The full story");
    // The menu strings receive the mission's description but not its loading text.
    EXPECT_FALSE(LookupMenuString(Str("Loading_dockmap"), menuText));

    ASSERT_NE(dynamic_cast<FileManagerList*>(list->At(kMissionSourcesPlace)), nullptr);
    // The game's files hold no dockmap.scn, so this can only come from the mission's folder.
    std::unique_ptr<GMemStream> scene(list->Open("dockmap.scn"));
    EXPECT_NE(scene, nullptr) << "the missions' files are found through place 2";
}

TEST_F(ModManagerTest, BadMissionsAreLeftOutWithTheirTexts) {
    const std::string scene = "Couldn't find mission scene ";
    // The line number counts every line read: here the whole file.
    const std::string unclosed = MissionInfo("unclosed", "", "FullDesc The full story\n", "");
    // Each case spoils one thing and gives the exact message for it. The scene of version 268 is
    // one below the 269 used elsewhere, and the missions without a scene or an info file differ
    // from a good one by that file alone.
    const struct {
        const char* name;
        std::string info;
        uint32_t sceneVersion;
        std::string debugText;
    } cases[] = {
        {"nofull", MissionInfo("nofull", "", ""), 269,
         "Some required mission information is missing in mission file nofull"},
        {"farx", MissionInfo("farx", "Dot_X 801\n"), 269,
         "Unable to read Mission_info value 'Dot_X' in mission file farx"},
        {"oddkey", MissionInfo("oddkey", "Colour red\n"), 269,
         "Unknown Mission_info value 'Colour' in mission file oddkey"},
        {"unclosed", unclosed, 269,
         "Error reading missioninfo.dat for mission unclosed (line " + std::to_string(LineCount(unclosed)) + ")"},
        {"oldscene", MissionInfo("oldscene"), 268, "Invalid magic / version number for mission oldscene"},
        {"noscene", MissionInfo("noscene"), 0, scene + "noscene.scn in noscene"},
        {"noinfo", "", 269, "Couldn't find mission file missioninfo.dat in mission noinfo"},
        {"oddsection", MissionInfo("oddsection", "", "FullDesc x\n", "Extras\n{\n}\n}\n"), 269,
         "Unable to read section 'Extras' in missioninfo.dat for mission oddsection"},
        {"badrow", "{\nMaps\n{\nbadrow 1 (M4\n}\n}\n", 269,
         "Unable to read section 'Maps' in missioninfo.dat for mission badrow"},
    };
    // All the bad missions go into one scan, so one failure must not keep the following folders
    // from being examined.
    for (const auto& c : cases)
        WriteMission(c.name, c.info, c.sceneVersion);
    Scan();
    EXPECT_EQ(mods.MissionCount(), 0);
    // With no mission accepted the place stays null; it does not hold an empty list.
    EXPECT_EQ(list->At(kMissionSourcesPlace), nullptr);
    for (const auto& c : cases) {
        EXPECT_TRUE(game->Printed(c.debugText)) << c.name;
        // Each case uses one name for folder and map, so it is also the key of its rows and texts.
        // Some fail only after good sections have been read, such as oddsection, whose unknown
        // section comes last; what was read before must not remain.
        EXPECT_EQ(GetMapTable()->FindKey(c.name), -1) << c.name;
        EXPECT_EQ(GetMapLoadTable()->CountEntries(c.name), 0) << c.name;
        EXPECT_EQ(GameText(std::string("Loading_") + c.name), "(absent)") << c.name;
    }
}

TEST_F(ModManagerTest, SelectingAMissionFillsPlaceOne) {
    WriteMission("dockjob", MissionInfo("dockmap"), 269, "dockmap");
    // The game has a scene of the same name, so the check on place one has to ask that place
    // itself and not the whole list.
    files->Put("dockmap.scn", "the game's own");
    Scan();
    DropInMission* mission = mods.FindMission("dockjob");
    ASSERT_NE(mission, nullptr);
    // The map name is accepted here in other case, though the mission's folder is called dockjob.
    mods.SelectMission("DockMap");
    EXPECT_EQ(state.setup.dropInMission, mission);
    ASSERT_NE(list->At(kSelectedMissionPlace), nullptr);
    EXPECT_TRUE(list->At(kSelectedMissionPlace)->Find("dockmap.scn", nullptr, 0));
    // lobby belongs to no drop-in mission, so choosing it takes back the former selection.
    mods.SelectMission("lobby");
    EXPECT_EQ(state.setup.dropInMission, nullptr);
    EXPECT_EQ(list->At(kSelectedMissionPlace), nullptr);
    mods.SelectMission("dockjob");
    // Must leave the same state as choosing a map without a mission: none in the setup and null in
    // place one.
    mods.ClearMission();
    EXPECT_EQ(state.setup.dropInMission, nullptr);
    EXPECT_EQ(list->At(kSelectedMissionPlace), nullptr);
}

// Each name fills 32 bytes, padded with zeros, so two missions make 64 bytes with no count in
// front. They go out sorted: alley with 27 zeros comes before dockjob with 25, though it was
// written second.
TEST_F(ModManagerTest, MissionNamesGoOutAsFixedFields) {
    WriteMission("dockjob", MissionInfo("dockmap"), 269, "dockmap");
    WriteMission("alley", MissionInfo("alleymap"), 269, "alleymap");
    Scan();
    NetMessage message;
    mods.WriteMissionNames(message);
    ASSERT_EQ(message.payload.Size(), 64u);
    const char* bytes = reinterpret_cast<const char*>(message.payload.Data());
    EXPECT_EQ(std::string(bytes, 32), std::string("alley") + std::string(27, '\0'));
    EXPECT_EQ(std::string(bytes + 32, 32), std::string("dockjob") + std::string(25, '\0'));
}

struct ItemRow : TrackedObject {
    int16_t key = 0;
    std::string text;
};
// Only the short key is used; the two text keys stay null, and the lookups below build their keys
// the same way.
IndexKey ItemRowKey(const ItemRow& row) {
    return IndexKey{nullptr, nullptr, row.key};
}
// "<key> <text>"; a line without a number is no row.
std::unique_ptr<ItemRow> ParseItemRow(const char* line, uint32_t) {
    char* end = nullptr;
    const long key = std::strtol(line, &end, 10);
    // strtol leaves its end pointer at the start when it finds no number. Otherwise the text is
    // all that follows the digits, with the blank: "2 from a" gives key 2 and " from a".
    if (end == line) return nullptr;
    auto row = std::make_unique<ItemRow>();
    row->key = static_cast<int16_t>(key);
    row->text = end;
    return row;
}

// The base keys 1, 2, 3 have places 0 to 2. The first mod replaces key 2 at place 1 and appends
// key 7 at place 3; its section Other is passed over, while ITEMS counts in any case. The second
// mod replaces key 7 at place 3 and then stops at the line without a number, so key 8 is never
// read and four rows remain.
TEST_F(ModManagerTest, ModItemRowsReplaceTheirKeysInPlaceAndNewKeysAreAppended) {
    folder.Write("Mods/moda/moditems.dat", "Other\n{\n9 skipped\n}\nITEMS\n{\n2 from a\n7 new in a\n}\n");
    folder.Write("Mods/modb/moditems.dat", "Items\n{\n7 from b\nnot a row\n8 after the bad line\n}\n");
    Scan("moda,modb");
    EntryIndex<ItemRow, &ItemRowKey> items;
    for (int16_t key : {1, 2, 3}) {
        auto* row = new ItemRow;
        row->key = key;
        row->text = " base";
        // Hands the row over to the index; the test does not delete it.
        items.Add(row);
    }
    ApplyModItemOverrides(mods, items, &ParseItemRow, 0);
    ASSERT_EQ(items.Count(), 4);
    EXPECT_EQ(items.Find(IndexKey{nullptr, nullptr, 2}), 1) << "a known key keeps its place";
    EXPECT_EQ(items.EntryAt(1)->text, " from a");
    EXPECT_EQ(items.EntryAt(3)->text, " from b") << "the later mod wins";
    EXPECT_EQ(items.FindByShortKey(9), -1);
    EXPECT_EQ(items.FindByShortKey(8), -1) << "a bad line ends the file";
}

// Needs no fixture, since the reader is static and works on a record and a stream. The lines of
// the Author block are joined with nothing between them, giving "Longname". The key with the
// missing bracket ends the reading, so the DownloadURL behind it stays empty.
TEST(ModFilesTest, AModInfoReadsOnlyItsOwnSectionAndStopsAtABadEntry) {
    ModRecord mod;
    auto stream = tabletest::StreamOf("Other\n{\nAuthor wrong\n}\nModInfo\n{\n[Author]\nLong\nname\n[end]\n"
                                      "[InfoURL\nDownloadURL late\n}\n");
    ModManager::ReadModInfoFile(mod, *stream);
    EXPECT_STREQ(mod.author.Text(), "Longname");
    EXPECT_TRUE(mod.downloadUrl.IsEmpty());
}

} // namespace
