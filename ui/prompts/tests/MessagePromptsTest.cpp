// The notice, the question and the status screen base: their keys, the order
// of what they post, their owners, and how they look.
#include "ui/prompts/MessagePrompts.h"
#include "PromptTestSupport.h"
#include "engine/display/tests/Golden.h"
#include "game/data/TwoPartList.h"
#include "platform/constants.h"
#include "ui/prompts/PromptInstall.h"

namespace prompt_test {
namespace {

// Records its answers and its two hooks in the order they came.
class RecordingStatus : public StatusPrompt {
public:
    // The log is held by reference, so the caller's vector must outlive the prompt's last hook
    // call.
    RecordingStatus(std::vector<std::string>& log)
        : StatusPrompt(nullptr, 0, nullptr, GameSize{50, 50}, 0, 1), log_(log) {}
    // Only records and does not call the base, so the closing codes seen after a cancel are not
    // posted from this hook.
    void OnCancel() override { log_.push_back("OnCancel"); }
    void OnOkay() override { log_.push_back("OnOkay"); }

private:
    std::vector<std::string>& log_;
};

// Drives the message prompts with the prompt classes installed over the base fixture. The recorder
// stands in as owner and as application, so one list shows the order between the two: code 7 also
// arrives when there is no owner, while the owner's codes are the ones given to the constructor or
// to SetOwner.
class MessagePromptsTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        InstallPrompts();
    }
    // What the owner and the application were sent, in order; the app recorder gets both here.
    std::vector<uint32_t> Codes() { return recorder->codes; }
};

TEST_F(MessagePromptsTest, TheNoticesKeysPostOkayThenItClosesAndTellsItsOwner) {
    for (const uint32_t key : {plat::VK_RETURN, plat::VK_SPACE, plat::VK_ESCAPE}) {
        SCOPED_TRACE(key);
        // The recorder is shared by all passes of the loop, so codes left from the previous key
        // would spoil the comparison.
        recorder->codes.clear();
        auto* notice = new OkayPrompt(recorder.get(), "Done.", 0, 55, nullptr);
        fake->PushPrompt(notice);
        EXPECT_EQ(notice->OnKeyDown(key, 0), 1);
        EXPECT_EQ(notice->OnKeyDown('Q', 0), 0);
        // The first Deliver hands the posted okay back to the notice, which then posts its closing
        // code and the owner's 55; the second Deliver brings those two to the recorder.
        Deliver();
        Deliver();
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 55}));
        // Takes this notice off the stack so that the next key meets a fresh one on top.
        fake->stack.Pop(false);
    }
}

TEST_F(MessagePromptsTest, ANoticeWithoutAnOwnerClosesSilently) {
    auto* notice = new OkayPrompt(nullptr, "x", 0, 55, nullptr);
    fake->PushPrompt(notice);
    // Code 6000 goes straight to the handler in place of a key press, so one Deliver is enough.
    // With a null owner the 55 has nowhere to go and just the 7 is left.
    notice->HandleMessage(6000, 0, 0);
    Deliver();
    EXPECT_EQ(Codes(), std::vector<uint32_t>{7});
}

TEST_F(MessagePromptsTest, TheQuestionsKeysAnswerYesOrNo) {
    // Pairs each key with the answer it must send; 26 and 27 are the yes and no codes passed to
    // the constructor below.
    const struct {
        uint32_t key;
        uint32_t answer;
    } keys[] = {{'Y', 26}, {plat::VK_RETURN, 26}, {plat::VK_SPACE, 26}, {'N', 27}, {plat::VK_ESCAPE, 27}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        recorder->codes.clear();
        auto* question = new YesNoPrompt(recorder.get(), "Sure?", 0, 26, 27);
        fake->PushPrompt(question);
        EXPECT_EQ(question->OnKeyDown(k.key, 0), 1);
        Deliver();
        Deliver();
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, k.answer}));
        fake->stack.Pop(false);
    }
    // This question is not pushed onto the stack, so the test deletes it itself.
    auto* question = new YesNoPrompt(recorder.get(), "Sure?", 0, 26, 27);
    EXPECT_EQ(question->OnKeyDown('Q', 0), 0);
    delete question;
}

TEST_F(MessagePromptsTest, TheButtonsAreThePanelsAndAClickAnswers) {
    for (const char* file : {"YesNoPrompt.bmp", "yes_strip.bmp", "no_strip.bmp"})
        UseBuilt(file);
    auto* question = new YesNoPrompt(recorder.get(), "Sure?", 0, 26, 27);
    fake->PushPrompt(question);
    ASSERT_EQ(question->ControlCount(), 2);
    // The point is built from the prompt's own corner: 166,130 leads to the no button and 37,17
    // goes on into it, so the test holds wherever the prompt is placed.
    const plat::Point no{question->X() + 166 + 37, question->Y() + 130 + 17};
    question->OnMouseMove(&no);
    question->OnLButtonDown(&no);
    question->OnLButtonUp(&no);
    // The answer is not expected on the release itself. Ten frames of 40 give the button time to
    // act, and delivering in every frame also carries the messages that one message causes.
    for (int frame = 0; frame < 10; ++frame) {
        Advance(40);
        question->Update();
        Deliver();
    }
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 27}));
}

TEST_F(MessagePromptsTest, AStatusScreenCancelsOnEscapeAndClosesOnOkay) {
    std::vector<std::string> log;
    auto* status = new RecordingStatus(log);
    // The three codes are for finishing, cancelling and okay, in that order: Finish sends 15009,
    // Escape leads to 15010 and okay to 15011.
    status->SetOwner(recorder.get(), 15009, 15010, 15011);
    fake->PushPrompt(status);
    EXPECT_EQ(status->OnKeyDown(plat::VK_ESCAPE, 0), 1);
    EXPECT_EQ(status->OnKeyDown('A', 0), 0);
    // Escape is only posted by the key, so the hook runs during this Deliver; the closing code and
    // 15010 need the next one.
    Deliver();
    EXPECT_EQ(log, std::vector<std::string>{"OnCancel"});
    Deliver();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 15010}));
    recorder->codes.clear();
    // The log is not cleared as the codes were, so it now shows both hooks while the codes show
    // the okay alone.
    status->HandleMessage(6000, 0, 0);
    Deliver();
    EXPECT_EQ(log, (std::vector<std::string>{"OnCancel", "OnOkay"}));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 15011}));
}

TEST_F(MessagePromptsTest, AStatusScreensLinesGoToItsStatusListOnceItHasOne) {
    auto* status = new StatusPrompt(nullptr, 0, nullptr, GameSize{50, 50}, 0, 1);
    fake->PushPrompt(status);
    // Without a status list the text is dropped, not kept for later: after the container is added
    // and one more line is set, the list has one row and not two.
    status->SetText("too early");
    EXPECT_EQ(status->StatusList(), nullptr);
    Add(status,
        "container 6 0 0 ((ctrStatus 0 0 200 100 0 0 0 0 1 1 0 1)status(Baz_15pt_Lt_BLUE_Prompt 5 255 255 255))");
    ASSERT_NE(status->StatusList(), nullptr);
    status->SetText("Connecting");
    ASSERT_EQ(status->StatusList()->RowCount(), 1);
    EXPECT_STREQ(status->StatusList()->RowText(0), "Connecting");
}

TEST_F(MessagePromptsTest, FinishCarriesACopyOfItsDataOrNone) {
    auto* status = new StatusPrompt(nullptr, 0, nullptr, GameSize{50, 50}, 0, 1);
    status->SetOwner(recorder.get(), 15009, 15010, 15011);
    fake->PushPrompt(status);
    char data[] = "abc";
    // A size of 0 sends no data although the pointer is valid; the 4 in the next call covers the
    // three letters and their terminating zero.
    status->Finish(data, 0);
    status->Finish(data, 4);
    // Changed after Finish but before delivery, so receiving abc proves that the data was copied
    // when Finish was called.
    data[0] = 'z';
    Deliver();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7, 15009, 7, 15009}));
    // The texts run parallel to the codes, and each Finish produced a 7 and then a 15009, so
    // entries 1 and 3 belong to the owner's messages.
    EXPECT_EQ(recorder->texts[1], "");
    EXPECT_EQ(recorder->texts[3], "abc");
}

TEST_F(MessagePromptsTest, TheNoticeAndTheQuestionOverTheMainMenu) {
    for (const char* file : {"Okay_prompt.bmp", "prompt_okay.bmp", "YesNoPrompt.bmp", "yes_strip.bmp", "no_strip.bmp",
                             "menu_bg_main.bmp", "btn_single.bmp", "btn_quit.bmp"})
        UseBuilt(file);
    UseGeneratedFont("Baz_15pt_Lt_BLUE_Prompt");
    const struct {
        const char* golden;
        bool question;
    } cases[] = {{"okay_prompt_over_menu.png", false}, {"yesno_prompt_over_menu.png", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        // The menu is painted again for each case because the previous pass drew its prompt on the
        // same screen sprite.
        const plat::Point origin{-640, -300};
        game->BlitSprite(game->screenSprite, game->FindOrCreateSprite("menu_bg_main", true), &origin, nullptr);
        const plat::Rect first{0, 0, 400, 64}, last{0, 0, 400, 64};
        const plat::Point single{120, 140}, quit{120, 300};
        game->BlitSprite(game->screenSprite, game->FindOrCreateSprite("btn_single", true), &single, &first);
        game->BlitSprite(game->screenSprite, game->FindOrCreateSprite("btn_quit", true), &quit, &last);
        // The two classes give different pointer types, so one branch is cast to the base to give
        // the conditional expression a common type.
        PromptBase* prompt =
            c.question ? static_cast<PromptBase*>(new YesNoPrompt(recorder.get(), "Leave the mission set-up?", 0, 1, 2))
                       : new OkayPrompt(recorder.get(), "The game could not start its sound; it goes on without it.", 0,
                                        6000, nullptr);
        fake->PushPrompt(prompt);
        // The pointer is placed before Update and Draw, so the compared frame shows the prompt as
        // it looks under the mouse.
        const plat::Point hover{prompt->X() + 120, prompt->Y() + 140};
        prompt->OnMouseMove(&hover);
        prompt->Update();
        prompt->Draw();
        // The qualified name calls GEngine's own PresentFrame, past any override in the game's
        // class.
        game->GEngine::PresentFrame();
        golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, c.golden);
        fake->stack.Pop(false);
    }
}

} // namespace
} // namespace prompt_test
