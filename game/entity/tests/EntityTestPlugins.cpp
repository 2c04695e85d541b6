// The tests' own entity classes as plugins, kept apart from the fixture so
// that the tests of higher layers can use the fixture with their real classes.
#include "EntityTestSupport.h"
#include "game/data/PluginRegistry.h"

namespace {

PluginRegistration<GameEntity, TestActor> gActorPlugin(kPluginEntity, "actor", 1000);
PluginRegistration<GameEntity, TestDoor> gDoorPlugin(kPluginEntity, "door", 1001);

} // namespace
