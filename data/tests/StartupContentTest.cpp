// The content the game reads as it starts, as the build made it: found through
// the INI file's paths and read by the engine's and the tables' own readers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/2d/BmpFile.h"
#include "engine/DataLine.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/NullGame.h"
#include "engine/resources/ResourcePathList.h"
#include "engine/sound/GSoundRes.h"
#include "game/app/GameButtonTable.h"
#include "game/data/GameTables.h"
#include "game/data/StringDataTable.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/movie.h"
#include "platform/surface.h"

namespace {

class StartupContent : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        ResetEngineGlobals();
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "%s", "VESK");
        savedFolder_ = plat::GameFolder();
        plat::SetGameFolder(VESK_GAME_DIR);
        gEngineGlobals->game = new NullGame;
        files = new FileManagerList;
        gEngineGlobals->fileManager = files;
        uint32_t checksum = 0;
        found = ResourcePathList::Load(*files, "vesk.ini", nullptr, 3, &checksum, 1);
        SetGameTables(&tables);
    }
    void TearDown() override {
        SetGameTables(nullptr);
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        delete gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = nullptr;
        plat::SetGameFolder(savedFolder_);
    }
    // The whole file as the game's file manager has it; empty when it has none.
    std::string Content(const char* name) {
        std::unique_ptr<GMemStream> stream(files->Open(name));
        if (!stream) return "";
        return std::string(reinterpret_cast<const char*>(stream->Data()), stream->Size());
    }
    static bool Has(const StringDataTable& table, const std::string& key) {
        int32_t index = 0;
        table.Lookup(key.c_str(), &index);
        return index != 0;
    }

    FileManagerList* files = nullptr;
    int found = 0;
    GameTables tables;

private:
    std::string savedFolder_;
};

} // namespace

TEST_F(StartupContent, TheIniFilesPathsFindTheDataFolder) {
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(Content("strings.dat").empty());
    EXPECT_FALSE(Content("console.con").empty());
}

// Every named key has its plain and shifted texts except ",", which cannot be a
// string key; every game button has its text, or it would lose its name.
TEST_F(StartupContent, TheStringTableNamesEveryKeyAndGameButton) {
    StringDataTable* strings = tables.GetStringTable();
    ASSERT_NE(strings, nullptr);
    std::vector<std::string> keys = {
        "LMOUSE",    "RMOUSE", "CANCEL", "MMOUSE",  "XMOUSE",  "YMOUSE",   "BACKSPACE", "TAB",    "CLEAR",
        "RETURN",    "SHIFT",  "CTRL",   "MENU",    "PAUSE",   "CAPSLOCK", "ESC",       "SPACE",  "PRIOR",
        "NEXT",      "END",    "HOME",   "LEFT",    "UP",      "RIGHT",    "DOWN",      "SELECT", "EXECUTE",
        "PRTSCN",    "INS",    "DEL",    "HELP",    "LWIN",    "RWIN",     "APPS",      "*",      "PLUS",
        "SEPARATOR", "MINUS",  "DIVIDE", "NUMLOCK", "SCRLOCK", ";",        "+",         "-",      ".",
        "/",         "~",      "[",      "BSLASH",  "]",       "'"};
    for (char c = '0'; c <= '9'; ++c)
        keys.push_back(std::string(1, c));
    for (char c = 'A'; c <= 'Z'; ++c)
        keys.push_back(std::string(1, c));
    for (int i = 0; i <= 9; ++i)
        keys.push_back("NUM_" + std::to_string(i));
    for (int i = 1; i <= 24; ++i)
        keys.push_back("F" + std::to_string(i));
    for (const std::string& key : keys) {
        EXPECT_TRUE(Has(*strings, "key_" + key)) << key;
        EXPECT_TRUE(Has(*strings, "skey_" + key)) << key;
    }
    EXPECT_STREQ(strings->Lookup("skey_1")->Text(), "!");
    EXPECT_STREQ(strings->Lookup("key_/")->Text(), "/");

    for (int32_t button = 0; button < kGameButtonCount; ++button) {
        const std::string name = GameButtonTable::BuiltInName(button);
        EXPECT_TRUE(Has(*strings, "btn_" + name)) << name;
    }

    for (const char* key :
         {"prompt_nosound", "prompt_keymap_invalid", "prompt_keymap_lost", "LostGameConn", "BOOTED", "LostServerConn",
          "CouldntConnect", "OPS_GAMESUBTYPE_STANDARD", "OPS_GAMESUBTYPE_SCENARIO", "OPS_SLOT_OPEN", "OPS_SLOT_CLOSED"})
        EXPECT_TRUE(Has(*strings, key)) << key;
}

// The menu file's screens name fonts that the build made and text keys that the
// menu strings hold.
TEST_F(StartupContent, TheMenuFileNamesFontsAndTextsThatExist) {
    StringDataTable* menuStrings = tables.GetMenuStringTable();
    ASSERT_NE(menuStrings, nullptr);
    const std::string menu = Content("m3nu.dat");
    ASSERT_FALSE(menu.empty());
    auto stream = std::make_unique<GMemStream>();
    stream->OpenOnBuffer(const_cast<char*>(menu.data()), static_cast<uint32_t>(menu.size()), false, GStream::kRead);
    char line[3000];
    int depth = 0, textBoxes = 0;
    bool inTextBoxes = false;
    std::set<std::string> definitions;
    while (ReadDataLine(*stream, line, sizeof line, nullptr)) {
        const std::string text = line;
        if (text[0] == '{') {
            ++depth;
            continue;
        }
        if (text[0] == '}') {
            inTextBoxes = false;
            --depth;
            continue;
        }
        if (depth == 1) definitions.insert(text);
        if (text.rfind("TextBoxes", 0) == 0) {
            inTextBoxes = true;
            continue;
        }
        if (!inTextBoxes || depth < 3) continue;
        std::istringstream words(text);
        std::string name, font, number, align, key;
        words >> name >> font;
        for (int i = 0; i < 6; ++i)
            words >> number;
        words >> align >> key;
        ++textBoxes;
        EXPECT_FALSE(Content((font + ".bmp").c_str()).empty()) << font;
        EXPECT_TRUE(Has(*menuStrings, key)) << key;
    }
    EXPECT_EQ(depth, 0);
    EXPECT_GE(textBoxes, 8);
    for (const char* screen :
         {"MainMenu", "Mission", "CareerLost", "CareerWon", "Debrief", "CareerDebrief", "CareerDead", "CareerLoseDebrief"})
        EXPECT_EQ(definitions.count(screen), 1u) << screen;
}

// A character who drops a gun, is secured or respawns makes the gun's "Gun_" and "LinkedGun_"
// entities by name: a gun without them ends the game with a missing-entry error.
TEST_F(StartupContent, EveryGunHasTheEntitiesItIsDroppedAndHeldAs) {
    std::istringstream guns(Content("guns.dat"));
    const std::string templates = Content("EntTemplates.dat");
    std::string line;
    int checked = 0;
    while (std::getline(guns, line)) {
        std::istringstream words(line);
        std::string name, number;
        // A gun's row: its name, then its numbers.
        if (line.rfind("    ", 0) != 0 || !(words >> name >> number) || name.rfind("//", 0) == 0 ||
            number.find_first_not_of("0123456789.") != std::string::npos)
            continue;
        ++checked;
        for (const std::string entity : {"    Gun_" + name + " ", "    LinkedGun_" + name + " "})
            EXPECT_NE(templates.find(entity), std::string::npos) << entity;
    }
    EXPECT_GE(checked, 5);
}

TEST_F(StartupContent, ThePointerIsAKeyedSprite) {
    const std::string cursor = Content("cursor.bmp");
    BmpImage image;
    ASSERT_EQ(ParseBmp(reinterpret_cast<const uint8_t*>(cursor.data()), cursor.size(), &image), nullptr);
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.Pixel(31, 31), 0xF800F8u) << "the colour key around the arrow";
    EXPECT_NE(image.Pixel(3, 12), 0xF800F8u);
}

// The start-up movies and the fallbacks of the missing-file rule open with the platform's readers.
TEST_F(StartupContent, TheMoviesAndTheDefaultFilesOpen) {
    plat::DirectDraw* dd = nullptr;
    ASSERT_EQ(plat::DirectDrawCreate(nullptr, &dd), plat::DD_OK);
    for (const char* movie : {"tavlin.avi", "vesk_intro.avi", "default.avi"}) {
        char path[300] = "";
        ASSERT_TRUE(files->Find(movie, path, sizeof path)) << movie;
        std::string error;
        auto stream = plat::MovieStream::Open(dd, path, false, &error);
        EXPECT_NE(stream, nullptr) << movie << ": " << error;
        if (stream) {
            EXPECT_GT(stream->FrameCount(), 0);
        }
    }
    dd->Release();
    EXPECT_EQ(Content("default.wav").rfind("RIFF", 0), 0u);
    EXPECT_EQ(Content("default.bmp").rfind("BM", 0), 0u);
}

// With the game's missing-file rule on, a sound that is not there plays the default one.
TEST_F(StartupContent, AMissingSoundIsTheDefaultSound) {
    GEngine& game = *gEngineGlobals->game;
    game.textureOptionFlags |= GEngine::kDefaultFileFallback;
    const ResourceHandle sound = game.FindOrCreateSoundRes("no_such_sound.wav", true);
    GSoundRes* data = game.GetSoundRes(sound);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->GetLength(), 0.1f);
    EXPECT_LT(data->GetLength(), 1.0f);
}
