// Room music and ambience: the cross-fade between rooms' tracks, a track
// taken back while it fades, the dynamic tracks, a room without music, and
// when the outgoing sound stops.
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "game/characters/RoomView.h"
#include "ui/hud/Indicators.h"
#include "ui/hud/UIRoomMusic.h"

namespace hudtest {
namespace {

// Walks a listener through fake rooms at chosen times and checks which sounds play and how loud. A
// room gives up to three table indexes (stealth, dynamic, ambient), with 0 for none, and its other
// answers are neutral. SetUp fills the sound table and writes the layouts before a test calls
// Build, which creates the music element. In then sets the clock, hands the room to the element
// and updates it, so volumes always belong to the time just given. The rules under test share two
// slots, the current sound and the one fading out.
class FakeRoom : public GameEntity, public RoomView {
public:
    FakeRoom(uint16_t stealthTrack, uint16_t dynamicTrack, uint16_t ambientTrack)
        : stealth(stealthTrack), dynamic(dynamicTrack), ambient(ambientTrack) {}
    int32_t GetCellHandle() const override { return 1; }
    void GetRoomBounds(GVector& a, GVector& b) const override { a = b = {0, 0, 0}; }
    bool SpansLevels() const override { return false; }
    uint16_t GetStealthMusicIndex() const override { return stealth; }
    uint16_t GetDynamicMusicIndex() const override { return dynamic; }
    uint16_t GetAmbientIndex() const override { return ambient; }
    uint8_t GetSoundEnvIndex() const override { return 0; }
    const SoundEnvData* GetSoundEnv() const override { return nullptr; }
    bool IsGoodCleared() const override { return false; }
    bool IsBadCleared() const override { return false; }
    void SetGoodCleared(bool) override {}
    void SetBadCleared(bool) override {}
    const char* GetAssociatedCell() const override { return ""; }
    bool IsOutside() const override { return false; }
    uint8_t GetAtmosphereValue() const override { return 0; }
    uint8_t GetNoiseLevel() const override { return 0; }
    uint8_t GetLightLevel() const override { return 0; }
    bool UsesFlashlight() const override { return false; }
    bool MustCrouch() const override { return false; }
    uint16_t stealth, dynamic, ambient;
};

// Sound handles are the table index times 100.
constexpr uint32_t Handle(int32_t track) {
    return static_cast<uint32_t>(track) * 100;
}

class RoomMusicTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // Tracks 3 and 5: fade in 2 s, fade out 4 s; track 6 fades in at once; 9 is an ambience.
        Entry(3, 80, 2.0f, 4.0f);
        Entry(5, 60, 2.0f, 4.0f);
        Entry(6, 50, -1.0f, -1.0f);
        Entry(9, 40, -1.0f, -1.0f);
        // No mode indicator: the squad counts as dynamic unless the layout has one.
        std::string layout = LayoutText({"Mode"});
        // The same layout goes into each of the five files, so it does not matter which one the
        // build picks.
        for (const char* name :
             {"UIOfficerLead.dat", "UIOfficer.dat", "UIDMLead.dat", "UIDMOfficer.dat", "UIDeathmatch.dat"})
            Put(name, layout);
    }
    // Adds a track to the fake sound table. A negative fade time means that the entry has none of
    // its own.
    void Entry(int32_t index, int32_t volume, float fadeIn, float fadeOut) {
        HudGame::SoundEntry e;
        e.name = "track" + std::to_string(index);
        e.volume = volume;
        e.fadeIn = fadeIn;
        e.fadeOut = fadeOut;
        e.data = Handle(index);
        game.soundEntries[index] = e;
    }
    UIRoomMusic& Music() { return *dynamic_cast<UIRoomMusic*>(root->FindHudElement(13)); }
    void In(GameEntity* room, float t) {
        game.now = t;
        // The room comes first, so that a change of track is settled before Update works out the
        // volumes for this moment.
        Music().UpdateView(room, {0, 0, 0}, 0, 0, 0, 0, 0);
        Music().Update();
    }
    int32_t Volume(int32_t track) { return game.SoundVolumeIfPlaying(Handle(track)); }
};

// Track 5 is halfway through its 2 s fade-in at 111, so 60 becomes 30. Track 3 has lost a third by
// then: 80 - 26 = 54 in whole numbers. It is silent at 113 and stopped after 113 + 5 = 118, which
// is why the last look is at 118.1.
TEST_F(RoomMusicTest, WalkingIntoTheNextRoomCrossFadesItsTrack) {
    Build();
    FakeRoom first(0, 3, 0), second(0, 5, 0);
    In(&first, 100.0f);
    In(&first, 102.0f);
    EXPECT_EQ(Volume(3), 80);
    In(&second, 110.0f);
    EXPECT_EQ(Volume(5), 0) << "the new track starts silent";
    In(&second, 111.0f);
    EXPECT_EQ(Volume(5), 30);
    EXPECT_EQ(Volume(3), 80 - 80 / 3) << "the fade-out of the track held in the old slot: none, so 3 s";
    In(&second, 112.0f);
    EXPECT_EQ(Volume(5), 60);
    In(&second, 113.0f);
    EXPECT_EQ(Volume(3), 0);
    EXPECT_TRUE(game.IsSoundPlaying(Handle(3))) << "stopped only 5 s after its fade-out";
    In(&second, 118.1f);
    EXPECT_FALSE(game.IsSoundPlaying(Handle(3)));
    EXPECT_FALSE(Music().Music().fading);
}

TEST_F(RoomMusicTest, GoingBackInStealthModeRampsTheFadingTrackUpWithoutARestart) {
    // This layout keeps the mode indicator, so the rooms' stealth tracks are used instead of the
    // dynamic ones.
    Put("UIOfficerLead.dat", LayoutText());
    Build();
    ASSERT_NE(root->FindHudElement(7), nullptr);
    FakeRoom first(3, 0, 0), second(5, 0, 0);
    // The mode indicator starts in stealth.
    In(&first, 100.0f);
    In(&first, 103.0f);
    In(&second, 110.0f);
    In(&second, 111.5f);
    // Track 3 is caught partway down, and the way back up must start from this volume, not from 0
    // or 80.
    const int32_t fading = Volume(3);
    ASSERT_GT(fading, 0);
    const size_t starts = game.started.size();
    In(&first, 112.0f);
    EXPECT_EQ(game.started.size(), starts) << "track 3 is not started again";
    EXPECT_EQ(Music().Music().startVolume, fading);
    EXPECT_EQ(Music().Music().fadeOut, 4.0f) << "track 5's own fade-out: it is the one in the old slot now";
    // 2.1 s after the return the 2 s fade-in of track 3 is over.
    In(&first, 114.1f);
    EXPECT_EQ(Volume(3), 80);
}

// Both tracks are set in the room, so the test can tell that the mode chooses and not merely which
// index is filled.
TEST_F(RoomMusicTest, TheDynamicModePlaysEachRoomsDynamicTrack) {
    Build();
    FakeRoom room(3, 5, 0);
    In(&room, 100.0f);
    EXPECT_TRUE(Music().Dynamic());
    EXPECT_TRUE(game.IsSoundPlaying(Handle(5)));
    EXPECT_FALSE(game.IsSoundPlaying(Handle(3)));
}

TEST_F(RoomMusicTest, ARoomWithoutMusicFadesItOutOverThreeSecondsAndANegativeFadeInIsInstant) {
    Build();
    FakeRoom loud(0, 6, 9), quiet(0, 0, 0);
    In(&loud, 100.0f);
    EXPECT_EQ(Volume(6), 50) << "track 6 has no fade-in";
    // The fake notes a start as handle * 10 + category: 600 becomes 6001 for the music and 900
    // becomes 9000 for the ambience.
    EXPECT_EQ(game.started, (std::vector<uint32_t>{Handle(6) * 10 + 1, Handle(9) * 10 + 0}))
        << "music in category 1, ambience in 0";
    In(&quiet, 110.0f);
    In(&quiet, 111.5f);
    // Half of the 3 s has passed, so half of the 50 is left.
    EXPECT_EQ(Volume(6), 25);
    In(&quiet, 113.0f);
    EXPECT_EQ(Volume(6), 0);
    // Both fade-outs end at 113. The ambience may go after 114.5, the music after 118, so at 114.6
    // just one of them is still playing.
    In(&quiet, 114.6f);
    EXPECT_FALSE(game.IsSoundPlaying(Handle(9))) << "the ambience stops 1.5 s after its fade-out";
    EXPECT_TRUE(game.IsSoundPlaying(Handle(6)));
    In(&quiet, 118.1f);
    EXPECT_FALSE(game.IsSoundPlaying(Handle(6)));
    root.reset();
}

TEST_F(RoomMusicTest, TheElementStopsItsSoundsWhenItGoes) {
    Build();
    FakeRoom room(0, 3, 9);
    In(&room, 100.0f);
    root->RemoveElement(13);
    // Removing the element has to end the music and the ambience alike, since nothing updates them
    // afterwards.
    EXPECT_TRUE(game.playing.empty());
}

// The loading screen's music, still playing as the mission starts, becomes the current music once
// (as music), and fades out over 3 s as the first room's track comes in, stopping 5 s after.
TEST_F(RoomMusicTest, TheMusicFromBeforeTheMissionIsTakenOverAndFadesAsTheFirstRoomsComesIn) {
    // The sound is put in place before Build, because the element picks it up when it is made.
    constexpr uint32_t kLoading = 700;
    game.playing[kLoading] = 90;
    game.pendingMusic = kLoading;
    game.pendingTrack = 7;
    Build();
    EXPECT_EQ(Music().Music().sound, kLoading);
    EXPECT_EQ(Music().Music().track, 7);
    EXPECT_EQ(Music().Music().startVolume, 90);
    EXPECT_EQ(game.categories[kLoading], 1);
    FakeRoom room(0, 3, 0);
    In(&room, 1.0f);
    EXPECT_EQ(Music().Music().sound, Handle(3));
    // The fade starts with the room at 1.0, so 2.5 is halfway and 90 has fallen to 45. It ends at
    // 4.0, and five more seconds give the stop at 9.0, which the looks at 8.9 and 9.1 enclose.
    In(&room, 2.5f);
    EXPECT_EQ(game.SoundVolumeIfPlaying(kLoading), 45);
    In(&room, 8.9f);
    EXPECT_TRUE(game.IsSoundPlaying(kLoading));
    In(&room, 9.1f);
    EXPECT_FALSE(game.IsSoundPlaying(kLoading));

    Build();
    EXPECT_EQ(Music().Music().sound, 0u) << "taken once";
}

} // namespace
} // namespace hudtest
