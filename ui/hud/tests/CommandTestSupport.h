#pragma once
// What the command interface's tests share besides the fakes: a fixture whose
// entities live in a server list so that handles to them resolve.
#include "CommandFakes.h"
#include "EntityTestSupport.h"

class HudRoot;
// A root for elements that never ask theirs (the order queue, the menu's table).
HudRoot& UnusedRoot();

class CommandTest : public EntityTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // An entity in the server's list, so that handles name it.
    GameEntity* Thing();

    FakeCommandGame game;
    FakeTeamStatus status;
    BoxWorld world;
    RecordingPainter painter;
};
