// A tick's shared pack against every link packing for itself: two worlds that
// live through the same ticks, one packed each way, must send the same bytes
// to every link and keep the same pending blocks.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "NetTestSupport.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/SharedTickPack.h"
#include "game/entity/UpdateStream.h"

namespace {

struct Link {
    int destination;
    bool reliable;
    uint32_t sendsOnTicks; // bit t: the link sends in tick t
};

// Each world has its own server, actors, pending lists and sequences, so packing in one cannot
// clear the dirty bits of the other. The arrays are indexed by a link's destination.
struct World {
    TestServer server;
    std::vector<TestActor*> actors;
    EntityUpdateList pending[3];
    uint32_t sequence[3] = {2, 2, 2};
};

// One tick's changes, made the same way in both worlds.
using Script = std::function<void(World&, int tick)>;

// The value is stored before NoticeChange, so the notice is given for the new value.
void Change(NetVarU16& var, uint16_t value) {
    var.value = value;
    var.NoticeChange();
}

void Change(NetVarString& var, const char* text) {
    var.FromText(text);
    var.NoticeChange();
}

// Writes out the whole list in order: indexes, serials, deletion marks and every block's sequence
// and bytes. Two lists that differ in any of these give different text, and a failed comparison
// shows where.
std::string Dump(const EntityUpdateList& list) {
    std::ostringstream out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const EntityUpdate& entry = *list.At(i);
        out << entry.ListIndex() << '/' << entry.Serial() << " gone " << entry.DeletedIn() << ':';
        for (int32_t b = 0; b < entry.BlockCount(); ++b) {
            const VariableBlock& block = *entry.BlockAt(b);
            out << ' ' << block.index << '@' << block.sequence << '=';
            for (uint32_t k = 0; k < block.length; ++k)
                out << static_cast<int>(block.Bytes()[k]) << '.';
        }
        out << '\n';
    }
    return out.str();
}

class SharedTickPackTest : public NetTest {
protected:
    // The tick in one world: its changes, the changed variables checked, every
    // link packing and sending, then the end of the tick. The bytes each link sent.
    std::vector<std::vector<uint8_t>> Tick(World& world, int tick, const Script& script, bool shared) {
        // The entity code works on the server set here, so the world must be current before the
        // script changes, spawns or deletes anything. The fixture's own server is put back at the
        // end.
        SetEntityServerGame(&world.server);
        script(world, tick);
        EntityList changed(false);
        for (EntityRecord* record : world.server.changed)
            changed.Add(record);
        // Done before either way of packing, so both start from the same checked variables.
        changed.CheckAllChanged();
        SharedTickPack pack;
        // One bit for each of links 0, 1 and 2. The pack is built once, before the loop, and every
        // link then draws on it.
        if (shared) pack.Build(changed, 0b111);
        std::vector<std::vector<uint8_t>> sent(3);
        for (const Link& link : links) {
            const int d = link.destination;
            EntityUpdateList& pending = world.pending[d];
            // For link 1 the mask 0b1010 gives 0 in ticks 0 and 2 and 1 in ticks 1 and 3.
            const bool sends = (link.sendsOnTicks >> tick) & 1;
            if (!shared) changed.PackForClient(world.sequence[d], d, pending);
            if (!sends) {
                // The pack lasts for this tick only. A link that is not sending must still move
                // its share into its pending list, or those changes would be missing from its next
                // update. Own packing does the same through PackForClient above.
                if (shared) pending.TakeShared(pack, d, world.sequence[d]);
                continue;
            }
            EntityUpdateBuffer buffer(world.sequence[d], 0, 0, false);
            if (shared)
                pending.WriteShared(pack, d, world.sequence[d], buffer, world.server.main, link.reliable);
            else
                pending.WriteChanges(world.sequence[d], buffer, world.server.main);
            // Advances only when something was sent: link 1 stays at 2 through ticks 0 and 1,
            // sends with 2 in tick 1, and then goes to 3.
            ++world.sequence[d];
            sent[d].assign(buffer.Data(), buffer.Data() + buffer.Size());
            // A reliable link never has to repeat an update, so its list is emptied after sending.
            // The other links keep blocks for a later resend.
            if (link.reliable) pending.Clear();
            pending.DropUnreliable();
        }
        // The changed lists are cleared while the entity list still holds the records; the
        // server's list and the tick itself follow. The next tick then starts with only its own
        // changes.
        changed.ClearChangedLists();
        world.server.changed.clear();
        world.server.EndTick();
        SetEntityServerGame(&server);
        return sent;
    }

    void ExpectSameThroughTicks(int ticks, const Script& setUp, const Script& script) {
        World own, shared;
        for (World* world : {&own, &shared}) {
            SetEntityServerGame(&world->server);
            // Set-up runs as tick -1, ahead of the script's first tick 0.
            setUp(*world, -1);
        }
        SetEntityServerGame(&server);
        for (int t = 0; t < ticks; ++t) {
            const auto ownSent = Tick(own, t, script, false);
            const auto sharedSent = Tick(shared, t, script, true);
            for (const Link& link : links) {
                const int d = link.destination;
                EXPECT_EQ(sharedSent[d], ownSent[d]) << "tick " << t << ", link " << d;
                // Also compares ticks in which a link sends nothing. Both byte lists are empty
                // then, and a difference would show only in the pending blocks.
                EXPECT_EQ(Dump(shared.pending[d]), Dump(own.pending[d])) << "tick " << t << ", link " << d;
            }
        }
    }

    // An unreliable link that sends every tick, one that sends every other, a reliable one.
    std::vector<Link> links = {{0, false, ~0u}, {1, false, 0b1010}, {2, true, ~0u}};
};

TestActor* SpawnActor(World& world) {
    auto* actor = static_cast<TestActor*>(world.server.Spawn("actor"));
    world.actors.push_back(actor);
    return actor;
}

void SpawnActors(World& world, int count) {
    for (int i = 0; i < count; ++i)
        SpawnActor(world);
}

} // namespace

TEST_F(SharedTickPackTest, EveryLinkGetsWhatItsOwnPackingGives) {
    struct Case {
        const char* name;
        int ticks;
        Script script;
    };
    const Case cases[] = {
        {"every entity changes every tick", 4,
         [](World& w, int t) {
             for (TestActor* a : w.actors) {
                 Change(a->mHealth, static_cast<uint16_t>(t + 1));
                 Change(a->mLabel, t % 2 ? "odd" : "even");
             }
         }},
        {"some change, some not, runs broken by the unchanged", 4,
         [](World& w, int t) {
             // With six actors, tick 0 skips actors 0 and 3, leaving the runs 1 to 2 and 4 to 5;
             // tick 1 skips 2 and 5. The gaps therefore move from tick to tick.
             for (size_t i = 0; i < w.actors.size(); ++i)
                 if ((i + static_cast<size_t>(t)) % 3 != 0) Change(w.actors[i]->mHealth, static_cast<uint16_t>(t * 7 + i));
         }},
        {"a value for one client alone", 3,
         [](World& w, int t) {
             // Bit 1 limits the value to link 1, so actor 1 packs differently for that link while
             // actor 2's change is the same for all three.
             if (t == 0) w.actors[1]->mCollideActors.SetClientMask(1u << 1);
             w.actors[1]->mCollideActors.value = static_cast<uint8_t>(t + 3);
             w.actors[1]->mCollideActors.NoticeChange();
             Change(w.actors[1]->mHealth, static_cast<uint16_t>(t));
             Change(w.actors[2]->mHealth, static_cast<uint16_t>(t));
         }},
        {"reliable values still pending meet new changes", 4,
         [](World& w, int t) {
             Change(w.actors[0]->mLabel, t % 2 ? "a" : "bb");
             if (t >= 1) Change(w.actors[0]->mHealth, static_cast<uint16_t>(t));
             // Sequences start at 2 and link 0 sends every tick, so 2 is tick 0's update and the
             // current sequence is now 4. Only tick 0 is acknowledged; tick 1's update had number
             // 3.
             if (t == 2) w.pending[0].Acknowledge(2, w.sequence[0]); // tick 1's update was lost
             Change(w.actors[3]->mHealth, static_cast<uint16_t>(t + 50));
         }},
        {"a deletion, a reused index and a serial of 0", 4,
         [](World& w, int t) {
             if (t == 0)
                 for (TestActor* a : w.actors)
                     Change(a->mLabel, "start");
             if (t == 1) {
                 Change(w.actors[0]->mHealth, 8); // a whole entry before the deletions
                 Change(w.actors[2]->mHealth, 9);
                 // Actor 2 is deleted in the tick that changed it, whereas actor 4 has no change
                 // in this tick.
                 w.server.DeleteEntity(*w.actors[2]->Record());
                 w.server.DeleteEntity(*w.actors[4]->Record());
             }
             if (t == 2) {
                 w.server.nextSerial = 0;
                 Change(SpawnActor(w)->mHealth, 1); // on the slot actor 2 left
                 Change(w.actors[0]->mHealth, 2);
             }
             // The last actor is the one spawned in tick 2, so this changes the entity with the
             // reused index.
             if (t == 3) Change(w.actors.back()->mLabel, "last");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameThroughTicks(c.ticks, [](World& w, int) { SpawnActors(w, 6); }, c.script);
    }
}

TEST_F(SharedTickPackTest, TheLinksPackedForHaveTheirDirtyBitsClearedAndTheOthersKeepThem) {
    auto* actor = static_cast<TestActor*>(server.Spawn("actor"));
    actor->mHealth.value = 5;
    actor->mHealth.NoticeChange();
    EntityList changed(false);
    changed.Add(actor->Record());
    changed.CheckAllChanged();
    SharedTickPack pack;
    pack.Build(changed, 0b101);
    // The twelve bits 0x0FFF lose bits 0 and 2, which leaves 0x0FFA. Link 1, left out of the
    // build, still has its bit set and so its change to send.
    EXPECT_EQ(actor->mHealth.DirtyBits(), 0x0FFF & ~0b101);
    ASSERT_EQ(pack.Count(), 1);
    EXPECT_EQ(pack.At(0).allDirty, 0b101);
    // head and end are offsets into the pack's bytes, and the slice between them is this entity's
    // whole entry.
    const std::vector<uint8_t> entry(pack.Bytes() + pack.At(0).head, pack.Bytes() + pack.At(0).end);
    // The 16-bit values go low byte first: 1000 becomes 232 and 3, and the health of 5 becomes 5
    // and 0. The entry closes with two 0xFF bytes.
    EXPECT_EQ(entry, Bytes({actor->Record()->listIndex & 0xFF, actor->Record()->listIndex >> 8,
                            actor->Record()->serial & 0xFF, actor->Record()->serial >> 8, 1000 & 0xFF, 1000 >> 8, 0,
                            0, 5, 0, 0xFF, 0xFF}));
}
