// Trimming a table by its byte use.
#include <gtest/gtest.h>

#include <string>

#include "ResourceTestSupport.h"
#include "engine/EngineGlobals.h"

namespace {

class TrimTest : public ResourceFixture {
protected:
    struct Entry {
        const char* name;
        uint32_t lastUsed;
        bool loaded;
        bool locked;
    };
    // Each loaded entry holds 1000 bytes of memory and 100 of surfaces.
    void Fill(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) {
            // A new name goes through the maker, and e.loaded decides whether the resource is
            // loaded at once.
            auto* r =
                Get(game->textures, game->FindOrCreateResource(game->textures, e.name, e.loaded, Maker("texture")));
            if (e.locked) r->Lock();
            r->mainBytes = 1000;
            r->secondBytes = 100;
            // Set last, because loading and locking stamp the current frame and would make every
            // entry look recent.
            r->lastUsedFrame = e.lastUsed;
        }
        // Drops the load events, so a test sees only what the trim did.
        events.clear();
    }
    // The name must be in the table, since the lookup result is used unchecked.
    bool Loaded(const char* name) { return game->textures.FindByName(name)->IsLoaded(); }
};

} // namespace

TEST_F(TrimTest, TheOldestUnlockedResourcesGoFirstUntilTheTableFits) {
    gEngineGlobals->frameNumber = 1000;
    Fill({{"newer", 600, true, false}, {"oldest", 100, true, false}, {"older", 300, true, false}});
    // 3300 bytes against 2000: two must go, the oldest first.
    game->TrimResourceTable(game->textures, 2000);
    // The first unload leaves 2200 bytes, still over 2000, and the second leaves 1100. The entries
    // were added out of age order, so the order here comes from the stamps.
    EXPECT_EQ(events, (EventLog{"unload texture oldest", "unload texture older"}));
    EXPECT_TRUE(Loaded("newer"));
}

TEST_F(TrimTest, ATableWithinItsLimitIsLeftAlone) {
    gEngineGlobals->frameNumber = 1000;
    Fill({{"a", 1, true, false}, {"b", 2, true, false}});
    // Two entries take 2 * 1100 = 2200 bytes, exactly the limit, which does not count as over it.
    game->TrimResourceTable(game->textures, 2200);
    EXPECT_TRUE(events.empty());
}

TEST_F(TrimTest, LockedRecentAndUnloadedResourcesStayEvenWhenTheLimitStaysExceeded) {
    gEngineGlobals->frameNumber = 1000;
    // At frame 1000 an age of 100 (stamp 900) is still too recent, while 101 (stamp 899) is old
    // enough.
    Fill({{"locked", 1, true, true},
          {"recent", 990, true, false},
          {"exactly100", 900, true, false},
          {"old", 899, true, false},
          {"unloaded", 1, false, false}});
    game->TrimResourceTable(game->textures, 0);
    EXPECT_EQ(events, EventLog{"unload texture old"});
    EXPECT_TRUE(Loaded("locked"));
    EXPECT_TRUE(Loaded("recent"));
}

TEST_F(TrimTest, InTheFirst100FramesNothingIsOldEnough) {
    // A stamp of 0 is only 50 frames old here. An unsigned cutoff of 50 - 100 would wrap to a huge
    // number and make both entries look old.
    gEngineGlobals->frameNumber = 50;
    Fill({{"a", 0, true, false}, {"b", 49, true, false}});
    game->TrimResourceTable(game->textures, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Loaded("a"));
}

TEST_F(TrimTest, AResourceThatStaysLoadedWhenUnloadedIsTakenOnlyOnce) {
    // Stands for a class whose Unload keeps its data: the trim must still end.
    class Stubborn : public TestResource {
    public:
        using TestResource::TestResource;
        void Unload() override { ++unloadCalls; }
        int unloadCalls = 0;
    };
    gEngineGlobals->frameNumber = 1000;
    auto* stubborn = new Stubborn("stubborn", "texture");
    game->CreateResource(game->textures, stubborn);
    // A lock still held after creation would shield the entry from the trim, and unloadCalls would
    // stay 0.
    stubborn->Unlock();
    stubborn->mainBytes = 5000;
    stubborn->lastUsedFrame = 1;
    game->TrimResourceTable(game->textures, 0);
    EXPECT_EQ(stubborn->unloadCalls, 1);
}
