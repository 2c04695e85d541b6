/*
 * These tests play small AVI files through GMovie and the game's movie calls, and read the result
 * from the screen sprite, another sprite or a texture. PlayMovie shows frame 0 at once, each
 * UpdateMovie moves on by a frame, and the end posts the message that was handed over at the
 * start. The headless clock is frozen, so waiting for a frame's time takes no real time and the
 * steps are exact. Messages reach the game when the dispatcher is run, which is why tests call
 * Deliver before they look at what arrived. A movie holds one lock on itself from play until its
 * end or stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/2d/GMovie.h"
#include "engine/2d/GSprite.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/display/tests/Golden.h"

namespace {

// bars.avi (made by avimake): 8 frames of 32x24, bars of 8 pixels (red, green,
// blue, yellow) moving 4 pixels a frame, a 4x4 grey marker (level 32 x frame) top-left.
const std::string kBars = std::string(VESK_TEST_FIXTURES) + "/bars.avi";
constexpr int kFrames = 8;
// The code by which the game's message handler tells the end messages from others.
constexpr uint32_t kEndCode = 77;

// Movie names found as native paths, as a directory of the search paths gives them.
class PathFiles : public FileManager {
public:
    // Keeps a reference to the test's map, so names added after SetUp are found as well. The map
    // must outlive this object.
    explicit PathFiles(std::map<std::string, std::string>& paths) : paths_(paths) {}
    GMemStream* Open(const char*) override { return nullptr; }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        auto it = paths_.find(name);
        // A name that isn't found leaves an empty string in the buffer, and a path too long for it
        // is cut with its terminator kept.
        std::snprintf(buffer, size, "%s", it == paths_.end() ? "" : it->second.c_str());
        return it != paths_.end();
    }

private:
    std::map<std::string, std::string>& paths_;
};

class MovieTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Frames wait for their time on the clock; a frozen clock makes that wait instant.
        plat::headless::FreezeClock(0);
        gEngineGlobals->fileManager->Add(new PathFiles(paths));
        paths["intro.avi"] = kBars;
        StartGame(640, 480);
        game->onMessage = [this](uint32_t code, uintptr_t a, uintptr_t b) {
            // The text is copied at once by pointer and length, because the message and its data
            // are freed after delivery.
            if (code == kEndCode) delivered.emplace_back(reinterpret_cast<const char*>(a), b);
        };
        // A white screen makes untouched pixels easy to tell: they read back as 0xF8FCF8.
        game->FillSprite(game->screenSprite, 0xFFFFFF, nullptr, 1.0f);
        movie = game->FindOrCreateMovie("intro.avi", false, true);
    }

    // Looks the movie up through its handle on each call and expects the handle to be valid.
    GMovie& Movie() { return *game->GetMovie(movie); }
    // An end message to the game whose data ("end" and the tag) it owns.
    GameMessage* EndMessage(const std::string& tag) {
        // The text is destroyed on return, so the message must have its own copy by then. The size
        // leaves out the terminating zero, which is why the handler reads by length.
        const std::string text = "end " + tag;
        return new GameMessage(game->RegistryIndex(), game->Serial(), kEndCode,
                               reinterpret_cast<uintptr_t>(text.c_str()), text.size(), 1);
    }
    // Target 0 stands for the screen sprite. The message is handed over to the movie, so a test
    // makes a new one for each play.
    void Play(const plat::Point& at = {0, 0}, int loop = 0, GameMessage* message = nullptr, int stretch = 0) {
        game->PlayMovie(movie, 0, at, loop, message, stretch, 0);
    }
    void Updates(int count) {
        for (int i = 0; i < count; ++i)
            game->UpdateMovie(movie);
    }
    void Deliver() { gEngineGlobals->dispatcher->DispatchObjectMessages(); }
    // The frame whose marker the screen shows with its top-left corner at (x, y).
    int ScreenFrame(int x = 0, int y = 0) {
        // The marker's level is 32 x frame, and a multiple of 32 survives the five bits of red:
        // frame 3 gives 96 / 32 = 3. The white background gives 248 / 32 = 7, the same as the last
        // frame.
        return static_cast<int>(game->GetSpritePixel(game->screenSprite, x, y) & 0xFF) / 32;
    }
    uint32_t ScreenPixel(int x, int y) { return game->GetSpritePixel(game->screenSprite, x, y); }

    std::map<std::string, std::string> paths;
    std::vector<std::string> delivered;
    ResourceHandle movie = 0;
};

TEST_F(MovieTest, TargetZeroDrawsTheFirstFrameIntoTheScreenSpriteAtThePosition) {
    Play({100, 50});
    EXPECT_FALSE(game->IsMovieDone(movie));
    EXPECT_EQ(Movie().CurrentFrame(), 0);
    EXPECT_EQ(ScreenPixel(100, 50), 0x000000u); // the marker of frame 0
    // Frame 0 has its bars at x 0, 8, 16 and 24, so offset 1 is red, 10 is green and 31 is yellow.
    // Row 10 lies below the 4 by 4 marker, which would otherwise hide the first bar.
    EXPECT_EQ(ScreenPixel(101, 60), 0x0000F8u); // red
    EXPECT_EQ(ScreenPixel(110, 60), 0x00FC00u); // green
    EXPECT_EQ(ScreenPixel(131, 73), 0x00FCF8u); // yellow, the last pixel
    EXPECT_EQ(ScreenPixel(99, 50), 0xF8FCF8u);  // left of it: untouched
    EXPECT_EQ(ScreenPixel(132, 74), 0xF8FCF8u); // past it: untouched
}

TEST_F(MovieTest, StretchFillsTheWholeTargetWhateverThePosition) {
    // The 32 by 24 frame is scaled 20 times to 640 by 480. If the position counted, the corner (0,
    // 0) would still be white.
    Play({300, 300}, 0, nullptr, 1);
    EXPECT_EQ(ScreenPixel(0, 0), 0x000000u);
    EXPECT_EQ(ScreenPixel(639, 479), 0x00FCF8u);
    EXPECT_EQ(ScreenPixel(639, 0), 0x00FCF8u);
}

TEST_F(MovieTest, EachUpdateShowsTheNextFrameUntilTheEndPostsTheMessage) {
    Play({0, 0}, 0, EndMessage("a"));
    // Play has already shown frame 0, so seven updates reach frame 7. The eighth finds no further
    // frame and ends the movie.
    for (int f = 1; f < kFrames; ++f) {
        game->UpdateMovie(movie);
        EXPECT_EQ(ScreenFrame(), f);
    }
    EXPECT_EQ(gEngineGlobals->dispatcher->QueuedCount(), 0);
    game->UpdateMovie(movie);
    EXPECT_TRUE(game->IsMovieDone(movie));
    // The lock taken for playing is given back at the end, so the movie can be unloaded again.
    EXPECT_EQ(Movie().lockCount, 0);
    EXPECT_EQ(ScreenFrame(), kFrames - 1); // the last frame stays
    Deliver();
    EXPECT_EQ(delivered, std::vector<std::string>{"end a"});
    game->UpdateMovie(movie); // a finished movie does nothing more
    Deliver();
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(MovieTest, PlayingAgainRestartsFromFrameZeroAndDropsTheOldMessageUnposted) {
    Play({0, 0}, 0, EndMessage("first"));
    Updates(3);
    EXPECT_EQ(Movie().CurrentFrame(), 3);
    // Playing again replaces the pending message. The first one is dropped and not posted, since
    // its play did not reach the end.
    Play({0, 0}, 0, EndMessage("second"));
    EXPECT_EQ(Movie().CurrentFrame(), 0);
    EXPECT_EQ(ScreenFrame(), 0);
    EXPECT_EQ(Movie().lockCount, 1); // the first play's lock was given back
    Deliver();
    EXPECT_TRUE(delivered.empty());
    // Seven updates for the remaining frames and one for the end.
    Updates(kFrames);
    Deliver();
    EXPECT_EQ(delivered, std::vector<std::string>{"end second"});
}

TEST_F(MovieTest, StopMoviePostsOrDeletesTheMessageAndRewinds) {
    struct Case {
        // With 1 a stop posts the message as if the movie had ended; with 0 the message is
        // deleted. In both cases the movie gives back its lock and goes to frame 0.
        int notify;
        std::vector<std::string> expected;
    } cases[] = {{1, {"end x"}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notify);
        delivered.clear();
        Play({0, 0}, 0, EndMessage("x"));
        Updates(4);
        game->StopMovie(movie, c.notify);
        EXPECT_TRUE(game->IsMovieDone(movie));
        EXPECT_EQ(Movie().lockCount, 0);
        EXPECT_EQ(Movie().CurrentFrame(), 0);
        Deliver();
        EXPECT_EQ(delivered, c.expected);
    }
}

TEST_F(MovieTest, ALoopingMoviePostsItsOwnMessageAtEveryEndAndKeepsPlaying) {
    Play({0, 0}, 1, EndMessage("loop"));
    for (int pass = 1; pass <= 3; ++pass) {
        // The eighth update wraps to frame 0 and shows it where a movie without the loop would
        // finish, so each pass takes exactly eight updates.
        Updates(kFrames);
        EXPECT_FALSE(game->IsMovieDone(movie));
        EXPECT_EQ(Movie().CurrentFrame(), 0);
        EXPECT_EQ(ScreenFrame(), 0);
        Deliver(); // each pass's copy is delivered and freed before the next end
        EXPECT_EQ(delivered.size(), static_cast<size_t>(pass));
    }
    EXPECT_EQ(delivered, std::vector<std::string>(3, "end loop"));
    // The loop runs under the one lock taken by Play; a pass neither adds one nor gives it back.
    EXPECT_EQ(Movie().lockCount, 1);
    // Stopping with notify posts once more, after the three ends.
    game->StopMovie(movie, 1);
    Deliver();
    EXPECT_EQ(delivered.size(), 4u);
}

TEST_F(MovieTest, PauseAndResumeContinueFromThePausedFrame) {
    paths["idle.avi"] = kBars;
    // This movie is found but not played. Pausing and resuming all movies must pass over it
    // without loading or starting it.
    const ResourceHandle idle = game->FindOrCreateMovie("idle.avi", false, true);
    Play();
    Updates(3);
    game->PauseAllMovies();
    EXPECT_TRUE(Movie().IsPaused());
    EXPECT_FALSE(game->IsMovieDone(movie));
    Updates(5); // paused: the frame stays
    EXPECT_EQ(Movie().CurrentFrame(), 3);
    EXPECT_EQ(ScreenFrame(), 3);
    game->ResumeAllMovies();
    EXPECT_TRUE(Movie().IsPlaying());
    // The first update after a resume shows the paused frame again, and the one after it moves on
    // to frame 4.
    game->UpdateMovie(movie);
    EXPECT_EQ(ScreenFrame(), 3);
    game->UpdateMovie(movie);
    EXPECT_EQ(ScreenFrame(), 4);
    EXPECT_TRUE(game->IsMovieDone(idle)); // never played: left as it was
    EXPECT_FALSE(game->GetMovie(idle)->IsLoaded());
}

TEST_F(MovieTest, AMessageBoxPausesTheMoviesAroundIt) {
    Play();
    Updates(2);
    bool pausedDuringBox = false;
    // The handler runs while the box is open, so the flag holds the movie's state at that moment.
    plat::headless::SetMessageBoxHandler([&](const plat::headless::BoxRecord&) {
        pausedDuringBox = Movie().IsPaused();
        return plat::IDOK;
    });
    game->MessageBox("wait");
    // The handler refers to local variables, so it is removed before they go out of scope.
    plat::headless::SetMessageBoxHandler(nullptr);
    EXPECT_TRUE(pausedDuringBox);
    EXPECT_TRUE(Movie().IsPlaying());
    game->UpdateMovie(movie);
    // As after any resume, the first update repeats the frame where the movie paused.
    EXPECT_EQ(ScreenFrame(), 2);
}

TEST_F(MovieTest, SetPositionWhilePausedShowsThatFrame) {
    Play();
    game->PauseAllMovies();
    Movie().SetPosition(6);
    // A paused movie doesn't advance, but an update draws the position it was set to. After the
    // resume the two updates show frame 6 again and then 7.
    game->UpdateMovie(movie);
    EXPECT_EQ(ScreenFrame(), 6);
    game->ResumeAllMovies();
    Updates(2);
    EXPECT_EQ(ScreenFrame(), 7);
}

TEST_F(MovieTest, AMissingMovieFallsBackToTheDefaultOnlyWhenAllowed) {
    struct Case {
        uint32_t optionFlags;
        bool defaultExists;
        std::string fatal;
    } cases[] = {
        {GEngine::kDefaultFileFallback, true, "(none)"},
        {GEngine::kDefaultFileFallback, false, "Error opening missing.avi"},
        {0, true, "Error opening missing.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fatal + (c.defaultExists ? " with default" : ""));
        // A fatal error can leave the test without a game, so the next case starts a new one.
        if (!game) StartGame(640, 480);
        game->textureOptionFlags = c.optionFlags;
        paths.erase("default.avi");
        if (c.defaultExists) paths["default.avi"] = kBars;
        const ResourceHandle missing = game->FindOrCreateMovie("missing.avi", false, true);
        EXPECT_EQ(FatalText([&] { game->PlayMovie(missing, 0, {0, 0}, 0, nullptr, 0, 0); }), c.fatal);
        // FatalText gives "(none)" when the call returned without a fatal error.
        if (c.fatal == "(none)") {
            EXPECT_EQ(game->GetMovie(missing)->CurrentFrame(), 0);
            EXPECT_EQ(game->resourceMissing, 1);
            // The stop gives back the lock so that the unload can take effect. Otherwise the next
            // case would find this movie by name, still loaded with the default.
            game->StopMovie(missing, 0);
            game->UnloadMovie(missing);
        }
    }
}

TEST_F(MovieTest, AFileTheStreamCannotReadIsAnErrorOpeningItsPath) {
    const std::string bad = std::string(VESK_TEST_FIXTURES) + "/not_a_movie.avi";
    paths["broken.avi"] = bad;
    const ResourceHandle broken = game->FindOrCreateMovie("broken.avi", false, true);
    // The error names the native path that was found and not the movie's name.
    EXPECT_EQ(FatalText([&] { game->GetMovie(broken)->Load(); }), "Error opening " + bad);
}

TEST_F(MovieTest, ATargetSpriteRemovedWhilePlayingIsNoLongerDrawn) {
    const ResourceHandle target = game->CreateSprite("panel", 64, 48);
    game->PlayMovie(movie, target, {8, 8}, 0, nullptr, 0, 0);
    // One pixel in and 12 rows down from the frame's corner at (8, 8): in the red bar, below the
    // marker.
    EXPECT_EQ(game->GetSpritePixel(target, 9, 20), 0x0000F8u);
    game->sprites.RemoveByName(game->GetSprite(target));
    // The movie goes on counting frames after its target has gone, and the updates must not touch
    // the removed sprite.
    Updates(3);
    EXPECT_EQ(Movie().CurrentFrame(), 3);
}

// A texture as the layer above makes it, reduced to its first level.
class FakeTexture : public GResource {
public:
    // At 40 by 30 the level has room for the whole frame at (2, 2), so no clipping is involved.
    FakeTexture() : GResource("wall") { level.Create(40, 30); }
    const char* TypeName() const override { return "texture"; }
    GBitmap level;
    int drops = 0;
};

TEST_F(MovieTest, ATextureTargetGetsTheFrameOnItsFirstLevelAndDropsItsMipLevels) {
    MovieTextureHooks& hooks = GetMovieTextureHooks();
    // The hooks are shared by the whole program, so the old ones are saved here and put back at
    // the end for the other tests.
    const MovieTextureHooks saved = hooks;
    hooks.firstLevel = [](GResource* t) -> GSurface* { return &static_cast<FakeTexture*>(t)->level; };
    hooks.dropMipLevels = [](GResource* t) { ++static_cast<FakeTexture*>(t)->drops; };
    auto* texture = new FakeTexture;
    const ResourceHandle handle = game->textures.HandleOf(game->textures.Append(texture));
    // The last argument 1 makes the handle a texture's and not a sprite's. One frame has been
    // drawn, so the mip levels are dropped once.
    game->PlayMovie(movie, handle, {2, 2}, 0, nullptr, 0, 1);
    EXPECT_EQ(texture->drops, 1);
    EXPECT_EQ(texture->level.GetPixel(3, 10), 0x0000F8u);
    EXPECT_EQ(texture->level.GetPixel(2, 2), 0x000000u);
    EXPECT_EQ(ScreenPixel(3, 10), 0xF8FCF8u); // not the screen
    hooks = saved;
}

// The loudest sample mixed since the last call.
int MixedPeak() {
    int peak = 0;
    // Taking the audio also empties the mixer's record, so a call whose result is ignored serves
    // to throw away earlier sound.
    for (const int16_t v : plat::headless::TakeMixedAudio())
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

// bars_sound.avi: the same frames at 10 a second with a mono track of level 1000 x (frame + 1).
TEST_F(MovieTest, TheSoundTrackPlaysThroughTheMixerUnlessTheMovieHasNoSound) {
    for (const bool noSound : {false, true}) {
        SCOPED_TRACE(noSound ? "no sound" : "with sound");
        const std::string name = noSound ? "quiet.avi" : "talk.avi"; // two movies of the one file
        paths[name] = std::string(VESK_TEST_FIXTURES) + "/bars_sound.avi";
        const ResourceHandle talk = game->FindOrCreateMovie(name.c_str(), false, noSound);
        plat::headless::FreezeClock(1000);
        plat::headless::TakeMixedAudio();
        game->PlayMovie(talk, 0, {0, 0}, 0, nullptr, 0, 0);
        // At ten frames a second a frame lasts 100 ms. Half of that stays within frame 0, whose
        // level is 1000.
        plat::headless::AdvanceTime(50);
        EXPECT_EQ(MixedPeak(), noSound ? 0 : 1000);
        game->StopMovie(talk, 0);
    }
}

TEST_F(MovieTest, PausingSilencesTheSoundTrackAndResumingPicksItUpAtThePausedFrame) {
    paths["talk.avi"] = std::string(VESK_TEST_FIXTURES) + "/bars_sound.avi";
    const ResourceHandle talk = game->FindOrCreateMovie("talk.avi", false, false);
    plat::headless::FreezeClock(1000);
    game->PlayMovie(talk, 0, {0, 0}, 0, nullptr, 0, 0);
    for (int i = 0; i < 3; ++i)
        game->UpdateMovie(talk);
    game->PauseAllMovies();
    // Throws away what was mixed before the pause, so the next reading covers the paused time
    // alone.
    MixedPeak();
    plat::headless::AdvanceTime(50);
    EXPECT_EQ(MixedPeak(), 0) << "silent while paused";
    game->ResumeAllMovies();
    plat::headless::AdvanceTime(50);
    // Frame 3 has level 1000 x 4. A track that restarted would give 1000, and one that had run on
    // during the pause would be past this frame.
    EXPECT_EQ(MixedPeak(), 4000) << "the sound of frame 3, where the picture stopped";
    game->StopMovie(talk, 0);
}

TEST_F(MovieTest, BadHandlesDoNothing) {
    const ResourceHandle none = 0x00010999;
    // The call takes the message even though there is no movie to play, and the message is not
    // posted.
    game->PlayMovie(none, 0, {0, 0}, 0, EndMessage("lost"), 0, 0);
    game->StopMovie(none, 1);
    game->UpdateMovie(none);
    EXPECT_TRUE(game->IsMovieDone(none));
    Deliver();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(MovieTest, DecodedFramesMatchTheGoldenImage) {
    // Frame 5 stretched over the screen, frame 0 of a second movie at a position over it.
    Play({16, 16}, 0, nullptr, 1);
    Updates(5);
    paths["second.avi"] = kBars;
    game->PlayMovie(game->FindOrCreateMovie("second.avi", false, true), 0, {64, 16}, 0, nullptr, 0, 0);
    // The qualified name calls the engine's own PresentFrame and bypasses any override in the game
    // class.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "movie_frame.png");
}

} // namespace
