// The online login, change-password and hub screens, built from their shipped
// scripts, against the test service on loopback: the login with the
// preferences' account, the checks of a new password, what each screen tells
// its owner, and the hub's members, chat, children, session start, leaving
// and lost connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SessionTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/display/tests/Golden.h"
#include "game/app/Prompts.h"
#include "game/app/SessionStart.h"
#include "game/data/ChatWindow.h"
#include "game/data/CheckedFormat.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"
#include "game/data/TwoPartList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyInstall.h"
#include "net/lobby/OnlineFrontEnd.h"
#include "net/lobby/QenLobbyChatPrompt.h"
#include "net/lobby/QenLoginScreens.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenStatusScreens.h"
#include "net/lobby/tests/LobbyPeer.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/services/GetCertOp.h"
#include "online/testservice/Standard.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/OptionScreens.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/TextControl.h"

namespace {

using QenAPI::SmartPtr;
using namespace lobby_test;
using namespace session_test;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A screen the hub opens, recording what the hub gives it.
class ChildScreen : public EPrompt, public lobby::HubChildScreen {
public:
    ChildScreen() : EPrompt(nullptr, 0, nullptr, GameSize{64, 64}, 0, 0) {}
    // The hub is expected to call this on each screen it opens. Owner and code are kept apart so
    // that a test can check both.
    void SetHubOwner(const RegisteredObject* hub, uint32_t code) override {
        owner = hub;
        resultCode = code;
        ++owned;
    }
    void AttachHostedGames(::QenRoom& room) override { attached = &room; }
    const RegisteredObject* owner = nullptr;
    // The start value is one the tests never expect from the hub, so a code of 0 that was handed
    // over can be told from no call at all.
    uint32_t resultCode = 99;
    int owned = 0;
    ::QenRoom* attached = nullptr;
};

// The session services over the test's prompt stack: "run X.con" builds the shipped script's screen.
class FrontServices : public FakeServices {
public:
    // The three hooks tie the services to the fixture's prompt stack and are filled in by SetUp.
    // An empty runScript is tolerated, but push and top are called without a check and must be set
    // first.
    std::function<EPrompt*(const std::string&)> runScript;
    std::function<void(PromptBase*)> push;
    std::function<PromptBase*()> top;
    std::string onlineName = "tester";
    // FakeFrontEnd writes into the same log, so the order between application events and its own
    // calls can be checked in one list.
    std::vector<std::string> log;
    std::vector<std::string> pushedTexts;

    std::string OnlineUserName() override { return onlineName; }
    void ExecuteCommand(const char* line) override {
        // The base class sees the line first, so it is recorded even when no script follows from
        // it.
        FakeServices::ExecuteCommand(line);
        const std::string text = line;
        // Only lines that begin with "run " open a screen. "run qenhq.con" leads to the script
        // name "qenhq.con".
        if (text.rfind("run ", 0) == 0 && runScript) runScript(text.substr(4));
    }
    void PushPrompt(PromptBase* prompt) override {
        // The text of a message prompt is noted before the prompt is handed on. Other kinds of
        // prompt are pushed without a note.
        if (auto* okay = dynamic_cast<OkayPrompt*>(prompt)) pushedTexts.emplace_back(okay->Text());
        push(prompt);
    }
    PromptBase* TopPrompt() override { return top(); }
    // The event is only written down, as decimal text such as "7". Nothing is closed by it, so a
    // test that needs the screen gone pops it by hand.
    void PostAppEvent(uint32_t code) override {
        FakeServices::PostAppEvent(code);
        log.push_back(std::to_string(code));
    }
    void PostAppRecord(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size) override {
        // The code is logged just like a plain event, and the record then moves on to the base
        // class, where the tests find it in records.
        log.push_back(std::to_string(code));
        FakeServices::PostAppRecord(code, std::move(record), size);
    }
};

class FakeFrontEnd : public OnlineFrontEnd {
public:
    std::string OnlinePassword() override { return password; }
    // Unlike an event of code 7, this removes the top screen at once, and the log shows it as
    // "pop".
    void PopPromptNow() override {
        log->push_back("pop");
        pop();
    }
    void OpenMenuScreen() override { log->push_back("menu"); }
    void LaunchAccountTool() override { log->push_back("account tool"); }
    std::string password = "test";
    // Points to the log of FrontServices. It is null until SetUp sets it, and the calls that write
    // to it do not check.
    std::vector<std::string>* log = nullptr;
    std::function<void()> pop;
};

class FrontEnd : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The service's threads and sockets need a clock that moves: real time, or, where the display must
        // stay (a reset drops it), the frozen clock stepping with every read.
        if (keepDisplay)
            plat::headless::SetClockReadStep(1);
        else
            plat::headless::Reset();
        // The library's threads start on the clock they keep.
        core.emplace(true, true, false);
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "VESK");
        // The installers run before the first screen is opened, as the scripts name the lobby's
        // and the option screens' prompts by their types.
        InstallLobby();
        InstallOptionScreens();
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        SetSessionServices(&front);
        // From here on the services, the front end and the tests all work on the same prompt
        // stack. The lambdas hold the fixture, which outlives every call to them.
        front.runScript = [this](const std::string& name) { return RunScript(name); };
        front.push = [this](PromptBase* prompt) { fake->PushPrompt(prompt); };
        front.top = [this] { return fake->stack.Top(); };
        frontEnd.log = &front.log;
        frontEnd.pop = [this] { fake->stack.Pop(false); };
        // Installed after its log and pop are set, since its methods use both unchecked.
        SetOnlineFrontEnd(&frontEnd);
        SetMessagePromptMakers(
            [](const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t code,
               const char* font) -> PromptBase* { return new OkayPrompt(owner, text, pausing, code, font); },
            nullptr);

        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        // The folder is remembered before it is changed, so that TearDown can go back to it.
        folder_ = plat::GetCurrentDirectory();
        // The temporary folder becomes the current one, so relative names such as vesk.ini lead to
        // this test's own files.
        ASSERT_TRUE(plat::SetCurrentDirectory(gameFolder.path()));
        // The key file is the test service's own, so that what this service signs can be checked
        // against it.
        gameFolder.Write("data/kver.pub", ReadFile(VESK_TESTSERVICE_DATA "/kver.pub"));
        // Written only after the service has started, since the entry needs the port of its "dir"
        // instance.
        gameFolder.Write("vesk.ini", "[DirectoryServers]\nServer1=127.0.0.1:" +
                                         std::to_string(service.Port(service.FindInstance("dir"))) + "\n");
    }
    void TearDown() override {
        // The screens go first, while the tables, services and lobby client they may use still
        // exist.
        while (fake->stack.Top())
            fake->stack.Pop(false);
        // Messages left by the closing screens are handled now, before the objects behind them are
        // taken away.
        Deliver();
        ContainerControl::DestroySharedChat(true);
        // The client and the peer give up their connections before the library stops, and the
        // service they talk to stops after that.
        lobby::LobbyClient::ReleaseInstance();
        peer.reset();
        core->Stop();
        service.Stop();
        plat::SetCurrentDirectory(folder_);
        SetOnlineFrontEnd(nullptr);
        SetMessagePromptMakers(nullptr, nullptr);
        // Undoes the stepping clock of the tests that keep the display. For the others it changes
        // nothing.
        plat::headless::SetClockReadStep(0);
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }

    // The shipped script's screen, pushed; its controls as "promptctrl" adds them.
    EPrompt* RunScript(const std::string& name) {
        std::ifstream in(std::string(VESK_DATA_DIR) + "/" + name);
        EPrompt* prompt = nullptr;
        std::string line;
        // Only "prompt" and "promptctrl" lines are acted on; other lines of the script are passed
        // over. A control line before the first prompt is ignored as well, because there is
        // nothing to add it to.
        while (std::getline(in, line)) {
            // Scripts with Windows line ends leave a carriage return after getline, which would
            // otherwise become part of the last word.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("prompt ", 0) == 0) {
                prompt = Open(line.substr(7).c_str());
                if (!prompt) ADD_FAILURE() << name << ": " << line;
            } else if (line.rfind("promptctrl ", 0) == 0 && prompt) {
                // Drops the word, its space and the opening bracket, 12 characters in all, and the
                // closing bracket at the end. "promptctrl (abc)" is 16 long, so 3 characters are
                // taken from position 12: "abc".
                const std::string control = line.substr(12, line.size() - 13);
                if (!Add(prompt, control.c_str())) ADD_FAILURE() << name << ": " << control;
            }
        }
        // The failure is noted without stopping, so a null can come back and callers must check
        // it.
        if (!prompt) ADD_FAILURE() << "no screen in " << name;
        return prompt;
    }
    template <class T> T* Script(const char* name) {
        auto* screen = dynamic_cast<T*>(RunScript(name));
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. Each test
        // therefore asserts the pointer itself.
        EXPECT_NE(screen, nullptr) << name;
        return screen;
    }
    void Post(const RegisteredObject* target, uint32_t code, const std::string& text = "") {
        // An empty text sends the bare code with no block. With a text the target has to be a
        // prompt, since the notification is sent through the cast below.
        if (text.empty())
            PromptBase::PostTo(target, code);
        else
            PostPromptNotify(dynamic_cast<const PromptBase*>(target), code, text.c_str());
        Deliver();
    }
    // Null when the screen has no such control or when it is not an edit field.
    static EditTextControl* Field(EPrompt* screen, const char* name) {
        return dynamic_cast<EditTextControl*>(screen->FindControl(name));
    }
    bool Ran(const std::string& line) const {
        return std::find(front.lines.begin(), front.lines.end(), line) != front.lines.end();
    }
    // Repeats the step until the condition holds, in real time.
    static bool Until(const std::function<bool()>& condition, const std::function<void()>& step) {
        // The step runs before the first check. With 5000 rounds and 2 milliseconds of sleep in
        // each, it gives up after ten seconds or somewhat more.
        for (int i = 0; i < 5000; ++i) {
            step();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last look after the final sleep, since a background thread may have met the
        // condition meanwhile.
        return condition();
    }
    QenAPI::IPAddr Addr(const char* name) { return QenAPI::test::Loopback(service.Port(service.FindInstance(name))); }

    // The lobby client, logged in as "tester", in the group "Cellar" with a second member "peer".
    lobby::QenChatRoom* InRoomWithPeer() {
        // The client is logged in directly through its own authentication context, without the
        // login screens, so the hub's tests do not depend on them.
        lobby::LobbyClient::CreateInstance();
        lobby::LobbyClient* client = lobby::LobbyClient::Instance();
        SmartPtr<QenAPI::AuthContext> auth = client->RoomAuthContext();
        SmartPtr<QenAPI::ServerContext> servers(new QenAPI::ServerContext);
        servers->AddAddress(Addr("auth"));
        servers->MarkShuffled();
        auth->SetServerContext(servers);
        auth->SetUserName(u"tester");
        auth->SetPassword(u"test");
        SmartPtr<QenAPI::GetCertOp> login(new QenAPI::GetCertOp(auth));
        // Blocks until the login has ended. The status is printed on failure, as nothing after it
        // can work without the login.
        EXPECT_TRUE(login->RunBlock(15000)) << login->GetStatus();
        peer = std::make_unique<LobbyPeer>();
        peer->connection->Connect(Addr("chat"), 30000);
        EXPECT_EQ(peer->StatusOf(kLobbyConnected), 0);
        peerId = peer->Register(u"peer");
        // The peer makes the group and is therefore already in it when the client arrives.
        peer->connection->CreateGroup(lobby::kNoGroup, u"Cellar", u"", 256, 0, 1, 0x603, peer->Post(PostGroupCreated));
        const Seen* created = peer->Await(kLobbyGroupCreated);
        // The group id is in payload bytes 4 and 5, low byte first: 0x02 and 0x01 give 0x0102,
        // which is 258. Without an answer, or with one shorter than 6 bytes, the id is 0.
        const uint16_t group =
            created && created->payload.size() >= 6 ? created->payload[4] | created->payload[5] << 8 : 0;
        // The client gets a room entry with the new group's id and server. Its name has to equal
        // the lookup name set below, which is how the chat room is tied to this group.
        auto* entry = new lobby::RoomEntry;
        entry->name = Str("Cellar");
        entry->groupId = group;
        entry->server = Addr("chat");
        client->Rooms().Append(entry);
        lobby::QenChatRoom* chat = client->TheChatRoom();
        chat->SetLookupName("Cellar");
        chat->SetName("Cellar");
        chat->Connect(Addr("chat"), false);
        // Two clients in the count means that the client has joined and knows of the peer. Pump
        // has to be called over and over, because the client handles what the connection brings
        // only there.
        EXPECT_TRUE(Until([&] { return chat->ClientCount() == 2; }, [&] { client->Pump(); }));
        return chat;
    }
    // A chat line as the entry posts it: the text, its end, the kind and the session flag.
    void PostChatLine(EPrompt* screen, const std::string& text, int32_t kind) {
        // The hub reads the fields in exactly this order. Kind and session flag are 32-bit values
        // that follow the text.
        Bytes block = Cat(Cat(TextBytes(text), I32Bytes(kind)), I32Bytes(0));
        gEngineGlobals->dispatcher->PostObjectMessage(
            new GameMessage(screen->RegistryIndex(), screen->Serial(), lobby::kHubChatLine,
                            reinterpret_cast<uintptr_t>(block.data()), block.size(), 1));
        // The message is delivered before the method returns, while the local block still exists.
        Deliver();
    }

    // Made in SetUp and not with the fixture, because its threads must start after the clock has
    // been chosen.
    std::optional<QenAPI::QenAPICore> core;
    testservice::TestService service;
    plat::test::TempDir gameFolder;
    FrontServices front;
    FakeFrontEnd frontEnd;
    std::unique_ptr<GameTables> tables;
    std::unique_ptr<LobbyPeer> peer;
    uint16_t peerId = 0;
    // SetUp reads this to choose the clock, so a derived fixture has to set it in its constructor.
    bool keepDisplay = false;

private:
    std::string folder_;
};

// Login.

TEST_F(FrontEnd, TheLoginUsesThePreferencesAccountAndASuccessGivesWayToTheHub) {
    auto* login = Script<lobby::QenLoginPrompt>("qenlogin.con");
    ASSERT_NE(login, nullptr);
    // The password field must hide what it holds, since it is filled from the preferences.
    EXPECT_EQ(Field(login, "etxtLoginPass")->masked, 1);
    // Nothing was typed, so the name and password checked below can only come from the
    // preferences.
    Post(login, lobby::kLoginSubmit);
    lobby::LobbyClient* client = lobby::LobbyClient::Instance();
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(client->UserName().Text(), "tester");
    EXPECT_STREQ(client->Password().Text(), "test");
    auto* status = dynamic_cast<lobby::QenLoginStatus*>(fake->stack.Top());
    ASSERT_NE(status, nullptr) << "the login status screen opens over the login screen";
    // The service answers; the message of the day is read, and the service takes the account.
    auto lines = [&] {
        std::vector<std::string> out;
        // The list may be missing at first, and then there are simply no lines yet.
        if (TwoPartList* list = status->StatusList())
            for (int32_t i = 0; i < list->RowCount(); ++i)
                out.emplace_back(list->RowText(i));
        return out;
    };
    const std::string authenticated = LookupString("Authenticated");
    ASSERT_TRUE(Until(
        [&] {
            // The status lines are searched as a whole because the awaited one need not be the
            // last.
            const auto seen = lines();
            return std::find(seen.begin(), seen.end(), authenticated) != seen.end();
        },
        [&] {
            // Each round delivers the queued messages first, then answers the message of the day
            // if it is open, and then lets the status screen go on.
            Deliver();
            // The message of the day covers the status screen, and the login goes no further until
            // it is read. The test closes it and posts the code itself, in place of a click.
            if (fake->stack.Top() != status && dynamic_cast<OkayPrompt*>(fake->stack.Top())) {
                fake->stack.Pop(false);
                PromptBase::PostTo(status, lobby::kMotdRead);
            }
            status->Update();
        }));
    // Exactly one message was shown during the whole login.
    EXPECT_EQ(front.pushedTexts, std::vector<std::string>{"Welcome to the Vesk test service."});

    // The status screen's success: it closes itself (event 7), then the login screen goes at once and the hub opens.
    client->TheChatRoom()->SetName("Briefing Room");
    // A null error text and a code of 0 stand for success.
    status->Finish(nullptr, 0);
    // The status screen's event 7 is only logged here, so the test removes the screen before the
    // login screen hears of the success.
    fake->stack.Pop(false);
    // Emptied so that the log holds only what the login screen does next.
    front.log.clear();
    Deliver();
    // The login screen is popped at once and not by a queued event. An event 7 would take effect
    // only after the hub had opened on top, and would then close the hub.
    EXPECT_EQ(front.log, std::vector<std::string>{"pop"});
    EXPECT_EQ(front.lines.back(), "run qenhq.con");
    EXPECT_NE(dynamic_cast<lobby::QenLobbyChatPrompt*>(fake->stack.Top()), nullptr);
    // The hub tells which room the login entered, and the player's own lines carry the account's name.
    Deliver();
    ChatWindow* window = ChatWindow::FindShared(true);
    ASSERT_NE(window, nullptr);
    // The room is announced once, as the first line of a new chat window.
    ASSERT_EQ(window->LineCount(), 1);
    EXPECT_EQ(window->LineAt(0)->kind, 3);
    EXPECT_NE(std::string(window->LineAt(0)->text.Text()).find("Briefing Room"), std::string::npos)
        << window->LineAt(0)->text.Text();
    EXPECT_STREQ(ChatLocalName(0), "tester");
    // The names are global, so they are emptied again for the tests that follow.
    SetChatLocalNames("", "");
}

TEST_F(FrontEnd, BackReleasesTheClientSoTheNextLoginMakesANewOne) {
    auto* login = Script<lobby::QenLoginPrompt>("qenlogin.con");
    ASSERT_NE(login, nullptr);
    // Reached from the LAN entrance, the game is set up for online play all the same.
    front.setup.lan = 1;
    // Run a second time by hand, since the setup was changed only after the screen had been
    // pushed.
    login->OnPushed();
    EXPECT_EQ(front.setup.lan, 0);
    EXPECT_EQ(front.setup.multiplayer, 1);
    // The Log In button's variable submits the screen.
    int32_t pressed = 1;
    // Setting the variable to 1 is what a press of the button does. The screen reacts without
    // being sent a code.
    ExchangePromptVar("qenlogin.gobtn", PromptVarSlot::Integer(&pressed));
    Deliver();
    ASSERT_NE(lobby::LobbyClient::Instance(), nullptr);
    // A mark on the first client. Comparing pointers would not do, because a new client may be
    // given the same address.
    lobby::LobbyClient::Instance()->PreferredRoomName() = Str("first");
    while (fake->stack.Top() != login)
        fake->stack.Pop(false);
    // The client is gone after this, so any pointer to it taken earlier must not be used.
    Post(login, lobby::kLoginBack);
    EXPECT_EQ(lobby::LobbyClient::Instance(), nullptr);
    // One event 7 and nothing else: the screen closes by the queued event, not by an immediate
    // pop.
    EXPECT_EQ(front.log, std::vector<std::string>{"7"});
    Post(login, lobby::kLoginSubmit);
    ASSERT_NE(lobby::LobbyClient::Instance(), nullptr);
    EXPECT_TRUE(lobby::LobbyClient::Instance()->PreferredRoomName().IsEmpty()) << "a new client";

    Post(login, lobby::kLoginNewAccount);
    EXPECT_EQ(front.log.back(), "account tool");
}

TEST_F(FrontEnd, TheChangePasswordScreenStartsWithTheAccountAndItsOldPasswordMasked) {
    const struct {
        const char* online;
        const char* shown;
    } cases[] = {{"tester", "tester"}, {"", "Lan"}};
    // The LAN name appears only in the second case, where the online name is empty.
    front.lanName = "Lan";
    for (const auto& c : cases) {
        front.onlineName = c.online;
        auto* login = Script<lobby::QenLoginPrompt>("qenlogin.con");
        ASSERT_NE(login, nullptr);
        // The screen to open is named by the text sent with the code, as the button's script does
        // it.
        Post(login, lobby::kLoginChangePassword, "run qenchgpass.con");
        auto* screen = dynamic_cast<lobby::QenChgPassPrompt*>(fake->stack.Top());
        ASSERT_NE(screen, nullptr) << c.online;
        EXPECT_TRUE(screen->HasAllFields());
        EXPECT_STREQ(Field(screen, "etxtQenUser")->Buffer(), c.shown) << c.online;
        // The old password is filled in from the front end's stored one, so the user does not have
        // to type it.
        EXPECT_STREQ(Field(screen, "etxtOldPass")->Buffer(), "test");
        for (const char* name : {"etxtOldPass", "etxtNewPass", "etxtNewPassVer"})
            EXPECT_EQ(Field(screen, name)->masked, 1) << name;
        // Two screens are open, the change-password screen and the login screen under it, and both
        // go before the next round.
        fake->stack.Pop(false);
        fake->stack.Pop(false);
    }
}

TEST_F(FrontEnd, ANewPasswordMustBeTypedTheSameTwiceAndHaveThreeCharacters) {
    // The comparison comes before the length. "a" and "b" are both too short but are refused as
    // different, while "ab" twice is refused as too short. Case counts, so "Abc" and "abc" differ,
    // and three characters are enough.
    const struct {
        const char* typed;
        const char* again;
        const char* refusal; // null: the change starts
    } cases[] = {
        {"abc", "abc", nullptr},          {"ab", "ab", "PasswordTooShort"},
        {"", "", "PasswordTooShort"},     {"Abc", "abc", "PasswordsDontMatch"},
        {"a", "b", "PasswordsDontMatch"},
    };
    for (const auto& c : cases) {
        // Both records are emptied each round, so the checks see only what this pair of passwords
        // caused.
        front.prompts.clear();
        front.lines.clear();
        auto* screen = Script<lobby::QenChgPassPrompt>("qenchgpass.con");
        ASSERT_NE(screen, nullptr);
        // Gives the screen its owner, the codes for a changed and an unchanged password, and the
        // account with its old password.
        screen->Setup(recorder.get(), 1, 2, "tester", "test");
        lobby::SetEditText(*Field(screen, "etxtNewPass"), c.typed);
        lobby::SetEditText(*Field(screen, "etxtNewPassVer"), c.again);
        int32_t pressed = 1;
        ExchangePromptVar("qenchangepassword.gobtn", PromptVarSlot::Integer(&pressed));
        if (c.refusal) {
            EXPECT_EQ(front.prompts, std::vector<std::string>{LookupString(c.refusal)}) << c.typed << "/" << c.again;
            // The refusal belongs to the screen, which therefore has to stay open beneath it.
            EXPECT_EQ(front.promptOwners.back(), screen);
            EXPECT_FALSE(Ran("run qenchgpassstatus.con")) << "nothing is sent";
            EXPECT_EQ(fake->stack.Top(), screen) << "the screen stays";
        } else {
            EXPECT_TRUE(front.prompts.empty());
            EXPECT_TRUE(Ran("run qenchgpassstatus.con"));
            EXPECT_NE(dynamic_cast<lobby::QenChgPassStatus*>(fake->stack.Top()), nullptr);
            ASSERT_NE(lobby::LobbyClient::Instance(), nullptr);
            EXPECT_STREQ(lobby::LobbyClient::Instance()->UserName().Text(), "tester");
            // The client logs in with the old password; the new one must not take its place before
            // the service has accepted it.
            EXPECT_STREQ(lobby::LobbyClient::Instance()->Password().Text(), "test");
        }
        // Clears the accepted and the refused case alike, whether a status screen was opened or
        // not.
        while (fake->stack.Top())
            fake->stack.Pop(false);
    }

    // Without its four fields the screen checks nothing and sends nothing.
    front.prompts.clear();
    front.lines.clear();
    // Opened from a bare prompt line, so it has no controls at all.
    auto* bare = Open("QenChgPassPrompt bare 0 0 0 100 100 0");
    auto* partial = dynamic_cast<lobby::QenChgPassPrompt*>(bare);
    ASSERT_NE(partial, nullptr);
    // Called directly, as a screen without controls has no button to press.
    partial->Submit();
    EXPECT_TRUE(front.prompts.empty());
    EXPECT_TRUE(front.lines.empty());
}

TEST_F(FrontEnd, TheChangePasswordScreenClosesAndTellsItsOwnerHowItEnded) {
    // Only the first two codes end the screen: the owner is told the matching result and one event
    // 7 closes it. When the status screen was cancelled or failed, the owner hears nothing and the
    // screen stays for another try.
    const struct {
        uint32_t code;
        std::vector<uint32_t> told;
        std::vector<std::string> events;
    } cases[] = {
        {lobby::kChgPassCancel, {lobby::kLoginPasswordUnchanged}, {"7"}},
        {lobby::kChgPassChanged, {lobby::kLoginPasswordChanged}, {"7"}},
        {lobby::kChgPassStatusCancelled, {}, {}},
        {lobby::kChgPassStatusFailed, {}, {}},
    };
    for (const auto& c : cases) {
        recorder->codes.clear();
        front.log.clear();
        auto* screen = Script<lobby::QenChgPassPrompt>("qenchgpass.con");
        ASSERT_NE(screen, nullptr);
        // The first code is for a changed password and the second for an unchanged one. Swapping
        // them would make the login screen reload at the wrong time.
        screen->Setup(recorder.get(), lobby::kLoginPasswordChanged, lobby::kLoginPasswordUnchanged, "tester", "test");
        Post(screen, c.code);
        EXPECT_EQ(recorder->codes, c.told) << c.code;
        EXPECT_EQ(front.log, c.events) << c.code;
        // Needed in each round, also after an event 7, because that event is only logged.
        fake->stack.Pop(false);
    }

    // Told of a change, the login screen shows the new password, so that its next Log In does not put the old
    // one back.
    auto* login = Script<lobby::QenLoginPrompt>("qenlogin.con");
    ASSERT_NE(login, nullptr);
    lobby::SetEditText(*Field(login, "etxtLoginPass"), "test");
    // The stored password changes behind the open login screen, so the field and the preferences
    // now differ.
    frontEnd.password = "fresh1";
    // An unchanged password leaves the field alone, even though the stored one is different. Only
    // the changed code makes the screen read it again.
    Post(login, lobby::kLoginPasswordUnchanged);
    EXPECT_STREQ(Field(login, "etxtLoginPass")->Buffer(), "test");
    Post(login, lobby::kLoginPasswordChanged);
    EXPECT_STREQ(Field(login, "etxtLoginPass")->Buffer(), "fresh1");
}

// The hub.

TEST_F(FrontEnd, TheHubShowsTheMembersAnnouncesTheRoomAndSendsLinesTheServiceDelivers) {
    lobby::QenChatRoom* chat = InRoomWithPeer();
    auto* hub = Script<lobby::QenLobbyChatPrompt>("qenhq.con");
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(hub->Members(), nullptr);
    ASSERT_NE(hub->ChatContainer(), nullptr);
    // The list is full as soon as the hub opens, because both members were in the room before.
    ASSERT_EQ(hub->Members()->GetItemCount(), 2);
    EXPECT_STREQ(hub->Members()->GetItemText(0), "peer");
    EXPECT_STREQ(hub->Members()->GetItemText(1), "tester");
    // A row past the end gives an empty text.
    EXPECT_STREQ(hub->Members()->GetItemText(2), "");

    Post(hub, lobby::kHubAnnounceRoom);
    ChatWindow* window = ChatWindow::FindShared(true);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(window->LineCount(), 1);
    char expected[256];
    // The expected line is built from the same table entry as the hub's, so the test holds for any
    // wording.
    CheckedFormat(expected, sizeof expected, LookupString("NET_ME_ENTER_ROOM"), {"Cellar"});
    // The announcement is looked for at the end of the window, since other lines may come before
    // it.
    EXPECT_STREQ(window->LineAt(window->LineCount() - 1)->text.Text(), expected);
    EXPECT_EQ(hub->Members()->FirstRow(), 0);

    // The service puts the sender's client id in front of each line it delivers, and here the
    // sender is the hub's own client.
    const Bytes from = U16Bytes(chat->OwnClientId());
    PostChatLine(hub, "hi all", 0);
    PostChatLine(hub, "hi action", 2);
    PostChatLine(hub, "peer hello there", 1);
    // After the sender's id comes one byte for the kind, then the text. Kind 1 arrives as 1, while
    // kinds 0 and 2 both arrive as 0, so "hi action" looks to the peer like an ordinary line.
    const Bytes seen[] = {Cat(Cat(from, {0}), TextBytes("hi all")), Cat(Cat(from, {0}), TextBytes("hi action")),
                          Cat(Cat(from, {1}), TextBytes("peer hello there"))};
    for (const Bytes& line : seen) {
        const Seen* got = peer->Await(kLobbyChat);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->payload, line);
    }
}

// Leave and the Okay of the lost connection end the online lobby alike; each on a service of its own.
class LeavingTheHub : public FrontEnd, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LeavingTheHub, EndsTheOnlineLobby) {
    const uint32_t code = GetParam();
    lobby::QenChatRoom* chat = InRoomWithPeer();
    // Taken now, because leaving releases the client and the chat room must not be used after
    // that.
    const uint16_t ownId = chat->OwnClientId();
    auto* hub = Script<lobby::QenLobbyChatPrompt>("qenhq.con");
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(ChatWindow::FindShared(true), nullptr);
    // Emptied so that the log holds only what leaving causes.
    front.log.clear();
    Post(hub, code);
    EXPECT_EQ(ChatWindow::FindShared(true), nullptr);
    EXPECT_EQ(lobby::LobbyClient::Instance(), nullptr);
    // The menu is opened before the event that closes the hub, so the order matters here as well
    // as the content.
    EXPECT_EQ(front.log, (std::vector<std::string>{"menu", "7"}));
    // The peer's view proves that the room was really left on the service and not just dropped
    // locally.
    const Seen* left = peer->Await(kLobbyClientLeft);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->payload, U16Bytes(ownId)) << "the service saw the chat room leave";
}

// Each value runs as a test of its own with a new fixture, because the first departure already
// releases the client.
INSTANTIATE_TEST_SUITE_P(LeaveAndLostOkay, LeavingTheHub,
                         ::testing::Values(lobby::kHubLeave, lobby::kHubConnectionLostOkay));

TEST_F(FrontEnd, ALostRoomIsToldOncePerOpeningOfTheHub) {
    InRoomWithPeer();
    auto* hub = Script<lobby::QenLobbyChatPrompt>("qenhq.con");
    ASSERT_NE(hub, nullptr);
    hub->OnPushed();
    // With the room still connected, repeated updates must not open a notice.
    for (int i = 0; i < 20; ++i)
        hub->Update();
    EXPECT_TRUE(front.pushedTexts.empty()) << "a registered room is no news";
    // The connection is cut from the service's side, which the hub can notice only through its own
    // updates.
    service.CloseConnections(service.FindInstance("chat"));
    const std::vector<std::string> once{LookupString("LostQenConn")};
    ASSERT_TRUE(Until([&] { return !front.pushedTexts.empty(); }, [&] { hub->Update(); }));
    auto* notice = dynamic_cast<OkayPrompt*>(fake->stack.Top());
    ASSERT_NE(notice, nullptr);
    // Closed from above instead of answered: still only once.
    fake->stack.Pop(false);
    // The connection is still lost during these updates, so only the hub's memory of having told
    // it keeps a second notice away.
    for (int i = 0; i < 20; ++i)
        hub->Update();
    EXPECT_EQ(front.pushedTexts, once);
    // Opened anew, the hub tells it again.
    hub->OnPushed();
    hub->Update();
    // The record was not emptied, so 2 means one notice for each opening.
    EXPECT_EQ(front.pushedTexts.size(), 2u);
}

TEST_F(FrontEnd, TheScreensTheHubOpensReportToIt) {
    lobby::QenChatRoom* chat = InRoomWithPeer();
    auto* hub = Script<lobby::QenLobbyChatPrompt>("qenhq.con");
    ASSERT_NE(hub, nullptr);
    ChildScreen* child = nullptr;
    // From here on every script but the hub's own opens a ChildScreen, which records what the hub
    // hands over. The hub itself was already built from its real script.
    front.runScript = [&](const std::string& name) -> EPrompt* {
        if (name == "qenhq.con") return RunScript(name);
        child = new ChildScreen;
        fake->PushPrompt(child);
        return child;
    };
    // Any screen gets the hub as its owner, but only the hosted games get the start code and the
    // room. For them no text and "0" both lead to the default "run qencallup.con", while a given
    // line is run as it is.
    const struct {
        uint32_t code;
        std::string text;
        std::string ran;
        uint32_t resultCode;
        bool games;
    } cases[] = {
        {lobby::kHubRunScreen, "run qenrooms.con", "run qenrooms.con", 0, false},
        {lobby::kHubHostedGames, "run mygames.con", "run mygames.con", lobby::kHubStartSession, true},
        {lobby::kHubHostedGames, "", "run qencallup.con", lobby::kHubStartSession, true},
        {lobby::kHubHostedGames, "0", "run qencallup.con", lobby::kHubStartSession, true},
    };
    for (const auto& c : cases) {
        // Reset so that the check below fails if this round opens no screen.
        child = nullptr;
        Post(hub, c.code, c.text);
        EXPECT_EQ(front.lines.back(), c.ran) << c.code << " " << c.text;
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->owner, hub);
        EXPECT_EQ(child->resultCode, c.resultCode);
        // Compared as the base type that AttachHostedGames takes.
        EXPECT_EQ(child->attached, c.games ? static_cast<::QenRoom*>(chat) : nullptr);
        fake->stack.Pop(false);
    }
}

TEST_F(FrontEnd, APreparedGameClosesTheHubAndStartsTheSessionWithItsRecord) {
    auto* hub = Script<lobby::QenLobbyChatPrompt>("qenhq.con");
    ASSERT_NE(hub, nullptr);
    auto record = std::make_unique<SessionStartParams>();
    std::strcpy(record->gameName, "Raid");
    record->firstLink = TransportRef<NetTransport>::Adopt(new RecordingLink);
    // Kept to show later that the very same link arrives, not a copy.
    NetTransport* link = record->firstLink.get();
    // The pointer is turned into its AppEventRecord base before it becomes a number, because the
    // receiver turns it back into that type. The flag in the size marks it as a record and not as
    // a block of bytes.
    gEngineGlobals->dispatcher->PostObjectMessage(
        new GameMessage(hub->RegistryIndex(), hub->Serial(), lobby::kHubStartSession,
                        reinterpret_cast<uintptr_t>(static_cast<AppEventRecord*>(record.get())),
                        kOwnedRecordFlag | sizeof(SessionStartParams), 0));
    // A plain block is no record.
    const int32_t word = 1;
    // This one has no record flag, so its 4 bytes must not be read as a pointer or start a second
    // session.
    gEngineGlobals->dispatcher->PostObjectMessage(new GameMessage(
        hub->RegistryIndex(), hub->Serial(), lobby::kHubStartSession, reinterpret_cast<uintptr_t>(&word), 4, 1));
    Deliver();
    // Two messages were sent but only one pair of codes follows: 7 closes the hub and then 21
    // carries the record.
    EXPECT_EQ(front.log, (std::vector<std::string>{"7", "21"}));
    ASSERT_EQ(front.records.size(), 1u);
    auto* started = dynamic_cast<SessionStartParams*>(front.records[0].get());
    ASSERT_NE(started, nullptr);
    EXPECT_STREQ(started->gameName, "Raid");
    EXPECT_EQ(started->firstLink.get(), link);
    // The test still owns the emptied record. The hub moved its contents into the one it passed
    // on.
    EXPECT_EQ(record->firstLink.get(), nullptr) << "the session holds the link now";
}

TEST_F(FrontEnd, WithoutAMemberListOrAClientTheHubsCodesDoNothing) {
    // The hub comes from a bare prompt line and no lobby client was created, so both the controls
    // and the connection are absent.
    auto* hub = dynamic_cast<lobby::QenLobbyChatPrompt*>(Open("QenLobbyChatPrompt bare 0 0 0 100 100 0"));
    ASSERT_NE(hub, nullptr);
    // Each of these codes needs the member list, the chat window or the room, and has to do
    // without them here.
    for (uint32_t code : {lobby::kHubMembersUp, lobby::kHubMembersDown, lobby::kHubChatUp, lobby::kHubChatDown,
                          lobby::kHubAnnounceRoom})
        Post(hub, code);
    PostChatLine(hub, "nobody hears", 0);
    // A client that does not exist must not be taken for a lost connection.
    hub->Update();
    EXPECT_TRUE(front.log.empty());
    EXPECT_TRUE(front.pushedTexts.empty()) << "no client, no lost room";
}

// How the screens look, from their shipped scripts, backgrounds and fonts.

class FrontEndLooks : public FrontEnd {
protected:
    // Set in the constructor, because the base class reads it at the start of its SetUp.
    FrontEndLooks() { keepDisplay = true; }
    void SetUp() override {
        FrontEnd::SetUp();
        // The screen size comes after the base SetUp and before the pictures and fonts that are
        // made ready for it.
        Screen(800, 600);
        for (const char* file :
             {"qen_login_bg.bmp", "qen_chgpass_bg.bmp", "qen_hq_bg.bmp", "btn_qen_login.bmp", "btn_qen_newaccount.bmp",
              "btn_qen_changepass.bmp", "btn_qen_change.bmp", "btn_qen_rooms.bmp", "btn_qen_games.bmp",
              "btn_qen_leave.bmp", "btn_lanlogin_back.bmp", "btn_pw_cancel.bmp", "Scroll_arrow_up.bmp",
              "Scroll_arrow_down.bmp", "Okay_prompt.bmp", "btn_back.bmp"})
            UseBuilt(file);
        for (const char* font : {"Baz_15pt_Lt_BLUE_Prompt", "Hel_12pt_blue", "Hel_11pt_Gray_general_text",
                                 "Hel_11pt_blue_general_text", "Hel_11pt_gold", "Hel_11pt_gray_general_text",
                                 "Hel_11pt_red_general_text", "Hel_11pt_green_general_text"})
            UseGeneratedFont(font);
    }
    // The screens are drawn in the order given, so the lowest comes first and the top one last.
    void Show(std::initializer_list<PromptBase*> screens, const char* golden) {
        ClearScreen();
        for (PromptBase* screen : screens)
            screen->Draw();
        game->GEngine::PresentFrame();
        golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, golden);
    }
    // The account is typed in by the test, so the picture does not depend on how the screen fills
    // its fields. Update brings the controls up to date before they are drawn.
    lobby::QenLoginPrompt* FilledLogin() {
        auto* login = Script<lobby::QenLoginPrompt>("qenlogin.con");
        if (!login) return nullptr;
        lobby::SetEditText(*Field(login, "etxtLoginUser"), "tester");
        lobby::SetEditText(*Field(login, "etxtLoginPass"), "test");
        login->Update();
        return login;
    }
};

TEST_F(FrontEndLooks, TheLoginScreen) {
    lobby::QenLoginPrompt* login = FilledLogin();
    ASSERT_NE(login, nullptr);
    Show({login}, "qen_login_screen.png");
}

TEST_F(FrontEndLooks, TheMessageOfTheDayAtLogin) {
    lobby::QenLoginPrompt* login = FilledLogin();
    ASSERT_NE(login, nullptr);
    // Each screen keeps what was on the screen when it opened as its backdrop.
    login->Draw();
    Post(login, lobby::kLoginSubmit);
    auto* status = dynamic_cast<lobby::QenLoginStatus*>(fake->stack.Top());
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(Until([&] { return dynamic_cast<OkayPrompt*>(fake->stack.Top()) != nullptr; },
                      [&] {
                          // Both screens are drawn before the messages are delivered, since the
                          // message of the day may open in any round and takes what is then on the
                          // screen as its backdrop.
                          login->Draw();
                          status->Draw();
                          Deliver();
                          status->Update();
                      }));
    auto* motd = dynamic_cast<OkayPrompt*>(fake->stack.Top());
    EXPECT_STREQ(motd->Text(), "Welcome to the Vesk test service.");
    // All three screens are drawn again from the bottom up, so the number of rounds spent waiting
    // does not show in the picture.
    Show({login, status, motd}, "qen_login_motd.png");
}

TEST_F(FrontEndLooks, TheHubWithTwoMembersAndChatLines) {
    InRoomWithPeer();
    auto* hub = Script<lobby::QenLobbyChatPrompt>("qenhq.con");
    ASSERT_NE(hub, nullptr);
    // Activated by hand, as the test drives the hub without the program's main loop.
    hub->OnActivate();
    Post(hub, lobby::kHubAnnounceRoom);
    ChatWindow* window = ChatWindow::FindShared(true);
    ASSERT_NE(window, nullptr);
    // These lines go straight into the window without passing through the service, so their order
    // and number are the same in every run.
    window->AddLine("peer", "Evening. Anyone up for the range?", 0, 0);
    window->AddLine("tester", "Give me a minute, checking my gear.", 0, 0);
    hub->Update();
    Show({hub}, "qen_hub_two_members.png");
}

TEST_F(FrontEndLooks, TheChangePasswordScreenWithMaskedFields) {
    lobby::QenLoginPrompt* login = FilledLogin();
    ASSERT_NE(login, nullptr);
    // Drawn before the next screen opens, so that its backdrop holds the login screen.
    login->Draw();
    Post(login, lobby::kLoginChangePassword, "run qenchgpass.con");
    auto* screen = dynamic_cast<lobby::QenChgPassPrompt*>(fake->stack.Top());
    ASSERT_NE(screen, nullptr);
    // Both new fields get the same text, so the picture shows them masked at equal length.
    lobby::SetEditText(*Field(screen, "etxtNewPass"), "fresh1");
    lobby::SetEditText(*Field(screen, "etxtNewPassVer"), "fresh1");
    screen->Update();
    Show({login, screen}, "qen_change_password.png");
}

} // namespace
