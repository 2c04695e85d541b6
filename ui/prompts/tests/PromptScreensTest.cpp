// The password, game info, create-game and score prompts, and the preference variables.
#include <algorithm>
#include <cstring>

#include "OptionScreensSupport.h"
#include "game/data/TwoPartList.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/DeathmatchPrompt.h"
#include "ui/prompts/FractalPrompt.h"
#include "ui/prompts/GameInfoPrompt.h"
#include "ui/prompts/PasswordPrompt.h"
#include "ui/prompts/PromptVarGroups.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/TextControl.h"

using namespace prompt_test;

namespace {

class PreferenceVarsTest : public OptionScreensTest {};

TEST_F(PreferenceVarsTest, YearsAndRaceStayInTheirRanges) {
    // Going up stops at 40. Going down works from 2 to 1 but not below: 1 stays 1, and a 0 that is
    // already stored stays 0 and is not raised.
    const struct {
        int32_t years;
        const char* action;
        int32_t after;
    } years[] = {{40, "gameprefs.incofficeryears", 40}, {39, "gameprefs.incofficeryears", 40},
                 {1, "gameprefs.decofficeryears", 1},   {0, "gameprefs.decofficeryears", 0},
                 {2, "gameprefs.decofficeryears", 1}};
    for (const auto& c : years) {
        prefs->editProfile.years = c.years;
        Press(c.action);
        EXPECT_EQ(prefs->editProfile.years, c.after) << c.action << " from " << c.years;
    }
    // Reads the 1 that the last case of the table left behind, so the order of the cases matters
    // here.
    EXPECT_EQ(Out("gameprefs.officerconfigyears"), "1");

    // 9 is beyond the last race, 5. Reading the variable is enough to pull the stored value back
    // into range, so a read can write here.
    prefs->editProfile.race = 9;
    EXPECT_EQ(Out("gameprefs.officerconfigrace"), "$Hispanic");
    EXPECT_EQ(prefs->editProfile.race, 5) << "the corrected race is kept";
    // Unlike the years, the race wraps round at both ends: 5 goes up to 0 and 0 goes down to 5.
    Press("gameprefs.incofficerrace");
    EXPECT_EQ(prefs->editProfile.race, 0);
    Press("gameprefs.decofficerrace");
    EXPECT_EQ(prefs->editProfile.race, 5);

    // An action variable acts on a value other than 0 in its slot. The race would have wrapped to
    // 0 had this one fired.
    int32_t zero = 0;
    ExchangePromptVar("gameprefs.incofficerrace", PromptVarSlot::Integer(&zero));
    EXPECT_EQ(prefs->editProfile.race, 5) << "an action with 0 in its slot does nothing";
}

TEST_F(PreferenceVarsTest, TheHiddenScreenOpensOnlyOnAProfileChangeToTheStoredWords) {
    // B becomes A and z becomes y, while the small a, the space and the digits stay as they are.
    EXPECT_EQ(HiddenNameTransform("Bz a 19"), "Ay a 19");
    // Two profiles are needed so that index 1 is a real change from the selected index 0. Their
    // own names do not matter to the check, as the online profile is the one compared.
    for (int i = 0; i < 2; ++i) {
        auto* profile = new OfficerProfile;
        profile->firstName.Assign("Plain");
        prefs->officerProfiles.Add(profile);
    }
    // Outside a LAN game the profile in use is the online one; its names are the stored words before the transform.
    prefs->onlineProfile.firstName.Assign("Fractal");
    prefs->onlineProfile.lastName.Assign("deep");
    int32_t index = 0;
    // Index 0 is already the selected profile, so although the names would match, the check is not
    // reached.
    ExchangePromptVar("gameprefs.currentofficerconfig.in", PromptVarSlot::Integer(&index));
    EXPECT_EQ(fake->stack.Top(), nullptr) << "no change: no check";
    index = 1;
    ExchangePromptVar("gameprefs.currentofficerconfig.in", PromptVarSlot::Integer(&index));
    EXPECT_EQ(prefs->selectedProfile, 1);
    EXPECT_NE(dynamic_cast<FractalPrompt*>(fake->stack.Top()), nullptr);
    // Popped without deselecting the profile, so the next exchange repeats index 1 and an empty
    // stack proves that no second prompt was opened.
    fake->stack.Pop(false);
    ExchangePromptVar("gameprefs.currentofficerconfig.in", PromptVarSlot::Integer(&index));
    EXPECT_EQ(fake->stack.Top(), nullptr) << "the same profile again opens nothing";
}

TEST_F(PreferenceVarsTest, DeletingTheLastProfileSelectsTheFirstAndOneAlwaysStays) {
    for (const char* nick : {"One", "Two"}) {
        auto* profile = new OfficerProfile;
        profile->nickName.Assign(nick);
        prefs->officerProfiles.Add(profile);
    }
    // Selects "Two", the last one. Its deletion would leave the selection at index 1 of a list of
    // one, so the selection has to go back to 0.
    prefs->SelectOfficerProfileByIndex(1);
    Press("gameprefs.deletecurrentconfig");
    ASSERT_EQ(prefs->officerProfiles.Count(), 1);
    EXPECT_EQ(prefs->selectedProfile, 0);
    EXPECT_STREQ(prefs->officerProfiles.At(0)->nickName.Text(), "One");
    // The list must not become empty: the selected index always needs a profile to refer to, so
    // the count is 1 again afterwards.
    Press("gameprefs.deletecurrentconfig");
    EXPECT_EQ(prefs->officerProfiles.Count(), 1) << "a fresh profile takes the place of the last";
    EXPECT_EQ(prefs->selectedProfile, 0);
}

TEST_F(PreferenceVarsTest, ChatLinesAndDestinationsFollowTheirSet) {
    Str name("Go"), text("Move in");
    ExchangePromptVar("custchat_name_in_dm_3", PromptVarSlot::Text(&name));
    ExchangePromptVar("custchat_text_in_dm_3", PromptVarSlot::Text(&text));
    EXPECT_STREQ(prefs->GetCustomChatName(2, 3), "Go");
    EXPECT_EQ(Out("custchat_text_dm_3"), "Move in");
    EXPECT_EQ(Out("custchat_text_3"), "") << "no set token: nothing";

    EPrompt* prompt = Open("EPrompt a bg 0 0 9 9 0");
    auto* menu = dynamic_cast<PulldownMenuControl*>(
        Add(prompt, "pulldownmenu 6 0 0 ((m 0 0 100 20 0 0 0 0 1 1 0 1)3 (x) none 1 0 a b c 0 0)"));
    ASSERT_NE(menu, nullptr);
    ExchangePromptVar("custchat_sendto_in_dm_3", PromptVarSlot::Choice(menu));
    // The choice slot fills the menu with the destinations that this set allows, each in double
    // parentheses. The a b c of the control line are replaced.
    EXPECT_STREQ(menu->choiceText.Text(), "((All))((Side))");
    // The menu deals in positions and the preferences in destination values: position 1, "Side",
    // is stored as 2. Position 5 does not exist in a list of two and is stored as 0.
    int32_t item = 1;
    ExchangePromptVar("custchat_sendto_out_dm_3", PromptVarSlot::Integer(&item));
    EXPECT_EQ(prefs->GetCustomChatSendTo(2, 3), 2);
    item = 5;
    ExchangePromptVar("custchat_sendto_out_dm_3", PromptVarSlot::Integer(&item));
    EXPECT_EQ(prefs->GetCustomChatSendTo(2, 3), 0) << "an item outside the list";
}

TEST_F(PreferenceVarsTest, TheChatEditorShowsEachListAtItsStoredDestination) {
    // Stored before the editor opens. In set 1, "so", the value 7 is shown as item 1, so here too
    // the position differs from the stored value.
    prefs->SetCustomChatSendTo(1, 2, 7);
    prefs->SetCustomChatSendTo(3, 4, 2); // not in its set's list: the first item
    auto* editor = dynamic_cast<EPrompt*>(Open("CustomChatPrompt chat bg 0 0 800 600 0"));
    ASSERT_NE(editor, nullptr);
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {{"custchatpd_sendto_so_2", 1}, {"custchatpd_sendto_tl_4", 0}};
    // Nothing is sent to the menu after Add, so its value has to be set while it joins the prompt.
    // The set and the line are taken from the end of the control's name.
    for (const auto& c : cases) {
        const std::string line = std::string("pulldownmenu 6 0 0 ((") + c.name +
                                 " 0 0 100 20 0 0 0 0 1 1 0 1)3 (x) none 1 0 a b c 0 0)";
        auto* menu = dynamic_cast<PulldownMenuControl*>(Add(editor, line.c_str()));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->value, c.value) << c.name;
    }
}

class PasswordTest : public OptionScreensTest {
protected:
    // Without the field `field` stays null and the prompt has no control to read a password from.
    // The two numbers given to Setup are the codes the owner gets back for okay and for cancel.
    PasswordPrompt* OpenPassword(bool withField) {
        auto* prompt = dynamic_cast<PasswordPrompt*>(Open("PasswordPrompt pw bg 0 0 400 200 0"));
        if (withField)
            field = dynamic_cast<EditTextControl*>(
                Add(prompt, "edittext 6 0 0 (((txtPassword 0 0 100 20 0 0 0 0 1 1 0 1)a () 0 4 4 1)0 31)"));
        prompt->Setup(&request, recorder.get(), 15014, 15015);
        return prompt;
    }
    // The prompt writes through a pointer to this request, so it is a member of the fixture and
    // outlives the prompt, which TearDown pops.
    PasswordRequest request;
    EditTextControl* field = nullptr;
};

TEST_F(PasswordTest, OkayWritesThePasswordAndItsFlag) {
    // Starts at 1 so that the 0 below must have been written by the prompt; the untouched field
    // holds an empty password.
    request.passwordGiven = 1;
    PasswordPrompt* prompt = OpenPassword(true);
    prompt->Submit();
    Deliver();
    EXPECT_EQ(request.passwordGiven, 0) << "an empty password";
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, 15014}));
}

TEST_F(PasswordTest, CancelNeverWritesAndOkayWithoutAFieldStaysOpen) {
    request.password.Assign("kept");
    PasswordPrompt* prompt = OpenPassword(false);
    // Okay without a field posts no code at all and leaves the prompt open, which is why the same
    // prompt can still be cancelled next.
    Post(prompt, kPasswordOkay);
    EXPECT_TRUE(recorder->codes.empty());
    Post(prompt, kPasswordCancel);
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, 15015}));
    EXPECT_STREQ(request.password.Text(), "kept");
}

class GameInfoTest : public OptionScreensTest {
protected:
    void SetUp() override {
        // The formats are added before the base set-up runs. The firewall forms are keys of their
        // own, so the rows show which one was picked.
        strings += "GIP_PlayerFmt_Host %s%s host\nGIP_PlayerFmt_Host_FW %s%s host FW\nGIP_PlayerFmt %s%s\n"
                   "GIP_PlayerFmt_FW %s%s FW\nGIP_MissionNameFmt Mission %s\nGIP_MissionDoesntExist missing\n"
                   "GIP_MissingCareerMission career missing\nGIP_MissionDownloadFmt get %s\n"
                   "GIP_InfoPromptTitle Game %s\n";
        OptionScreensTest::SetUp();
        info = dynamic_cast<GameInfoPrompt*>(Open("GameInfoPrompt gi bg 0 0 600 400 0"));
        Add(info, "container 6 0 0 ((ctrText 0 0 500 300 0 0 0 0 1 1 0 1)status(a 20 255 255 255 b))");
        title = dynamic_cast<TextControl*>(Add(info, "text 6 0 0 ((txtGameName 0 0 100 20 0 0 0 0 1 1 0 1)a () 0 0 0)"));
        for (const char* name : {"Host", "Guest"}) {
            auto* player = new PlayerInfo;
            player->name.Assign(name);
            // Both players have the flag, so the LAN setting alone decides whether the firewall
            // forms appear.
            player->firewall = 1;
            setup->players.Add(player);
        }
        setup->gameName.Assign("Night raid");
        setup->mapName.Assign("nosuchmap");
    }
    // Puts "!" before a highlighted row, so that one string comparison checks text and highlight
    // together. A missing container or a different element gives no rows, and the checks for a
    // present row then fail.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        auto* container = dynamic_cast<ContainerControl*>(info->FindControl("ctrText"));
        auto* list = container ? dynamic_cast<TwoPartList*>(container->Element()) : nullptr;
        for (int32_t i = 0; list && i < list->RowCount(); ++i)
            rows.push_back(std::string(list->RowFlag(i) ? "!" : "") + list->RowText(i));
        return rows;
    }
    bool Has(const std::vector<std::string>& rows, const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }
    GameInfoPrompt* info = nullptr;
    TextControl* title = nullptr;
};

TEST_F(GameInfoTest, AMissingMapIsHighlightedWithItsDownloadLine) {
    setup->lan = 0;
    // The second argument supplies the address for the download line. The map is not found, so its
    // file name stands in the mission row, and all three rows are highlighted.
    info->ShowGameInfo(*setup, {1, "http://example.org/m"});
    const auto rows = Rows();
    EXPECT_STREQ(title->text.Text(), "Game Night raid");
    EXPECT_TRUE(Has(rows, "!Mission nosuchmap"));
    EXPECT_TRUE(Has(rows, "!missing"));
    EXPECT_TRUE(Has(rows, "!get http://example.org/m"));
    EXPECT_TRUE(Has(rows, "          Host host FW")) << "online: the firewall forms";
    EXPECT_TRUE(Has(rows, "          Guest FW"));
}

TEST_F(GameInfoTest, ALanGameNeverShowsTheFirewallFormsAndACareerNamesItsMissions) {
    setup->lan = 1;
    setup->careerGame = 1;
    // In a career game the required maps are checked, and a missing one gives the career text in
    // place of the ordinary "missing" row.
    setup->requiredMapNames.Add(new Str("gone"));
    info->ShowGameInfo(*setup);
    const auto rows = Rows();
    EXPECT_TRUE(Has(rows, "          Host host"));
    EXPECT_TRUE(Has(rows, "          Guest"));
    EXPECT_TRUE(Has(rows, "!career missing"));
    EXPECT_FALSE(Has(rows, "!missing"));
}

TEST_F(GameInfoTest, OnlyTheClosingKeysClose) {
    // A key that does not close answers 0 and posts nothing. Enter, 13, answers 1, and its code 7
    // reaches the owner with the next delivery.
    EXPECT_EQ(info->OnKeyDown('A', 0), 0);
    EXPECT_EQ(info->OnKeyDown(13, 0), 1);
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7}));
}

class CreateGameTest : public OptionScreensTest {
protected:
    void SetUp() override {
        // The number after the (0,0,0,0) group tells whether a map is playable here: alpha and
        // gamma have 1, beta and delta 0. That leaves the indices 0 and 2 for stepping.
        files["Maps.dat"] = "Maps\n{\n"
                            "alpha 0 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 a_desc a_pic\n"
                            "beta  0 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 0 b_desc b_pic\n"
                            "gamma 0 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 c_desc c_pic\n"
                            "delta 0 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 0 d_desc d_pic\n"
                            "}\n";
        OptionScreensTest::SetUp();
        create = dynamic_cast<LanCreateGame*>(Open("LanCreateGame create bg 0 0 600 400 0"));
        ASSERT_NE(create, nullptr);
        create->OnPushed();
        // The prompt posts its result to its owner, so the recorder takes that place.
        create->SetOwner(recorder.get());
        nameEdit = dynamic_cast<EditTextControl*>(
            Add(create, "edittext 6 0 0 (((etxtName 0 0 100 20 0 0 0 0 1 1 0 1)a () 0 4 4 0)0 80)"));
        passwordEdit = dynamic_cast<EditTextControl*>(
            Add(create, "edittext 6 0 0 (((etxtPassword 0 30 100 50 0 0 0 0 1 1 0 1)a () 0 4 4 0)0 80)"));
    }
    // Fills the buffer directly, without key messages. One byte more than the text is reserved for
    // the terminator, which the copy itself does not write.
    void Type(EditTextControl* edit, const std::string& text) {
        edit->SetCapacity(static_cast<int32_t>(text.size()) + 1);
        std::memcpy(edit->buffer.data(), text.c_str(), text.size());
    }
    LanCreateGame* create = nullptr;
    EditTextControl* nameEdit = nullptr;
    EditTextControl* passwordEdit = nullptr;
};

TEST_F(CreateGameTest, AShortNameAsksAndALongOneIsCut) {
    // Three characters, but the spaces at the ends do not count, which leaves one letter. Two
    // letters are enough, as the stepping test shows with "ab".
    Type(nameEdit, " a ");
    Post(create, kCreateGameCreate);
    EXPECT_NE(fake->stack.Top(), create) << "GameNameTooShort opens over it";
    // The warning lies over the create prompt and has to go before the second attempt.
    fake->stack.Pop(false);

    Type(nameEdit, std::string(70, 'n'));
    Type(passwordEdit, std::string(40, 'p'));
    Post(create, kCreateGameCreate);
    Deliver();
    ASSERT_EQ(recorder->codes, (std::vector<uint32_t>{7, kCreateGameCreate}));
    uint8_t expected[kCreateGameRecordSize];
    // The name takes 63 letters and the zero at byte 63, and the password starts at byte 64 with
    // at most 31 letters. The typed 70 and 40 letters are longer than that.
    WriteCreateGameRecord(expected, std::string(63, 'n').c_str(), std::string(31, 'p').c_str(), "alpha", 0, 5);
    EXPECT_EQ(expected[63], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected + 64)), std::string(31, 'p'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected)), std::string(63, 'n'));
}

TEST_F(CreateGameTest, SteppingSkipsUnplayableMapsAndWraps) {
    EXPECT_EQ(create->MapIndex(), 0);
    // Back from 0 wraps to 3, delta, which is not playable, and goes on to 2. Forward from 2
    // passes over 3 in the same way and wraps to 0.
    Post(create, kCreateGamePreviousMap);
    EXPECT_EQ(create->MapIndex(), 2) << "from 0 back to the last playable map";
    Post(create, kCreateGameNextMap);
    EXPECT_EQ(create->MapIndex(), 0);
    Type(nameEdit, "ab");
    Post(create, kCreateGameCreate);
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kCreateGameCreate})) << "two letters pass";
}

class DeathmatchTest : public OptionScreensTest {};

TEST_F(DeathmatchTest, KeysWaitForTheFirstUpdatesAndRowsTakeTheirColours) {
    auto* scores = dynamic_cast<DeathmatchPrompt*>(Open("DeathmatchPrompt dm bg 0 0 600 400 0"));
    ASSERT_NE(scores, nullptr);
    // After ten updates the Escape key, 27, is still refused; the eleventh lets it through.
    for (int i = 0; i < 10; ++i)
        scores->Update();
    EXPECT_EQ(scores->OnKeyDown(27, 0), 0);
    scores->Update();
    EXPECT_EQ(scores->OnKeyDown(27, 0), 1);

    // In the free-for-all the row's slot picks the colour, and slot 4 gives yellow. In the team
    // game firstSide does: row 5 has it set and turns green, while row 0 stays orange in spite of
    // its slot.
    setup->scoreRows[0].slot = 2;
    setup->scoreRows[5].slot = 4;
    // All calls write into this one buffer, so each result is compared before the next call
    // overwrites it.
    char font[64];
    setup->gameType = kGameFreeForAll;
    EXPECT_STREQ(DeathmatchPrompt::RowFontName("dm_name13", font, sizeof font), "ui_hel_11pt_blue");
    EXPECT_STREQ(DeathmatchPrompt::RowFontName("dm_score5", font, sizeof font), "ui_hel_11pt_yellow");
    setup->gameType = kGameTeamDeathmatch;
    setup->scoreRows[5].firstSide = 1;
    EXPECT_STREQ(DeathmatchPrompt::RowFontName("dm_score5", font, sizeof font), "ui_hel_11pt_green");
    EXPECT_STREQ(DeathmatchPrompt::RowFontName("dm_score0", font, sizeof font), "ui_hel_11pt_orange");
}

} // namespace
