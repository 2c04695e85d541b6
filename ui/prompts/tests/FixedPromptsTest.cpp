// The quit menu, the career save screen and the tutorial's options: their
// button sets, what each choice posts and in which order, and the save list.
#include <memory>

#include "PromptTestSupport.h"
#include "game/data/TextEntry.h"
#include "platform/constants.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/PromptInstall.h"
#include "ui/prompts/QuitPrompt.h"
#include "ui/prompts/SavePrompt.h"
#include "ui/prompts/TutorialOptionsPrompt.h"

namespace prompt_test {
namespace {

// Answers each question from a plain field and logs the actions in calls as text, in one list, so
// that a test can check their order across different methods. The questions and the tutorial flags
// leave no entry there.
class FakeFixedGame : public FixedPromptGame {
public:
    bool IsNetworkGame() override { return network; }
    bool IsLanGame() override { return lan; }
    bool IsSinglePlayerMode() override { return singlePlayer; }
    bool IsDeathmatchGame() override { return deathmatch; }
    bool ObjectivesMet() override { return objectivesMet; }
    void PressObserverView() override { calls.push_back("observer"); }
    bool TakeOverOfficer() override {
        calls.push_back("takeover");
        return canTakeOver;
    }
    void RebuildScoreTable() override { calls.push_back("scores"); }
    void RunScript(const char* fileName) override { calls.push_back(std::string("run ") + fileName); }
    std::vector<SavedCareer> ListSavedCareers() override { return saves; }
    // The attempt is logged before the result is known, so failed saves count too. Nothing is
    // added to saves; a name is listed only after AddSave.
    int32_t SaveCareer(const char* name) override {
        calls.push_back(std::string("save ") + name);
        return saveWorks ? 1 : 0;
    }
    void SetTutorialFlags(uint32_t flags) override { tutorialFlags = flags; }
    uint32_t TutorialFlags() override { return tutorialFlags; }

    void AddSave(const char* name) {
        SavedCareer save;
        save.name.Assign(name);
        saves.push_back(std::move(save));
    }

    bool network = false, lan = false, singlePlayer = false, deathmatch = false, objectivesMet = false;
    bool canTakeOver = false, saveWorks = true;
    uint32_t tutorialFlags = 0;
    std::vector<SavedCareer> saves;
    std::vector<std::string> calls;
};

class FixedPromptsTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        InstallPrompts();
        SetFixedPromptGame(&game);
    }
    // The fake game stays registered until the base teardown is done, so anything that runs there
    // can still reach it. The pointer must then be cleared, because game dies with the fixture.
    void TearDown() override {
        PromptTest::TearDown();
        SetFixedPromptGame(nullptr);
    }
    template <class T> T* Push(T* prompt) {
        fake->PushPrompt(prompt);
        return prompt;
    }
    // Delivers until nothing is left, so that answers of answers arrive.
    void Settle() {
        // The number of rounds is fixed rather than tested against an empty queue, so a longer
        // chain of answers would need a higher count.
        for (int i = 0; i < 4; ++i)
            Deliver();
    }
    // Answers the question on top with yes or no, and pops it as event 7 would.
    void Answer(bool yes) {
        PromptBase* question = fake->stack.Top();
        // A failure here leaves only this helper; the test that called it carries on.
        ASSERT_NE(dynamic_cast<YesNoPrompt*>(question), nullptr);
        // The question must handle its answer while it is still on the stack. What it posts
        // reaches the menu or save screen in the Settle after the pop.
        question->HandleMessage(yes ? kPromptYesCode : kPromptNoCode, 0, 0);
        fake->stack.Pop(false);
        Settle();
    }
    std::vector<uint32_t>& Codes() { return recorder->codes; }

    // Hides the game that the other fixtures reach with game->. Inside this class the name means
    // this object.
    FakeFixedGame game;
};

TEST_F(FixedPromptsTest, EveryQuitVariantHasItsButtonsInTheirPlaces) {
    // Indexed by variant, with the codes in button order. Variants 3, 5 and 7 are 2, 4 and 6
    // without the leading 1006. A new variant needs a row here, or sets[variant] runs past the
    // end.
    const std::vector<std::vector<int32_t>> sets = {
        {1006, 1000, 1001, 1003, 1004}, {1002, 1000, 1001, 1003, 1004}, {1006, 1000, 1008, 1003, 1004},
        {1000, 1008, 1003, 1004},       {1006, 1005, 1008, 1003, 1004}, {1005, 1008, 1003, 1004},
        {1006, 1005, 1007, 1003, 1004}, {1005, 1007, 1003, 1004},       {1006, 1000, 1003, 1004},
    };
    // Codes that share a place are alternatives, and no variant holds two of them: 1006 or 1002,
    // 1000 or 1005, and one of 1001, 1008 and 1007.
    const std::map<int32_t, plat::Point> places = {{1006, {29, 33}},  {1002, {29, 33}},  {1000, {29, 70}},
                                                   {1005, {29, 70}},  {1001, {29, 112}}, {1008, {29, 112}},
                                                   {1007, {29, 112}}, {1003, {29, 150}}, {1004, {155, 56}}};
    for (int32_t variant = 0; variant < QuitPrompt::kVariants; ++variant) {
        for (int32_t kind = 0; kind < 3; ++kind) { // 0 online, 1 LAN, 2 single-player mode
            SCOPED_TRACE("variant " + std::to_string(variant) + " kind " + std::to_string(kind));
            const auto buttons = QuitPrompt::ButtonsFor(variant, kind == 1, kind == 2);
            // Fatal, because the loop below uses the returned count to index the expected row.
            ASSERT_EQ(buttons.size(), sets[variant].size());
            for (size_t i = 0; i < buttons.size(); ++i) {
                EXPECT_EQ(buttons[i].code, sets[variant][i]);
                EXPECT_EQ(buttons[i].x, places.at(buttons[i].code).x);
                EXPECT_EQ(buttons[i].y, places.at(buttons[i].code).y);
                if (buttons[i].code != 1008) continue;
                // Only the picture of 1008 depends on the kind of game. Variant 3, for example,
                // shows callup_button on a LAN but quit_hq_button in single-player mode, while
                // variant 4 shows callup_button in both. Online it is quit_hq_button throughout.
                const bool callup = (kind == 1 && variant >= 2 && variant <= 5) ||
                                    (kind == 2 && (variant == 2 || variant == 4));
                EXPECT_STREQ(buttons[i].spriteName, callup ? "callup_button" : "quit_hq_button");
            }
        }
    }
}

TEST_F(FixedPromptsTest, TheResumeKeysOnlyCloseTheQuitMenu) {
    for (const uint32_t key : {plat::VK_ESCAPE, plat::VK_RETURN, plat::VK_SPACE}) {
        Codes().clear();
        auto* quit = Push(new QuitPrompt(recorder.get(), 0));
        EXPECT_EQ(quit->OnKeyDown(key, 0), 1);
        Settle();
        EXPECT_EQ(Codes(), std::vector<uint32_t>{7});
        // Code 7 is only recorded here and does not remove the menu, so the test pops it before
        // trying the next key.
        fake->stack.Pop(false);
    }
}

TEST_F(FixedPromptsTest, ConfirmedChoicesPostTheirEventAfterClosing) {
    struct Case {
        uint32_t code;
        bool lan, singlePlayer, network, yes;
        std::vector<uint32_t> codes;
    };
    // Code 1008 ends in a different event for each kind of game: 29 on a LAN, 30 in a network game
    // that is not on a LAN, 33 in single-player mode. A no to 1001 still closes both prompts, but
    // no third event follows.
    const Case cases[] = {
        // The question closes first, then the quit menu.
        {1001, false, false, false, true, {7, 7, 3}}, {1001, false, false, false, false, {7, 7}},
        {1003, false, false, false, true, {7, 7, 2}}, {1006, false, false, false, true, {7, 7, 1}},
        {1008, true, false, true, true, {7, 7, 29}},  {1008, false, false, true, true, {7, 7, 30}},
        {1008, false, true, false, true, {7, 7, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Codes().clear();
        game.lan = c.lan;
        game.singlePlayer = c.singlePlayer;
        game.network = c.network;
        // Variant 2 has no 1001 button, yet that case works, because the code goes straight to
        // HandleMessage and does not depend on which buttons are shown.
        auto* quit = Push(new QuitPrompt(recorder.get(), 2));
        quit->HandleMessage(c.code, 0, 0);
        Settle();
        EXPECT_TRUE(Codes().empty()); // nothing before the answer
        Answer(c.yes);
        EXPECT_EQ(Codes(), c.codes);
        fake->stack.Pop(false);
    }
}

TEST_F(FixedPromptsTest, AbortWithTheObjectivesMetEndsTheMissionWithoutAsking) {
    game.objectivesMet = true;
    auto* quit = Push(new QuitPrompt(recorder.get(), 0));
    quit->HandleMessage(1006, 0, 0);
    // No question was pushed on top of the menu, so the codes below hold one 7 instead of the two
    // that a confirmed 1006 gives.
    EXPECT_EQ(fake->stack.Top(), quit);
    Settle();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 1}));
}

TEST_F(FixedPromptsTest, ObserverAndTakeOverAndOptions) {
    // Variant 6 is used because it has the options, take-over and observer buttons together (1004,
    // 1007 and 1005).
    auto* quit = Push(new QuitPrompt(recorder.get(), 6));
    quit->HandleMessage(1004, 0, 0);
    Settle();
    EXPECT_TRUE(Codes().empty()); // options keep the menu open
    quit->HandleMessage(1007, 0, 0); // nobody to take over
    Settle();
    // canTakeOver is false by default, so the refused take-over closes the menu and then posts 19.
    // The menu object is still on the stack afterwards and can take the next code.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 19}));
    Codes().clear();
    quit->HandleMessage(1005, 0, 0);
    Settle();
    EXPECT_EQ(Codes(), std::vector<uint32_t>{7});
    EXPECT_EQ(game.calls, (std::vector<std::string>{"run options.con", "takeover", "observer"}));
}

TEST_F(FixedPromptsTest, ClosingADeathmatchQuitMenuRebuildsTheScores) {
    game.deathmatch = true;
    auto* quit = Push(new QuitPrompt(recorder.get(), 4));
    quit->HandleMessage(1000, 0, 0);
    // There is no Settle before this check: the rebuild happens inside HandleMessage, not when the
    // close is delivered.
    EXPECT_EQ(game.calls, std::vector<std::string>{"scores"});
}

TEST_F(FixedPromptsTest, SavingOverANameInOtherCaseAsksFirst) {
    game.AddSave("test");
    for (const bool yes : {false, true}) {
        game.calls.clear();
        auto* save = Push(new SavePrompt(recorder.get(), 3, 4));
        // Differs from the saved "test" only in case, which is enough to count as the same career
        // and bring up the question. After a yes, the name is saved as it was typed.
        save->NameEntry().SetText("TEST");
        save->HandleMessage(2000, 0, 0);
        EXPECT_TRUE(game.calls.empty());
        Answer(yes);
        EXPECT_EQ(game.calls.size(), yes ? 1u : 0u);
        EXPECT_EQ(save->Saved(), yes);
        if (yes) {
            EXPECT_EQ(game.calls[0], "save TEST");
        }
        fake->stack.Pop(false);
    }
}

TEST_F(FixedPromptsTest, ASavedCareerClosesAfterOneAndAHalfSeconds) {
    // The 3 and 4 are the events posted after the closing 7: 3 once a career is saved, as here,
    // and 4 when the player cancels with Escape.
    auto* save = Push(new SavePrompt(recorder.get(), 3, 4));
    save->NameEntry().SetText("Fresh");
    EXPECT_EQ(save->OnChar(plat::VK_RETURN, 0), 1);
    EXPECT_TRUE(save->Saved());
    EXPECT_EQ(save->OnChar('x', 0), 0); // input is ignored once saved
    // The limit itself still counts as waiting. At exactly kConfirmMs nothing is posted, and one
    // millisecond later the screen closes.
    Advance(SavePrompt::kConfirmMs);
    save->Update();
    Settle();
    EXPECT_TRUE(Codes().empty());
    Advance(1);
    save->Update();
    Settle();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 3}));
}

TEST_F(FixedPromptsTest, AFailedSaveShowsTheErrorAndStaysOpen) {
    game.saveWorks = false;
    auto* save = Push(new SavePrompt(recorder.get(), 3, 4));
    save->NameEntry().SetText("Fresh");
    save->HandleMessage(2000, 0, 0);
    EXPECT_FALSE(save->Saved());
    EXPECT_NE(dynamic_cast<OkayPrompt*>(fake->stack.Top()), nullptr);
    fake->stack.Pop(false);
    save->HandleMessage(2000, 0, 0); // another try
    // Both attempts reached the game, so a failed save does not lock the screen the way a
    // successful one does.
    EXPECT_EQ(game.calls.size(), 2u);
    Settle();
    EXPECT_TRUE(Codes().empty());
}

TEST_F(FixedPromptsTest, TheSaveListScrollsOnlyPastSixteenRows) {
    // Sixteen rows fit, so 16 saves leave nothing to scroll and 18 leave two steps. Four steps
    // down (2003) must stop at 18 - 16 = 2, and three steps up (2002) must stop at 0.
    for (const int32_t count : {16, 18}) {
        game.saves.clear();
        for (int32_t i = 0; i < count; ++i)
            game.AddSave(("s" + std::to_string(i)).c_str());
        auto* save = Push(new SavePrompt(nullptr, 3, 4));
        for (int i = 0; i < 4; ++i)
            save->HandleMessage(2003, 0, 0);
        EXPECT_EQ(save->FirstShown(), count - 16);
        save->HandleMessage(2002, 0, 0);
        save->HandleMessage(2002, 0, 0);
        save->HandleMessage(2002, 0, 0);
        EXPECT_EQ(save->FirstShown(), 0);
        fake->stack.Pop(false);
    }
}

TEST_F(FixedPromptsTest, EmptyNameSavesNothingAndEscapeCancels) {
    auto* save = Push(new SavePrompt(recorder.get(), 3, 4));
    save->HandleMessage(2000, 0, 0);
    EXPECT_TRUE(game.calls.empty());
    // The empty name left the screen open, so Escape still works and posts the cancel event.
    EXPECT_EQ(save->OnKeyDown(plat::VK_ESCAPE, 0), 1);
    Settle();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 4}));
}

TEST_F(FixedPromptsTest, TheTutorialChoiceBecomesTheFlags) {
    struct Case {
        bool network;
        uint32_t toggle; // 0: OK at once
        uint32_t flags;
    };
    // Flag 1 is set in each case. Flag 4 is the zappers box, which starts checked; 8 is the
    // officers box and 2 the messages box. Checking the officers clears the zappers, so 4 drops
    // out and 1 + 8 remains, while checking the messages leaves the zappers alone and gives 1 + 2
    // + 4.
    const Case cases[] = {{false, 0, 1 + 4}, {false, 10001, 1 + 8}, {false, 10002, 1 + 2 + 4}, {true, 0, 1 + 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        Codes().clear();
        game.network = c.network;
        auto* tutorial = Push(new TutorialOptionsPrompt(recorder.get()));
        if (c.toggle) {
            Checkbox* box = c.toggle == 10001 ? tutorial->OfficersBox() : tutorial->MessagesBox();
            // SetState changes only the box. The message that follows tells the prompt about it,
            // and only then are the conflicting boxes cleared.
            box->SetState(Checkbox::kChecked);
            tutorial->HandleMessage(c.toggle, 0, 0);
        }
        // Escape accepts the choices here, unlike on the save screen, where it cancels.
        EXPECT_EQ(tutorial->OnKeyDown(plat::VK_ESCAPE, 0), 1);
        Settle();
        EXPECT_EQ(game.tutorialFlags, c.flags);
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 10000}));
        fake->stack.Pop(false);
    }
}

TEST_F(FixedPromptsTest, ANetworkTutorialOffersOnlyTheZappersInTheMiddle) {
    game.network = true;
    auto* tutorial = Push(new TutorialOptionsPrompt(nullptr));
    EXPECT_EQ(tutorial->OfficersBox(), nullptr);
    EXPECT_EQ(tutorial->MessagesBox(), nullptr);
    ASSERT_NE(tutorial->ZappersBox(), nullptr);
    // Measured from the prompt's own corner, so the check does not depend on where the prompt
    // stands on the screen.
    EXPECT_EQ(tutorial->ZappersBox()->X() - tutorial->X(), 22);
    EXPECT_EQ(tutorial->ZappersBox()->Y() - tutorial->Y(), 48);
}

TEST_F(FixedPromptsTest, CheckingTheOfficersClearsTheOtherTwoAndTheOthersClearTheOfficers) {
    auto* tutorial = Push(new TutorialOptionsPrompt(nullptr));
    tutorial->MessagesBox()->SetState(Checkbox::kChecked);
    // Officers and messages are now both checked, a state the prompt does not keep. Message 10001
    // settles it in favour of the officers and also clears the zappers, which were checked from
    // the start.
    tutorial->OfficersBox()->SetState(Checkbox::kChecked);
    tutorial->HandleMessage(10001, 0, 0);
    EXPECT_EQ(tutorial->MessagesBox()->GetState(), Checkbox::kClear);
    EXPECT_EQ(tutorial->ZappersBox()->GetState(), Checkbox::kClear);
    tutorial->ZappersBox()->SetState(Checkbox::kChecked);
    tutorial->HandleMessage(10003, 0, 0);
    EXPECT_EQ(tutorial->OfficersBox()->GetState(), Checkbox::kClear);
}

} // namespace
} // namespace prompt_test
