// The manager's lists and listener, the engine's sound operations and its start and end of sound.
#include "SoundEngineFixture.h"
#include "engine/GameMessage.h"
#include "engine/SoundHooks.h"

namespace {

// At 22050 samples a second the two files last one and three seconds. Tests use the short one to
// see a sound end and the long one to keep it playing.
class SoundManagerTest : public SoundEngineTest {
protected:
    void SetUp() override {
        SoundEngineTest::SetUp();
        files->Add("one.wav", WaveFile(Ramp(22050)));
        files->Add("three.wav", WaveFile(Ramp(66150)));
    }
};

// Slots are not closed up when a sound stops: a leaves slot 0 empty while b stays in slot 1. The
// next sound, c, fills the gap, so the slot count remains 2.
TEST_F(SoundManagerTest, ANewSoundTakesTheFirstSlotAStoppedOneLeft) {
    const ResourceHandle a = SoundOf("three", "a"), b = SoundOf("three", "b"), c = SoundOf("three", "c");
    game->PlaySound(a, 1, nullptr);
    game->PlaySound(b, 1, nullptr);
    EXPECT_EQ(Sound(a)->lockCount, 1) << "the manager locks what it plays";
    game->StopSound(a, 0);
    EXPECT_EQ(Sound(a)->lockCount, 0);
    EXPECT_EQ(Manager().ActiveAt(0), nullptr);
    game->PlaySound(c, 1, nullptr);
    EXPECT_EQ(Manager().ActiveAt(0), Sound(c));
    EXPECT_EQ(Manager().ActiveAt(1), Sound(b));
    EXPECT_EQ(Manager().ActiveSlots(), 2);
    game->StopAllSounds();
    EXPECT_TRUE(game->IsSoundDone(b));
    EXPECT_TRUE(game->IsSoundDone(c));
}

// Moves of 0.0005 and 0.0009 are dropped while the word stays 5. Changing the word to 6 stores the
// position as well, small move included. The last call keeps the word but moves z by 0.002, which
// is enough by itself.
TEST_F(SoundManagerTest, TheListenerChangesOnlyByAThousandthOrByItsWord) {
    game->SetListener(GVector{1, 2, 3}, GVector{0, 1, 0}, 5);
    game->SetListener(GVector{1.0005f, 2, 3}, GVector{0, 1.0009f, 0}, 5);
    EXPECT_EQ(Manager().ListenerPosition().x, 1.0f);
    EXPECT_EQ(Manager().ListenerOrientation().y, 1.0f);
    game->SetListener(GVector{1.0005f, 2, 3}, GVector{0, 1, 0}, 6);
    EXPECT_EQ(Manager().ListenerPosition().x, 1.0005f);
    EXPECT_EQ(Manager().ListenerWord(), 6u);
    game->SetListener(GVector{1.0005f, 2, 3.002f}, GVector{0, 1, 0}, 6);
    EXPECT_EQ(Manager().ListenerPosition().z, 3.002f);
}

// Setting category 7 stores nothing, and reading it gives 100. The sound's own volume of 50 is
// therefore what sets the expected value.
TEST_F(SoundManagerTest, CategoriesOutsideTheFourCountInFull) {
    game->SetSoundCategoryVolume(7, 0);
    EXPECT_EQ(Manager().GetCategoryVolume(7), 100);
    const ResourceHandle h = SoundOf("three");
    game->SetSoundCategory(h, 7);
    game->SetSoundVolume(h, 50);
    game->PlaySound(h, 0, nullptr);
    EXPECT_EQ(VolumeOf(Sound(h)->Streamer()), -2408);
}

TEST_F(SoundManagerTest, DialogueOfCategoryThreePlaysAtTheHigherRate) {
    const ResourceHandle h = SoundOf("three");
    game->SetSoundCategory(h, 3);
    game->PlaySound(h, 0, nullptr);
    ASSERT_NE(Sound(h)->Streamer(), nullptr);
    EXPECT_TRUE(Sound(h)->Streamer()->HighRate());
}

// Sound names match in any case, so "SHOT" finds the existing handle. The lock on the data belongs
// to the binding and not to playing: after the rebind the new data is locked although the sound is
// stopped.
TEST_F(SoundManagerTest, FindOrCreateSoundBindsAnExistingSoundToNewData) {
    const ResourceHandle oneData = game->FindOrCreateSoundRes("one", false);
    const ResourceHandle threeData = game->FindOrCreateSoundRes("three", false);
    const ResourceHandle h = game->FindOrCreateSound(threeData, "shot");
    game->PlaySound(h, 0, nullptr);
    EXPECT_EQ(game->GetSoundRes(threeData)->lockCount, 1);
    EXPECT_EQ(game->FindOrCreateSound(oneData, "SHOT"), h);
    EXPECT_EQ(Sound(h)->SoundRes(), game->GetSoundRes(oneData));
    EXPECT_TRUE(game->IsSoundDone(h)) << "rebinding stops it";
    EXPECT_EQ(game->GetSoundRes(threeData)->lockCount, 0);
    EXPECT_EQ(game->GetSoundRes(oneData)->lockCount, 1);
    EXPECT_FLOAT_EQ(game->GetSoundResLength(oneData), 1.0f);
}

// PlaySound takes over the end message even when the handle finds no sound, and must delete it
// then. The byte count is taken before the message is allocated, so a kept message would show.
TEST_F(SoundManagerTest, HandlesOfNoSoundDoNothing) {
    const size_t before = GetAllocatedBytes();
    game->PlaySound(0x12345, 0, new GameMessage(0, 0, 1, 0, 0, 0));
    EXPECT_EQ(GetAllocatedBytes(), before) << "the end message is not kept";
    EXPECT_TRUE(game->IsSoundDone(0x12345));
    EXPECT_EQ(game->GetSoundVolume(0x12345), 0);
    EXPECT_FLOAT_EQ(game->GetSoundResLength(0x12345), 0.0f);
    game->StopSound(0x12345, 1);
    game->SetSoundEnvironment(0x12345, SoundEnvironment{1, 1, 1, 1});
    game->CacheSoundRes(0x12345);
}

// The sound lasts one second. This goes through the engine's frame tick rather than calling the
// manager, so it also proves that the update hook is installed.
TEST_F(SoundManagerTest, TheFrameTickUpdatesTheSounds) {
    const ResourceHandle h = SoundOf("one");
    game->PlaySound(h, 0, nullptr);
    Advance(1000);
    FrameTick(game);
    EXPECT_TRUE(game->IsSoundDone(h));
}

// Resuming must clear the flag and leave the sound with a streamer, so that it goes on playing.
TEST_F(SoundManagerTest, TheEnginesPauseHooksPauseAndResumeEverySound) {
    const ResourceHandle h = SoundOf("three");
    game->PlaySound(h, 1, nullptr);
    GetSoundHooks().pauseAll(*game);
    EXPECT_NE(Sound(h)->Flags() & GSound::kPaused, 0u);
    GetSoundHooks().resumeAll(*game);
    EXPECT_EQ(Sound(h)->Flags() & GSound::kPaused, 0u);
    EXPECT_NE(Sound(h)->Streamer(), nullptr);
}

TEST_F(SoundManagerTest, WithoutADeviceTheGameRunsSilentAndSoundsStillEnd) {
    ReleaseSound(*game);
    // The switch applies to the whole platform layer, so it is turned off again right after the
    // start that must fail.
    plat::headless::SetNoSoundDevice(true);
    StartSound(*game);
    plat::headless::SetNoSoundDevice(false);
    EXPECT_TRUE(Printed("DirectSound initialized failed.  rc = 88780078"));
    EXPECT_EQ(game->directSound, nullptr);
    EXPECT_EQ(game->primarySoundBuffer, nullptr);
    // A failed start releases DirectSound but keeps the disabled manager, which still runs the
    // sound's clock. That is why the sound has no streamer and is nevertheless done after its one
    // second.
    ASSERT_NE(game->soundManager, nullptr);
    const ResourceHandle h = SoundOf("one");
    game->PlaySound(h, 0, nullptr);
    EXPECT_EQ(Sound(h)->Streamer(), nullptr);
    Run(1000);
    EXPECT_TRUE(game->IsSoundDone(h));
}

TEST_F(SoundManagerTest, StartingSoundSetsTheOutputFormatAndPlaysThePrimaryBuffer) {
    ASSERT_NE(game->primarySoundBuffer, nullptr);
    plat::WaveFormat f;
    // The format is read back from the buffer, which shows that it took the values StartSound
    // passed.
    ASSERT_EQ(game->primarySoundBuffer->GetFormat(&f), plat::DS_OK);
    EXPECT_EQ(f.samplesPerSec, 22050u);
    EXPECT_EQ(f.channels, 2u);
    uint32_t status = 0;
    ASSERT_EQ(game->primarySoundBuffer->GetStatus(&status), plat::DS_OK);
    EXPECT_EQ(status, plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);
    EXPECT_TRUE(Manager().IsEnabled());
    EXPECT_EQ(game->soundTable->StepCount(), 4095);
    EXPECT_EQ(game->soundTable->Limit(), 65535);
}

// Here the manager pointer is null, unlike the case of a disabled manager. PlaySound returns
// before it loads the data, and the sound counts as done at once.
TEST_F(SoundManagerTest, WithoutAManagerSoundsDoNothing) {
    ReleaseSound(*game);
    const ResourceHandle h = SoundOf("one");
    game->PlaySound(h, 0, nullptr);
    EXPECT_TRUE(game->IsSoundDone(h));
    EXPECT_FALSE(Sound(h)->IsLoaded());
    game->StopAllSounds();
    game->SetSoundCategoryVolume(0, 10);
}

// The files last three seconds, so all 20 sounds still hold a streamer after 1.5 seconds and the
// engine is deleted in the middle of streaming.
TEST_F(SoundManagerTest, DeletingTheEngineWhileSoundsPlayEndsTheWorkersAndReleasesEverything) {
    for (int i = 0; i < 20; ++i) {
        const ResourceHandle h = SoundOf("three", ("s" + std::to_string(i)).c_str());
        game->PlaySound(h, i % 2, nullptr);
    }
    Run(1500);
    EXPECT_EQ(Manager().StreamersInUse(), 20);
    delete game;
    // Both pointers to the deleted engine are cleared so that later code cannot reach it through
    // them.
    game = nullptr;
    gEngineGlobals->game = nullptr;
    // A new device starts from nothing: the old one was released.
    plat::DirectSound* ds = nullptr;
    ASSERT_EQ(plat::DirectSoundCreate(nullptr, &ds), plat::DS_OK);
    // Release returns the references that remain, so 0 means that the engine's device left none
    // behind.
    EXPECT_EQ(ds->Release(), 0u);
}

} // namespace
