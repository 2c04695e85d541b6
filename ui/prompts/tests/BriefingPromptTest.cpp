// The briefing prompt's two forms: its keys, the host's buttons and what it
// passes on to the clients, the voice deadline and the codes a host may send.
#include "ui/prompts/BriefingPrompt.h"
#include "PromptTestSupport.h"
#include "game/app/BriefingPromptMaker.h"
#include "platform/constants.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptInstall.h"

namespace prompt_test {
namespace {

// Drives BriefingPrompt against a game object that answers the prompt's questions from plain
// fields and records its calls in vectors, so a test sets the role, health or key first and reads
// the voices, stops and broadcasts afterwards. Result builds the result form for a role, pushes it
// on the fake host's stack and runs OnPushed; Events delivers the queued messages and returns the
// codes that reached the recorder. The prompt acts on its voice deadline in Update, so the timed
// tests first advance the clock and then call Update themselves.
class FakeBriefingGame : public BriefingGame {
public:
    bool IsHost() override { return host; }
    bool IsMultiplayer() override { return multiplayer; }
    // The three parts are joined with dots, so "TRIGGER", "COMPLETE" and "SUCCESS_2" are kept as
    // "TRIGGER.COMPLETE.SUCCESS_2". The length goes back through the reference, and its default of
    // 3.0 seconds is what puts the debrief deadline at 3000 ms.
    ResourceHandle StartVoice(const char* speaker, const char* event, const char* line, float& seconds) override {
        voices.push_back(std::string(speaker) + "." + event + "." + line);
        seconds = voiceSeconds;
        // Handles count up from 1 in the order the voices start, which lets a test tell from the
        // stopped list whose voice ended.
        return ++lastVoice;
    }
    void StopVoice(ResourceHandle voice) override { stopped.push_back(voice); }
    void BroadcastPromptCode(uint32_t code) override { broadcasts.push_back(code); }
    int32_t PlayerHealth() override { return health; }
    uint32_t DismissKey() override { return dismissKey; }
    const char* KeyName(uint32_t key) override { return key == 'M' ? "M" : ""; }
    // For the cancel text the pointer leads into cancelText itself, so it holds only until that
    // string is changed. A key not named here gives an empty text.
    const char* StringText(const char* key) override {
        const std::string k = key;
        if (k == "CancelPrompt") return cancelText.c_str();
        if (k == "quitprompt_confirm_quit") return "Really quit?";
        return "";
    }
    void HidePointer() override { ++pointerHides; }
    void ShowPointer() override { ++pointerShows; }

    bool host = true, multiplayer = false;
    float voiceSeconds = 3.0f;
    int32_t health = 100, pointerHides = 0, pointerShows = 0;
    uint32_t dismissKey = 0;
    ResourceHandle lastVoice = 0;
    std::string cancelText = "Press %s to continue";
    std::vector<std::string> voices;
    std::vector<ResourceHandle> stopped;
    std::vector<uint32_t> broadcasts;
};

class BriefingPromptTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        InstallPrompts();
        SetBriefingGame(&briefing);
    }
    void TearDown() override {
        // The fake is a member of the fixture and dies with it, so the installed pointer must not
        // outlast the test.
        SetBriefingGame(nullptr);
        PromptTest::TearDown();
    }
    // The fake's role and the constructor's arguments come from the same two values, so the prompt
    // and the game it asks can't disagree about who is the host.
    BriefingPrompt* Result(uint32_t result, bool host, bool network) {
        briefing.host = host;
        briefing.multiplayer = network;
        auto* prompt = new BriefingPrompt(nullptr, result, "<text=Done>", host, network);
        fake->PushPrompt(prompt);
        prompt->OnPushed();
        return prompt;
    }
    // The application events posted so far, delivered.
    std::vector<uint32_t> Events() {
        Deliver();
        // The codes are a copy of everything recorded so far, not just the newest ones. A test
        // that wants a fresh list clears recorder->codes first.
        return recorder->codes;
    }
    FakeBriefingGame briefing;
};

TEST_F(BriefingPromptTest, TheResultFormPlaysTheResultVoiceAndHasButtonsOnlyOnTheHost) {
    BriefingPrompt* host = Result(1, true, false);
    EXPECT_TRUE(host->HasButtons());
    EXPECT_EQ(host->ControlCount(), 2);
    EXPECT_TRUE(host->IsPausing()) << "a host outside a network game pauses";
    BriefingPrompt* client = Result(2, false, true);
    EXPECT_FALSE(client->HasButtons());
    EXPECT_EQ(client->ControlCount(), 0);
    EXPECT_FALSE(client->IsPausing());
    // Result 1 gives the SUCCESS line and result 2 the FAILURE line, both under COMPLETE, and a
    // client plays its voice just as the host does.
    EXPECT_EQ(briefing.voices, (std::vector<std::string>{"TRIGGER.COMPLETE.SUCCESS_2", "TRIGGER.COMPLETE.FAILURE_2"}));
}

TEST_F(BriefingPromptTest, AClientsResultFormIgnoresEscapeAndTheHostsContinueClosesItEverywhere) {
    BriefingPrompt* client = Result(1, false, true);
    EXPECT_EQ(client->OnKeyDown(plat::VK_ESCAPE, 0), 1);
    EXPECT_TRUE(Events().empty());
    fake->stack.Pop(false);

    BriefingPrompt* host = Result(1, true, true);
    host->HandleMessage(kBriefingContinue, 0, 0);
    EXPECT_EQ(Events(), std::vector<uint32_t>{7});
    // The host passes on the close code and not the continue code it was given, since a client
    // ignores a continue that comes from the host.
    EXPECT_EQ(briefing.broadcasts, std::vector<uint32_t>{kBriefingClose});
    EXPECT_EQ(briefing.stopped, (std::vector<ResourceHandle>{1, 2})) << "each result voice stops with its prompt";
}

TEST_F(BriefingPromptTest, DebriefPlaysThePlayersLineThenTheUpdateClosesAndMovesOn) {
    BriefingPrompt* prompt = Result(1, true, true);
    prompt->HandleMessage(kBriefingDebrief, 0, 0);
    EXPECT_EQ(briefing.voices.back(), "PLAYER.COMPLETE.DYNAMIC");
    EXPECT_EQ(briefing.broadcasts, std::vector<uint32_t>{kBriefingPlayResult});
    // With no player line to wait for, the deadline would be 500 ms away; here the fake's 3.0
    // seconds make it 3000.
    EXPECT_EQ(prompt->CloseAt(), plat::timeGetTime() + 3000);
    prompt->HandleMessage(kBriefingContinue, 0, 0);
    // At exactly 3000 ms the deadline is reached but not yet passed, so this Update posts nothing.
    // One millisecond more and the next one does.
    Advance(3000);
    prompt->Update();
    EXPECT_TRUE(Events().empty()) << "messages during the wait are ignored; the deadline must be passed";
    Advance(1);
    prompt->Update();
    // The second Update shows that the end is posted once: the first has already set CloseAt to
    // kClosed.
    prompt->Update();
    EXPECT_EQ(Events(), (std::vector<uint32_t>{7, 1}));
    EXPECT_EQ(prompt->CloseAt(), BriefingPrompt::kClosed);
}

TEST_F(BriefingPromptTest, SpaceDuringTheVoiceEndsTheWaitAtTheNextUpdate) {
    BriefingPrompt* prompt = Result(2, true, false);
    prompt->HandleMessage(kBriefingDebrief, 0, 0);
    // Result 2 turns the player's event into INCOMPLETE, where result 1 has COMPLETE; the line is
    // DYNAMIC for both.
    EXPECT_EQ(briefing.voices.back(), "PLAYER.INCOMPLETE.DYNAMIC");
    EXPECT_EQ(prompt->OnKeyDown(plat::VK_SPACE, 0), 1);
    EXPECT_TRUE(Events().empty());
    // No time has passed since the key. The key press itself posts nothing and leaves the closing
    // to this Update, so the codes come in the same order as after a voice that ran out.
    prompt->Update();
    EXPECT_EQ(Events(), (std::vector<uint32_t>{7, 1}));
}

TEST_F(BriefingPromptTest, OnTheHostSpaceAndEnterGoOnLikeDebriefAndEscapeOnlyCloses) {
    for (uint32_t key : {plat::VK_SPACE, plat::VK_RETURN}) {
        SCOPED_TRACE(key);
        recorder->codes.clear();
        BriefingPrompt* prompt = Result(1, true, false);
        EXPECT_EQ(prompt->OnKeyDown(key, 0), 1);
        EXPECT_EQ(briefing.voices.back(), "PLAYER.COMPLETE.DYNAMIC");
        // The voice takes 3000 ms and the deadline must be passed, hence the extra millisecond.
        Advance(3001);
        prompt->Update();
        EXPECT_EQ(Events(), (std::vector<uint32_t>{7, 1}));
        fake->stack.Pop(false);
    }
    recorder->codes.clear();
    BriefingPrompt* prompt = Result(1, true, false);
    EXPECT_EQ(prompt->OnKeyDown(plat::VK_ESCAPE, 0), 1);
    EXPECT_EQ(Events(), std::vector<uint32_t>{7});
}

TEST_F(BriefingPromptTest, WithoutAHealthyPlayerNoLinePlaysAndItClosesHalfASecondAfterDebrief) {
    // Both values count as unfit to speak, while the fake's default of 100 plays the line.
    for (int32_t health : {-1, 15}) {
        SCOPED_TRACE(health);
        briefing.health = health;
        // Cleared before the form is built, because its result voice is recorded in Result and
        // must be the one entry counted below.
        briefing.voices.clear();
        BriefingPrompt* prompt = Result(1, true, false);
        prompt->HandleMessage(kBriefingDebrief, 0, 0);
        EXPECT_EQ(briefing.voices.size(), 1u) << "only the result voice";
        EXPECT_EQ(prompt->CloseAt(), plat::timeGetTime() + 500);
        fake->stack.Pop(false);
    }
}

TEST_F(BriefingPromptTest, TheHostsPlayResultOnAClientPlaysTheLineAndWaitsForTheClose) {
    BriefingPrompt* prompt = Result(1, false, true);
    prompt->HandleMessage(kBriefingPlayResult, kPromptCodeFromHost, 0);
    EXPECT_EQ(briefing.voices.back(), "PLAYER.COMPLETE.DYNAMIC");
    // Zero means no deadline is set: a client doesn't time its own voice, so even ten seconds
    // later Update leaves the form open.
    EXPECT_EQ(prompt->CloseAt(), 0u);
    Advance(10000);
    prompt->Update();
    EXPECT_TRUE(Events().empty());
    prompt->HandleMessage(kBriefingClose, kPromptCodeFromHost, 0);
    EXPECT_EQ(Events(), std::vector<uint32_t>{7});
    EXPECT_TRUE(briefing.broadcasts.empty()) << "a client passes nothing on";
}

TEST_F(BriefingPromptTest, TheHostMayOnlyClosePlayTheResultOrMoveOn) {
    const struct {
        uint32_t code;
        std::vector<uint32_t> events;
    } cases[] = {
        {kPromptYesCode, {}}, {kBriefingQuit, {}},    {kBriefingContinue, {}},
        {kBriefingDebrief, {}}, {kBriefingNext, {7, 1}}, {kBriefingClose, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        recorder->codes.clear();
        // The forms of earlier passes stay on the stack, so the count is compared with its value
        // before this pass and not with a fixed number.
        const int32_t before = fake->stack.Count();
        BriefingPrompt* prompt = Result(0, false, true);
        prompt->HandleMessage(c.code, kPromptCodeFromHost, 0);
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(prompt->CloseAt(), 0u);
        EXPECT_EQ(fake->stack.Count(), before + 1) << "no question opens";
    }
}

TEST_F(BriefingPromptTest, TheQuitQuestionsNoLeavesTheBriefingOpenAndYesQuits) {
    BriefingPrompt* prompt = Result(1, true, false);
    prompt->HandleMessage(kBriefingQuit, 0, 0);
    ASSERT_EQ(fake->stack.Count(), 2);
    auto* question = dynamic_cast<YesNoPrompt*>(fake->stack.Top());
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->Question(), "Really quit?");
    question->OnKeyDown('N', 0);
    Deliver();
    Deliver();
    EXPECT_EQ(Events(), std::vector<uint32_t>{7}) << "the question closes itself";
    fake->stack.Pop(false);
    EXPECT_EQ(fake->stack.Top(), prompt);
    recorder->codes.clear();
    // The yes code is handed straight to the briefing here, without the question. It posts the
    // close, 7, and then 2, where moving on posts 1.
    prompt->HandleMessage(kPromptYesCode, 0, 0);
    EXPECT_EQ(Events(), (std::vector<uint32_t>{7, 2}));
}

TEST_F(BriefingPromptTest, TheObjectivesFormClosesWithItsKeyEscapeOrSpaceAndShowsTheHint) {
    briefing.dismissKey = 'M';
    for (uint32_t key : {uint32_t{'M'}, plat::VK_ESCAPE, plat::VK_SPACE}) {
        SCOPED_TRACE(key);
        recorder->codes.clear();
        auto* prompt = new BriefingPrompt(nullptr, "<text=Objectives>");
        fake->PushPrompt(prompt);
        EXPECT_TRUE(prompt->IsPausing());
        // An unrelated key returns 0, so it isn't swallowed, and the form stays open for the key
        // that follows.
        EXPECT_EQ(prompt->OnKeyDown('Q', 0), 0);
        EXPECT_EQ(prompt->OnKeyDown(key, 0), 1);
        EXPECT_EQ(Events(), std::vector<uint32_t>{7});
        EXPECT_STREQ(prompt->HintText().Text(), "Press M to continue");
        fake->stack.Pop(false);
    }
    EXPECT_EQ(briefing.pointerHides, 3);
    EXPECT_EQ(briefing.pointerShows, 3) << "the pointer comes back when the form goes";
}

TEST_F(BriefingPromptTest, TheHintTakesTheKeyNameAsTextOnly) {
    briefing.dismissKey = 'K';
    briefing.cancelText = "%s then %s %n";
    BriefingPrompt prompt(nullptr, "x");
    // The fake has no name for 'K', so the first %s becomes nothing. The second %s and the %n are
    // copied as they stand, which shows that the text is never used as a format with missing
    // arguments.
    EXPECT_STREQ(prompt.HintText().Text(), " then %s %n");
    // Without a dismiss key there is no hint at all, not a hint with a gap in it.
    briefing.dismissKey = 0;
    BriefingPrompt none(nullptr, "x");
    EXPECT_STREQ(none.HintText().Text(), "");
}

TEST_F(BriefingPromptTest, TheMakersOpenBothForms) {
    PromptBase* objectives = MakeObjectivesPrompt("a");
    PromptBase* result = MakeResultPrompt(2, "b", true, true);
    ASSERT_NE(dynamic_cast<BriefingPrompt*>(objectives), nullptr);
    ASSERT_NE(dynamic_cast<BriefingPrompt*>(result), nullptr);
    EXPECT_FALSE(dynamic_cast<BriefingPrompt*>(objectives)->IsResultForm());
    EXPECT_EQ(dynamic_cast<BriefingPrompt*>(result)->ResultCode(), 2u);
    // The makers only build the prompts and don't push them, so the test still owns both.
    delete objectives;
    delete result;
}

} // namespace
} // namespace prompt_test
