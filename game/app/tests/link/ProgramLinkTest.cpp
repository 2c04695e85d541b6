// Built alone and linked only with the game's libraries, as the program is: no
// code here names a table class, so whatever is registered came through the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/DebugPrint.h"
#include "game/app/GameApp.h"
#include "game/app/Prompts.h"
#include "game/app/SessionStart.h"
#include "game/data/DataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/Effect.h"
#include "game/entity/GameEntity.h"
#include "net/lobby/LobbyInstall.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptInstall.h"

// Each class is checked twice, by looking up its id and by making an object whose GetClassName
// must give the same name. A name registered with another class's maker therefore fails just as a
// missing one does.
TEST(ProgramLink, EveryDataTableClassIsRegisteredUnderItsNameAndId) {
    struct Class {
        const char* name;
        uint32_t id;
    };
    const Class tables[] = {
        {"AmmoDataTable", 1007},       {"AnimDataTable", 1001},    {"ArmorDataTable", 1060},
        {"CamoDataTable", 1061},       {"CharDataTable", 1222},    {"DialogDataTable", 1300},
        {"ControlDataTable", 1500},    {"EffectDataTable", 1200},  {"EntDataTable", 1100},
        {"ExcMissionDataTable", 4000}, {"GunDataTable", 1008},     {"ItemDataTable", 1006},
        {"MapDataTable", 1030},        {"MapLoadDataTable", 1031}, {"MODataTable", 1035},
        {"MPModelDataTable", 1062},    {"OfficerDataTable", 1040}, {"ScriptDataTable", 1005},
        {"SkinDataTable", 1000},       {"SoundDataTable", 1004},   {"SoundEnvDataTable", 1020},
        {"SpriteDataTable", 1003},     {"StringDataTable", 1202},  {"TransDataTable", 1002},
        {"ValorDataTable", 4001},
    };
    // The trace adds the class name to a failure message from inside the loop, which otherwise
    // would show only the line that is the same for each entry.
    for (const Class& c : tables) {
        SCOPED_TRACE(c.name);
        // Starting from -1 makes the check below meaningful: the index is 0 or more only if
        // FindPluginID wrote it.
        int32_t index = -1;
        EXPECT_EQ(FindPluginID(kPluginDataTable, c.name, &index), c.id);
        EXPECT_GE(index, 0);
        // The class is asked for by name, with 0 in the place of the id; the effect test further
        // down does the reverse. The cast relies on the data table kind, since the made object
        // comes back without its type.
        std::unique_ptr<DataTable> table(static_cast<DataTable*>(CreatePlugin(kPluginDataTable, c.name, 0)));
        // A null table ends the whole test here, because the next line calls through the pointer.
        // Entries after the first missing class are then not checked.
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->GetClassName(), c.name);
    }
}

TEST(ProgramLink, EveryEntityClassIsRegisteredUnderItsNameAndId) {
    struct Class {
        const char* name;
        uint32_t id;
    };
    const Class entities[] = {
        {"actor", 1000},
        {"cell", 1020},
        {"spriteent", 1018},
        {"worldspawn", 1110},
    };
    for (const Class& c : entities) {
        SCOPED_TRACE(c.name);
        // The index is not wanted here, so null is passed in its place.
        EXPECT_EQ(FindPluginID(kPluginEntity, c.name, nullptr), c.id);
        std::unique_ptr<GameEntity> entity(static_cast<GameEntity*>(CreatePlugin(kPluginEntity, c.name, 0)));
        ASSERT_NE(entity, nullptr);
        EXPECT_STREQ(entity->GetClassName(), c.name);
    }
}

// What the start-up's ListPlugins writes reaches the debug print, where
// VESK_DEBUG_LOG lets a person read it.
TEST(ProgramLink, TheListOfPluginsGoesToTheDebugPrint) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it must be taken out again before this
    // function returns.
    SetDebugSink([&](const char* line) { lines.push_back(line); });
    ListPlugins();
    // Removing the sink comes before the assertions: a failed ASSERT returns at once and would
    // leave the sink writing to a vector that is gone.
    SetDebugSink(nullptr);
    // The size is asserted, not just expected, since front and back below need a vector that is
    // not empty.
    ASSERT_GE(lines.size(), 26u);
    EXPECT_EQ(lines.front(), "Loaded plugins:");
    // The total is read from the registry, so adding a plugin does not break this line.
    EXPECT_EQ(lines.back(), std::to_string(ThePluginRegistry().Count()) + " plugins total");
    // The line may stand anywhere in the list, but its text must match in full, the two leading
    // spaces included.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  class type='data table', name='GunDataTable', ID=1008"),
              lines.end());
}

// The program's entry names the application, which keeps the game's own entity classes.
int (*volatile gProgramEntry)(uintptr_t, uintptr_t, const char*, int) = &WinMain;

TEST(ProgramLink, TheGameEntityClassesAreRegisteredUnderTheirNamesAndIds) {
    int32_t index = -1;
    EXPECT_EQ(FindPluginID(kPluginEntity, "TestNet", &index), 3105u);
    EXPECT_GE(index, 0);
}

// The effect table of every mission names these; the program links them all.
TEST(ProgramLink, TheEffectClassesOfTheEffectTableAreRegistered) {
    // Only the first entry spells out the pair type. The element type of the list is deduced from
    // it, and the other braces convert to it.
    for (const auto& [name, id] : {std::pair<const char*, uint32_t>{"MultiEffects", 1000},
                                   {"SpriteExp", 1001},
                                   {"LightEffect", 1002},
                                   {"LightFlash", 1003},
                                   {"LightFlicker", 1004},
                                   {"Sparks", 1005},
                                   {"SoundEffect", 1006},
                                   {"DecalEffect", 1007},
                                   {"SmokeEffect", 1008},
                                   {"ThrowSkinEffect", 1010},
                                   {"ShellCasing", 1011},
                                   {"MagazineEffect", 1015},
                                   {"LaserEffect", 3000},
                                   {"TracerEffect", 3001},
                                   {"RainEffect", 1070},
                                   {"MissileEffect", 2000}}) {
        EXPECT_EQ(FindPluginID(kPluginEffect, name, nullptr), id) << name;
        // Made by id alone with a null name, so both ways into the registry are covered: the line
        // above goes by name.
        Effect* made = static_cast<Effect*>(CreatePlugin(kPluginEffect, nullptr, id));
        // EXPECT lets the loop go on to the next class after a failure, which works because
        // deleting a null pointer does nothing.
        EXPECT_NE(made, nullptr) << name;
        delete made;
    }
}

TEST(ProgramLink, TheNavigationNodeClassesAreRegistered) {
    EXPECT_EQ(FindPluginID(kPluginEntity, "waypointnode", nullptr), 10010u);
    EXPECT_EQ(FindPluginID(kPluginEntity, "threatnode", nullptr), 10020u);
}

// The program installs the prompt screens as it installs the menus: the
// console's prompt lines then make the real classes and message prompts.
TEST(ProgramLink, ThePromptScreensAnswerThePromptLinesOnceInstalled) {
    // The install has to come first, as the factory calls below depend on what it sets up.
    InstallPrompts();
    std::unique_ptr<EPrompt> loading(PromptFactory("ML_Prompt mp_loading bg 0 0 640 480 0"));
    ASSERT_NE(loading, nullptr);
    // The first word of the prompt line is the class wanted, and the made prompt must report the
    // same word.
    EXPECT_STREQ(loading->GetClassName(), "ML_Prompt");
    std::unique_ptr<PromptBase> notice(MakeOkayPrompt(nullptr, "x", 0, 6000, nullptr));
    // The cast gives null both for no prompt and for a prompt of another class, so one check
    // covers the two.
    EXPECT_NE(dynamic_cast<OkayPrompt*>(notice.get()), nullptr);
    // The session's screens and the session behind the application's event 21.
    InstallLobby();
    EXPECT_NE(TheSessionService(), nullptr);
    std::unique_ptr<EPrompt> joining(PromptFactory("LANJoinStatus lanconnect bg 0 0 400 200 0"));
    ASSERT_NE(joining, nullptr);
    EXPECT_STREQ(joining->GetClassName(), "LANJoinStatus");
    // The service is process-wide, so it is cleared to keep it from reaching tests that run later
    // in this program.
    SetSessionService(nullptr);
}
