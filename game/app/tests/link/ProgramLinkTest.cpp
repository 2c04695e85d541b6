// Built alone and linked only with the game's libraries, as the program is: no
// code here names a table class, so whatever is registered came through the link.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/data/DataTable.h"
#include "game/data/PluginRegistry.h"

TEST(ProgramLink, EveryDataTableClassIsRegisteredUnderItsNameAndId) {
    struct Class {
        const char* name;
        uint32_t id;
    };
    const Class tables[] = {
        {"AmmoDataTable", 1007},    {"AnimDataTable", 1001},     {"ArmorDataTable", 1060},
        {"CamoDataTable", 1061},    {"CharDataTable", 1222},     {"DialogDataTable", 1300},
        {"EffectDataTable", 1200},  {"EntDataTable", 1100},      {"ExcMissionDataTable", 4000},
        {"GunDataTable", 1008},     {"ItemDataTable", 1006},     {"MapDataTable", 1030},
        {"MapLoadDataTable", 1031}, {"MODataTable", 1035},       {"MPModelDataTable", 1062},
        {"OfficerDataTable", 1040}, {"ScriptDataTable", 1005},   {"SkinDataTable", 1000},
        {"SoundDataTable", 1004},   {"SoundEnvDataTable", 1020}, {"SpriteDataTable", 1003},
        {"StringDataTable", 1202},  {"TransDataTable", 1002},    {"ValorDataTable", 4001},
    };
    for (const Class& c : tables) {
        SCOPED_TRACE(c.name);
        int32_t index = -1;
        EXPECT_EQ(FindPluginID(kPluginDataTable, c.name, &index), c.id);
        EXPECT_GE(index, 0);
        std::unique_ptr<DataTable> table(static_cast<DataTable*>(CreatePlugin(kPluginDataTable, c.name, 0)));
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->GetClassName(), c.name);
    }
}
