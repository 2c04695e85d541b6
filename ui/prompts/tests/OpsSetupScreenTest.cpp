// Finding the screens above the prompt screens on the stack, and the set-up record writer.
#include "FakeOpsScreen.h"
#include "PromptTestSupport.h"
#include "ui/prompts/SessionStartWriter.h"

using namespace prompt_test;

namespace {

// Checks the helpers that let other code reach whichever prompt is on top of the stack, and the
// writer that copies set-up fields into a session record. The fake prompts record what arrives, so
// codes, values and submits can be compared after delivery; posted codes need a Deliver first,
// while a submit takes effect at once.
class OpsSetupScreenTest : public PromptTest {};

TEST_F(OpsSetupScreenTest, TheSetUpScreenIsFoundOnlyOnTopByItsClassName) {
    EXPECT_EQ(TopOpsSetupScreen(), nullptr) << "an empty stack";
    auto* other = new FakeOpsScreen("LanLobby");
    fake->PushPrompt(other);
    EXPECT_EQ(TopOpsSetupScreen(), nullptr);
    auto* ops = new FakeOpsScreen("OPSPROMPT");
    fake->PushPrompt(ops);
    EXPECT_EQ(TopOpsSetupScreen(), ops);
    ASSERT_NE(Open("EPrompt cover bg 0 0 9 9 0"), nullptr);
    EXPECT_EQ(TopOpsSetupScreen(), nullptr) << "a prompt over the screen hides it";
}

TEST_F(OpsSetupScreenTest, CodesReachTheTopPromptWithTheirValue) {
    auto* ops = new FakeOpsScreen;
    fake->PushPrompt(ops);
    PostToTopPrompt(kOpsSlotChanged);
    PostToTopPrompt(kOpsOptionChanged, true, 1);
    Deliver();
    EXPECT_EQ(ops->codes, (std::vector<uint32_t>{kOpsSlotChanged, kOpsOptionChanged}));
    // A code posted without a value arrives with -1, and the two lists run parallel.
    EXPECT_EQ(ops->values, (std::vector<int32_t>{-1, 1}));
}

TEST_F(OpsSetupScreenTest, SubmitReachesOnlyThePromptOfThatClass) {
    auto* login = new FakeSubmitPrompt("QenLoginPrompt");
    fake->PushPrompt(login);
    // A refused class name returns false and submits nothing, as the count of one at the end
    // shows; the accepted call differs from the class name in case alone.
    EXPECT_FALSE(SubmitTopPrompt("QenCreateRoomPrompt"));
    EXPECT_TRUE(SubmitTopPrompt("qenloginprompt"));
    EXPECT_EQ(login->submits, 1);
}

TEST(SessionStartWriterTest, NamesAreCutToTheirFieldsAndTerminated) {
    // Each text is longer than its field: 100 letters are cut to 63 and 40 letters to 31, with the
    // terminating zero after them.
    std::string longName(100, 'g'), longMap(40, 'm'), longPassword(40, 'p');
    SessionStartFields fields;
    fields.host = 1;
    fields.singlePlayer = 1;
    fields.gameName = longName.c_str();
    fields.mapName = longMap.c_str();
    fields.password = longPassword.c_str();
    fields.gameType = 3;
    fields.maxPlayers = 8;
    auto record = MakeSessionStartParams(fields);
    EXPECT_EQ(std::string(record->gameName), std::string(63, 'g'));
    EXPECT_EQ(std::string(record->mapName), std::string(31, 'm'));
    EXPECT_EQ(std::string(record->password), std::string(31, 'p'));
    EXPECT_EQ(record->host, 1u);
    EXPECT_EQ(record->lan, 0u);
    EXPECT_EQ(record->gameType, 3u);
    EXPECT_EQ(record->maxPlayers, 8u);

    SessionStartFields empty;
    auto none = MakeSessionStartParams(empty);
    EXPECT_EQ(none->gameName[0], 0) << "a missing name is empty";
}

} // namespace
