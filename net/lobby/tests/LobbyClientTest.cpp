// The online lobby client: its start-up from the INI file and the key file,
// the keep-alive timer, and its handler of the service directory, the room
// directory and the reachability test, with answers built by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/app/LobbyRelease.h"
#include "game/app/PromptBase.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyInstall.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "net/lobby/tests/SessionTestSupport.h"
#include "online/core/QenAPICore.h"
#include "online/services/AuthContext.h"
#include "online/services/GetDirOp.h"
#include "online/testservice/Bytes.h"
#include "online/testservice/Routing.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "platform/tests/TempDir.h"

namespace {

using lobby::LobbyClient;
using QenAPI::SmartPtr;
using namespace lobby_test;

// Decides whether FakeSearch finds the edition file. It is shared by the whole program, so SetUp
// puts it back to false.
bool gEditionFile = false;

// Stands in for name resolution with fixed addresses, such as "hostB" for 10.0.0.2. A name it does
// not know, like "hostA" or "unknown", fails and leaves out untouched.
bool FakeResolve(const std::string& host, uint16_t port, QenAPI::IPAddr& out) {
    // "slow" takes 31 s to resolve.
    if (host == "slow") plat::headless::AdvanceTime(31000);
    const uint32_t last = host == "hostB" ? 2 : host == "slow" ? 9 : host == "h" ? 8 : 0;
    if (!last) return false;
    out = QenAPI::IPAddr(0x0A000000 | last, port);
    return true;
}

bool FakeSearch(const char* name) {
    return gEditionFile && std::strcmp(name, "VESK3JX.pdf") == 0;
}

// Gives an empty string when the file cannot be opened, so tests that depend on the key check for
// that first.
std::string KeyFileBytes() {
    std::FILE* f = std::fopen(VESK_TESTSERVICE_DATA "/kver.pub", "rb");
    std::string bytes;
    if (!f) return bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// Runs each test in a temporary game folder with a frozen clock. The client is a single shared
// instance, so whatever a test starts must be released before the next start can read new
// settings.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        plat::headless::FreezeClock(1000);
        // Makes a process exit throw plat::ProcessExit, so a test can catch a fatal start and read
        // its code instead of ending the whole run.
        plat::ThrowOnExit();
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "VESK");
        // The client finds vesk.ini and the data folder through the current folder, so the old one
        // is saved here and put back in TearDown before the temporary folder goes away.
        previousFolder_ = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(game.path()));
        // Gives an ordinary start the key it needs. Tests of a missing key remove this file first.
        game.Write("data/kver.pub", KeyFileBytes());
        gEditionFile = false;
        lobby::SetLobbyHooks({FakeResolve, FakeSearch, nullptr, nullptr});
    }
    // The client is released while its hooks and game folder are still in place. The firewall
    // state and the verifier key are shared by the whole program and would otherwise carry over
    // into later tests.
    void TearDown() override {
        LobbyClient::ReleaseInstance();
        lobby::SetLobbyHooks({});
        lobby::SetQenFirewallState(lobby::kFirewallUntested);
        QenAPI::AuthContext::RestoreBuiltInVerifierKey();
        plat::SetCurrentDirectory(previousFolder_);
        plat::SetExitHandler(nullptr);
    }
    // Relies on the start having worked: a fatal start throws out of CreateInstance before the
    // instance is used.
    LobbyClient& Started() {
        LobbyClient::CreateInstance();
        return *LobbyClient::Instance();
    }
    static std::vector<std::string> DirectoryServers(LobbyClient& client) {
        std::vector<std::string> out;
        for (const auto& address : client.DirectoryServers()->GetAddresses())
            out.push_back(address.GetAddressString(false));
        return out;
    }

    plat::test::TempDir game;

private:
    std::string previousFolder_;
};

TEST_F(ClientTest, DirectoryServersComeFromTheIniOrTheBuiltIns) {
    const std::vector<std::string> builtIns = {"127.0.0.3:15104", "127.0.0.2:15104", "127.0.0.1:15104"};
    // Each case pairs a settings file with the servers it should give. A server that cannot be
    // used is skipped without ending the reading, so "hostA" fails and Server2 still counts. Ports
    // 0 and 65536 both come to 0 and are left out, while 70000 - 65536 leaves 4464. When no usable
    // server remains, the built-in ones are used.
    const struct {
        const char* ini;
        std::vector<std::string> servers;
    } cases[] = {
        {"[VESK]\nPaths=data\n", builtIns},
        // Reading stops at the first missing key.
        {"[DirectoryServers]\nServer2=hostB:15104\n", builtIns},
        {"[DirectoryServers]\nServer1=hostA\nServer2=hostB:15104\n", {"10.0.0.2:15104"}},
        // The port is a 16-bit value: 65536 is 0, 70000 is 4464.
        {"[DirectoryServers]\nServer1=h:0\nServer2=h:65536\nServer3=h:70000\n", {"10.0.0.8:4464"}},
        // After 30 s no more keys are read; the slow one is kept.
        {"[DirectoryServers]\nServer1=slow:15104\nServer2=hostB:15104\n", {"10.0.0.9:15104"}},
        {"[DirectoryServers]\nServer1=unknown:15104\n", builtIns},
    };
    for (const auto& c : cases) {
        game.Write("vesk.ini", c.ini);
        EXPECT_EQ(DirectoryServers(Started()), c.servers) << c.ini;
        // Creating again would keep the running client and its old servers, so each case must
        // release it first.
        LobbyClient::ReleaseInstance();
    }
}

TEST_F(ClientTest, TheEditionFileNamesTheVersionKeys) {
    // The key names hold "1" without the edition file and "UK" with it. The file is looked for at
    // the start, so each case needs a new client.
    for (bool present : {false, true}) {
        gEditionFile = present;
        LobbyClient& client = Started();
        const std::string edition = present ? "UK" : "1";
        EXPECT_STREQ(client.VersionKeyName(lobby::kValidVersionsKey), ("VESK3-" + edition + "-ValidVersions").c_str());
        EXPECT_STREQ(client.VersionKeyName(lobby::kPatchUrlKey), ("VESK3-" + edition + "-PatchUrl").c_str());
        EXPECT_STREQ(client.VersionKeyName(lobby::kPatchFileKey), ("VESK3-" + edition + "-PatchFilename").c_str());
        EXPECT_STREQ(client.VersionKeyName(lobby::kMotdKey), ("VESK3-" + edition + "-MOTD").c_str());
        LobbyClient::ReleaseInstance();
    }
}

TEST_F(ClientTest, TheVerifierKeyComesFromTheDataFolderOrTheSettingNeverTheCurrentFolder) {
    const std::string key = KeyFileBytes();
    ASSERT_FALSE(key.empty());
    std::filesystem::remove(game / "data/kver.pub");
    // A valid key lies right in the current folder, yet the start must still fail with code 1.
    game.Write("kver.pub", key);
    game.Write("vesk.ini", "[VESK]\nPaths=data\n");
    int code = 0;
    try {
        LobbyClient::CreateInstance();
    } catch (const plat::ProcessExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, 1);
    // A later create keeps an instance that is already there, so what the failed start left behind
    // is released before trying again.
    LobbyClient::ReleaseInstance();

    game.Write("keys/service.pub", key);
    // The setting is written with a backslash and names a file inside the game folder, so both the
    // separator and the relative path have to be handled.
    game.Write("vesk.ini", "[VESK]\nPaths=data\nVerifierKey=keys\\service.pub\n");
    EXPECT_NO_THROW(LobbyClient::CreateInstance());
    EXPECT_NE(LobbyClient::Instance(), nullptr);
}

// A game folder whose content lies elsewhere ("Paths" names it) finds the key there; the first folder that
// holds one wins, archives in the list are passed over, and the game's own data folder is the last resort.
TEST_F(ClientTest, TheVerifierKeyComesFromTheFirstContentFolderOfPathsThatHoldsOne) {
    const std::string key = KeyFileBytes();
    ASSERT_FALSE(key.empty());
    plat::test::TempDir content;
    // Written under "Content" but named "content" in Paths, so the search must also find the
    // folder when the letter case differs.
    content.Write("Content/kver.pub", key);
    const std::string contentFolder = content.path() + "/content";
    // Adding "x" to the content folder names one that does not exist. inData puts a key in the
    // game's own data folder, and loads tells whether the start should succeed.
    const struct {
        const char* what;
        std::string paths;
        bool inData;
        bool loads;
    } cases[] = {
        {"the content folder alone", contentFolder, false, true},
        {"after an archive and a folder without one", "mods.zip;data;" + contentFolder, false, true},
        {"no folder holds one, the game's data folder does", "mods.zip;" + contentFolder + "x", true, true},
        {"nowhere", contentFolder + "x;data", false, false},
    };
    for (const auto& c : cases) {
        // Clears the key left by SetUp or by the case before, so that only inData decides whether
        // the data folder holds one.
        std::filesystem::remove(game / "data/kver.pub");
        if (c.inData) game.Write("data/kver.pub", key);
        game.Write("vesk.ini", "[VESK]\nPaths=" + c.paths + "\n");
        int code = 0;
        try {
            LobbyClient::CreateInstance();
        } catch (const plat::ProcessExit& exit) {
            code = exit.code;
        }
        EXPECT_EQ(code, c.loads ? 0 : 1) << c.what;
        LobbyClient::ReleaseInstance();
    }
}

// The fatal text reaches the player whether or not a game window is up: a box
// when there is an engine, and the terminal either way.
TEST_F(ClientTest, AMissingKeyFileIsTheFatalAuthenticationKeyError) {
    const std::string text = "Couldn't load authentication key.";
    for (bool withEngine : {false, true}) {
        std::filesystem::remove(game / "data/kver.pub");
        game.Write("vesk.ini", "[VESK]\nPaths=data\n");
        plat::headless::ClearMessageBoxes();
        // A game object in the engine globals is what counts as having an engine here, and it
        // decides whether a message box is shown.
        if (withEngine) gEngineGlobals->game = new NullGame;
        int code = 0;
        // The capture has to be ended before the next round begins, so the exit is caught inside
        // this block and not left to leave the loop.
        testing::internal::CaptureStderr();
        try {
            LobbyClient::CreateInstance();
        } catch (const plat::ProcessExit& exit) {
            code = exit.code;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n") << withEngine;
        EXPECT_EQ(code, 1) << withEngine;
        std::vector<std::string> boxes;
        for (const auto& box : plat::headless::MessageBoxes())
            boxes.push_back(box.text);
        EXPECT_EQ(boxes, withEngine ? std::vector<std::string>{text} : std::vector<std::string>{}) << withEngine;
        EXPECT_EQ(gEngineGlobals->game, nullptr) << "the fatal error ends the game";
        // Has nothing to delete when the fatal error has already ended the game. It frees the
        // object only if the check above failed.
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        LobbyClient::ReleaseInstance();
    }
}

TEST_F(ClientTest, TheApplicationsEndReleasesTheClientThroughItsCount) {
    InstallLobby();
    LobbyClient& client = Started();
    // Without this second reference the client would be destroyed by the release below, and its
    // count could not be read afterwards. The shared pointers are cleared even though one holder
    // remains.
    client.AddRef();
    ReleaseLobbyClient();
    EXPECT_EQ(TheLobbyClient(), nullptr);
    EXPECT_EQ(LobbyClient::Instance(), nullptr);
    EXPECT_EQ(client.RefCount(), 1);
    client.Release();
    // Takes away the releaser so that a later end of the application in this program does not call
    // it.
    SetLobbyClientReleaser(nullptr);
}

TEST_F(ClientTest, ASecondCreateKeepsTheStartedClient) {
    LobbyClient& first = Started();
    LobbyEventQueue* queue = first.Queue().get();
    ::QenRoom* chat = first.ChatRoom();
    // With a client already started this must do nothing: the same instance, event queue and chat
    // room stay in use, so pointers taken earlier remain valid.
    LobbyClient::CreateInstance();
    EXPECT_EQ(LobbyClient::Instance(), &first);
    EXPECT_EQ(TheLobbyClient(), &first);
    EXPECT_EQ(first.Queue().get(), queue);
    EXPECT_EQ(first.ChatRoom(), chat);
    LobbyClient::ReleaseInstance();
    EXPECT_EQ(TheLobbyClient(), nullptr);
}

// The service directory's answer, built by hand.
class HandlerTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        client = &Started();
        client->next = &listener;
    }
    static SmartPtr<QenAPI::DirEntity> Service(const std::u16string& name, uint32_t address, uint16_t port) {
        SmartPtr<QenAPI::DirEntity> e(new QenAPI::DirEntity);
        e->Type = QenAPI::DirEntity::kService;
        e->Name = name;
        e->DisplayName = u"server";
        const uint8_t bytes[6] = {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port),
                                  static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                                  static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
        e->NetAddress = new QenAPI::ByteBuffer(bytes, 6, false);
        return e;
    }
    static SmartPtr<QenAPI::ByteBuffer> Data(const Bytes& bytes) {
        return SmartPtr<QenAPI::ByteBuffer>(
            new QenAPI::ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
    }
    static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
    // A directory answer; the settings directory holds the objects given.
    SmartPtr<QenAPI::GetMultiDirOp> Directory(bool auth, bool chat, std::vector<QenAPI::DirDataObject> settings = {}) {
        SmartPtr<QenAPI::GetMultiDirOp> op(new QenAPI::GetMultiDirOp(client->DirectoryServers()));
        // Status 0 marks the path as answered, so a missing server is an empty listing and not a
        // failed request.
        auto add = [&](const std::u16string& path) {
            auto request = op->AddPath(path);
            request->Status = 0;
            return request;
        };
        auto authRequest = add(lobby::kAuthPath);
        if (auth) authRequest->Entities.push_back(Service(u"AuthServer", 0x0A000101, 15105));
        add(lobby::kProfilePath)->Entities.push_back(Service(u"DBProxyServer", 0x0A000102, 15106));
        auto chatRequest = add(lobby::kChatPath);
        if (chat) chatRequest->Entities.push_back(Service(lobby::kRoutingServiceName, 0x0A000103, 15107));
        SmartPtr<QenAPI::DirEntity> dir(new QenAPI::DirEntity);
        dir->Type = QenAPI::DirEntity::kDirectory;
        // The settings directory sits among the chat path's entries, next to the routing service.
        // It is added even when chat is false, so that case lacks only the server.
        dir->Name = u"Settings";
        dir->DataObjects = std::move(settings);
        chatRequest->Entities.push_back(dir);
        add(lobby::kGamePath)->Entities.push_back(Service(lobby::kRoutingServiceName, 0x0A000104, 15108));
        return op;
    }
    // Posts event 62 as the query's completion does, then pumps until the listener has seen `count` events.
    void Answer(const SmartPtr<QenAPI::GetMultiDirOp>& op, size_t count = 1) {
        // The completion has to be set before ForceFinish, because finishing is what runs it and
        // posts the event.
        op->SetCompletion(MakeLobbyCompletion(PostDirectoryRead, client->Queue()));
        op->SetMode(QenAPI::AsyncOp::ModeAsync);
        op->ForceFinish(0);
        PumpUntil(count);
    }
    void PumpUntil(size_t count) {
        // count is the total seen since the listener was last cleared, not the number of new
        // events. The wait sleeps in real time, as the platform clock is frozen, and gives up
        // after 2000 rounds of about 1 ms. It reports nothing then, so the caller's checks must
        // catch a missing event.
        for (int i = 0; i < 2000 && listener.events.size() < count; ++i) {
            client->Pump();
            if (listener.events.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Like the listener, this member is destroyed only after TearDown has released the client, so
    // both outlive it.
    QenAPI::QenAPICore core{true, true, false};
    RecordingTarget listener;
    LobbyClient* client = nullptr;
};

TEST_F(HandlerTest, TheVersionIsAcceptedOnlyWhenAnEntryEndedBySemicolonMatches) {
    // The running version is 2.1. "2.0;2.1" is refused because the last entry has no semicolon,
    // "2.1 ;" because of the space and "2.10;" because the whole entry must match. "2.1;x" passes,
    // as the stray text comes after a complete entry, and an empty list refuses nothing.
    const struct {
        const char* list;
        bool rejected;
    } cases[] = {{"2.0;2.1;", false}, {"2.0;2.1", true}, {"2.1", true}, {"2.1 ;", true},
                 {"", false},         {"2.1;x", false},  {"2.10;", true}};
    for (const auto& c : cases) {
        // All cases go to the same client, so each answer must replace the previous verdict and
        // list, and the wait is for one more event than before.
        Answer(Directory(true, true, {{"VESK3-1-ValidVersions", Data(Text(c.list))}}), listener.events.size() + 1);
        EXPECT_EQ(client->VersionRejected(), c.rejected) << c.list;
        EXPECT_STREQ(client->ValidVersions().Text(), c.list);
    }
}

TEST_F(HandlerTest, PatchAndMessageOfTheDayAreKeptWithinTheirLimit) {
    const std::string longText(600, 'm');
    // The clock-independent parts of the answer: three objects carry this edition's "1" in their
    // names and are kept, and the one for "UK" must not overwrite the message. The 600 characters
    // are cut to 511.
    Answer(Directory(true, true,
                     {{"VESK3-1-PatchUrl", Data(Text("http://patch.example/p"))},
                      {"VESK3-1-PatchFilename", Data(Text("p.exe"))},
                      {"VESK3-1-MOTD", Data(Text(longText))},
                      {"VESK3-UK-MOTD", Data(Text("not this edition"))}}));
    EXPECT_TRUE(client->HasPatchUrl());
    EXPECT_STREQ(client->PatchUrl().Text(), "http://patch.example/p");
    EXPECT_STREQ(client->PatchFileName().Text(), "p.exe");
    EXPECT_TRUE(client->HasMotd());
    EXPECT_EQ(client->Motd().Length(), 511u);
}

TEST_F(HandlerTest, AnAnswerWithoutAuthOrChatServersReachesTheListenerOnceAsServiceNotFound) {
    for (auto [auth, chat] : {std::pair{false, true}, std::pair{true, false}}) {
        // Servers gather over answers: each case on a new client.
        LobbyClient::ReleaseInstance();
        client = &Started();
        client->next = &listener;
        // Set so the test can show that a failed answer leaves the login name and password as they
        // were.
        client->SetLogin("tester", "secret");
        listener.events.clear();
        SmartPtr<QenAPI::GetMultiDirOp> op = Directory(auth, chat);
        Answer(op);
        // Whatever else is still on its way.
        for (int i = 0; i < 50; ++i) {
            client->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(listener.events.size(), 1u);
        EXPECT_EQ(listener.events[0].type, static_cast<uint32_t>(kLobbyDirectoryRead));
        // The operation was finished with status 0, so this status was put there by the client
        // when it found a server kind missing.
        EXPECT_EQ(op->GetStatus(), lobby::kServiceNotFound);
        EXPECT_EQ(client->Auth()->GetUserName(), u"tester");
        EXPECT_EQ(client->Auth()->GetPassword(), u"secret");
    }
}

TEST_F(HandlerTest, ChatServersGatherOverAnswersGameServersAreReplaced) {
    Answer(Directory(true, true), 1);
    // The same answer again: its chat server is added without a check for duplicates, giving two
    // entries, while the game server list still holds one.
    Answer(Directory(true, true), 2);
    EXPECT_EQ(client->ChatServers().size(), 2u);
    EXPECT_EQ(client->GameServers().size(), 1u);
    QenAPI::IPAddr first;
    ASSERT_TRUE(client->FirstGameServer(first));
    EXPECT_EQ(first.GetAddressString(false), "10.0.1.4:15108");
}

// The room directory's answer: "_D" and "_G" objects of one chat server.
class RoomDirectoryTest : public HandlerTest {
protected:
    static Bytes FixedRooms(const std::vector<std::string>& texts) {
        std::vector<testservice::ListedObject> objects;
        for (const auto& text : texts) {
            testservice::ListedObject o;
            o.type = "ROOMINFO";
            o.name = u"ROOMINFO";
            o.data.assign(text.begin(), text.end());
            // The room text is followed by a terminator, which counts as part of the object's
            // data.
            o.data.push_back(0);
            objects.push_back(o);
        }
        return testservice::ObjectListData(objects);
    }
    // Raw fields of one group record. The tests use captain 0xFFFF for a group without a captain
    // and flag 0x4 for a closed one.
    struct Group {
        uint16_t id;
        std::u16string name;
        uint16_t captain;
        uint32_t flags;
        uint16_t members;
    };
    static Bytes Groups(const std::vector<Group>& groups) {
        testservice::ByteWriter w;
        w.U16(0x2B).U16(static_cast<uint16_t>(groups.size()));
        for (const auto& g : groups) {
            // Each record is preceded by its own length, so it is built separately and measured
            // before it is appended.
            testservice::ByteWriter record;
            record.U16(g.id).Wide16(g.name).U16(g.captain).U32(g.flags).U16(g.members);
            w.U16(static_cast<uint16_t>(record.Size())).Raw(record.Data());
        }
        return w.Take();
    }
    void AnswerRooms(std::vector<QenAPI::DirDataObject> objects, QenAPI::WSStatus status = 0) {
        SmartPtr<QenAPI::GetDirOp> op(new QenAPI::GetDirOp(client->DirectoryServers()));
        auto server = Service(lobby::kRoutingServiceName, 0x0A000103, 15107);
        server->DataObjects = std::move(objects);
        op->Request().Entities.push_back(server);
        op->SetCompletion(MakeLobbyCompletion(PostRoomDirectoryRead, client->Queue()));
        op->SetMode(QenAPI::AsyncOp::ModeAsync);
        op->ForceFinish(status);
        PumpUntil(listener.events.size() + 1);
    }
    // Reads the names in the list's own order, so comparing the result also checks the sorting.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < client->Rooms().Count(); ++i)
            out.push_back(client->Rooms().At(i)->name.Text());
        return out;
    }
};

TEST_F(RoomDirectoryTest, AFixedRoomTextGivesNumberNameAndDescriptionAndAMalformedOneEndsTheList) {
    // "~02~Bad~Three" lacks its closing tilde and stops the reading, so "Late" is not listed
    // although it is well formed. The rooms before it stay and come out sorted by name, not in the
    // order sent.
    AnswerRooms({{"_D", Data(FixedRooms({"~03~Name~Desc~", "~01~Alpha~First~", "~02~Bad~Three", "~04~Late~L~"}))}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Name"}));
    // Looked up in lower case to show that finding a room ignores letter case.
    const lobby::RoomEntry* room = client->FindRoom("name");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->roomNumber, 3);
    EXPECT_STREQ(room->description.Text(), "Desc");
    EXPECT_EQ(room->server.GetAddressString(false), "10.0.1.3:15107");
    EXPECT_EQ(room->groupId, lobby::kNoGroup);
}

TEST_F(RoomDirectoryTest, AFixedRoomThatIsAlsoAGroupIsListedOnceInEitherOrder) {
    const Bytes fixed = FixedRooms({"~05~Cellar~Quiet~"});
    // "CELLAR" and "Cellar" are one room. The merged entry takes number, description and name
    // spelling rules aside, its member count of 7, group id and closed flag from the group, and
    // captain 0xFFFF becomes 0 while Attic's 3 becomes 1.
    const Bytes groups = Groups({{0x4001, u"CELLAR", 0xFFFF, 0x4, 7}, {0x4002, u"Attic", 3, 0, 2}});
    for (bool fixedFirst : {true, false}) {
        std::vector<QenAPI::DirDataObject> objects = {{"_D", Data(fixed)}, {"_G", Data(groups)}};
        if (!fixedFirst) std::swap(objects[0], objects[1]);
        // The second round goes to the same client, so a count of 2 also shows that a new answer
        // replaces the rooms and does not add to them.
        AnswerRooms(objects);
        ASSERT_EQ(client->Rooms().Count(), 2) << fixedFirst;
        const lobby::RoomEntry* cellar = client->FindRoom("Cellar");
        ASSERT_NE(cellar, nullptr);
        EXPECT_EQ(cellar->roomNumber, 5);
        EXPECT_STREQ(cellar->description.Text(), "Quiet");
        EXPECT_EQ(cellar->memberCount, 7u);
        EXPECT_EQ(cellar->groupId, 0x4001);
        EXPECT_EQ(cellar->closed, 1);
        EXPECT_EQ(cellar->captain, 0);
        const lobby::RoomEntry* attic = client->FindRoom("attic");
        ASSERT_NE(attic, nullptr);
        EXPECT_EQ(attic->captain, 1);
        EXPECT_EQ(attic->closed, 0);
    }
}

TEST_F(RoomDirectoryTest, TheListKeepsTheScreensOrderWithNameOrderForTies) {
    // Set before the answer, because the rooms must be sorted with it as they are read. Member
    // counts rise from 1 to 9, and Alpha and Delta, both with 4, fall back to name order. The
    // comparison must still be set after the list was refilled.
    client->Rooms().SetCompare(lobby::CompareRoomClients);
    AnswerRooms({{"_G", Data(Groups({{0x4001, u"Delta", 1, 0, 4},
                                     {0x4002, u"bravo", 1, 0, 9},
                                     {0x4003, u"Alpha", 1, 0, 4},
                                     {0x4004, u"charlie", 1, 0, 1}}))}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"charlie", "Alpha", "Delta", "bravo"}));
    EXPECT_EQ(client->Rooms().Compare(), &lobby::CompareRoomClients);
}

TEST_F(RoomDirectoryTest, AFailedOrCutAnswerLeavesTheRoomsThatWereRead) {
    AnswerRooms({{"_D", Data(FixedRooms({"~01~Keep~K~"}))}});
    Bytes cut = Groups({{0x4001, u"Whole", 1, 0, 1}, {0x4002, u"Partial", 1, 0, 1}});
    // Three bytes less leave the second record shorter than its stated length, so "Partial" is
    // dropped and "Whole" stays. "Keep" goes because this answer itself succeeded and replaces the
    // list.
    cut.resize(cut.size() - 3);
    AnswerRooms({{"_G", Data(cut)}, {"_D", Data({0xFF})}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Whole"}));
    // The rooms in this answer are readable, but its status is a failure, so the list must not be
    // touched.
    AnswerRooms({{"_D", Data(FixedRooms({"~01~Other~O~"}))}}, -1200);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Whole"}));
}

TEST_F(HandlerTest, TheReachabilityResultSetsTheStateOnlyForItsTwoAnswers) {
    // 0 means reachable and -2514 blocked. Another failure such as -2500 says nothing about the
    // firewall and leaves the state as it was.
    const struct {
        int32_t status;
        int32_t state;
    } cases[] = {{-2500, lobby::kFirewallUntested}, {-2514, lobby::kFirewallBlocked}, {0, lobby::kFirewallReachable}};
    for (const auto& c : cases) {
        // The state is shared and an undecided result does not write it, so it is reset for each
        // case.
        lobby::SetQenFirewallState(lobby::kFirewallUntested);
        LobbyPayload().I32(c.status).Post(*client->Queue(), kLobbyFirewallTested);
        PumpUntil(listener.events.size() + 1);
        EXPECT_EQ(lobby::QenFirewallState(), c.state) << c.status;
        EXPECT_FALSE(client->ConnectionTestRunning());
    }
}

TEST_F(HandlerTest, ARegistrationWithoutAChatConnectionStartsNoTest) {
    // The status is 0, so the registration itself succeeded. Only the lack of a chat connection
    // keeps the test from starting, and the listener still gets the event.
    LobbyPayload().I32(0).U16(5).Post(*client->Queue(), kLobbyRegistered);
    PumpUntil(1);
    EXPECT_FALSE(client->ConnectionTestRunning());
    ASSERT_EQ(listener.events.size(), 1u);
}

// The status screens as the script opens them: fakes that record how they were started.
struct StartRecord {
    // An untyped pointer, because the login screen is given the chat room and the password screen
    // the client. The codes are kept in the order success, cancel, failure.
    const void* subject = nullptr;
    std::string newPassword;
    const RegisteredObject* owner = nullptr;
    uint32_t codes[3] = {};
};

class FakeLoginStatus : public PromptBase, public lobby::LoginStatusScreen {
public:
    FakeLoginStatus() : PromptBase("QenLoginStatus", false) {}
    void Start(lobby::QenRoom* room, const RegisteredObject* owner, uint32_t success, uint32_t cancel,
               uint32_t failure) override {
        record = {room, "", owner, {success, cancel, failure}};
    }
    StartRecord record;
};

class FakeChgPassStatus : public PromptBase, public lobby::ChangePasswordStatusScreen {
public:
    FakeChgPassStatus() : PromptBase("QenChgPassStatus", false) {}
    void Start(const char* newPassword, LobbyClient* client, const RegisteredObject* owner, uint32_t success,
               uint32_t cancel, uint32_t failure) override {
        record = {client, newPassword, owner, {success, cancel, failure}};
    }
    StartRecord record;
};

// Running a status script puts its screen on top.
class ScriptServices : public session_test::FakeServices {
public:
    void ExecuteCommand(const char* line) override {
        session_test::FakeServices::ExecuteCommand(line);
        if (std::strcmp(line, "run qenloginstatus.con") == 0) top.reset(login = new FakeLoginStatus);
        if (std::strcmp(line, "run qenchgpassstatus.con") == 0) top.reset(change = new FakeChgPassStatus);
    }
    PromptBase* TopPrompt() override { return top.get(); }
    std::unique_ptr<PromptBase> top;
    FakeLoginStatus* login = nullptr;
    FakeChgPassStatus* change = nullptr;
};

TEST_F(ClientTest, TheStatusScreensListenToTheChatRoomOrTheClientAndAreStartedWithTheCodes) {
    ScriptServices services;
    SetSessionServices(&services);
    LobbyClient& client = Started();
    RecordingTarget owner;
    client.StartLogin("tester", "test", &owner, 14001, 14002, 14003);
    ASSERT_NE(services.login, nullptr);
    EXPECT_EQ(services.lines, (std::vector<std::string>{"run qenloginstatus.con"}));
    EXPECT_EQ(services.login->record.subject, client.TheChatRoom());
    EXPECT_EQ(services.login->record.owner, &owner);
    EXPECT_EQ(std::vector<uint32_t>(services.login->record.codes, services.login->record.codes + 3),
              (std::vector<uint32_t>{14001, 14002, 14003}));
    // The screen is chained behind the chat room, which is how it hears about the login. The
    // password screen is chained behind the client instead.
    EXPECT_EQ(client.TheChatRoom()->next, services.login);
    EXPECT_STREQ(client.UserName().Text(), "tester");

    client.StartChangePassword("tester", "test", "fresh", &owner, 14011, 14012, 14013);
    ASSERT_NE(services.change, nullptr);
    EXPECT_EQ(services.change->record.subject, &client);
    EXPECT_EQ(services.change->record.newPassword, "fresh");
    EXPECT_EQ(client.next, services.change);
    // The room and the client still point at screens owned by the local services, so they are
    // unhooked before those go out of scope.
    client.TheChatRoom()->next = nullptr;
    client.next = nullptr;
    SetSessionServices(nullptr);
}

TEST(PasswordChangeResult, IsTheLowHalfAndNeverZeroForAFailure) {
    // The result keeps the low 16 bits: -2605 is 0xFFFFF5D3 and gives 0xF5D3, and 100001 is
    // 0x186A1 and gives 0x86A1. For 0x10000 and -65536 those bits are all zero, which would read
    // as success, so 0xFFFF is given instead.
    const struct {
        int32_t status;
        uint16_t result;
    } cases[] = {{0, 0}, {-2605, 0xF5D3}, {100001, 0x86A1}, {0x10000, 0xFFFF}, {-65536, 0xFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(lobby::PasswordChangeResult(c.status), c.result) << c.status;
}

} // namespace
