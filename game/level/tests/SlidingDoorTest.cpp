// The sliding door: its path and times, its states and target lists, charges
// and the breach, trying, reversals, and the client's glide.
#include <cmath>

#include "DoorTestSupport.h"
#include "GrenadeTestSupport.h"
#include "game/level/SlidingDoor.h"

using namespace grenadetest;

namespace {

constexpr float kFrame = testworld::kFrame;

// Doors are made on the server and stepped frame by frame. Their target lists are observed through
// probes, small entities that write a line to a shared log when triggered.
class SlidingDoorTest : public GrenadeWorld {
protected:
    void SetUp() override {
        GrenadeWorld::SetUp();
        // The log is shared by all the tests, so lines from an earlier one would spoil the counts.
        doortest::ProbeLog().clear();
    }
    // Hinged at the world origin (a door spawned without a solid), 120 wide toward +z, sliding at 60 a second.
    slidingdoor* Door(Keys more = {}) {
        // The tests' keys come first, so that they win.
        Keys keys = more;
        keys.insert(keys.end(), {{"Origin2", "0 0 120"}, {"Thickness", "4"}});
        auto* d = Make<slidingdoor>("slidingdoor", {0, 0, 0}, keys);
        if (d) Listen(*d);
        return d;
    }
    // Frames until the state, at most five seconds' worth; the frames taken.
    int StepUntil(const door& d, uint8_t state) {
        // The limit of 125 frames at 0.04 s is 5 seconds. A result of 125 can mean the state never
        // came, so callers check the time or the state afterwards.
        int n = 0;
        while (d.mState.value != state && n < 125) {
            Step();
            ++n;
        }
        return n;
    }
    static bool Finite(const GVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

} // namespace

TEST_F(SlidingDoorTest, ItSlidesItsWidthLessTheLipInItsTime) {
    SpawnServer("doorprobe", {{"TargetName", "opened"}, {"Origin", "32 0 200"}});
    // The probe is named both as open target and as paired door, so a trigger passed on to the
    // pair would appear as a second line in the log.
    slidingdoor* d = Door({{"opentarget", "opened"}, {"PairedDoor", "opened"}});
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->mOpenPos.value.z, d->mClosedPos.value.z - 118.0f, 0.01f) << "a lip of 2 stays in the frame";
    EXPECT_NEAR(d->mTotalMoveTime.value, 118.0f / 60.0f, 1e-4f);
    d->Open(0);
    EXPECT_EQ(d->mState.value, kDoorOpening);
    EXPECT_EQ(doortest::ProbeCount("opened"), 0) << "the open list waits for the arrival";
    const int frames = StepUntil(*d, kDoorOpen);
    // The slide takes 118 / 60 = 1.967 s, which is 49.2 frames. The door arrives on the 50th, at
    // 2.0 s, hence the tolerance of one frame.
    EXPECT_NEAR(frames * kFrame, 118.0f / 60.0f, kFrame + 0.001f);
    EXPECT_NEAR(d->mPos.value.z, d->mOpenPos.value.z, 0.001f);
    EXPECT_EQ(doortest::ProbeLog(), (std::vector<std::string>{"opened:trigger"})) << "fired once; nothing chained";

    d->Close(1);
    EXPECT_EQ(d->mState.value, kDoorClosingFast);
    EXPECT_NEAR(StepUntil(*d, kDoorShut) * kFrame, 59.0f / 60.0f, kFrame + 0.001f) << "fast in half the time";
    EXPECT_NEAR(d->mPos.value.z, d->mClosedPos.value.z, 0.001f);
}

TEST_F(SlidingDoorTest, ADoorThatStartsOpenFiresItsOpenListAsItSpawns) {
    // The probe has to exist before the door, because the list fires while the door is still
    // spawning.
    SpawnServer("doorprobe", {{"TargetName", "opened"}, {"Origin", "32 0 200"}});
    slidingdoor* d = Door({{"opentarget", "opened"}, {"spawnflags", "1"}});
    EXPECT_EQ(d->mState.value, kDoorOpen);
    EXPECT_EQ(doortest::ProbeCount("opened"), 1);
    EXPECT_NEAR(d->mPos.value.z, d->mOpenPos.value.z, 0.001f);
}

TEST_F(SlidingDoorTest, ItsClientCopyFiresNothingSoAToggledTargetStaysToggled) {
    SpawnServer("doorprobe", {{"TargetName", "opened"}, {"Origin", "32 0 200"}});
    auto* toggled = Make<door>("door", {200, 0, 0}, {{"TargetName", "toggled"}, {"Origin2", "200 0 64"}});
    ASSERT_NE(toggled, nullptr);
    slidingdoor* d = Door({{"opentarget", "opened, toggled"}, {"spawnflags", "1"}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(toggled->mState.value, kDoorOpening) << "the server's spawn toggles it";
    Step();
    auto* copy = dynamic_cast<slidingdoor*>(ClientCopy(*d));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDoorState(), kDoorOpen);
    EXPECT_EQ(doortest::ProbeCount("opened"), 1);
    // A step has passed, so the exact state isn't checked; a second trigger would have turned the
    // opening door to closing.
    EXPECT_NE(toggled->mState.value, kDoorClosing) << "not toggled back by the copy";
    // Shut first, so that going to open is a real change of state.
    copy->SetState(kDoorShut);
    copy->SetState(kDoorOpen);
    EXPECT_EQ(doortest::ProbeCount("opened"), 1) << "a copy's own change fires nothing either";
}

TEST_F(SlidingDoorTest, OnlyFlag4LetsItTakeAChargeAndItsBreachIsOnlyFast) {
    slidingdoor* plain = Door();
    plain->PlaceSemtex({30, 40, 60});
    EXPECT_EQ(plain->mSemtexPlaced.value, 0) << "refused without flag 4";

    // The suspect stands 30 from the door, level with the middle of its width, so that a stun from
    // the blast would reach him.
    Char* suspect = Person("BG1", 3, {30, 0, 60});
    // Flags 6 are 2 and 4 together: locked, and able to take a charge. The lock must be there for
    // the breach to be seen undoing it.
    slidingdoor* d = Door({{"TargetName", "charged"}, {"spawnflags", "6"}, {"breachtarget", "nobody"}});
    d->PlaceSemtex({30, 40, 60});
    ASSERT_EQ(d->mSemtexPlaced.value, 1);
    LogLines().clear();
    d->BlowSemtex();
    Step();
    EXPECT_EQ(d->mLocked.value, 0);
    EXPECT_EQ(d->mState.value, kDoorOpeningFast);
    EXPECT_FLOAT_EQ(d->mMoveTimeDivisor.value, 4.0f);
    EXPECT_EQ(effects.serverEffects.back(), "Semtex_Generic");
    EXPECT_EQ(suspect->mFlashbangLevel.value, 0.0f) << "no stun";
    EXPECT_FALSE(Logged("BreachTarget")) << "no breach list";
    EXPECT_TRUE(ai.blasts.empty());
    EXPECT_TRUE(ai.breached.empty());
    // A quarter of 1.967 s is 0.49 s, or 12.3 frames. One frame already went by in the Step above
    // and is missing from the count, hence the tolerance of two.
    EXPECT_NEAR(StepUntil(*d, kDoorOpen) * kFrame, 118.0f / 60.0f / 4.0f, 2 * kFrame);
}

TEST_F(SlidingDoorTest, ATryFiresTheTryListButLeavesItUnknownLocked) {
    SpawnServer("doorprobe", {{"TargetName", "tried"}, {"Origin", "32 0 200"}});
    slidingdoor* d = Door({{"spawnflags", "2"}, {"trytarget", "tried"}});
    // Flag 2 locks the door, so opening it only counts as a try.
    d->Open(1);
    EXPECT_EQ(d->mState.value, kDoorShut);
    EXPECT_EQ(doortest::ProbeCount("tried"), 1);
    EXPECT_EQ(d->mKnownLocked.value, 0);
}

TEST_F(SlidingDoorTest, EveryChangeOfARunningSlideKeepsItsPlace) {
    // Opening, then: closed normally, closed fast, opened fast.
    for (int change = 0; change < 3; ++change) {
        slidingdoor* d = Door({{"TargetName", "slide" + std::to_string(change)}});
        d->Open(0);
        // Twenty frames are 0.8 s, so the door is about 48 of its 118 units along. A reversal that
        // started again from the open end would jump about 70.
        Step(20);
        const float before = d->mPos.value.z;
        if (change == 0) d->Close(0);
        if (change == 1) d->Close(1);
        if (change == 2) d->Open(1);
        Step();
        // The fast slide runs at twice 60 a second, so one frame may move the door at most 4.8
        // units.
        EXPECT_NEAR(d->mPos.value.z, before, 60.0f * 2.0f * kFrame + 0.01f) << change << ": no jump";
        const bool closing = change < 2;
        // Opening runs toward -z, so a closing door's z grows.
        EXPECT_EQ(d->mPos.value.z > before, closing) << change << ": the slide goes the new way";
        d->Remove();
        server.EndTick();
    }
}

TEST_F(SlidingDoorTest, WithoutSpeedOrPathNoPositionBecomesNonFinite) {
    // With no speed, a time worked out as distance over speed would be a division by zero.
    slidingdoor* still = Door({{"CloseSpeed", "0"}});
    still->Open(0);
    Step(100);
    EXPECT_EQ(still->mState.value, kDoorOpening) << "it never finishes";
    EXPECT_TRUE(Finite(still->mPos.value));
    // The path is 2 long and the lip takes all 2 of it, so nothing is left to slide.
    slidingdoor* none = Door({{"TargetName", "nopath"}, {"Origin2", "2 0 0"}, {"Lip", "2"}});
    none->Open(0);
    Step(2);
    EXPECT_EQ(none->mState.value, kDoorOpen);
    EXPECT_TRUE(Finite(none->mPos.value));
    // Turning round in mid-slide is where a share of the path already covered would be 0 / 0 on a
    // path of no length, so both reversals are made before the position is checked.
    none->Close(0);
    none->Open(1);
    Step();
    EXPECT_TRUE(Finite(none->mPos.value));
}

TEST_F(SlidingDoorTest, ClientsGlideToTheServersPlace) {
    // This door comes from the loaded scene and slides along x, unlike the ones Door makes, so x
    // is compared below.
    auto* d = dynamic_cast<slidingdoor*>(FindServer("slidingdoor", "slide_door"));
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->GetDoorFlags() & kDoorNoCharge, kDoorNoCharge) << "spawn flag 4: it takes a charge";
    Step();
    auto* copy = dynamic_cast<slidingdoor*>(ClientCopy(*d));
    ASSERT_NE(copy, nullptr);
    d->Open(0);
    // Staying under the limit shows that the server's door really arrived, without which the gap
    // below would prove nothing.
    ASSERT_LT(StepUntil(*d, kDoorOpen), 125);
    EXPECT_GT(std::fabs(copy->mPos.value.x - d->mPos.value.x), 1.0f) << "still gliding as the server arrives";
    // With the server's door at rest, 25 frames of 0.04 s give the copy one second to catch up.
    Step(25);
    EXPECT_NEAR(copy->mPos.value.x, d->mPos.value.x, 1.0f) << "within a unit a second later";
    EXPECT_EQ(copy->GetDoorState(), kDoorOpen);
}
