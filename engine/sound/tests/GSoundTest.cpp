// Sound instances: playing, stopping, pausing, the clock, range and position.
#include <numbers>

#include "SoundEngineFixture.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"

namespace {

// The clock is the measure of a sound here: its end time is its start plus its length, whether it
// is heard or not. A streamer is held only while the sound is audible, and kWaiting marks a
// playing sound that has none. Most state changes show up at the next Manager().Update(), which
// Run calls after every step.
class GSoundTest : public SoundEngineTest {
protected:
    void SetUp() override {
        // The base has to run first, as it creates the files object used below.
        SoundEngineTest::SetUp();
        files->Add("one.wav", WaveFile(Ramp(22050)));   // 1 s
        files->Add("two.wav", WaveFile(Ramp(44100)));   // 2 s
        files->Add("three.wav", WaveFile(Ramp(66150))); // 3 s
    }
    // Addressed to the game by its registry index and serial, so delivery lands in the journal.
    // The message is handed over to PlaySound, and the tests never delete it themselves.
    GameMessage* EndMessage(uint32_t code = 77) {
        return new GameMessage(game->RegistryIndex(), game->Serial(), code, 0, 0, 0);
    }
    // Queued messages are dispatched before the journal is searched, so a message sent a moment
    // ago counts. A test that expects two messages gives them different codes to tell them apart.
    bool Delivered(uint32_t code = 77) {
        gEngineGlobals->dispatcher->DispatchObjectMessages();
        return journal.Has("Message " + std::to_string(code));
    }
    // A positional sound at the point, audible within outer.
    ResourceHandle Positional(const char* file, const GVector& at, float inner = 1.0f, float outer = 1e9f) {
        // The point is part of the name, so different places get sounds of their own instead of
        // the one found by name. Height is left out: points that differ only in y share a sound,
        // whose settings are then set anew below.
        const ResourceHandle h =
            SoundOf(file, (std::string("at ") + std::to_string(at.x) + "," + std::to_string(at.z) + file).c_str());
        game->SetSoundPositional(h, 1);
        game->SetSoundPosition(h, at);
        game->SetSoundRange(h, inner, outer);
        return h;
    }
};

TEST_F(GSoundTest, PlayingGivesTheSoundAStreamerAtItsVolumeInItsCategory) {
    const ResourceHandle h = SoundOf("three");
    game->SetSoundVolume(h, 50);
    game->PlaySound(h, 0, nullptr);
    GSound* s = Sound(h);
    ASSERT_NE(s->Streamer(), nullptr);
    // The whole flag word is compared, so the sound is neither waiting nor paused nor positional.
    EXPECT_EQ(s->Flags(), GSound::kPlaying);
    // Volume 50 in a category at 100 makes 50 percent, which is -2408 hundredths of a decibel.
    EXPECT_EQ(VolumeOf(s->Streamer()), -2408);
    EXPECT_EQ(PanOf(s->Streamer()), 0);
    // 66150 samples at 22050 a second are 3000 ms.
    EXPECT_EQ(s->EndTime() - s->StartTime(), 3000u);
    game->SetSoundCategoryVolume(1, 0);
    EXPECT_EQ(VolumeOf(s->Streamer()), -2408) << "another category";
    game->SetSoundCategoryVolume(0, 0);
    EXPECT_EQ(VolumeOf(s->Streamer()), -10000);
    game->SetSoundCategoryVolume(0, 100);
    game->SetSoundVolume(h, 10);
    EXPECT_EQ(VolumeOf(s->Streamer()), -8000);
    uint32_t second = 0;
    EXPECT_EQ(s->MemoryUsage(second), sizeof(GSound) + sizeof(GSoundStreamer));
    EXPECT_EQ(second, 132300u);
}

TEST_F(GSoundTest, ASoundIsHeardFromItsStartAndEndsWithNoticeAtItsEndTime) {
    const ResourceHandle h = SoundOf("one");
    game->PlaySound(h, 0, EndMessage());
    Run(950);
    EXPECT_FALSE(game->IsSoundDone(h));
    EXPECT_FALSE(Delivered());
    const Samples heard = MixedLeft();
    // 950 ms are about 20947 samples, so the first 20000 have surely been mixed.
    EXPECT_EQ(Samples(heard.begin(), heard.begin() + 20000), Ramp(20000));
    // This step brings the clock to exactly 1000 ms, and reaching the end time is enough to end
    // the sound. The streamer goes back to the pool, free but no longer in use.
    Run(50);
    EXPECT_TRUE(game->IsSoundDone(h));
    EXPECT_EQ(Sound(h)->Streamer(), nullptr);
    EXPECT_EQ(Sound(h)->Reader(), nullptr);
    EXPECT_TRUE(Delivered());
    EXPECT_EQ(Manager().StreamersInUse(), 0);
    EXPECT_EQ(Manager().FreeStreamers(), 1);
}

TEST_F(GSoundTest, ACompressedSoundIsHeardDecoded) {
    // Starting at -11000 makes the ramp cross zero without wrapping, so both signs go through the
    // encoder. Compression loses detail, so the comparison is with the decoded file and not with
    // the ramp.
    const Bytes file = CompressedFile(Ramp(22050, -11000));
    files->Add("packed.cmp", file);
    game->PlaySound(SoundOf("packed"), 0, nullptr);
    Run(1000);
    const Samples heard = MixedLeft();
    EXPECT_EQ(Samples(heard.begin(), heard.begin() + 22050), Decoded(file));
}

TEST_F(GSoundTest, StoppingWithoutNoticeDeletesTheEndMessage) {
    const ResourceHandle h = SoundOf("one");
    game->PlaySound(h, 0, EndMessage());
    // The last argument decides what becomes of the end message: 0 drops it, 1 sends it although
    // the sound was cut short.
    game->StopSound(h, 0);
    EXPECT_TRUE(game->IsSoundDone(h));
    EXPECT_FALSE(Delivered());
    game->PlaySound(h, 0, EndMessage(78));
    game->StopSound(h, 1);
    EXPECT_TRUE(Delivered(78));
}

TEST_F(GSoundTest, ALoopingSoundWithAnEndMessageIsFatal) {
    const ResourceHandle h = SoundOf("one");
    // The game is gone after this call, so nothing later in the test may use it.
    EXPECT_EQ(FatalText([&] { game->PlaySound(h, 1, EndMessage()); }), "Cannot send notifications for looping sound");
}

TEST_F(GSoundTest, ALoopingSoundBackInRangeResumesWhereItsClockIs) {
    const ResourceHandle h = Positional("two", {0, 0, 500}, 1, 100);
    game->PlaySound(h, 1, nullptr);
    GSound* s = Sound(h);
    EXPECT_EQ(s->Flags() & GSound::kWaiting, GSound::kWaiting);
    EXPECT_EQ(s->Streamer(), nullptr);
    // The sound has no streamer during all this, yet its clock runs on, and being a loop it does
    // not end.
    Run(7500, 500);
    EXPECT_EQ(s->Streamer(), nullptr);
    game->SetSoundPosition(h, GVector{0, 0, 50});
    Manager().Update();
    ASSERT_NE(s->Streamer(), nullptr);
    // 7.5 s into a 2-s loop: 1.5 s into the data.
    const Samples data = Ramp(44100);
    // 7500 ms modulo 2000 leaves 1500 ms, or 33075 samples. The new streamer is filled from there,
    // so the start of its ring holds the resume point and not the start of the data.
    EXPECT_EQ(Ring(s->Streamer(), 0, 4), Samples(data.begin() + 33075, data.begin() + 33077));
    game->SetSoundPosition(h, GVector{0, 0, 100});
    Manager().Update();
    EXPECT_EQ(s->Streamer(), nullptr) << "at the outer distance it is out of range";
    EXPECT_EQ(s->Flags() & GSound::kWaiting, GSound::kWaiting);
}

TEST_F(GSoundTest, ANonLoopingSoundEndsAtItsEndTimeEvenUnheard) {
    const ResourceHandle h = Positional("one", {0, 0, 500}, 1, 100);
    game->PlaySound(h, 0, EndMessage());
    // No streamer is ever lent here, so the end can only come from the clock and not from running
    // out of data.
    Run(1000, 100);
    EXPECT_TRUE(game->IsSoundDone(h));
    EXPECT_TRUE(Delivered());
}

TEST_F(GSoundTest, AShortPositionalSoundCloseByPlaysFlatForGood) {
    const ResourceHandle h = Positional("one", {10, 0, 0}, 1, 20);
    game->PlaySound(h, 0, nullptr);
    GSound* s = Sound(h);
    ASSERT_NE(s->Streamer(), nullptr);
    // A one-second sound started at distance 10 loses its positional flag. Otherwise it would be
    // faded, being beyond the inner distance of 1, and panned to the right.
    EXPECT_EQ(s->Flags() & GSound::kPositional, 0u);
    EXPECT_EQ(VolumeOf(s->Streamer()), 0);
    EXPECT_EQ(PanOf(s->Streamer()), 0);
    // Moving it changes nothing any more, as volume and pan no longer follow the position.
    game->SetSoundPosition(h, GVector{15, 0, 0});
    Run(200);
    EXPECT_EQ(VolumeOf(s->Streamer()), 0);
    EXPECT_EQ(PanOf(s->Streamer()), 0);
}

TEST_F(GSoundTest, LongOrLoopingOrFarSoundsStayPositional) {
    struct Case {
        const char* file;
        int loop;
        GVector at;
    };
    // Each case breaks one of the conditions for playing flat: the first is too long, the second
    // loops, the third is too far away.
    const Case cases[] = {{"two", 0, {10, 0, 0}}, {"one", 1, {10, 0, 0}}, {"one", 0, {30, 0, 0}}};
    for (const Case& c : cases) {
        const ResourceHandle h = Positional(c.file, c.at, 1, 40);
        game->PlaySound(h, c.loop, nullptr);
        GSound* s = Sound(h);
        ASSERT_NE(s->Streamer(), nullptr) << c.file;
        EXPECT_EQ(s->Flags() & GSound::kPositional, GSound::kPositional) << c.file << " " << c.at.x;
        EXPECT_GT(PanOf(s->Streamer()), 2000) << "to the right";
        game->StopSound(h, 0);
    }
}

TEST_F(GSoundTest, PanComesFromTheDirectionWithFrontAndBackFolded) {
    struct Case {
        GVector at;
        float heading;
        int32_t pan;
    };
    // The listener at heading 0 looks along +z with +x to the right. A quarter turn makes +x the
    // front, so a sound at +z is then on the left.
    const float quarter = std::numbers::pi_v<float> / 2;
    // Pan follows the angle and not its sine: 45 degrees give half of 2500, 1250, where the sine
    // would give about 1768. A point behind pans like its mirror image in front.
    const Case cases[] = {
        {{0, 0, 50}, 0, 0},           {{0, 0, -50}, 0, 0},
        {{50, 0, 0}, 0, 2500},        {{-50, 0, 0}, 0, -2500},
        {{30, 0, 30}, 0, 1250},       {{30, 0, -30}, 0, 1250},
        {{-30, 0, -30}, 0, -1250},    {{50, 0, 0}, quarter, 0},
        {{0, 0, 50}, quarter, -2500}, {{0, 0, 50}, 40 * quarter, 0}, // a heading many turns round
    };
    for (const Case& c : cases) {
        game->SetListener(GVector{0, 0, 0}, GVector{0, c.heading, 0}, 0);
        // The three-second file is long enough to stay positional; a short one close by could be
        // played flat and lose its pan.
        const ResourceHandle h = Positional("three", c.at);
        game->PlaySound(h, 0, nullptr);
        ASSERT_NE(Sound(h)->Streamer(), nullptr);
        EXPECT_NEAR(PanOf(Sound(h)->Streamer()), c.pan, 1) << c.at.x << "," << c.at.z << " heading " << c.heading;
        game->StopSound(h, 0);
    }
}

TEST_F(GSoundTest, VolumeFadesFromTheInnerToTheOuterDistance) {
    struct Case {
        float distance;
        uint32_t category;
        int32_t volume;
    };
    // Between 30 and 50 the percentage falls in a straight line: at 40 it is 100 x (50 - 40) / 20
    // = 50. At 49 the remaining 5 percent already reach the floor of -10000.
    const Case cases[] = {
        {25, 0, 0},     {30, 0, 0},                      // within the inner distance; at it the fade starts at 100
        {40, 0, -2408}, {48, 0, -8000}, {49, 0, -10000}, // 50 %, 10 % and 5 %
        {30, 2, -404},                                   // height counts five times: 2 up becomes 12, 32.3 away (89 %)
    };
    for (const Case& c : cases) {
        // Only the category 2 case is raised, by 2. It shares its name, and so its sound, with the
        // case at 30, which is why the category is set for every case.
        const ResourceHandle h = Positional("three", {c.distance, c.category == 2 ? 2.0f : 0.0f, 0}, 30, 50);
        game->SetSoundCategory(h, static_cast<int>(c.category));
        game->PlaySound(h, 0, nullptr);
        ASSERT_NE(Sound(h)->Streamer(), nullptr) << c.distance;
        EXPECT_EQ(VolumeOf(Sound(h)->Streamer()), c.volume) << c.distance << " category " << c.category;
        game->StopSound(h, 0);
    }
}

TEST_F(GSoundTest, AnInnerDistanceEqualToTheOuterOneDoesNotDivideByZero) {
    const ResourceHandle h = Positional("three", {30, 0, 0}, 30, 30.0001f);
    game->SetSoundRange(h, 30, 30);
    Sound(h)->SetRange(30, 31); // in range to start
    game->PlaySound(h, 0, nullptr);
    // Now outer minus inner is 0, the span a fade would be divided by. The sound at 30 drops out
    // of range instead of being faded.
    Sound(h)->SetRange(30, 30);
    game->SetListener(GVector{0, 0, 0}, GVector{0, 0, 0}, 1);
    Manager().Update();
    ASSERT_EQ(Sound(h)->Streamer(), nullptr) << "30 is not below the outer distance 30";
    // With 30 between the two distances again, the sound is audible and faded over a span of 0.51.
    Sound(h)->SetRange(29.99f, 30.5f);
    Manager().Update();
    ASSERT_NE(Sound(h)->Streamer(), nullptr);
}

TEST_F(GSoundTest, PausingGivesBackTheStreamerAndResumingPlaysOnFromThere) {
    const ResourceHandle h = SoundOf("three");
    game->PlaySound(h, 0, nullptr);
    GSound* s = Sound(h);
    const uint32_t end = s->EndTime();
    Run(500);
    game->PauseAllSounds();
    EXPECT_EQ(s->Streamer(), nullptr);
    EXPECT_EQ(s->Flags(), GSound::kPlaying | GSound::kPaused | GSound::kWaiting);
    EXPECT_FALSE(game->IsSoundDone(h));
    // The clock goes to 4500 ms, past the original end at 3000, so a pause that did not hold the
    // end time would show here.
    Run(4000);
    EXPECT_FALSE(game->IsSoundDone(h)) << "a paused sound does not end";
    game->ResumeAllSounds();
    // The end moves by the length of the pause, which keeps the 2500 ms still to be heard.
    EXPECT_EQ(s->EndTime(), end + 4000);
    ASSERT_NE(s->Streamer(), nullptr);
    // 500 ms were played before the pause, so the new streamer starts at sample 11025.
    EXPECT_EQ(Ring(s->Streamer(), 0, 2), Samples({Ramp(66150)[11025]}));
}

TEST_F(GSoundTest, ASoundWhoseEndPassedBeforeItsPauseEndsWhenResumed) {
    // One sample over a second: its end time (1000 ms) comes before the end of its data.
    files->Add("odd.wav", WaveFile(Ramp(22051)));
    const ResourceHandle h = SoundOf("odd");
    game->PlaySound(h, 0, EndMessage());
    // Kept now because the sound lets go of its streamer when it ends, while the object itself
    // lives on in the pool.
    GSoundStreamer* streamer = Sound(h)->Streamer();
    Advance(1000); // no update runs: the end time passes unnoticed
    game->PauseAllSounds();
    game->ResumeAllSounds();
    EXPECT_TRUE(game->IsSoundDone(h));
    EXPECT_TRUE(Delivered());
    EXPECT_FALSE(streamer->IsPlaying()) << "the returned streamer is not started";
    EXPECT_EQ(Manager().StreamersInUse(), 0);
}

TEST_F(GSoundTest, APositionalSoundOutOfRangeStaysWaitingWhenResumed) {
    const ResourceHandle h = Positional("three", {0, 0, 500}, 1, 100);
    game->PlaySound(h, 0, nullptr);
    game->PauseAllSounds();
    game->ResumeAllSounds();
    EXPECT_EQ(Sound(h)->Streamer(), nullptr);
    // Resuming clears only the pause; waiting stays set until the sound comes into range.
    EXPECT_EQ(Sound(h)->Flags() & (GSound::kWaiting | GSound::kPaused), GSound::kWaiting);
}

TEST_F(GSoundTest, ANewEchoRecordStopsTheSoundAndTheSameOneDoesNothing) {
    const ResourceHandle h = SoundOf("one");
    // Two echoes, each 2205 samples or 0.1 s after the one before.
    const SoundEnvironment cave{2, 4, 1, 2205};
    game->SetSoundEnvironment(h, cave);
    game->PlaySound(h, 0, EndMessage());
    // The echo adds 2 x 0.1 s to what the sound yields, and a little under that to its end time.
    EXPECT_EQ(Sound(h)->EndTime() - Sound(h)->StartTime(), 1000u + 199u);
    // Setting an equal record must leave the sound running, or repeating the same setting would
    // cut it off.
    game->SetSoundEnvironment(h, cave);
    EXPECT_FALSE(game->IsSoundDone(h));
    game->SetSoundEnvironment(h, SoundEnvironment{});
    EXPECT_TRUE(game->IsSoundDone(h));
    EXPECT_FALSE(Delivered()) << "stopped without notice";
}

TEST_F(GSoundTest, WithTheManagerOffSoundsStopAndNewOnesRunSilentlyToTheirEnd) {
    const ResourceHandle a = SoundOf("three");
    game->PlaySound(a, 1, nullptr);
    // Switching off stops even a looping sound at once. One started afterwards gets no streamer,
    // but its clock still ends it and sends its message.
    Manager().SetEnabled(false);
    EXPECT_TRUE(game->IsSoundDone(a));
    const ResourceHandle b = SoundOf("one");
    game->PlaySound(b, 0, EndMessage());
    EXPECT_EQ(Sound(b)->Streamer(), nullptr);
    Run(1000);
    EXPECT_TRUE(game->IsSoundDone(b));
    EXPECT_TRUE(Delivered());
}

TEST_F(GSoundTest, With128StreamersLentTheNextSoundWaitsAndTriesAgainAtTheNextUpdate) {
    std::vector<ResourceHandle> playing;
    for (int i = 0; i < GSoundManager::kMaxStreamers; ++i) {
        // Every sound needs a name of its own to be a separate instance; all of them share the
        // data of one file. They loop so that none ends and frees a streamer by itself.
        playing.push_back(SoundOf("three", ("s" + std::to_string(i)).c_str()));
        game->PlaySound(playing.back(), 1, nullptr);
    }
    const ResourceHandle late = SoundOf("three", "late");
    game->PlaySound(late, 1, nullptr);
    EXPECT_EQ(Sound(late)->Streamer(), nullptr);
    EXPECT_EQ(Sound(late)->Flags() & GSound::kWaiting, GSound::kWaiting);
    game->StopSound(playing[5], 0);
    // A freed streamer is not passed on when a sound stops; the waiting sound asks for one again
    // at the next update.
    EXPECT_EQ(Sound(late)->Streamer(), nullptr);
    Manager().Update();
    EXPECT_NE(Sound(late)->Streamer(), nullptr);
}

TEST_F(GSoundTest, ALockedPlayingSoundStaysThroughUnloadAllAndUnloadsWhenStopped) {
    files->Add("default.wav", WaveFile(Ramp(10)));
    const ResourceHandle data = game->FindOrCreateSoundRes("three", false);
    const ResourceHandle h = game->FindOrCreateSound(data, "three");
    game->PlaySound(h, 0, nullptr);
    game->UnloadAllSounds();
    EXPECT_FALSE(game->IsSoundDone(h)) << "a playing sound is locked by the manager";
    // The loaded sound holds one lock on its data, which keeps the data in place as long as the
    // sound needs it. Unloading the sound gives the lock back.
    EXPECT_EQ(game->GetSoundRes(data)->lockCount, 1);
    game->StopSound(h, 0);
    game->UnloadAllSounds();
    EXPECT_FALSE(Sound(h)->IsLoaded());
    EXPECT_EQ(game->GetSoundRes(data)->lockCount, 0);
}

} // namespace
