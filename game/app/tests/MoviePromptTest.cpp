// The movie prompt over the running application: its keys, its end, and the
// clicks it keeps from the screens below.
#include <gtest/gtest.h>

#include "engine/RegisteredObject.h"
#include <memory>

#include "game/app/MoviePrompt.h"
#include "game/app/PromptStack.h"
#include "game/app/tests/AppFixture.h"

namespace {

// Stands in for the screen that opened the movie: it notes the codes it is sent in order and drops
// the two other arguments.
class Owner : public RegisteredObject {
public:
    void HandleMessage(uint32_t code, uintptr_t, uintptr_t) override { codes.push_back(code); }
    std::vector<uint32_t> codes;
};

// Two different values, so a recorded code tells the end of the movie from a skip.
constexpr uint32_t kDone = 21, kSkip = 22;

class MoviePromptTest : public AppTest {
protected:
    // The logo movie (six frames) over the menus, with its answers to the owner.
    MoviePrompt* Open(RecordingApp& app) {
        // Registered with the application's dispatcher, which Start makes.
        if (!owner) owner = std::make_unique<Owner>();
        // The application gets the prompt; the returned pointer is only for looking at it.
        auto* movie = new MoviePrompt("tavlin.avi", owner.get(), kDone, kSkip);
        app.PushPrompt(movie);
        return movie;
    }
    // Made by the first Open and shared by later ones in the same test, so its codes must be
    // cleared between cases.
    std::unique_ptr<Owner> owner;
};

TEST_F(MoviePromptTest, SpaceAndEscapeSkipOtherKeysDoNothing) {
    const struct {
        uint32_t key;
        std::vector<uint32_t> codes;
    } cases[] = {{plat::VK_RETURN, {}}, {'A', {}}, {plat::VK_SPACE, {kSkip}}, {plat::VK_ESCAPE, {kSkip}}};
    RecordingApp& app = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        MoviePrompt* movie = Open(app);
        owner->codes.clear();
        EXPECT_FALSE(app.IsMovieDone(movie->MovieHandle())) << "playing once pushed";
        app.OnKeyDown(c.key, 0);
        // A second press before the next frame must not produce a second answer.
        app.OnKeyDown(c.key, 0);
        Frame();
        EXPECT_EQ(owner->codes, c.codes) << "one answer, however many keys";
        EXPECT_EQ(app.promptStack->Count(), c.codes.empty() ? 1 : 0);
        // Return and A leave the prompt open, so it is removed before the next case.
        app.PopAllPrompts();
    }
}

TEST_F(MoviePromptTest, TheEndPostsTheDoneCodeAndClosesThePrompt) {
    RecordingApp& app = Start();
    Open(app);
    // Limited to 20 frames, ample for six, so a prompt that never closes fails the test and does
    // not hang it.
    for (int i = 0; i < 20 && app.promptStack->Count() > 0; ++i)
        Frame();
    EXPECT_EQ(owner->codes, (std::vector<uint32_t>{kDone}));
    EXPECT_EQ(app.promptStack->Count(), 0);
}

TEST_F(MoviePromptTest, AClickNeitherSkipsNorReachesTheScreensBelow) {
    RecordingApp& app = Start();
    auto* probe = new ProbeLayer;
    // The layer would take the click if it arrived, so a count of 0 shows that the prompt held it
    // back.
    probe->takeButtons = 1;
    app.AddLayer(probe);
    Open(app);
    app.OnLButtonDown(GamePoint{100, 100});
    app.OnLButtonUp(GamePoint{100, 100});
    Frame();
    EXPECT_EQ(probe->buttons, 0);
    EXPECT_TRUE(owner->codes.empty());
    EXPECT_EQ(app.promptStack->Count(), 1);
}

} // namespace
