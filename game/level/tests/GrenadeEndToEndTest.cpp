// The grenades and the other doors with the server and the client of one
// process: a flashbang thrown into the next room, a charge on the office
// door, and a character walking through the swinging door.
#include <algorithm>
#include <cmath>

#include "DoorTestSupport.h"
#include "GrenadeTestSupport.h"
#include "engine/render/GTexture.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "engine/world/GPortal.h"
#include "engine/world/GWSolid.h"
#include "game/app/GameServices.h"
#include "game/data/EffectDataTable.h"
#include "game/entity/EntityCreation.h"
#include "game/level/Grenade.h"
#include "game/level/SlidingDoor.h"
#include "game/level/SwingDoor.h"

using namespace grenadetest;

namespace {

class GrenadeEndToEnd : public GrenadeWorld {};

// The server's effects go through the real effect sender; the client's copy starts what arrives.
class DeliveringEffects : public testworld::RecordingEffects {
public:
    // Recorded first, then passed on. The leading :: is needed, since the bare name would find
    // this member again. The free function is given values here, so a null position or direction
    // becomes the zero vector.
    void SpawnServerEffect(const char* name, const GVector* position, const GVector* direction,
                           const char* parameters) override {
        RecordingEffects::SpawnServerEffect(name, position, direction, parameters);
        const GVector none{0, 0, 0};
        ::SpawnServerEffect(name, position ? *position : none, direction ? *direction : none, parameters);
    }
    // Only the index is kept, to be compared with the one GetEffectData gives for the effect's
    // name.
    void StartEffectOnClient(int32_t index, const GVector&, const GVector&, const char*) override {
        started.push_back(index);
    }
    std::vector<int32_t> started;
};

// Looks the entity up by slot and serial instead of by pointer, which may no longer be valid after
// removal. A slot that is empty, marked deleted or taken over by an entity with another serial
// counts as gone.
bool Gone(const testworld::TestWorld&, const EntityList& list, uint16_t slot, uint16_t serial) {
    const EntityRecord* r = list.At(slot);
    return !r || r->serial != serial || r->deleted;
}

} // namespace

TEST_F(GrenadeEndToEnd, AFlashbangThrownIntoTheNextRoomStunsTheSuspectThereAndIsGoneOnBothSides) {
    DeliveringEffects delivering;
    SetEffectsView(&delivering);
    // Puts the fixture's view back on every way out, including a failed ASSERT, which returns from
    // the test at once. It is declared after the delivering view and so is destroyed before it,
    // which keeps the global from pointing at a dead object.
    struct Restore {
        EffectsView* view;
        ~Restore() { SetEffectsView(view); }
    } restore{&effects};
    GameEntity* sender = SpawnServer("EffectSender", {{"TargetName", "EffectSender"}});
    ASSERT_NE(sender, nullptr);
    server.standard[static_cast<int>(StandardEntity::kEffectSender)] = sender;
    int32_t blast = 0;
    ASSERT_NE(GetEffectData("flashbang_exp", &blast), nullptr);
    auto* slide = dynamic_cast<slidingdoor*>(FindServer("slidingdoor", "slide_door"));
    ASSERT_NE(slide, nullptr);
    // The doorway must be clear before the throw; the count of 100 ends the wait if the door never
    // reaches its open state.
    slide->Open(0);
    for (int i = 0; i < 100 && slide->mState.value != kDoorOpen; ++i)
        Step();
    Char* officer = Person("VSK", 1, {128, 0, 200}, 1);
    Char* suspect = Person("BG1", 3, {128, 0, 430});
    suspect->mAimHeading.value = 3.1415927f; // facing the doorway
    const GVector eye = officer->GetViewPoint();
    char origin[96];
    // The grenade starts at the officer's eyes, written as a key of the template.
    std::snprintf(origin, sizeof origin, "origin=%f %f %f", eye.x, eye.y, eye.z);
    auto* bang = dynamic_cast<flashbang*>(CreateTemplateEntity("Flashbang", kEntityTemplateFile, {origin}));
    ASSERT_NE(bang, nullptr) << "the officers' template names the stun grenade";
    bang->Record()->PostSpawn();
    EntityHandle thrower;
    thrower.SetFromEntity(officer);
    // Officer and suspect share x = 128 and stand 230 apart along z, so the throw needs only z and
    // a little lift.
    bang->Throw({0, 40, 220}, thrower);
    Step();
    ASSERT_NE(ClientCopy(*bang), nullptr);
    // Taken while the grenade still exists, because bang must not be read once the loop below has
    // seen it removed.
    const uint16_t slot = bang->Record()->listIndex, serial = bang->Record()->serial;
    float level = 0.0f;
    // Stops when the server's grenade is gone, or after 150 steps. The highest level is kept, so a
    // flash that fades before the loop ends still counts.
    for (int i = 0; i < 150 && !Gone(*this, server.main, slot, serial); ++i) {
        Step();
        level = std::max(level, suspect->mFlashbangLevel.value);
    }
    EXPECT_GT(level, 1.0f) << "the suspect in the next room is stunned";
    EXPECT_EQ(std::count(delivering.serverEffects.begin(), delivering.serverEffects.end(), "flashbang_exp"), 1);
    // One more step lets the client take in what the server sent during the last one.
    Step();
    EXPECT_EQ(std::count(delivering.started.begin(), delivering.started.end(), blast), 1)
        << "the client starts the blast once, as the sender brought it";
    EXPECT_TRUE(Gone(*this, server.main, slot, serial));
    EXPECT_TRUE(Gone(*this, client.main, slot, serial)) << "the client's copy went with it";
    ASSERT_FALSE(delivering.events.empty());
    EXPECT_EQ(delivering.events.back().concerned, officer);
    server.standard[static_cast<int>(StandardEntity::kEffectSender)] = nullptr;
}

TEST_F(GrenadeEndToEnd, ACharacterWalkingThroughTheSwingDoorPushesItOpenAndItSettlesShutOnBothSides) {
    auto* swing = dynamic_cast<swingdoor*>(FindServer("swingdoor", "swing_door"));
    ASSERT_NE(swing, nullptr);
    Step();
    auto* copy = dynamic_cast<swingdoor*>(ClientCopy(*swing));
    ASSERT_NE(copy, nullptr);
    Char* walker = Person("BG1", 3, {410, 8, 200});
    float widest = 0.0f, widestOnClient = 0.0f;
    // Moves the walker 4 units along z at each step. Forty steps make 160, so from z = 200 an
    // unhindered walk ends at 360, and the check for more than 300 leaves some room for the door
    // holding it up.
    beforeUpdates = [walker] {
        GVector p = walker->mPos.value;
        p.z += 4.0f;
        walker->MoveBy(p);
    };
    for (int i = 0; i < 40; ++i) {
        Step();
        // The magnitude is taken because only the width of the opening matters, not the side the
        // door swings to.
        widest = std::max(widest, std::fabs(swing->mAngle.value));
        widestOnClient = std::max(widestOnClient, std::fabs(copy->mAngle.value));
    }
    // Ends the walk, so that nothing pushes the door while it settles.
    beforeUpdates = nullptr;
    EXPECT_GT(walker->mPos.value.z, 300.0f) << "through, into the dark room";
    EXPECT_GT(widest, 0.5f) << "pushed open";
    EXPECT_GT(widestOnClient, 0.5f) << "and seen open";
    // Both values must be zero: a door swinging back and forth has an angle of zero while it still
    // moves. The limit of 1000 steps ends the wait for one that never rests.
    for (int i = 0; i < 1000 && (swing->mAngle.value != 0.0f || swing->mAngleVel.value != 0.0f); ++i)
        Step();
    Step();
    EXPECT_EQ(swing->mAngle.value, 0.0f);
    EXPECT_EQ(swing->mAngleVel.value, 0.0f);
    EXPECT_NEAR(copy->mAngle.value, 0.0f, 0.01f);
}

namespace {

class OfficeCharge : public doortest::DoorWorld {
protected:
    void SetUp() override {
        DoorWorld::SetUp();
        for (const char* texture : kDemoTextures)
            engine->GetTexture(engine->FindOrCreateTexture(texture, false))->loaded = 1;
        ASSERT_TRUE(LoadScene("demo"));
        office = AsDoor(FindServer("door", "office_door"));
        ASSERT_NE(office, nullptr);
        // The client's copy is looked up only after a step has run, as in the other tests.
        Step();
        copy = AsDoor(ClientCopy(*office));
        ASSERT_NE(copy, nullptr);
    }
    // Asks the portals through the client copy's handles. No world or a portal not found also
    // gives false, so the check for closed portals before the charge proves little alone; the
    // later check for open ones shows that both exist.
    bool PortalsOpen() const {
        GWSolid* world = engine->GetSceneWorld(scene);
        GPortal* a = world ? world->GetPortal(static_cast<uint32_t>(copy->mPortalHandleA.value)) : nullptr;
        GPortal* b = world ? world->GetPortal(static_cast<uint32_t>(copy->mPortalHandleB.value)) : nullptr;
        return a && b && a->openCount > 0 && b->openCount > 0;
    }
    door* office = nullptr;
    door* copy = nullptr;
};

} // namespace

TEST_F(OfficeCharge, AChargeOnTheOfficeDoorShowsGoesOffAndThrowsTheDoorOpen) {
    EXPECT_FALSE(PortalsOpen());
    office->RunCommandText("PlaceSemtex 300 40 128", nullptr);
    Step();
    EXPECT_NE(copy->mSemtexDecal.decal, 0u) << "the decal shows";
    office->RunCommandText("BlowSemtex", nullptr);
    Step();
    EXPECT_EQ(copy->mSemtexDecal.decal, 0u) << "and goes";
    EXPECT_EQ(office->mState.value, kDoorOpeningFast);
    EXPECT_EQ(copy->mState.value, kDoorOpeningFast);
    EXPECT_TRUE(PortalsOpen());
    // Read just before a single step, so the difference is the turn of exactly one frame.
    const float before = office->mAngle.value;
    Step();
    EXPECT_NEAR(office->mAngle.value - before, 4.0f * office->mCloseSpeed.value * testworld::kFrame, 0.01f)
        << "swinging at four times its speed";
    EXPECT_GT(copy->mAngle.value, 0.0f) << "and seen swinging";
}
