// The generic prompt: editability, its panel, command routing, the control
// list, the sounds and music, the overlay's input, Tab, and a prompt popped
// by its own command.
#include "PromptTestSupport.h"
#include "game/app/PromptMusic.h"

namespace prompt_test {
namespace {

// Keeps the codes it was handed and answers keys and right clicks as told.
class ProbeControl : public SpriteControl {
public:
    explicit ProbeControl(bool takes = false) : SpriteControl(plat::Point{0, 0}), takes_(takes) {}
    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t b) override {
        // The code is noted before the base class handles it, so the list shows what arrived
        // whatever the base class then does.
        codes.push_back(code);
        SpriteControl::HandleMessage(code, a, b);
    }
    int32_t OnKeyDown(uint32_t, uint32_t) override { return takes_; }
    int32_t OnRButtonDown(const plat::Point*) override { return takes_; }
    std::vector<uint32_t> codes;

private:
    bool takes_;
};

class EPromptTest : public PromptTest {
protected:
    // Posts and delivers in one step, so a test can check the effect on the next line.
    void Notify(PromptBase* prompt, uint32_t code, const char* text) {
        PostPromptNotify(prompt, code, text);
        Deliver();
    }
};

TEST_F(EPromptTest, EditorOwnPromptsAreNeverEditable) {
    for (const bool allowed : {false, true}) {
        ThePromptState().editingAllowed = allowed;
        // The three spellings show that the prefix is matched without regard to case.
        for (const char* name : {"EDIT_x", "edit_props", "Edit_Y"}) {
            std::unique_ptr<EPrompt> p(PromptFactory((std::string("EPrompt ") + name + " bg 0 0 9 9 0").c_str()));
            EXPECT_EQ(p->editable, 0) << name;
        }
        // This name starts with "edit" but has no underscore after it, so it is an ordinary prompt
        // and follows editingAllowed.
        std::unique_ptr<EPrompt> other(PromptFactory("EPrompt editor bg 0 0 9 9 0"));
        EXPECT_EQ(other->editable, allowed ? 1 : 0);
    }
}

TEST_F(EPromptTest, ARightEdgeOfZeroTakesTheBackgroundsSize) {
    Sprite("back", 300, 200);
    std::unique_ptr<EPrompt> p(PromptFactory("EPrompt a back 30 40 0 90 0"));
    // With a right edge of 0 the panel runs from 30 to 30 + 300 = 330 across and from 40 to 40 +
    // 200 = 240 down. The bottom of 90 in the line is ignored as well.
    EXPECT_EQ(p->Panel().left, 30);
    EXPECT_EQ(p->Panel().right, 330);
    EXPECT_EQ(p->Panel().bottom, 240);
    std::unique_ptr<EPrompt> q(PromptFactory("EPrompt a back 30 40 50 90 0"));
    EXPECT_EQ(q->Panel().right, 50);
}

TEST_F(EPromptTest, ControlCommandsReachTheNamedControlsOrAll) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    SpriteControl* one = Add(p, "sprite 6 0 0 (one 0 0 5 5 0 0 0 0 1 1 0 1)");
    SpriteControl* two = Add(p, "sprite 6 0 0 (two 0 0 5 5 0 0 0 0 1 1 0 1)");
    // Differs from the second control only in case, so a command for "two" has to reach both and
    // must not stop at the first match.
    SpriteControl* twin = Add(p, "sprite 6 0 0 (TWO 0 0 5 5 0 0 0 0 1 1 0 1)");
    // A target with no verb after it leaves the controls shown; "hide" has to be spelled out.
    Notify(p, kNotifyControlCommand, "all");
    EXPECT_TRUE(one->IsVisible() && two->IsVisible());
    Notify(p, kNotifyControlCommand, "two hide");
    EXPECT_TRUE(one->IsVisible());
    EXPECT_FALSE(two->IsVisible() || twin->IsVisible());
    Notify(p, kNotifyControlCommand, "ALL hide");
    EXPECT_FALSE(one->IsVisible());
}

TEST_F(EPromptTest, OtherCodesReachEveryControlAndConsoleLinesRun) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* first = new ProbeControl;
    auto* second = new ProbeControl;
    p->AddControl(first);
    p->AddControl(second);
    Notify(p, 6000, nullptr);
    // Comparing the whole list also proves that the code came once and that nothing else came with
    // it.
    EXPECT_EQ(first->codes, std::vector<uint32_t>{6000});
    EXPECT_EQ(second->codes, std::vector<uint32_t>{6000});
    Notify(p, kNotifyConsoleCommand, "run options.con");
    // An empty command is dropped before it reaches the console, so the list below still holds one
    // line.
    Notify(p, kNotifyConsoleCommand, "");
    EXPECT_EQ(fake->lines, std::vector<std::string>{"run options.con"});
}

TEST_F(EPromptTest, APromptPoppedByItsOwnCommandGoesAfterTheCommand) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    Add(p, "button 6 0 0 ((b 0 0 50 50 0 0 0 0 1 1 0 1)100000 0 0 (popprompts) (0) (0) (0) (0))");
    const plat::Point on{5, 5};
    p->OnLButtonDown(&on);
    p->OnLButtonUp(&on);
    // The command pops the prompt that holds the button, so p must not be used after this. The
    // checks go through the fake game alone.
    Deliver();
    EXPECT_EQ(fake->stack.Count(), 0);
    EXPECT_EQ(fake->lines, std::vector<std::string>{"popprompts"});
}

TEST_F(EPromptTest, ReorderingMovesOneStepOrToAnEnd) {
    std::unique_ptr<EPrompt> p(PromptFactory("EPrompt a bg 0 0 9 9 0"));
    SpriteControl* c[4];
    for (auto& control : c) {
        control = new SpriteControl(P(0, 0));
        p->AddControl(control);
    }
    // Spells the present order with letters fixed by creation, so "acbd" means that the third
    // control now stands second.
    auto order = [&] {
        std::string s;
        for (int32_t i = 0; i < p->ControlCount(); ++i)
            for (int k = 0; k < 4; ++k)
                if (p->Control(i) == c[k]) s += static_cast<char>('a' + k);
        return s;
    };
    // Modes 0 and 1 move a control one place towards the front or the back, 2 and 3 to the very
    // front or back. From "abcd", moving c with mode 0 gives "acbd". A move that happens answers
    // 0; one to an end where the control already stands answers its mode, as 2 and 3 do here. An
    // unknown mode such as 7 comes back unchanged and moves nothing. Each step starts from the
    // order left by the one before.
    const struct {
        int control, mode, answer;
        const char* after;
    } steps[] = {{2, 0, 0, "acbd"}, {0, 0, 0, "acbd"}, {0, 1, 0, "cabd"}, {3, 2, 0, "dcab"},
                 {3, 2, 2, "dcab"}, {3, 3, 0, "cabd"}, {3, 3, 3, "cabd"}, {1, 7, 7, "cabd"}};
    for (const auto& s : steps) {
        EXPECT_EQ(p->ReorderControl(c[s.control], s.mode), s.answer);
        EXPECT_EQ(order(), s.after);
    }
    // The steps end at "cabd", where c stands before a although it was added later.
    EXPECT_EQ(p->IsControlBefore(c[2], c[0]), 1);
    EXPECT_EQ(p->IsControlBefore(c[0], c[2]), 0);
}

TEST_F(EPromptTest, TheFourthSoundStopsTheFirstAndNamesCountUp) {
    // The sounds are played by bare name, so the lookup has to find a .cmp file, a .wav file and
    // one with no extension.
    files["a.cmp"] = "x";
    files["b.wav"] = "x";
    files["c"] = "x";
    for (const char* name : {"a", "b", "c", "a", "missing"})
        PlayPromptSound(name);
    // Numbers go to plays and not to names: the second "a" becomes number 4 and does not take over
    // number 1.
    for (const char* instance : {"EPromptSound1", "EPromptSound2", "EPromptSound3", "EPromptSound4"})
        EXPECT_NE(game->sounds.FindByName(instance), nullptr) << instance;
    EXPECT_EQ(game->sounds.FindByName("EPromptSound5"), nullptr) << "a name without a file plays nothing";
    for (const char* data : {"a.cmp", "b.wav", "c"})
        EXPECT_NE(game->soundData.FindByName(data), nullptr) << data;
}

TEST_F(EPromptTest, MusicIsAStackOfWishes) {
    files["m1.wav"] = "x";
    files["m2.wav"] = "x";
    // Only the addresses serve, as the keys of the two wishes; the values are never read.
    int a = 0, b = 0;
    SetPromptMusic("m1", &a);
    SetPromptMusic("m2", &b);
    EXPECT_STREQ(CurrentPromptMusic(), "m2");
    RemovePromptMusic(&b);
    EXPECT_STREQ(CurrentPromptMusic(), "m1");
    GResource* playing = game->sounds.FindByName("EPromptMusic");
    ASSERT_NE(playing, nullptr);
    // The same key asks for the same track in another case. The resource pointer must not change,
    // which shows that the track was not started afresh.
    SetPromptMusic("M1", &a);
    EXPECT_EQ(game->sounds.FindByName("EPromptMusic"), playing) << "the same music goes on";
    SetPromptMusic("nothing", &a);
    EXPECT_STREQ(CurrentPromptMusic(), "m1") << "a track without a file changes nothing";
    RemovePromptMusic(&a);
    EXPECT_STREQ(CurrentPromptMusic(), "");
}

TEST_F(EPromptTest, MusicChosenDuringAGameIsRememberedButNotStarted) {
    files["m1.wav"] = "x";
    int key = 0;
    for (const int32_t screen : {6, 7}) {
        // Starts each round without sound left from the round before, so a missing EPromptMusic is
        // down to the screen number.
        ResetPromptAudio();
        fake->screen = screen;
        SetPromptMusic("m1", &key);
        EXPECT_STREQ(CurrentPromptMusic(), "m1");
        EXPECT_EQ(game->sounds.FindByName("EPromptMusic"), nullptr) << screen;
        // Takes the wish back so that none is left under the address of a local variable once the
        // test ends.
        RemovePromptMusic(&key);
    }
}

TEST_F(EPromptTest, AnOverlayPassesUnusedKeysAndRightClicksButNeverLeftClicks) {
    EPrompt* below = Open("EPrompt below bg 0 0 9 9 0");
    // It would take any key or right click, is visible and covers the point 5,5, so whatever the
    // overlay lets through has a taker.
    auto* under = new ProbeControl(true);
    below->AddControl(under);
    under->Show();
    under->SetRect(0, 0, 100, 100);
    EPrompt* over = Open("EPrompt over bg 0 0 9 9 0 1");
    // The last 1 in the prompt line makes it an overlay. All the checks below rest on that, so the
    // test stops here if it is not set.
    ASSERT_EQ(over->keepUnderlying, 1);
    // This one refuses keys and right clicks, so an answer of 1 from the overlay must come from
    // the prompt below.
    auto* taker = new ProbeControl(false);
    over->AddControl(taker);
    const plat::Point at{5, 5};
    EXPECT_EQ(over->OnKeyDown('K', 0), 1) << "the prompt under it took the key";
    EXPECT_EQ(over->OnRButtonDown(&at), 1);
    EXPECT_EQ(over->OnLButtonDown(&at), 1);
    EXPECT_EQ(CaptureControl(), nullptr) << "the left press stayed with the overlay";
    // No control of the overlay takes the press, so the 1 from OnLButtonDown above is the
    // overlay's own answer.
    EXPECT_EQ(over->DispatchPointer(&UIElement::OnLButtonDown, &at), 0);
    over->Update();
    EXPECT_TRUE(below->IsVisible()) << "an overlay shows the prompt under it again";
}

TEST_F(EPromptTest, TabMovesTheFocusToTheNextTabStopOnly) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    SpriteControl* c[3];
    for (auto& control : c) {
        control = new SpriteControl(P(0, 0));
        p->AddControl(control);
    }
    // The search has to pass over the first two controls, which are not tab stops.
    c[2]->tabStop = 1;
    EXPECT_EQ(p->OnChar('\t', 0), 1);
    EXPECT_EQ(FocusControl(), c[2]);
    p->OnChar('\t', 0);
    EXPECT_EQ(FocusControl(), c[2]) << "the only tab stop keeps it";
    // The focus is on the last control, so the search must start again from the front to find this
    // one.
    c[0]->tabStop = 1;
    p->OnChar('\t', 0);
    EXPECT_EQ(FocusControl(), c[0]) << "wrapping past the end";
}

TEST_F(EPromptTest, DeletingAPromptDeletesItsControlsAndClearsTheFocus) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    Add(p, "edittext 6 0 0 (((e 0 0 50 20 0 0 0 0 1 1 0 1)default_font (abc) 0 0 0 0)0 10)");
    // Adding the edit field is enough to give it the focus. Without this check the last one would
    // also pass if nothing had ever been focused.
    ASSERT_NE(FocusControl(), nullptr);
    fake->stack.Pop(false);
    EXPECT_EQ(FocusControl(), nullptr);
}

} // namespace
} // namespace prompt_test
