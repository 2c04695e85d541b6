// Built alone and linked with the game's libraries as the program is: nothing
// here names the AI's entity classes, so what is found came through the link.
#include <gtest/gtest.h>

#include <memory>

#include "game/data/PluginRegistry.h"
#include "game/entity/GameEntity.h"

TEST(AILink, TheManagerAndTheStatusEntityAreRegisteredUnderTheirNamesAndIds) {
    EXPECT_EQ(FindPluginID(kPluginEntity, "AI_Entity", nullptr), 10000u);
    EXPECT_EQ(FindPluginID(kPluginEntity, "AISender", nullptr), 10030u);
    std::unique_ptr<GameEntity> sender(static_cast<GameEntity*>(CreatePlugin(kPluginEntity, "AISender", 0)));
    ASSERT_NE(sender, nullptr);
    EXPECT_STREQ(sender->GetClassName(), "AISender");
    EXPECT_EQ(sender->GetClassId(), 10030);
}
