// The online status screens on a started lobby client without servers: the
// login's delayed start, the directory and login answers, the choice of a
// chat room, making a room, the room password prompt, the password change
// and how each screen ends. Events reach the screens as the rooms pass them
// on, or straight from an inbox when the room's own handling would start
// network work the case does not need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "game/app/Prompts.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"
#include "game/data/TwoPartList.h"
#include "ui/prompts/TextControl.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyEventQueue.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenStatusScreens.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/tests/DirectorySettings.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/core/QenAPICore.h"
#include "online/services/GetDirOp.h"
#include "platform/files.h"

namespace {

using QenAPI::SmartPtr;
using namespace lobby_test;
using namespace session_test;

// These are handed to a screen's Start, and the one that reaches the recorder tells how the screen
// ended. They have to differ from each other and from 7, the code the cases expect ahead of them.
constexpr uint32_t kSuccess = 14001, kCancel = 14002, kFailure = 14003;

// The font of the last notice made.
std::string gNoticeFont;

// Keeps pushed prompts, and runs the room password script into a real prompt.
class ScreenServices : public FakeServices {
public:
    // Takes ownership but does not put the prompt on the fake's stack, so a pushed notice is there
    // to be inspected and its answer is sent by hand.
    void PushPrompt(PromptBase* prompt) override { pushed.emplace_back(prompt); }
    PromptBase* TopPrompt() override { return top; }
    // The base call comes first because it records the line that a case later reads from lines.
    // The prompt made here has no controls; a case that needs the text field adds it. The password
    // and top pointers are borrowed from pushed, and a second run makes them point at the newer
    // prompt.
    void ExecuteCommand(const char* line) override {
        FakeServices::ExecuteCommand(line);
        if (std::strcmp(line, "run qenroompassword.con") == 0) {
            password = new lobby::QenRoomPasswordPrompt(nullptr, GameSize{64, 64}, 0);
            pushed.emplace_back(password);
            top = password;
        }
    }
    void RememberOnlinePassword(const char* text) override { remembered.emplace_back(text); }
    std::vector<std::unique_ptr<PromptBase>> pushed;
    PromptBase* top = nullptr;
    lobby::QenRoomPasswordPrompt* password = nullptr;
    std::vector<std::string> remembered;
};

// Cases open a screen on the fake stack, feed it events or messages by hand and compare its status
// lines, notices and recorded codes. A listening screen is linked at chat->next or client->next,
// so those pointers show whether it has let go.
class StatusScreens : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        // Comes after the base SetUp so that these services are the ones the screens reach.
        SetSessionServices(&screenServices);
        folder_ = plat::GameFolder();
        // The game folder is the parent of the data folder, so paths that begin with the data
        // folder's own name lead to the shipped files.
        plat::SetGameFolder(std::string(VESK_DATA_DIR) + "/..");
        lobby::LobbyHooks hooks;
        // No name resolves, so a join can get no further by itself than the numeric addresses the
        // cases put in their rooms.
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        SetMessagePromptMakers(
            [](const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t code,
               const char* font) -> PromptBase* {
                // A null font is stored as an empty string, since assigning a null pointer to
                // std::string is undefined.
                gNoticeFont = font ? font : "";
                return new OkayPrompt(owner, text, pausing, code, font);
            },
            nullptr);
        // The case owns this client and gives it up with Release. The chat room belongs to the
        // client, so the chat pointer is good no longer than that.
        client = new lobby::LobbyClient;
        client->Start();
        chat = client->TheChatRoom();
    }
    void TearDown() override {
        // A closing screen unlinks itself from the room it listens to, so the screens must go
        // while the client and its chat room are alive. The pushed prompts follow, and the client
        // comes last.
        while (fake->stack.Top())
            fake->stack.Pop(false);
        screenServices.pushed.clear();
        client->Release();
        SetMessagePromptMakers(nullptr, nullptr);
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(folder_);
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }

    // The screen is pushed before its status list is added, and nothing has been started yet.
    // Cases use this directly when Start needs other arguments or when they watch the time before
    // the first query.
    template <class T> T* Open() {
        auto* screen = new T(nullptr, GameSize{64, 64}, 0);
        fake->PushPrompt(screen);
        Add(screen, "container 6 0 0 ((ctrStatus 0 0 200 100 0 0 0 0 1 1 0 1)status(Baz_15pt_Lt_BLUE_Prompt 5 255 "
                    "255 255))");
        return screen;
    }
    // Listens on the chat room. The three codes go in the order success, cancel, failure, and a
    // swap would change what each recorded code means.
    template <class T> T* Started() {
        T* screen = Open<T>();
        screen->Start(chat, recorder.get(), kSuccess, kCancel, kFailure);
        return screen;
    }
    // A screen without a list gives the same empty result as a list with no rows.
    static std::vector<std::string> Lines(StatusPrompt& screen) {
        std::vector<std::string> lines;
        if (TwoPartList* list = screen.StatusList())
            for (int32_t i = 0; i < list->RowCount(); ++i)
                lines.emplace_back(list->RowText(i));
        return lines;
    }
    // Looks the expected texts up by key, so the cases compare with the string table and not with
    // fixed wording.
    static std::vector<std::string> Texts(std::initializer_list<const char*> keys) {
        std::vector<std::string> out;
        for (const char* key : keys)
            out.emplace_back(LookupString(key));
        return out;
    }
    // Builds the general error text with its number: status -2 gives the GenericQenError string
    // followed by " (-2)".
    static std::string WithStatus(int32_t status) {
        return std::string(LookupString("GenericQenError")) + " (" + std::to_string(status) + ")";
    }
    // One event straight to the screen, as a queue delivers it.
    static void Deliver(MessageTarget& screen, int32_t type, const Bytes& payload = {},
                        SmartPtr<QenAPI::AsyncOp> op = nullptr) {
        // The inbox is bound to the screen alone, so the room's own handler is skipped. Dispatch
        // runs before the return, so the effects can be checked at once. This name hides the base
        // class's Deliver, which is why cases write SessionTest::Deliver before they read the
        // recorder.
        LobbyInbox inbox(screen);
        auto event = std::make_unique<LobbyEvent>(type, payload.data(), static_cast<uint32_t>(payload.size()));
        // The operation is attached before the event is moved into the inbox; afterwards the
        // pointer is empty.
        event->operation = op;
        inbox.Add(std::move(event));
        inbox.Dispatch();
    }
    // Copies the status bit for bit in the machine's own byte order, so negative codes survive
    // unchanged.
    static Bytes Status32(int32_t status) {
        Bytes out(4);
        std::memcpy(out.data(), &status, 4);
        return out;
    }
    // A real directory operation that FinishBy ends with the wanted status, so a screen can read
    // the result from it as from a finished query.
    SmartPtr<QenAPI::AsyncOp> DirectoryOp(int32_t status) {
        SmartPtr<QenAPI::AsyncOp> op(new QenAPI::GetMultiDirOp(client->DirectoryServers()));
        FinishBy(op, status);
        return op;
    }
    // The client reads a directory answer with these settings (its own handler, no listener).
    void Settings(std::vector<std::pair<std::string, std::string>> values) {
        ReadDirectorySettings(*client, values);
    }
    // The defaults describe an open room that can be chosen. Append's result is returned, so a
    // case can go on working with the listed entry.
    lobby::RoomEntry* AddRoom(const char* name, uint32_t members, uint8_t number = 1, uint8_t captain = 0,
                              uint8_t closed = 0) {
        auto* entry = new lobby::RoomEntry;
        entry->name = Str(name);
        entry->memberCount = members;
        entry->roomNumber = number;
        entry->captain = captain;
        entry->closed = closed;
        entry->groupId = 0x4001;
        entry->server = QenAPI::IPAddr(0x7F000001, 9);
        return client->Rooms().Append(entry);
    }

    // Being a member, the core exists before SetUp starts the client and is destroyed after
    // TearDown has released it.
    QenAPI::QenAPICore core{true, true, false};
    ScreenServices screenServices;
    std::unique_ptr<GameTables> tables;
    lobby::LobbyClient* client = nullptr;
    lobby::QenChatRoom* chat = nullptr;

private:
    std::string folder_;
};

TEST_F(StatusScreens, TheLoginAsksForTheServersOnlyAfterFiftyMillisecondsAndOnce) {
    auto* login = Open<lobby::QenLoginStatus>();
    login->Start(static_cast<lobby::QenRoom*>(chat), recorder.get(), kSuccess, kCancel, kFailure);
    EXPECT_EQ(chat->next, login);
    login->Update();
    // The wait has to exceed 50 ms: at exactly 50 nothing happens, at 51 the query goes out. No
    // time passes between Start and the first Update, so the case does not tell which of them the
    // count begins at.
    Advance(50);
    login->Update();
    EXPECT_TRUE(Lines(*login).empty()) << "the first frames are drawn before the query blocks";
    EXPECT_FALSE(login->DirectoryQueried());
    Advance(1);
    login->Update();
    EXPECT_TRUE(login->DirectoryQueried());
    EXPECT_EQ(Lines(*login), Texts({"GettingServerList"}));
    // The gate is open while the limit is above the counter and closed when the two are equal.
    EXPECT_GT(chat->EventLimit(), chat->EventCounter()) << "the gate is open";
    // A further Update adds no second line, so the query is not repeated.
    login->Update();
    EXPECT_EQ(Lines(*login).size(), 1u);
}

TEST_F(StatusScreens, TheDirectoryAnswerLeadsToItsPromptOrToTheMessageOfTheDay) {
    Settings({{"VESK3-1-MOTD", "Welcome in"}});
    ASSERT_TRUE(client->HasMotd());
    // Status 0 and kServiceNotFound both go on to the message of the day, the second after a
    // notice; -2 and -7 stop at their notice. The ownedByScreen value is not looked at in a row
    // without prompts.
    const struct {
        int32_t status;
        std::vector<std::string> prompts;
        bool ownedByScreen;
        bool motd;
    } cases[] = {
        {0, {}, false, true},
        {lobby::kServiceNotFound, {LookupString("NoAuthServers")}, false, true},
        {-2, {LookupString("NoQueryServerListConn")}, true, false},
        {-7, {LookupString("NoQueryServerList")}, true, false},
    };
    for (const auto& c : cases) {
        // The records add up from row to row, so they are emptied before each screen.
        screenServices.prompts.clear();
        screenServices.promptOwners.clear();
        screenServices.pushed.clear();
        auto* login = Started<lobby::QenLoginStatus>();
        Deliver(*login, kLobbyDirectoryRead, {}, DirectoryOp(c.status));
        EXPECT_EQ(screenServices.prompts, c.prompts) << c.status;
        if (!c.prompts.empty()) {
            // An owner receives the notice's okay code, and that code ends a login with failure.
            // The notice for kServiceNotFound therefore has no owner, while those for -2 and -7
            // belong to the login.
            EXPECT_EQ(screenServices.promptOwners[0], c.ownedByScreen ? login : nullptr)
                << c.status << ": a notice that the login goes past must not end it";
        }
        ASSERT_EQ(screenServices.pushed.size(), c.motd ? 1u : 0u) << c.status;
        if (c.motd) {
            auto* motd = dynamic_cast<OkayPrompt*>(screenServices.pushed[0].get());
            ASSERT_NE(motd, nullptr);
            EXPECT_STREQ(motd->Text(), "Welcome in");
            EXPECT_EQ(motd->NotifyCode(), lobby::kMotdRead);
            EXPECT_EQ(gNoticeFont, "Hel_11pt_Gray_general_text");
        }
        EXPECT_TRUE(Lines(*login).empty()) << "no login before the message is read";
        // Closing the screen unlinks it from the chat room, so the next row starts with no
        // listener.
        fake->stack.Pop(false);
    }
}

TEST_F(StatusScreens, ARejectedVersionClosesTheLoginAndOffersThePatchOnlyOnceTheMessageIsRead) {
    Settings({{"VESK3-1-MOTD", "Read me"}, {"VESK3-1-ValidVersions", "1.0;"}});
    // The list "1.0;" does not include this client's version, which is what makes the answer a
    // rejection.
    ASSERT_TRUE(client->VersionRejected());
    auto* login = Started<lobby::QenLoginStatus>();
    Deliver(*login, kLobbyDirectoryRead, {}, DirectoryOp(0));
    EXPECT_TRUE(screenServices.events.empty());
    // Sends the code that reading the notice would send. Until it arrives the rejection is held
    // back, so the player sees the message before the patch offer.
    login->HandleMessage(lobby::kMotdRead, 0, 0);
    EXPECT_EQ(screenServices.events, (std::vector<uint32_t>{7, 25}));
    EXPECT_FALSE(login->Listening());
    EXPECT_EQ(chat->next, nullptr);
    EXPECT_TRUE(Lines(*login).empty()) << "no login was sent";
}

TEST_F(StatusScreens, TheLoginResultShowsItsStepsOrItsError) {
    // Three codes share the text for a bad login, while -1505, which lies between coded errors,
    // falls through to the general text with its number. A plain range test over these codes would
    // therefore be wrong.
    const struct {
        int32_t status;
        std::string prompt;
    } cases[] = {
        {-1504, LookupString("InvalidAppVersion")}, {-1506, LookupString("InvalidLogin")},
        {-1507, LookupString("InvalidLogin")},      {-1508, LookupString("InvalidLogin")},
        {-1505, WithStatus(-1505)},                 {-2, WithStatus(-2)},
    };
    for (const auto& c : cases) {
        screenServices.prompts.clear();
        auto* login = Started<lobby::QenLoginStatus>();
        Deliver(*login, lobby::kLobbyLoggedIn, Status32(c.status));
        EXPECT_EQ(screenServices.prompts, std::vector<std::string>{c.prompt}) << c.status;
        fake->stack.Pop(false);
    }
    // A status of 0 opens no notice; it adds two lines, the finished step and the one that starts
    // next.
    auto* login = Started<lobby::QenLoginStatus>();
    Deliver(*login, lobby::kLobbyLoggedIn, Status32(0));
    EXPECT_EQ(Lines(*login), Texts({"Authenticated", "ListingRooms"}));
}

TEST_F(StatusScreens, AnAcknowledgedLoginErrorEndsTheScreenWithTheFailureCodeAndNoRoomSwitch) {
    auto* login = Started<lobby::QenLoginStatus>();
    // This is the code an okay notice sends to its owner. The recorder sees it after
    // SessionTest::Deliver, as 7 and then the failure code.
    login->HandleMessage(kPromptOkayCode, 0, 0);
    SessionTest::Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kFailure}));
    EXPECT_EQ(chat->next, nullptr);
}

TEST_F(StatusScreens, TheChatStepsShowTheirTextsAndTheGameListEndsWithSuccess) {
    // The room the player was in until now; the joined one takes its place only once entered.
    chat->SetName("Hall");
    AddRoom("Cellar", 3);
    auto* screen = Started<lobby::QenChatStatus>();
    screen->JoinRoom(*client->Rooms().Find("Cellar"));
    // Joining sets the lookup name and the server address at once. Name stays "Hall" until the
    // subscription at the end, so a join that breaks off leaves the old room's name in place.
    EXPECT_STREQ(chat->LookupName(), "Cellar");
    EXPECT_EQ(chat->ServerAddress().GetPort(), 9);
    Deliver(*screen, kLobbyConnected, Status32(0));
    // Being registered already counts as success here, so the steps go on and no notice opens.
    Deliver(*screen, kLobbyRegistered, Status32(lobby::kAlreadyRegistered));
    Deliver(*screen, kLobbyJoined);
    Deliver(*screen, kLobbyMemberList);
    // Four events give seven lines, because an event can report both the step it ends and the one
    // it begins.
    EXPECT_EQ(Lines(*screen), Texts({"ConnectedToserver", "LoggingInChat", "RegisteredClient", "ConnectedToChat",
                                     "GettingClientList", "GotClientList", "GettingGameList"}));
    EXPECT_STREQ(chat->Name(), "Hall");
    // The subscription is the last step: it stores the preferred room, takes over the name, stops
    // listening and reports success.
    Deliver(*screen, kLobbySubscribed);
    SessionTest::Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kSuccess}));
    EXPECT_STREQ(client->PreferredRoomName().Text(), "Cellar");
    EXPECT_STREQ(chat->Name(), "Cellar") << "the name the hub and the enter line show";
    EXPECT_EQ(chat->next, nullptr) << "stopped listening";
    EXPECT_FALSE(screen->Listening());
}

TEST_F(StatusScreens, ServiceErrorsOfTheChatStepsOpenTheirPrompts) {
    // The meaning of a status depends on the event: codes with a text of their own show it, and
    // the others show the general text with the number.
    const struct {
        int32_t type;
        int32_t status;
        std::string prompt;
    } cases[] = {
        {kLobbyConnected, -9, WithStatus(-9)},
        {kLobbyRegistered, -2503, LookupString("ClientAlreadyExists")},
        {kLobbyRegistered, -2524, LookupString("IncorrectPassword")},
        // Event 68's status is its low 16 bits, signed.
        {kLobbyRegistered, 0x1FFFF, WithStatus(-1)},
        {kLobbyGroupCreated, -2517, LookupString("RoomAlreadyExists")},
        {kLobbyGroupCreated, -4, WithStatus(-4)},
        {kLobbyRoomInfoPublished, -5, WithStatus(-5)},
    };
    for (const auto& c : cases) {
        screenServices.prompts.clear();
        auto* screen = Started<lobby::QenChatStatus>();
        Deliver(*screen, c.type, Status32(c.status));
        EXPECT_EQ(screenServices.prompts, std::vector<std::string>{c.prompt}) << c.type << " " << c.status;
        fake->stack.Pop(false);
    }
}

TEST_F(StatusScreens, PickRoomTakesTheFullestOpenRoomBelowFiftyOrElseTheEmptiest) {
    const char* defaultName = LookupString("DefaultRoomName");
    const std::string shouted = [&] {
        std::string s = defaultName;
        // The cast is needed because toupper is undefined for a negative char.
        for (char& ch : s)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }();
    struct Room {
        const char* name;
        uint32_t members;
        uint8_t number, captain, closed;
    };
    // In the first row b wins with 49, as c with 60 is not below fifty; in the second no room is,
    // so a with 60 beats 70. A captain room is passed over unless it bears the default name,
    // compared without regard to case, which is why 40 loses in the third row and wins in the
    // fourth. The fifth row has one closed room, one with number 2 and one captain room, so
    // nothing is left to choose.
    const struct {
        std::vector<Room> rooms;
        const char* chosen; // null: none
    } cases[] = {
        {{{"a", 10, 1, 0, 0}, {"b", 49, 1, 0, 0}, {"c", 60, 1, 0, 0}}, "b"},
        {{{"a", 60, 1, 0, 0}, {"b", 70, 1, 0, 0}}, "a"},
        {{{"a", 5, 1, 0, 0}, {"b", 40, 1, 1, 0}}, "a"},
        {{{"a", 5, 1, 0, 0}, {shouted.c_str(), 40, 1, 1, 0}}, shouted.c_str()},
        {{{"a", 5, 1, 0, 1}, {"b", 3, 2, 0, 0}, {"c", 9, 1, 1, 0}}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        client->Rooms().Clear();
        for (const Room& r : c.rooms)
            AddRoom(r.name, r.members, r.number, r.captain, r.closed);
        screenServices.prompts.clear();
        auto* screen = Started<lobby::QenChatStatus>();
        // The lookup name outlives each screen, so without this the previous row's choice would
        // still be there when none is expected.
        chat->SetLookupName("");
        Deliver(*screen, kLobbyRoomDirectoryRead);
        if (c.chosen) {
            EXPECT_STREQ(chat->LookupName(), c.chosen);
            EXPECT_TRUE(screenServices.prompts.empty());
        } else {
            EXPECT_EQ(screenServices.prompts, std::vector<std::string>{LookupString("DefaultRoomNotFound")});
            EXPECT_STREQ(chat->LookupName(), "");
        }
        fake->stack.Pop(false);
    }
}

TEST_F(StatusScreens, AListedPreferredRoomIsJoinedWithoutChoosingAndAnUnlistedOneIsForgotten) {
    AddRoom("Busy", 40);
    AddRoom("Quiet", 2);
    // The name matches "Quiet" despite the capital and keeps the preferred spelling. A free choice
    // would have taken "Busy", so the result shows that none was made.
    client->PreferredRoomName() = Str("quiet");
    auto* screen = Started<lobby::QenChatStatus>();
    Deliver(*screen, kLobbyRoomDirectoryRead);
    EXPECT_STREQ(chat->LookupName(), "quiet");

    // The same screen gets a second answer. "Gone" is not listed, so the preference is cleared and
    // the fullest room below fifty, "Busy" with 40, is taken.
    client->PreferredRoomName() = Str("Gone");
    Deliver(*screen, kLobbyRoomDirectoryRead);
    EXPECT_STREQ(chat->LookupName(), "Busy");
    EXPECT_TRUE(client->PreferredRoomName().IsEmpty());
}

TEST_F(StatusScreens, CreatingARoomRefusesAListedNameAndPublishesWithTildesReplaced) {
    AddRoom("Attic", 1);
    auto* screen = Started<lobby::QenChatStatus>();
    // The name is compared without regard to case and refused before any request, so Creating
    // stays false.
    screen->CreateRoom("ATTIC", "", "");
    EXPECT_EQ(screenServices.prompts, std::vector<std::string>{LookupString("RoomAlreadyExists")});
    EXPECT_FALSE(screen->Creating());

    screenServices.prompts.clear();
    screen->CreateRoom("a~b", "x~y", "pw");
    EXPECT_TRUE(screen->Creating());
    // The reply is a four-byte status, a two-byte group id with the low byte first, and the
    // address as text with an ending null. The bytes 02 40 read as 0x4002, and the port is the
    // number after the colon.
    Bytes created = Status32(0);
    created.push_back(0x02);
    created.push_back(0x40);
    const std::string address = "127.0.0.1:15200";
    created.insert(created.end(), address.begin(), address.end() + 1);
    Deliver(*screen, kLobbyGroupCreated, created);
    // The entry is listed once the group exists, before its room info is published. Its closed
    // flag comes from the password "pw" given above.
    const lobby::RoomEntry* entry = client->Rooms().Find("a-b");
    ASSERT_NE(entry, nullptr) << "listed under the published name";
    EXPECT_STREQ(entry->description.Text(), "x-y");
    EXPECT_EQ(entry->groupId, 0x4002);
    EXPECT_EQ(entry->server.GetPort(), 15200);
    EXPECT_EQ(entry->closed, 1);
    EXPECT_EQ(Lines(*screen), Texts({"CreatingRoom", "CreatedRoom", "RegisteringRoom"}));

    // Joining the new closed room right after making it asks for no password.
    Deliver(*screen, kLobbyRoomInfoPublished, Status32(0));
    EXPECT_EQ(screenServices.password, nullptr);
    EXPECT_STREQ(chat->LookupName(), "a-b");
    // The address parsed from the reply is the one the join uses, so the port is 15200 and not the
    // 9 of the rooms added by hand.
    EXPECT_EQ(chat->ServerAddress().GetPort(), 15200);
}

TEST_F(StatusScreens, ACreatedRoomReplyWithAnUnendedAddressIsReadInsideThePayload) {
    auto* screen = Started<lobby::QenChatStatus>();
    screen->CreateRoom("Den", "", "");
    Bytes created = Status32(0);
    // With the status this makes nine bytes: the id 0x4003 and the text "127" without an ending
    // null. The reader has to stop at the payload's length, and the room is still listed with its
    // id.
    created.insert(created.end(), {0x03, 0x40, '1', '2', '7'});
    Deliver(*screen, kLobbyGroupCreated, created);
    const lobby::RoomEntry* entry = client->Rooms().Find("Den");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->groupId, 0x4003);
}

TEST_F(StatusScreens, AClosedRoomAsksForItsPasswordAndJoinsWithIt) {
    AddRoom("Vault", 4, 1, 0, 1);
    auto* screen = Started<lobby::QenChatStatus>();
    // Emptied first, so that the check after the request proves that no join began.
    chat->SetLookupName("");
    screen->JoinRoomNamed("Vault");
    EXPECT_EQ(screenServices.lines.back(), "run qenroompassword.con");
    lobby::QenRoomPasswordPrompt* prompt = screenServices.password;
    ASSERT_NE(prompt, nullptr);
    EXPECT_STREQ(chat->LookupName(), "") << "no connection before the password";
    EXPECT_STREQ(screen->WaitingRoom(), "Vault");

    // The prompt was made without controls, so the masked field it reads by name is added here.
    Add(prompt, "edittext 6 0 0 (((txtPassword 0 0 100 20 24 32 48 0 1 1 0 1)hel_11pt_gray_general_text () 0 4 4 "
                "1)0 31)");
    auto* field = dynamic_cast<EditTextControl*>(prompt->FindControl("txtPassword"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->masked, 1);
    const std::string typed = "open sesame";
    // The text has 11 characters and needs a twelfth place for the ending null, hence greater and
    // not equal.
    ASSERT_GT(field->buffer.size(), typed.size());
    std::copy(typed.begin(), typed.end() + 1, field->buffer.begin());
    // Closed by hand, so that the last check can show that joining opened it.
    chat->CloseGate();
    // The answer travels from the prompt to the waiting screen when SessionTest::Deliver runs. The
    // password is then kept in the entry's third field and in the chat room.
    prompt->Submit();
    SessionTest::Deliver();
    EXPECT_STREQ(client->Rooms().Find("Vault")->third.Text(), "open sesame");
    EXPECT_STREQ(chat->Password(), "open sesame");
    EXPECT_STREQ(chat->LookupName(), "Vault");
    EXPECT_GT(chat->EventLimit(), chat->EventCounter()) << "the gate opened again";
}

TEST_F(StatusScreens, ACancelledRoomPasswordCancelsTheScreenAndARoomGoneMeanwhileIsNotFound) {
    AddRoom("Vault", 4, 1, 0, 1);
    auto* screen = Started<lobby::QenChatStatus>();
    screen->JoinRoomNamed("Vault");
    ASSERT_NE(screenServices.password, nullptr);
    // Cancelling the prompt also ends the screen that waits for it, so the recorder gets 7 once
    // for each before the cancel code.
    screenServices.password->HandleMessage(lobby::kRoomPasswordCancel, 0, 0);
    SessionTest::Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, 7, kCancel})) << "the prompt, then the screen";
    EXPECT_EQ(chat->next, nullptr);

    recorder->codes.clear();
    screen = Started<lobby::QenChatStatus>();
    screen->JoinRoomNamed("Vault");
    // The room goes while the prompt is open. The waiting screen has kept a name, not an entry,
    // and looks it up again on the answer, so it reports the room as not found.
    client->Rooms().Clear();
    screenServices.password->Submit();
    SessionTest::Deliver();
    EXPECT_EQ(screenServices.prompts.back(), LookupString("RoomNotFound"));
}

TEST_F(StatusScreens, CancellingTheChatScreenClosesTheGateAndLeavesAnUnregisteredRoom) {
    AddRoom("Cellar", 3);
    auto* screen = Started<lobby::QenChatStatus>();
    screen->JoinRoomNamed("Cellar");
    // The join has made a connection but no registration has been answered, so cancelling has to
    // drop that connection as well as end the screen.
    ASSERT_TRUE(chat->Connection());
    screen->HandleMessage(kStatusCancelCode, 0, 0);
    SessionTest::Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kCancel}));
    EXPECT_EQ(chat->EventLimit(), chat->EventCounter());
    EXPECT_FALSE(chat->Connection()) << "disconnected";
    EXPECT_EQ(chat->next, nullptr);
}

TEST_F(StatusScreens, AScreenClosedWhileListeningLeavesNoListenerBehind) {
    auto* screen = Started<lobby::QenChatStatus>();
    EXPECT_EQ(chat->next, screen);
    // The screen is popped without any cancel message, so its own closing has to unlink it;
    // TearDown depends on this.
    fake->stack.Pop(false);
    EXPECT_EQ(chat->next, nullptr);
}

TEST_F(StatusScreens, ThePasswordChangeLogsInThenReportsTheChangeOrItsError) {
    auto* change = Open<lobby::QenChgPassStatus>();
    // This screen takes the new password and listens on the client instead of the chat room. Its
    // first line appears at once, without the login's delay.
    change->Start("fresh", client, recorder.get(), kSuccess, kCancel, kFailure);
    EXPECT_EQ(client->next, change);
    EXPECT_EQ(Lines(*change), Texts({"GettingServerList"}));
    // A login the service refused is reported as the login screen reports it.
    Deliver(*change, lobby::kLobbyLoggedIn, Status32(-1507));
    EXPECT_EQ(screenServices.prompts, std::vector<std::string>{LookupString("InvalidLogin")});
    // The refused login did not end the screen, so it still handles this answer. The notices add
    // up, hence the look at the last one.
    Deliver(*change, kLobbyDirectoryRead, {}, DirectoryOp(-2));
    EXPECT_EQ(screenServices.prompts.back(), LookupString("NoQueryServerListConn"));
    // No change has succeeded, so no password may have been remembered.
    EXPECT_TRUE(screenServices.remembered.empty());

    change->HandleMessage(kStatusCancelCode, 0, 0);
    SessionTest::Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kCancel}));
    EXPECT_EQ(client->next, nullptr);
    EXPECT_EQ(chat->EventLimit(), chat->EventCounter()) << "the chat room's gate is closed";
}

TEST_F(StatusScreens, ARejectedVersionEndsThePasswordChangeWithThePatchOffer) {
    Settings({{"VESK3-1-ValidVersions", "1.0;"}});
    auto* change = Open<lobby::QenChgPassStatus>();
    change->Start("fresh", client, recorder.get(), kSuccess, kCancel, kFailure);
    // With no message of the day to wait for, the directory answer leads straight to the same two
    // events that the login sends after its message.
    Deliver(*change, kLobbyDirectoryRead, {}, DirectoryOp(0));
    EXPECT_EQ(screenServices.events, (std::vector<uint32_t>{7, 25}));
    EXPECT_EQ(client->next, nullptr);
}

} // namespace
