// The resource family of the engine object over its tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ResourceTestSupport.h"
#include "engine/EngineGlobals.h"

namespace {

using EngineResourceTest = ResourceFixture;

} // namespace

TEST_F(EngineResourceTest, FindOrCreateGivesTheSerialAboveTheSlotAndOneHandlePerNameInAnyCase) {
    const ResourceHandle first = game->FindOrCreateResource(game->sprites, "Wall", false, Maker());
    const ResourceHandle second = game->FindOrCreateResource(game->sprites, "door", false, Maker());
    // The high half of a handle is the serial and the low half the slot. Serials start at 1, so
    // the first resource gets serial 1 in slot 0 and the second gets serial 2 in slot 1. No valid
    // handle is 0 this way.
    EXPECT_EQ(first, 0x00010000u);
    EXPECT_EQ(second, 0x00020001u);
    EXPECT_EQ(game->FindOrCreateResource(game->sprites, "WALL", false, Maker()), first);
    EXPECT_EQ(game->sprites.SlotCount(), 2);
    // Without the load flag the resource is only registered, not loaded.
    EXPECT_FALSE(Get(game->sprites, first)->IsLoaded());
}

TEST_F(EngineResourceTest, TheLoadFlagLoadsANewOrAnExistingResourceOnce) {
    const ResourceHandle h = game->FindOrCreateResource(game->textures, "brick", false, Maker("texture"));
    // The resource exists already, so the flag has to work on the path that finds it too. The next
    // call finds it loaded, and the log keeps a single load.
    EXPECT_EQ(game->FindOrCreateResource(game->textures, "brick", true, Maker("texture")), h);
    EXPECT_EQ(game->FindOrCreateResource(game->textures, "Brick", true, Maker("texture")), h);
    EXPECT_TRUE(Get(game->textures, h)->IsLoaded());
    EXPECT_EQ(CountOf(events, "load texture brick"), 1);
}

TEST_F(EngineResourceTest, ALongNameMakesANewResourceOnEveryCall) {
    const std::string longName(40, 'x');
    const ResourceHandle a = game->FindOrCreateResource(game->sprites, longName.c_str(), false, Maker());
    const ResourceHandle b = game->FindOrCreateResource(game->sprites, longName.c_str(), false, Maker());
    // The stored name has 31 characters and the search uses all 40, so the second call can't find
    // what the first one made.
    EXPECT_NE(a, b);
    EXPECT_EQ(std::string(Get(game->sprites, a)->name), longName.substr(0, 31));
    // Both copies are stored under the same cut name. The search ends at the first match, which is
    // the one added first.
    EXPECT_EQ(game->FindOrCreateResource(game->sprites, longName.substr(0, 31).c_str(), false, Maker()), a);
}

TEST_F(EngineResourceTest, ARemovedResourcesSlotGoesToTheNextOneWithANewSerial) {
    game->FindOrCreateResource(game->sprites, "a", false, Maker());
    const ResourceHandle b = game->FindOrCreateResource(game->sprites, "b", false, Maker());
    game->FindOrCreateResource(game->sprites, "c", false, Maker());
    game->UnlockSprite(b);
    game->sprites.RemoveByName(game->GetResource(game->sprites, b));
    const ResourceHandle d = game->FindOrCreateResource(game->sprites, "d", false, Maker());
    EXPECT_EQ(HandleSlot(d), HandleSlot(b));
    // The slot is used again but the serial is not, so an old copy of handle b can be told from
    // handle d.
    EXPECT_NE(HandleSerial(d), HandleSerial(b));
    EXPECT_EQ(std::string(Get(game->sprites, d)->name), "d");
}

TEST_F(EngineResourceTest, CreateResourceAlwaysAddsOneLockedOnceAndLookupFindsTheFirst) {
    auto* first = new TestResource("blank", "texture", &events);
    auto* second = new TestResource("blank", "texture", &events);
    // CreateResource takes a finished object and does not look for its name, so two of one name
    // can stand side by side.
    const ResourceHandle a = game->CreateResource(game->textures, first);
    const ResourceHandle b = game->CreateResource(game->textures, second);
    EXPECT_NE(a, b);
    // The object comes back already locked once, whereas FindOrCreateResource leaves the count at
    // 0.
    EXPECT_EQ(first->lockCount, 1);
    EXPECT_EQ(second->lockCount, 1);
    EXPECT_EQ(game->FindOrCreateResource(game->textures, "blank", false, Maker("texture")), a);
}

TEST_F(EngineResourceTest, LockAndUnlockGoThroughTheHandle) {
    const ResourceHandle h = game->FindOrCreateResource(game->scenes, "level1", false, Maker("scene"));
    EXPECT_EQ(game->LockScene(h), 1);
    EXPECT_EQ(game->LockScene(h), 2);
    // The scene was created without the load flag, so it was the lock that loaded it.
    EXPECT_TRUE(Get(game->scenes, h)->IsLoaded());
    EXPECT_EQ(game->UnlockScene(h), 1);
    EXPECT_EQ(game->UnlockScene(h), 0);
    // The count stops at 0. A surplus unlock must not make it negative, or a later lock would not
    // hold the resource.
    EXPECT_EQ(game->UnlockScene(h), 0);
}

TEST_F(EngineResourceTest, HandlesOfNoResourceDoNothingAndSayWhy) {
    const ResourceHandle h = game->FindOrCreateResource(game->sprites, "only", false, Maker());
    // Serial of a real resource with a slot that was not filled, so the failure comes from the
    // slot alone.
    const ResourceHandle otherSlot = MakeResourceHandle(HandleSerial(h), 7);
    EXPECT_EQ(game->GetResource(game->sprites, otherSlot), nullptr);
    EXPECT_EQ(game->LockSprite(otherSlot), 0);
    EXPECT_EQ(game->UnlockSprite(otherSlot), 0);
    game->UnloadSprite(otherSlot);
    EXPECT_EQ(game->LockSprite(0), 0);
    // A handle of one table does not reach another table's slot.
    EXPECT_EQ(game->GetResource(game->textures, h), nullptr);
    // The four messages come from GetResource, LockSprite, UnlockSprite and UnloadSprite. The
    // handle is printed in eight hex digits: serial 1, then slot 7.
    EXPECT_EQ(CountOf(prints, "No sprite has handle 00010007"), 4);
    EXPECT_EQ(CountOf(prints, "No texture has handle 00010000"), 1);
}

TEST_F(EngineResourceTest, UnloadAllSkipsAndLogsALockedResourceAndUnloadsTheRest) {
    const char* names[] = {"a", "held", "c"};
    ResourceHandle h[3];
    for (int i = 0; i < 3; ++i)
        h[i] = game->FindOrCreateResource(game->sprites, names[i], true, Maker());
    // The locked one sits between two others, so a loop that stopped at it would leave the last
    // one loaded.
    game->LockSprite(h[1]);
    game->UnloadAllSprites();
    EXPECT_FALSE(Get(game->sprites, h[0])->IsLoaded());
    EXPECT_TRUE(Get(game->sprites, h[1])->IsLoaded());
    EXPECT_FALSE(Get(game->sprites, h[2])->IsLoaded());
    // Comparing the whole log shows that the other two unloads print nothing.
    EXPECT_EQ(prints, EventLog{"Cannot unload held -- it's locked"});
    // Objects and handles stay.
    EXPECT_EQ(game->sprites.SlotCount(), 3);
    EXPECT_EQ(Get(game->sprites, h[0])->serial, HandleSerial(h[0]));
}

TEST_F(EngineResourceTest, UnloadingOneLockedResourceDoesNothingSilently) {
    const ResourceHandle h = game->FindOrCreateResource(game->sprites, "held", true, Maker());
    game->LockSprite(h);
    game->UnloadSprite(h);
    EXPECT_TRUE(Get(game->sprites, h)->IsLoaded());
    // Unloading a single locked resource prints nothing, while unloading all of them logs a line
    // for it.
    EXPECT_TRUE(prints.empty());
    game->UnlockSprite(h);
    game->UnloadSprite(h);
    EXPECT_FALSE(Get(game->sprites, h)->IsLoaded());
}

TEST_F(EngineResourceTest, UnloadAllWithTheEmptyFlagDeletesLockedOnesAndStartsAgainAtSlot0) {
    game->FindOrCreateResource(game->skeletons, "free", true, Maker("skeleton"));
    const ResourceHandle held = game->FindOrCreateResource(game->skeletons, "held", true, Maker("skeleton"));
    game->LockSkeleton(held);
    // With true the table is emptied, not just unloaded: objects are deleted in spite of locks,
    // and handles given out before no longer name anything.
    game->UnloadAllSkeletons(true);
    EXPECT_EQ(CountOf(events, "delete skeleton free"), 1);
    EXPECT_EQ(CountOf(events, "delete skeleton held"), 1);
    EXPECT_EQ(game->skeletons.SlotCount(), 0);
    EXPECT_EQ(game->skeletons.Root(), kIndexNone);
    EXPECT_EQ(HandleSlot(game->FindOrCreateResource(game->skeletons, "next", false, Maker("skeleton"))), 0);
}

TEST_F(EngineResourceTest, TheEngineEmptiesItsTablesInItsOwnOrder) {
    // Pairs each table with the type name its resources write to the log. The listed order differs
    // from the order of deletion expected below, so the result can't come from the order of
    // filling.
    struct {
        ResourceTable& table;
        const char* type;
    } tables[] = {
        {game->sprites, "sprite"},          {game->textures, "texture"}, {game->sounds, "sound"},
        {game->soundData, "soundres"},      {game->scenes, "scene"},     {game->movies, "movie"},
        {game->skinData, "skinres"},        {game->skins, "skin"},       {game->skeletons, "skeleton"},
        {game->skelAnims, "skeletal anim"},
    };
    // Each resource is loaded and locked, which shows that neither keeps it alive when the engine
    // goes.
    for (auto& t : tables)
        game->LockResource(t.table, game->FindOrCreateResource(t.table, "x", true, Maker(t.type)));
    delete game;
    // The game was deleted by hand, so both pointers are cleared to keep later cleanup from using
    // it again.
    game = nullptr;
    gEngineGlobals->game = nullptr;
    EventLog deletions;
    for (const std::string& e : events)
        if (e.rfind("delete ", 0) == 0) deletions.push_back(e);
    EXPECT_EQ(deletions, (EventLog{"delete skin x", "delete skinres x", "delete skeleton x", "delete skeletal anim x",
                                   "delete scene x", "delete sprite x", "delete texture x", "delete sound x",
                                   "delete movie x", "delete soundres x"}));
}

TEST_F(EngineResourceTest, AFullTableIsAFatalError) {
    // Slot 65535 would read as "no node" in every link of the tree.
    for (int i = 0; i < ResourceTable::kMaxSlots; ++i) {
        // Eight hex digits and the null take 9 of the 16 places. The product wraps at 32 bits, and
        // as the factor is odd, different values of i still give different names.
        char name[16];
        // Names in scattered order keep the tree shallow.
        std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(i) * 2654435761u);
        // Append puts the object in directly, without the search by name that FindOrCreateResource
        // does first.
        game->sprites.Append(new TestResource(name));
    }
    // Slots 0 to 65534 are taken, and the name is new, so the call would need one more slot.
    EXPECT_EQ(FatalText([&] { game->FindOrCreateResource(game->sprites, "one-more", false, Maker()); }),
              "Cannot create sprite one-more: the table holds 65535 already");
}

TEST_F(EngineResourceTest, ViewportsWithinTheScreenPassAndOnePixelBeyondAnyEdgeIsFatal) {
    game->screenRect = plat::Rect{0, 0, 640, 480};
    game->SetViewport(plat::Rect{0, 0, 640, 480}, 1.0f, 1000.0f, 1.2f);
    EXPECT_EQ(game->viewportWidth, 640);
    EXPECT_EQ(game->viewportHeight, 480);
    game->SetViewport(plat::Rect{10, 20, 330, 260}, 1.0f, 1000.0f, 1.2f);
    EXPECT_EQ(game->viewportLeft, 10);
    EXPECT_EQ(game->viewportTop, 20);
    EXPECT_EQ(game->viewportWidth, 320);
    EXPECT_EQ(game->viewportHeight, 240);
    GamePoint centre;
    game->GetViewportCenter(centre);
    // Half the size is added to the corner: 10 + 320 / 2 gives 170 and 20 + 240 / 2 gives 140. The
    // centre is thus in screen coordinates, not relative to the viewport.
    EXPECT_EQ(centre.x, 170);
    EXPECT_EQ(centre.y, 140);

    // Each rectangle breaks just one edge, in the order left, top, right, bottom, so a missing
    // check for any of them would show.
    const plat::Rect beyond[] = {{-1, 0, 640, 480}, {0, -1, 640, 480}, {0, 0, 641, 480}, {0, 0, 640, 481}};
    for (const plat::Rect& rect : beyond) {
        // A fatal error deletes the game, so a round that finds none makes a new one and enters it
        // in the globals, where the engine looks for it.
        if (!game) {
            game = new LoggingGame(journal, prints);
            gEngineGlobals->game = game;
        }
        // Set again in each round, because a new game does not know the screen size chosen above.
        game->screenRect = plat::Rect{0, 0, 640, 480};
        EXPECT_EQ(FatalText([&] { game->SetViewport(rect, 1.0f, 1000.0f, 1.2f); }),
                  "Viewport rectangle is outside screen boundaries.")
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}
