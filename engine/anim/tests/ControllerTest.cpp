/*
 * Drives a GAnimController over a three-bone skeleton with clips built in memory, and checks end
 * times, poses, root motion, events and completion messages. A test writes a clip description as a
 * .gsa file, has the game load it, queues it with Play, PlayTimed or PlayBlend, then moves the
 * clock by hand through Update. The first Update after queuing fixes the start time, so tests make
 * that call before they measure anything. Keys lie 100 ms apart at speed 1, so three keys last 200
 * ms. Update writes to the fixture's skeleton and motion, which the checks then read.
 */
#include "AnimTestSupport.h"

#include <limits>

#include "engine/GameMessage.h"
#include "engine/anim/GAnimController.h"
#include "engine/anim/GAnimPlayers.h"
#include "engine/anim/GSkelAnim.h"
#include "engine/anim/GSkeleton.h"

namespace {

class ControllerTest : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        // The chain skeleton the clips are made for.
        skeleton = std::make_unique<GSkeleton>(nullptr, "s");
        // The counts must be set before tracks[1] and the bones are indexed below.
        skeleton->SetBoneCount(3);
        skeleton->SetTrackCount(2);
        skeleton->tracks[1].bone = 1;
        // Starts at 1 because bone 0 is the root: i - 1 would turn into 65535 as a uint16_t.
        for (int i = 1; i < 3; ++i)
            skeleton->bones[static_cast<size_t>(i)].parent = static_cast<uint16_t>(i - 1);
        controller = std::make_unique<GAnimController>(skeleton.get());
    }
    void TearDown() override {
        // The controller holds a raw pointer to the skeleton, so it goes first, and both go before
        // the base class takes down the game.
        controller.reset();
        skeleton.reset();
        AnimTest::TearDown();
    }
    // The name serves as file stem and resource name, so two clips used in one test need different
    // names. Passing true loads the clip at once.
    ResourceHandle Clip(const figgen::AnimDesc& desc, const char* name) {
        files->Put(std::string(name) + ".gsa", figgen::WriteGsa(desc));
        return game->FindOrCreateSkelAnim(name, true);
    }
    // The index is a rotation slot within the key. It equals the bone number only while the clip
    // has no reordering bone map, as is the case for the clips here.
    GQuat KeyRotation(ResourceHandle clip, int key, int bone) {
        return game->GetSkelAnim(clip)->GetKeyRotations(key)[bone];
    }
    GQuat Between(ResourceHandle clip, int a, int b, float t, int bone) {
        GQuat q;
        QuatSlerp(KeyRotation(clip, a, bone), KeyRotation(clip, b, bone), t, q);
        return q;
    }
    // Compares y and w only, and by sign, so the negated quaternion fails although it stands for
    // the same rotation.
    void ExpectPose(const GQuat& expected, int bone, const char* what = "") {
        const GQuat& q = skeleton->bones[static_cast<size_t>(bone)].rotation;
        EXPECT_NEAR(q.y, expected.y, 1e-6f) << what;
        EXPECT_NEAR(q.w, expected.w, 1e-6f) << what;
    }
    // Returns true while something is left to play. The motion field is overwritten with the
    // root's movement for this step alone, so a total has to be summed by the caller.
    bool Update(uint32_t time, float speed = 1.0f) { return controller->Update(time, motion, speed); }

    std::unique_ptr<GSkeleton> skeleton;
    std::unique_ptr<GAnimController> controller;
    GVector motion = {0, 0, 0};
};

TEST_F(ControllerTest, KeyframeClipPosesBetweenKeysAndFinishesOnTheLast) {
    const ResourceHandle clip = Clip(ChainClip(3), "clip");
    controller->Play(clip, 0, -1, 0, nullptr);
    EXPECT_TRUE(Update(1000));
    EXPECT_EQ(controller->FirstPlayer()->endTime, 1200u);
    EXPECT_TRUE(Update(1050));
    ExpectPose(Between(clip, 0, 1, 0.5f, 1), 1, "halfway");
    EXPECT_EQ(skeleton->dirty, 1u);
    // The end time itself counts as finished: the player is removed, but only after the last key's
    // pose has been applied.
    EXPECT_FALSE(Update(1200));
    ExpectPose(KeyRotation(clip, 2, 1), 1, "last key");
    EXPECT_EQ(controller->PlayerCount(), 0);
}

TEST_F(ControllerTest, DoubleSpeedEndsSooner) {
    controller->Play(Clip(ChainClip(3), "clip"), 0, -1, 0, nullptr);
    // The 200 ms are divided by the speed, so the clip ends at 1000 + 100, and 1099 is the last
    // millisecond that still plays.
    Update(1000, 2.0f);
    EXPECT_EQ(controller->FirstPlayer()->endTime, 1100u);
    EXPECT_TRUE(Update(1099, 2.0f));
    EXPECT_FALSE(Update(1100, 2.0f));
}

TEST_F(ControllerTest, RootMotionSumsToLastMinusFirst) {
    figgen::AnimDesc desc = ChainClip(5);
    desc.keys[4].root = {33.0f, 4.0f, -2.0f};
    controller->Play(Clip(desc, "clip"), 1, -1, 0, nullptr);
    GVector sum = {0, 0, 0};
    // Playback runs from key 1 to key 4, 300 ms, and so ends at 2300. The uneven steps must add up
    // to 33 - 10 = 23 in x. The late step at 2301 may not run past the last key, and the one at
    // 2400, with no player left, must add nothing.
    for (uint32_t t : {2000u, 2017u, 2090u, 2133u, 2250u, 2301u, 2400u}) {
        Update(t);
        sum.AddInPlace(motion);
    }
    EXPECT_EQ(controller->PlayerCount(), 0);
    EXPECT_NEAR(sum.x, 33.0f - 10.0f, 1e-4f);
    EXPECT_NEAR(sum.y, 4.0f, 1e-4f);
    EXPECT_NEAR(sum.z, -2.0f, 1e-4f);
}

TEST_F(ControllerTest, NextPlayerStartsAtThePreviousEnd) {
    const ResourceHandle first = Clip(ChainClip(3), "first");
    figgen::AnimDesc desc = ChainClip(3);
    // Turns bone 1 the other way and further, so a pose taken from the first clip could not pass
    // for one from the second.
    for (auto& k : desc.keys)
        k.rotations[1] = {0.0f, -k.rotations[1].y * 3.0f, 0.0f, k.rotations[1].w};
    const ResourceHandle second = Clip(desc, "second");
    controller->Play(first, 0, -1, 0, nullptr);
    controller->Play(second, 0, -1, 0, nullptr);
    Update(1000);
    // The first clip ended at 1200, between two updates. The second is counted from there and not
    // from 1230, which puts it 30 ms into its first 100 ms interval, a fraction of 0.3.
    EXPECT_TRUE(Update(1230));
    ASSERT_EQ(controller->PlayerCount(), 1);
    EXPECT_EQ(controller->FirstPlayer()->startTime, 1200u);
    EXPECT_STREQ(controller->FirstPlayer()->GetAnimName(), "second");
    ExpectPose(Between(second, 0, 1, 0.3f, 1), 1);
}

TEST_F(ControllerTest, ZeroLengthTransitionFinishesAtOnce) {
    const ResourceHandle clip = Clip(ChainClip(3), "clip");
    controller->PlayTimed(clip, 2, 0, 0, nullptr);
    // With a duration of 0 the very first update both starts and ends the player, and still has to
    // set the key's pose.
    EXPECT_FALSE(Update(500));
    ExpectPose(KeyRotation(clip, 2, 1), 1);
}

TEST_F(ControllerTest, TransitionGlidesFromTheCurrentPose) {
    const ResourceHandle clip = Clip(ChainClip(3), "clip");
    skeleton->bones[2].translation = {4.0f, 0.0f, 0.0f};
    skeleton->bones[1].translation = {4.0f, 0.0f, 0.0f};
    skeleton->bones[1].UpdateLocalMatrix();
    // Glides to key 2 over 200 ms, so the update at 1100 is exactly half way.
    controller->PlayTimed(clip, 2, 200, 0, nullptr);
    Update(1000);
    EXPECT_TRUE(Update(1100));
    GQuat expected;
    QuatSlerp(kIdentityQuat, KeyRotation(clip, 2, 1), 0.5f, expected);
    ExpectPose(expected, 1);
    // Track 1 moves bone 1 from its start (4) towards the key's 2; the root goes half way to 20.
    EXPECT_FLOAT_EQ(skeleton->bones[1].translation.x, 3.0f);
    EXPECT_FLOAT_EQ(motion.x, 10.0f);
}

TEST_F(ControllerTest, BlendMovesToTheBilinearMixOfFourKeys) {
    const ResourceHandle clip = Clip(ChainClip(4), "clip");
    const int32_t keys[4] = {0, 1, 2, 3};
    controller->PlayBlend(clip, keys, 0.25f, 0.5f, 100, 0, nullptr);
    Update(1000);
    EXPECT_FALSE(Update(1100));
    // The keys go round the corners of a square: 0.25 runs from key 0 to 1 on the near side and
    // from key 3 to 2 on the far side, then 0.5 mixes the two sides.
    GQuat near, far, expected;
    QuatSlerp(KeyRotation(clip, 0, 1), KeyRotation(clip, 1, 1), 0.25f, near);
    QuatSlerp(KeyRotation(clip, 3, 1), KeyRotation(clip, 2, 1), 0.25f, far);
    QuatSlerp(near, far, 0.5f, expected);
    ExpectPose(expected, 1);
    EXPECT_EQ(motion.x, 0.0f);
}

TEST_F(ControllerTest, EventsOfAKeyJumpedOverAreNeverDelivered) {
    figgen::AnimDesc desc = ChainClip(6);
    for (int k = 0; k < 6; ++k)
        desc.keys[static_cast<size_t>(k)].events = {"key" + std::to_string(k)};
    controller->Play(Clip(desc, "clip"), 0, -1, 0, nullptr);
    const auto events = [&] {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < controller->EventCount(); ++i)
            out.push_back(controller->EventText(i));
        return out;
    };
    // The first update hands out key 1's text along with key 0's, which is why 1100, where key 1
    // is due, has nothing new. The list holds one update's events only, so it must be read before
    // the next.
    Update(1000);
    EXPECT_EQ(events(), (std::vector<std::string>{"key0", "key1"}));
    Update(1100);
    EXPECT_TRUE(events().empty());
    Update(1300); // key 2 passed within this step
    EXPECT_EQ(events(), (std::vector<std::string>{"key3", "key4"}));
    Update(1500);
    EXPECT_EQ(events(), (std::vector<std::string>{"key5"}));
}

TEST_F(ControllerTest, RegionFilterLeavesOtherBonesButNotTranslations) {
    const ResourceHandle clip = Clip(ChainClip(3), "clip");
    skeleton->bones[1].region = 1;
    skeleton->bones[2].region = 3;
    // The filter is region 3, so bone 1 in region 1 keeps its identity rotation while its track
    // still moves it to x = 2.
    controller->Play(clip, 0, -1, 3, nullptr);
    Update(1000);
    Update(1200);
    ExpectPose(kIdentityQuat, 1);
    EXPECT_FLOAT_EQ(skeleton->bones[1].translation.x, 2.0f);
}

TEST_F(ControllerTest, StartAtTimeZeroStartsAgainAtTheNextUpdate) {
    controller->Play(Clip(ChainClip(3), "clip"), 0, -1, 0, nullptr);
    Update(0);
    Update(40);
    // A start at time 0 does not hold: the update at 40 sets the start again, and the end becomes
    // 40 + 200.
    EXPECT_EQ(controller->FirstPlayer()->startTime, 40u);
    EXPECT_EQ(controller->FirstPlayer()->endTime, 240u);
}

TEST_F(ControllerTest, CompletionMessageIsPostedOnceOrDeletedWithThePlayer) {
    const ResourceHandle clip = Clip(ChainClip(2), "clip");
    // The message is handed over with the player; the test never deletes it.
    controller->Play(clip, 0, -1, 0, new GameMessage(game->RegistryIndex(), game->Serial(), 77, 0, 0, 0));
    controller->Play(clip, 0, -1, 0, new GameMessage(game->RegistryIndex(), game->Serial(), 78, 0, 0, 0));
    Update(1000);
    Update(1100);
    gEngineGlobals->dispatcher->DispatchObjectMessages();
    EXPECT_EQ(game->messages, (std::vector<uint32_t>{77}));
    // Drops the second player while it is still running, so message 78 must not turn up in the
    // dispatch that follows.
    controller->Stop();
    gEngineGlobals->dispatcher->DispatchObjectMessages();
    EXPECT_EQ(game->messages, (std::vector<uint32_t>{77}));
    EXPECT_EQ(controller->PlayerCount(), 0);
}

TEST_F(ControllerTest, KeyframePlayerReportsTravelAndNormalDuration) {
    figgen::AnimDesc desc = ChainClip(3);
    for (auto& k : desc.keys)
        k.translations[0] = {1.5f, 0.0f, 0.0f};
    controller->Play(Clip(desc, "clip"), 0, -1, 0, nullptr);
    // 1.5, then 2.5 and 3.5 with the fraction dropped each time.
    EXPECT_EQ(controller->FirstPlayer()->GetTravel(), 3);
    // Counts 100 ms for each of the three keys, unlike playback, which takes 200 ms for the two
    // intervals between them.
    EXPECT_EQ(controller->FirstPlayer()->GetNormalDuration(), 300u);
    EXPECT_EQ(controller->FirstPlayer()->GetKind(), GAnimPlayer::kKeyframe);
}

TEST_F(ControllerTest, TravelOfHugeOrNonNumberKeysSaturates) {
    // Converting such floats to an integer is undefined in C++, so the limit has to apply before
    // the conversion.
    for (const float x : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        figgen::AnimDesc desc = ChainClip(2);
        desc.keys[1].translations[0] = {x, 0.0f, 0.0f};
        controller->Play(Clip(desc, "huge"), 0, -1, 0, nullptr);
        EXPECT_EQ(controller->FirstPlayer()->GetTravel(), INT32_MAX) << x;
        // The next pass writes a new file under the same name, which is read only if the loaded
        // clip is dropped first.
        game->UnloadAllSkelAnims();
    }
}

TEST_F(ControllerTest, OddClipsAndSpeedsDoNotBreakPlayback) {
    // No keys at all, a range past the keys, and a speed of zero.
    figgen::AnimDesc empty = ChainClip(1);
    empty.omitKeys = true;
    controller->Play(Clip(empty, "empty"), 0, -1, 0, nullptr);
    EXPECT_FALSE(Update(1000));
    controller->Play(Clip(ChainClip(3), "clip"), 5, 9, 0, nullptr);
    // The range 5 to 9 lies past keys 0 to 2, so playback settles on key 2 and is over by the next
    // millisecond.
    Update(2000, 0.0f);
    EXPECT_FALSE(Update(2001, 0.0f));
    ExpectPose(KeyRotation(game->FindOrCreateSkelAnim("clip", false), 2, 1), 1);
}

} // namespace
