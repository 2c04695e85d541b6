// The door's client copy on the demo building: it swings from the sent
// state, plays the swing's sounds, switches the doorway's portals and shows a
// placed charge; and the office door and trigger played through end to end.
#include <algorithm>

#include "DoorTestSupport.h"
#include "engine/render/GTexture.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GPortal.h"
#include "engine/world/GWSolid.h"
#include "game/characters/Char.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"

using namespace doortest;

namespace {

// A server door and its client copy run side by side in the demo building, and the tests change
// the first and look at the second. Step() carries state across, so a change on the server is read
// from the client only after a frame. The checks cover the client's own work: its swing angle and
// speed, the open counts of the doorway's portals, the sound files and the charge decal. The last
// two tests add the office trigger, first played through with a character and then probed with
// traces. Sounds pile up in naming->files until a test clears them.
class DoorClientTest : public DoorWorld {
protected:
    void SetUp() override {
        DoorWorld::SetUp();
        // The tests draw nothing: the building's textures count as loaded.
        for (const char* texture : kDemoTextures)
            engine->GetTexture(engine->FindOrCreateTexture(texture, false))->loaded = 1;
        ASSERT_TRUE(LoadScene("demo")) << "the build makes demo.scn";
        server_ = AsDoor(FindServer("door", "office_door"));
        ASSERT_NE(server_, nullptr);
        client_ = AsDoor(ClientCopy(*server_));
        ASSERT_NE(client_, nullptr);
        Step();
    }
    // Handles are looked up in the scene's world on each call; with no world the answer is null,
    // as for a missing portal.
    GPortal* Portal(int32_t handle) const {
        GWSolid* world = engine->GetSceneWorld(scene);
        return world ? world->GetPortal(static_cast<uint32_t>(handle)) : nullptr;
    }
    // The open counts of the doorway's two portals.
    std::pair<int32_t, int32_t> OpenCounts() const {
        GPortal* a = Portal(client_->mPortalHandleA.value);
        GPortal* b = Portal(client_->mPortalHandleB.value);
        // A missing portal reads as -99, which matches no expected count, so it cannot pass for a
        // closed one.
        return {a ? a->openCount : -99, b ? b->openCount : -99};
    }
    // The server's door in the state, half way through a swing that stands
    // still; the frame that tells the client.
    void SendState(uint8_t state) {
        server_->SetState(state);
        // Comes after SetState, which gives the door the speed of its state. With the speed at
        // zero the server's door cannot reach the end of its swing during the Step and change
        // state again.
        server_->mAngleVel.value = 0;
        // 0.5 radians lies inside the 90-degree swing; the two end states keep the angle that
        // belongs to them.
        if (state != kDoorShut && state != kDoorOpen) server_->SetAngle(0.5f);
        Step();
    }
    // Matches the whole file name, and counts from the last time the list was cleared.
    int Played(const char* file) const {
        const auto files = ClientSoundFiles();
        return static_cast<int>(std::count(files.begin(), files.end(), std::string(file)));
    }

    door* server_ = nullptr;
    door* client_ = nullptr;
};

using Counts = std::pair<int32_t, int32_t>;

} // namespace

TEST_F(DoorClientTest, TheShutDoorClosesTheDoorwayAndNeverBelowNothing) {
    EXPECT_NE(client_->mPortalHandleA.value, 0);
    EXPECT_NE(client_->mPortalHandleB.value, 0);
    EXPECT_EQ(server_->mPortalHandleA.value, 0) << "only clients switch portals";
    EXPECT_EQ(OpenCounts(), Counts(0, 0)) << "the scene compiles the doorway open; the shut door closes it";
    server_->RunCommandText("open", nullptr);
    Step();
    EXPECT_EQ(OpenCounts(), Counts(1, 1));
    ASSERT_TRUE(StepUntil(*server_, kDoorOpen));
    // StepUntil watches the server's door; one more frame brings the new state to the client.
    Step();
    EXPECT_EQ(OpenCounts(), Counts(1, 1)) << "opening and open count once";
    server_->RunCommandText("close_dynamic", nullptr);
    ASSERT_TRUE(StepUntil(*server_, kDoorShut));
    Step();
    EXPECT_EQ(OpenCounts(), Counts(0, 0));
    // Runs the shut state's start a second time. The count must stop at zero, since at -1 the next
    // opening would only bring it back to 0 and the doorway would stay closed.
    client_->ApplyStartState();
    EXPECT_EQ(OpenCounts(), Counts(0, 0)) << "closing a closed doorway again leaves it at nothing";
}

TEST_F(DoorClientTest, ALateJoinerSeeingOpenShowsItOpenAtOnceWithOneStopSound) {
    // The client goes from shut straight to open without seeing the opening state, so it must take
    // the end angle and open the portals in one go.
    SendState(kDoorOpen);
    EXPECT_EQ(client_->mState.value, kDoorOpen);
    EXPECT_NEAR(client_->mAngle.value, client_->mMaxAngle.value, 0.002f);
    EXPECT_EQ(OpenCounts(), Counts(1, 1));
    // More frames in the same state, to show that the sound is not played again.
    Step(5);
    EXPECT_EQ(ClientSoundFiles(), std::vector<std::string>{"door_wood_stop_open.cmp"});
}

TEST_F(DoorClientTest, TheEndOfASwingPlaysItsStopOrSlamSound) {
    struct Case {
        uint8_t from, to;
        const char* sound;
    };
    for (const Case& c : {Case{kDoorClosingFast, kDoorShut, "door_wood_slam_closed.cmp"},
                          Case{kDoorClosing, kDoorShut, "door_wood_latch.cmp"},
                          Case{kDoorOpeningFast, kDoorOpen, "door_wood_slam_open.cmp"},
                          Case{kDoorOpening, kDoorOpen, "door_wood_stop_open.cmp"}}) {
        SendState(c.from);
        // Drops the sounds of entering the first state, leaving only those of the change being
        // tested. The same end state sounds different by what came before: shut after a fast
        // closing slams, after a normal one it latches.
        naming->files.clear();
        SendState(c.to);
        EXPECT_EQ(ClientSoundFiles(), std::vector<std::string>{c.sound}) << int(c.from) << " -> " << int(c.to);
    }
}

TEST_F(DoorClientTest, GoingFromOpeningToOpeningFastRestartsTheOpeningSounds) {
    SendState(kDoorOpening);
    const std::vector<std::string> opening = {"door_wood_start_open.cmp", "door_wood_creak_open.cmp"};
    EXPECT_EQ(ClientSoundFiles(), opening);
    naming->files.clear();
    SendState(kDoorOpeningFast);
    EXPECT_EQ(ClientSoundFiles(), opening);
    // The server's speed was set to zero in SendState, so this value is the client's own, worked
    // out from the state it was sent.
    EXPECT_NEAR(client_->mAngleVel.value, 2 * client_->mCloseSpeed.value, 0.002f);
}

TEST_F(DoorClientTest, ADoorThatLeavesThePortalsOrHasNoneNeverTouchesThem) {
    server_->mFlags.value |= kDoorLeavesPortals;
    // The flag was written straight into the value; this notes the change so that it goes out, and
    // the copy's flag is checked below.
    server_->mFlags.NoticeChange();
    SendState(kDoorOpening);
    EXPECT_EQ(client_->mFlags.value & kDoorLeavesPortals, kDoorLeavesPortals);
    // An ordinary door would give 1 and 1 here.
    EXPECT_EQ(OpenCounts(), Counts(0, 0));
    SendState(kDoorShut);
    EXPECT_EQ(OpenCounts(), Counts(0, 0));

    // This one lacks portals instead of being told to leave them. The counts are still read
    // through the office door's handles, so they show that the loose door did not touch that
    // doorway.
    door* loose = AsDoor(SpawnServer(
        "door", {{"TargetName", "loose"}, {"Origin", "392 0 128"}, {"Origin2", "0 0 64"}, {"MaxAngle", "90"}}));
    ASSERT_NE(loose, nullptr);
    Step();
    door* copy = AsDoor(ClientCopy(*loose));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mPortalHandleA.value, 0) << "a door made at run time finds no portals";
    loose->RunCommandText("open", nullptr);
    Step();
    EXPECT_EQ(copy->mState.value, kDoorOpening);
    EXPECT_EQ(OpenCounts(), Counts(0, 0));
}

TEST_F(DoorClientTest, AChargeDecalShowsGoesAndShowsAgain) {
    server_->mSemtexPos.value = {388, 48, 140};
    server_->mSemtexPos.NoticeChange();
    for (uint8_t show : {1, 2, 1}) {
        server_->mShowSemtex.value = show;
        // The client sets its copy back to 0 once it has acted, so each order has to be sent as a
        // fresh one.
        server_->mShowSemtex.ForceResend();
        Step();
        EXPECT_EQ(client_->mShowSemtex.value, 0) << "the client acted on " << int(show);
        EXPECT_EQ(client_->mSemtexDecal.decal != 0, show == 1) << int(show);
        if (show != 1) continue;
        // Aimed nowhere, the charge lands on the door's own faces around its place.
        GDSolid* solid = client_->mSolid.Solid();
        ASSERT_NE(solid, nullptr);
        // A decal id alone would not show that it landed, so the faces that carry a decal are
        // counted.
        int faces = 0;
        for (uint32_t f = 0; f < solid->faceCount; ++f)
            faces += solid->faces[f].decals != nullptr;
        EXPECT_GT(faces, 0) << "the decal was projected onto the door";
    }
}

TEST_F(DoorClientTest, OpenedByCommandAndShutByThePlayerWalkingIntoTheOfficeTrigger) {
    std::vector<uint8_t> states = {client_->mState.value};
    // Keeps only changes, so the list ends up as the order of states, however many frames each one
    // lasts.
    const auto note = [&] {
        if (client_->mState.value != states.back()) states.push_back(client_->mState.value);
    };
    server_->RunCommandText("open", nullptr);
    // At 0.04 s a frame this is 2.4 s, enough for the swing to finish.
    for (int i = 0; i < 60; ++i) {
        Step();
        note();
    }
    ASSERT_EQ(server_->mState.value, kDoorOpen);
    auto* officer = dynamic_cast<Char*>(SpawnServer("VSK", {{"TargetName", "player"}, {"Origin", "620 0 128"}, {"Skin", "figure"}}));
    ASSERT_NE(officer, nullptr);
    // Makes this character count as the player, whom the office trigger reacts to.
    officer->mIsClientControlled.value = 1;
    Step();
    EXPECT_EQ(server_->mState.value, kDoorOpen) << "the trigger lies beyond the office's far side";
    // Characters do not walk yet: the frame's step into the trigger is made by hand.
    const GVector before = officer->mPos.value;
    officer->MoveBy({540, 0, 128});
    // Set after the move, so that the collision pass sees a step from the old place into the
    // trigger.
    officer->SetLastPos(before);
    ServerCollisionPass();
    for (int i = 0; i < 75; ++i) {
        Step();
        note();
    }
    // Shut, opening, open, closing, shut, all at normal speed; a fast swing would show other
    // states, and a slam in place of the latch.
    EXPECT_EQ(states, (std::vector<uint8_t>{1, 3, 2, 5, 1}));
    for (const char* file : {"door_wood_start_open.cmp", "door_wood_creak_open.cmp", "door_wood_stop_open.cmp",
                             "door_wood_start_close.cmp", "door_wood_creak_close.cmp", "door_wood_latch.cmp"})
        EXPECT_EQ(Played(file), 1) << file;
    auto* office = AsTrigger(FindServer("trigger", "office_trigger"));
    ASSERT_NE(office, nullptr);
    // 75 frames, or 3 s, after the walk the trigger must have left its set-off state.
    EXPECT_NE(office->mState.value, kTriggerSetOff);
}

TEST_F(DoorClientTest, OnlyAReadyTriggerSetUpForItIsHitByShotUseAndToolkitTraces) {
    auto* office = AsTrigger(FindServer("trigger", "office_trigger"));
    ASSERT_NE(office, nullptr);
    ASSERT_EQ(office->mRender.value, kLookSolid) << "the volume the building compiles";
    // The purpose tells a trigger what kind of trace meets it: 0 sight and others, 1 a shot, 2
    // use, 3 the toolkit. The line is the same each time, so only the flags and the purpose
    // decide.
    const auto hits = [&](uintptr_t purpose) {
        TraceResult hit;
        Trace(hit, {440, 48, 128}, {600, 48, 128}, nullptr, 0x210088, purpose);
        return hit.hitEntity == office;
    };
    struct Case {
        uint16_t flags;
        bool shot, use, toolkit;
    };
    // Toolkit triggers also answer use traces, but use triggers do not answer the toolkit.
    for (const Case& c : {Case{kTriggerByPlayer, false, false, false}, Case{kTriggerByShot, true, false, false},
                          Case{kTriggerByUse, false, true, false}, Case{kTriggerByToolkit, false, true, true}}) {
        office->mFlags.value = c.flags;
        EXPECT_FALSE(hits(0)) << "sight and other traces pass, flags " << c.flags;
        EXPECT_EQ(hits(1), c.shot) << c.flags;
        EXPECT_EQ(hits(2), c.use) << c.flags;
        EXPECT_EQ(hits(3), c.toolkit) << c.flags;
        office->Disable();
        EXPECT_FALSE(hits(1) || hits(2) || hits(3)) << "disabled, flags " << c.flags;
        // The same trigger serves every row, so it must be ready again before the next.
        office->Enable();
    }
}
