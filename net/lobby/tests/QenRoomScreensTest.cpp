// The rooms screen and the create-room screen on the program's lobby client
// against the loopback service: the directory queries every few seconds
// shared between screens, joining a listed room or the current one, and
// what the create-room screen hands over for a name as typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnlineScreensSupport.h"
#include "game/data/ColumnList.h"
#include "net/lobby/QenRoomScreens.h"
#include "net/lobby/QenStatusScreens.h"
#include "ui/prompts/TextControl.h"

namespace {

using namespace online_screens;

// Each of these lines is handed to Push or Add and becomes one control of the screen. The name
// that opens the inner parenthesis is the one the screen looks its control up by, so it has to
// stay spelled as it is.
constexpr const char* kRoomList =
    "container 6 0 0 ((ctrQenComRmLst 100 100 676 440 0 0 0 0 1 1 0 1)qenchatroomlist(Hel_11pt_gray_general_text "
    "Hel_11pt_gold:40 64 112:152 200 248:18:18:4:4:status,20,lan_lock;name,220;desc,320))";
// The cutting test types 300 characters here, and Type insists on a buffer larger than its text,
// so this field has to take more than the 255 characters that are sent on.
constexpr const char* kNameField =
    "edittext 6 0 0 (((etxtQenCreaRmName 320 198 600 222 24 32 48 0 1 1 0 1)hel_11pt_gray_general_text () 0 4 4 0)0 "
    "400)";
constexpr const char* kDescriptionField =
    "edittext 6 0 0 (((etxtQenCreaRmDsc 320 234 600 258 24 32 48 0 1 1 0 1)hel_11pt_gray_general_text () 0 4 4 0)0 "
    "255)";
constexpr const char* kPasswordField =
    "edittext 6 0 0 (((etxtQenCreaRmPass 320 270 600 294 24 32 48 0 1 1 0 1)hel_11pt_gray_general_text () 0 4 4 1)0 "
    "31)";

// Writes straight into the control's buffer, with no key events. A failed ASSERT returns from this
// helper alone; the calling test runs on with the field unfilled.
void Type(EPrompt& screen, const char* control, const std::string& text) {
    auto* field = dynamic_cast<EditTextControl*>(screen.FindControl(control));
    ASSERT_NE(field, nullptr) << control;
    // Strictly greater, because the terminating zero needs a place too: " ab " has four characters
    // and needs a buffer of five or more.
    ASSERT_GT(field->buffer.size(), text.size()) << control;
    std::copy(text.begin(), text.end() + 1, field->buffer.begin());
}

// The create-room block is a row of equally wide text fields: 0 is the name, 1 the description, 2
// the password. The length is bounded by the field's width, so a field filled to its end does not
// run into the next one.
std::string Field(const std::vector<uint8_t>& block, size_t index) {
    const char* p = reinterpret_cast<const char*>(block.data() + index * lobby::kCreateRoomField);
    return std::string(p, strnlen(p, lobby::kCreateRoomField));
}

class RoomScreens : public OnlineScreens {
protected:
    void SetUp() override {
        OnlineScreens::SetUp();
        screens.makers["run qenchatstatus.con"] = [] { return new lobby::QenChatStatus(nullptr, GameSize{64, 64}, 0); };
        // The rooms screen opens this one itself by a script line, so the maker keeps the pointer;
        // the test has no other way to reach the controls.
        screens.makers["run qencreaterm.con"] = [this] {
            create = new lobby::QenCreateRoomPrompt(nullptr, GameSize{64, 64}, 0);
            return create;
        };
    }
    lobby::QenLobbyRoomsPrompt* OpenRooms() {
        auto* rooms = Push<lobby::QenLobbyRoomsPrompt>({kRoomList});
        // With the hub as owner, what the rooms screen reports at its end can be read from
        // hub->codes.
        rooms->SetOwner(hub);
        return rooms;
    }
    // The rooms screen's first frame reads the directory; then the row of that room is chosen.
    lobby::QenLobbyRoomsPrompt* OpenAndChoose(const char* name) {
        lobby::QenLobbyRoomsPrompt* rooms = OpenRooms();
        // The rooms have to be in the client before a row can be looked for.
        FirstFrame(*rooms);
        ColumnList* list = rooms->RoomList();
        EXPECT_NE(list, nullptr);
        // Stays -1 when no listed room has exactly this name; the comparison here minds upper and
        // lower case.
        int32_t row = -1;
        for (int32_t i = 0; i < client->Rooms().Count(); ++i)
            if (std::strcmp(client->Rooms().At(i)->name.Text(), name) == 0) row = i;
        // EXPECT and an early return instead of ASSERT, since gtest's fatal checks can't be used
        // in a function that returns a value.
        EXPECT_GE(row, 0) << name;
        if (!list || row < 0) return rooms;
        // A point two pixels inside the row's upper left corner. Row 1, for example, is hit at Y +
        // RowHeight + 2. This counts on list rows standing in the order of client->Rooms() and on
        // a list that is not scrolled.
        const plat::Point at{list->X() + 2, list->Y() + row * list->RowHeight() + 2};
        list->OnLButtonDown(&at);
        EXPECT_EQ(list->SelectedRow(), row);
        return rooms;
    }
    size_t DirectoryQueries() const { return Incoming("dir"); }
    // A frame late enough for the shared stamp, whatever an earlier test asked; then the room list arrives.
    void FirstFrame(lobby::QenLobbyRoomsPrompt& rooms) {
        // The stamp of the last query outlives a screen and a test, so the time is taken from it
        // and not from zero; ten seconds is well past the three that have to go by.
        plat::headless::FreezeClock(lobby::LastRoomQueryTime() + 10000);
        rooms.Update();
        // The clock creeps on from there, so that the service's answers are not timed out.
        plat::headless::SetClockReadStep(1);
        EXPECT_TRUE(PumpUntil([&] { return client->Rooms().Count() == 2; }));
    }

    lobby::QenCreateRoomPrompt* create = nullptr;
};

TEST_F(RoomScreens, TheDirectoryIsAskedAtOnceThenEveryThreeSecondsAcrossScreens) {
    lobby::QenLobbyRoomsPrompt* first = OpenRooms();
    FirstFrame(*first);
    // Read after the first frame, so the times below count from the stamp which that frame left.
    const uint32_t asked = lobby::LastRoomQueryTime();
    ASSERT_TRUE(PumpUntil([&] { return DirectoryQueries() == 1; }));
    // The frames at a time of the test's; the clock then creeps on for the library's threads.
    const auto frameAt = [](lobby::QenLobbyRoomsPrompt& screen, uint32_t ms) {
        // With the step at 0 every clock read inside Update gives exactly ms. A creeping clock
        // could turn the 3000 below into 3001 and blur the limit under test.
        plat::headless::SetClockReadStep(0);
        plat::headless::FreezeClock(ms);
        screen.Update();
        plat::headless::SetClockReadStep(1);
    };
    frameAt(*first, asked + 1000);
    fake->stack.Pop(false);

    // A second screen opened within the three seconds waits for them.
    lobby::QenLobbyRoomsPrompt* second = OpenRooms();
    frameAt(*second, asked + 2000);
    // Exactly 3000 ms is still too early; the query needs more than that, as the frame at 3001
    // shows.
    frameAt(*second, asked + 3000);
    // Real time for a query sent by mistake to reach the service; without the wait the count could
    // be read too soon and the check would pass for nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client->Pump();
    EXPECT_EQ(DirectoryQueries(), 1u) << "no query in the first three seconds";
    frameAt(*second, asked + 3001);
    EXPECT_TRUE(PumpUntil([&] { return DirectoryQueries() == 2; })) << "the next one after them";
}

TEST_F(RoomScreens, JoiningTheCurrentRoomOnlyClosesTheScreen) {
    // Differs from the listed name in case alone, so this also holds the rule that the current
    // room is recognised whatever its case.
    chat->SetName("briefing room");
    lobby::QenLobbyRoomsPrompt* rooms = OpenAndChoose("Briefing Room");
    screens.events.clear();
    rooms->HandleMessage(lobby::kRoomsJoin, 0, 0);
    Deliver();
    // Code 7 is what a screen sends when it closes.
    EXPECT_EQ(screens.events, std::vector<uint32_t>{7});
    EXPECT_TRUE(hub->codes.empty()) << "the hub announces nothing";
    EXPECT_TRUE(screens.Pushed<lobby::QenChatStatus>().empty());
    EXPECT_EQ(Incoming("chat"), 0u) << "no traffic to the chat server";
}

TEST_F(RoomScreens, JoinWithNothingChosenDoesNothing) {
    lobby::QenLobbyRoomsPrompt* rooms = OpenRooms();
    // The rooms are listed by now, so the missing choice is what stops the join, not an empty
    // list.
    FirstFrame(*rooms);
    screens.events.clear();
    rooms->HandleMessage(lobby::kRoomsJoin, 0, 0);
    EXPECT_TRUE(screens.events.empty());
    EXPECT_TRUE(screens.lines.empty());
}

TEST_F(RoomScreens, AnotherRoomIsJoinedByTheChatStatusScreenWhichReportsBackToTheHub) {
    chat->SetName("Briefing Room");
    lobby::QenLobbyRoomsPrompt* rooms = OpenAndChoose("Range");
    rooms->HandleMessage(lobby::kRoomsJoin, 0, 0);
    const auto status = screens.Pushed<lobby::QenChatStatus>();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_STREQ(chat->LookupName(), "Range") << "the status screen connects for the room";
    EXPECT_TRUE(chat->Connection()) << "to the room's routing server";

    // The status screen's end reaches the rooms screen as 16109; its failure codes change nothing.
    screens.events.clear();
    rooms->HandleMessage(lobby::kRoomsJoinFailed, 0, 0);
    EXPECT_TRUE(screens.events.empty());
    // Ends the status screen by hand instead of waiting for the service. Its 7 goes to the
    // recorder, while the rooms screen, told of the end, sends its own 7 to screens.events and the
    // announcement to the hub.
    status[0]->Finish(nullptr, 0);
    Deliver();
    EXPECT_EQ(recorder->codes, std::vector<uint32_t>{7}) << "the status screen closes";
    EXPECT_EQ(screens.events, std::vector<uint32_t>{7}) << "and so does the rooms screen";
    EXPECT_EQ(hub->codes, std::vector<uint32_t>{lobby::kHubAnnounceRoom});
}

TEST_F(RoomScreens, CreateOpensTheCreateRoomScreenWhoseNameAsTypedMakesTheRoom) {
    lobby::QenLobbyRoomsPrompt* rooms = OpenRooms();
    rooms->HandleMessage(lobby::kRoomsCreate, 0, 0);
    EXPECT_EQ(screens.lines.back(), "run qencreaterm.con");
    ASSERT_NE(create, nullptr);
    // The maker builds the screen bare. All three fields are needed, as Submit does nothing when
    // one is missing.
    for (const char* line : {kNameField, kDescriptionField, kPasswordField})
        ASSERT_NE(Add(create, line), nullptr);
    // The blanks are meant to survive: they are left out of account when the length is checked,
    // but the room gets the text as typed.
    Type(*create, "etxtQenCreaRmName", " ab ");
    Type(*create, "etxtQenCreaRmDsc", "quiet corner");
    Type(*create, "etxtQenCreaRmPass", "key");
    create->Submit();
    Deliver();
    // The create-room block reached the rooms screen, which started the chat status screen with it.
    const auto status = screens.Pushed<lobby::QenChatStatus>();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_STREQ(chat->Name(), " ab ");
    EXPECT_STREQ(chat->Description(), "quiet corner");
    EXPECT_STREQ(chat->Password(), "key");
    EXPECT_TRUE(status[0]->Creating());

    screens.events.clear();
    status[0]->Finish(nullptr, 0);
    Deliver();
    EXPECT_EQ(recorder->codes, std::vector<uint32_t>{7});
    EXPECT_EQ(screens.events, std::vector<uint32_t>{7});
    EXPECT_EQ(hub->codes, std::vector<uint32_t>{lobby::kHubAnnounceRoom});
}

TEST_F(RoomScreens, TheCreateRoomScreenChecksTheTrimmedNameAndCutsEachText) {
    const std::string longName(300, 'n');
    // A name needs two characters once blanks, tabs and line ends are trimmed: " a " leaves one
    // and is refused, " ab " leaves two and is sent with its blanks. The 300 characters arrive as
    // the first 255.
    const struct {
        std::string name;
        bool refused;
        std::string sent;
    } cases[] = {
        {" a ", true, ""},
        {"\t\r\nb\n", true, ""},
        {" ab ", false, " ab "},
        {longName, false, longName.substr(0, 255)},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so what the case before recorded has to go first.
        gNotices.clear();
        screens.events.clear();
        hub->codes.clear();
        hub->blocks.clear();
        auto* screen = Push<lobby::QenCreateRoomPrompt>({kNameField, kDescriptionField, kPasswordField});
        // The hub stands in for the rooms screen as owner, which puts the block itself within the
        // test's reach.
        screen->SetOwner(hub);
        Type(*screen, "etxtQenCreaRmName", c.name);
        Type(*screen, "etxtQenCreaRmPass", "pw");
        screen->HandleMessage(lobby::kCreateRoomGo, 0, 0);
        Deliver();
        if (c.refused) {
            ASSERT_EQ(gNotices.size(), 1u) << c.name;
            EXPECT_EQ(gNotices[0].text, LookupString("RoomNameTooShort"));
            EXPECT_EQ(gNotices[0].owner, screen);
            EXPECT_EQ(gNotices[0].code, kPromptOkayCode);
            EXPECT_TRUE(screens.events.empty()) << "the screen stays";
            EXPECT_TRUE(hub->codes.empty());
        } else {
            EXPECT_TRUE(gNotices.empty()) << c.name;
            EXPECT_EQ(screens.events, std::vector<uint32_t>{7});
            ASSERT_EQ(hub->codes, std::vector<uint32_t>{lobby::kRoomsCreateGiven});
            // Checked before Field reads, since Field trusts the block to hold the field asked
            // for.
            ASSERT_EQ(hub->blocks[0].size(), lobby::kCreateRoomBlockSize);
            EXPECT_EQ(Field(hub->blocks[0], 0), c.sent);
            // The description was never typed and still takes its place in the block, as an empty
            // text.
            EXPECT_EQ(Field(hub->blocks[0], 1), "");
            EXPECT_EQ(Field(hub->blocks[0], 2), "pw");
        }
        // Done after a refusal as well as after a sent block, so that each case starts from the
        // same stack.
        fake->stack.Pop(false);
    }
}

TEST_F(RoomScreens, TheCreateRoomScreenWithoutAllThreeFieldsDoesNothing) {
    auto* screen = Push<lobby::QenCreateRoomPrompt>({kNameField, kPasswordField});
    screen->SetOwner(hub);
    // A name that would pass the length check, so the missing description field is the one reason
    // left for nothing to happen, not even a notice.
    Type(*screen, "etxtQenCreaRmName", "Den");
    screen->Submit();
    Deliver();
    EXPECT_TRUE(gNotices.empty());
    EXPECT_TRUE(screens.events.empty());
    EXPECT_TRUE(hub->codes.empty());
}

} // namespace
