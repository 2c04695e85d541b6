// The server game: spawning and deletion, the start, the tick that waits for
// every link, relays, silent links and the results message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ServerTestSupport.h"
#include "engine/GKeyValue.h"
#include "game/app/Career.h"
#include "game/app/CharacterPlacement.h"
#include "game/app/ScenarioList.h"
#include "game/app/StartPlacement.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameError.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/WireBytes.h"
#include "platform/headless.h"

using namespace servertest;

namespace {

// The standard entities of a mission start, as plain entities under their names.
#define TEST_SENDER(Name, Id)                                                                                          \
    class Test##Name : public GameEntity {                                                                             \
    public:                                                                                                            \
        Test##Name() { sClass.SetUp(*this); }                                                                          \
        ENTITY_CLASS_OPERATIONS(sClass)                                                                                \
        static inline EntityClass<0> sClass{#Name, Id, "GameEntity"};                                                  \
    };                                                                                                                 \
    PluginRegistration<GameEntity, Test##Name> g##Name(kPluginEntity, #Name, Id);

// The server start spawns its standard entities by class name, so each name must be registered
// before a test runs. The global registration objects made by the macro do that during static
// initialisation. A name missing here would be ignored as an unknown class, and its standard slot
// would have no record to check.
TEST_SENDER(SoundSender, 1011)
TEST_SENDER(EffectSender, 1050)
TEST_SENDER(HitSolidSender, 2006)
TEST_SENDER(DialogPlayer, 2000)
TEST_SENDER(GameEventSender, 2001)

class GameServerTest : public ServerTest {};

// Lets a null entity through as a null record, so a failed spawn can be passed straight in.
EntityRecord* RecordOf(GameEntity* entity) {
    return entity ? entity->Record() : nullptr;
}

} // namespace

TEST_F(GameServerTest, TheStartMakesTheStandardEntitiesInOrderFromSerial1825) {
    StartServer();
    const char* names[] = {"SoundSender", "EffectSender", "HitSolidSender", "DialogPlayer", "GameEventSender"};
    // The loop index is the slot number, the index into names and the offset of the serial, so
    // names must follow the slot order. Slot 0 has serial 1825 and slot 4 has 1829; an extra spawn
    // before or between them would shift the numbers.
    for (int32_t i = 0; i < GameServer::kStandardEntities; ++i) {
        EntityRecord* record = server->StandardEntity(i);
        ASSERT_NE(record, nullptr) << names[i];
        EXPECT_STREQ(record->entity->GetClassName(), names[i]);
        EXPECT_STREQ(record->name, names[i]);
        EXPECT_EQ(record->serial, 1825 + i);
    }
    EXPECT_EQ(host.missionLoads, 1);
    EXPECT_EQ(server->DirectLinks(), 0);
}

// What the game services ask the server game for by kind: the sender of that class once
// started, nothing before, and nothing for the status entity only clients keep.
TEST_F(GameServerTest, TheServicesFindEachStartedSenderByKind) {
    const struct {
        StandardEntity kind;
        const char* className;
    } kinds[] = {{StandardEntity::kSoundSender, "SoundSender"},
                 {StandardEntity::kEffectSender, "EffectSender"},
                 {StandardEntity::kHitSolidSender, "HitSolidSender"},
                 {StandardEntity::kDialogPlayer, "DialogPlayer"},
                 {StandardEntity::kGameEventSender, "GameEventSender"}};
    // Asked through the base interface, as the services do, so the override is tested and not a
    // function of GameServer alone.
    EntityServerGame& game = *server;
    for (const auto& k : kinds)
        EXPECT_EQ(game.GetStandardEntity(k.kind), nullptr) << k.className << " before the start";
    StartServer();
    for (const auto& k : kinds) {
        GameEntity* entity = game.GetStandardEntity(k.kind);
        ASSERT_NE(entity, nullptr) << k.className;
        EXPECT_STREQ(entity->GetClassName(), k.className);
    }
    EXPECT_EQ(game.GetStandardEntity(StandardEntity::kAISender), nullptr);
}

TEST_F(GameServerTest, AnUnknownClassIsIgnoredAndLeavesTheSerial) {
    // A refused spawn must not use up a number, or the serials of later entities would depend on
    // how many unknown classes a map names.
    const uint16_t before = server->NextSerial();
    EXPECT_EQ(Spawn("NoSuchClass"), nullptr);
    EXPECT_EQ(server->NextSerial(), before);
    EXPECT_EQ(server->MainList().Count(), 0);
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.back(), "Ignoring unknown entity type NoSuchClass");
    // An empty key list has no class name to report, so the line carries a fixed text in its
    // place.
    KeyValueList none;
    EXPECT_EQ(server->SpawnEntity(0, 0, EntityParams(&none)), nullptr);
    EXPECT_EQ(debug.back(), "Ignoring unknown entity type (no classname)");
}

TEST_F(GameServerTest, SpawnTurnsChangeTrackingOffForTheKeysOnlyWhileAMissionLoads) {
    // Screen 7 stands for loading and 6 for the running game. Each spawn sets tracking twice,
    // before and after the keys: the first gives false, true and the second true, true. The final
    // true matters, since tracking left off after a load would stay off for the game.
    host.screen = 7;
    Spawn("testprop");
    host.screen = 6;
    Spawn("testprop");
    EXPECT_EQ(host.tracking, (std::vector<bool>{false, true, true, true}));
}

TEST_F(GameServerTest, NothingAdvancesUntilEveryLinkIsReady) {
    AddClient(0, true);
    AddClient(1);
    auto* prop = static_cast<TestProp*>(Spawn("testprop"));
    // Players added to the roster have no link until the start makes them, and an update with no
    // links must not count as everyone being ready.
    server->Update();
    EXPECT_EQ(prop->updates, 0) << "no links yet";
    StartServer();
    ASSERT_EQ(server->ClientCount(), 2);
    // One ready link of two is not enough. The single update counted further down also shows that
    // the frames spent waiting are not made up for later.
    MakeReady(0);
    server->Update();
    EXPECT_EQ(prop->updates, 0) << "client 1 is not ready";
    EXPECT_FALSE(server->AllClientsReady());
    MakeReady(1);
    server->Update();
    EXPECT_EQ(prop->updates, 1);
    EXPECT_TRUE(server->AllClientsReady());
}

// Without the collision pass no trigger volume is ever touched and no door feels the actor in its way.
TEST_F(GameServerTest, TheServerBringsTheActorPhysicsUnlessATestWorldHasItsOwn) {
    // The fixture's server has already been built, and its constructor installed the physics.
    EXPECT_NE(TheEntityPhysics(), nullptr);
    server.reset();
    EXPECT_EQ(TheEntityPhysics(), nullptr) << "a gone server leaves no physics behind";

    struct OwnPhysics : EntityPhysics {
        void ServerCollisionPass(EntityList&) override {}
        bool TouchActor(GameEntity&, GameEntity&) override { return false; }
        bool Trace(const GVector&, const GVector&, uint32_t, GameEntity*, GameEntity*&) override { return false; }
    } own;
    // Installed before the server is built, because the constructor looks for existing physics.
    // The server must then neither replace it nor clear it when it goes, since it did not install
    // it.
    SetEntityPhysics(&own);
    server = std::make_unique<GameServer>(&host);
    EXPECT_EQ(TheEntityPhysics(), &own);
    server.reset();
    EXPECT_EQ(TheEntityPhysics(), &own);
    // own lives on this function's stack, so the global pointer has to be cleared before the test
    // returns.
    SetEntityPhysics(nullptr);
}

TEST_F(GameServerTest, NothingRunsWhileAPromptIsOpen) {
    AddClient(0, true);
    auto* prop = static_cast<TestProp*>(Spawn("testprop"));
    StartServer();
    MakeReady(0);
    // The only link is ready, so the open prompt is the one thing that can hold the entities back.
    host.openPrompts = 1;
    server->Update();
    EXPECT_EQ(prop->updates, 0);
}

TEST_F(GameServerTest, ADialogLineReachesEveryOtherClientAndAChatLineEveryClient) {
    for (int32_t id = 0; id < 4; ++id)
        AddClient(id, id == 0);
    StartServer();
    std::vector<uint8_t> dialog(kDialogLineSize, 7);
    std::vector<uint8_t> chat(kChatHeaderSize + 5, 'c');
    // Both lines come from client 2. The dialog line skips its sender, while the chat line also
    // goes back to it. The payloads must arrive byte for byte as they were sent.
    FromClient(2, kMsgDialogLine, dialog);
    FromClient(2, kMsgChat, chat);
    for (int32_t id = 0; id < 4; ++id) {
        EXPECT_EQ(toClient[id]->Count(kMsgDialogLine), id == 2 ? 0u : 1u) << id;
        ASSERT_EQ(toClient[id]->Count(kMsgChat), 1u) << id;
        EXPECT_EQ(PayloadOf(*toClient[id]->OfType(kMsgChat)[0]), chat);
    }
    EXPECT_EQ(PayloadOf(*toClient[0]->OfType(kMsgDialogLine)[0]), dialog);
}

TEST_F(GameServerTest, ADoubleDeleteQueuesOnceAndTheRecordGoesOnlyAfterTheUpdateCarriedIt) {
    AddClient(0, true);
    GameEntity* prop = Spawn("testprop");
    StartServer();
    MakeReady(0);
    server->Update();
    EntityRecord* record = RecordOf(prop);
    // Noted while the record is still in the list, because the slot is needed later to find the
    // deletion entry in the message.
    const int32_t slot = record->listIndex;
    // Keeps the record alive after the server lets go of it, so its reference count can still be
    // read below.
    record->AddRef();
    server->DeleteEntity(*record);
    server->DeleteEntity(*record);
    // Counts how often this record appears in each list instead of looking at the list lengths,
    // since other entities may be queued as well.
    int32_t pending = 0, changed = 0;
    for (int32_t i = 0; i < server->PendingDeletion().Count(); ++i)
        pending += server->PendingDeletion().At(i) == record;
    for (int32_t i = 0; i < server->ChangedList().Count(); ++i)
        changed += server->ChangedList().At(i) == record;
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(server->MainList().At(slot), record) << "kept until the end of the frame";

    // Drops what was sent so far, so that only an update from the coming frame can satisfy the
    // search.
    toClient[0]->sent.clear();
    plat::headless::AdvanceTime(20);
    server->Update();
    EXPECT_EQ(server->MainList().At(slot), nullptr);
    // The count falls to 1 only if the server gave back all of its references, one for each list
    // that held the record. The Release that follows gives up the last one.
    EXPECT_EQ(record->references, 1) << "only the test's own reference is left";
    record->Release();
    // The update of that frame carried the deletion entry.
    const auto updates = toClient[0]->OfType(kMsgEntityUpdate);
    ASSERT_FALSE(updates.empty());
    const std::vector<uint8_t> payload = PayloadOf(*updates.back());
    bool deletion = false;
    // The place of the entry in the message is not fixed, so every byte offset after the first six
    // is tried. A deletion entry has the slot at 0, a zero at 4 and 65535 at 6, and the bound
    // keeps all eight bytes inside the payload.
    for (size_t at = 6; at + 8 <= payload.size(); ++at)
        deletion |= GetU16(&payload[at]) == slot && GetU16(&payload[at + 4]) == 0 && GetU16(&payload[at + 6]) == 65535;
    EXPECT_TRUE(deletion);
}

TEST_F(GameServerTest, ASilentLinkIsRemovedThroughASelfNoticeAndTheOthersHearOfIt) {
    state.setup.lan = 0; // on the host of a LAN game links never count as dead
    AddClient(0, true);
    AddClient(1);
    AddClient(2);
    StartServer();
    for (int32_t id : {0, 1, 2})
        MakeReady(id);
    // Clients 0 and 2 answer at 60000 ms and client 1 does not. After another 30001 ms client 1
    // has been quiet for 90001 ms, just over the limit of 90 s, and the other two for only 30001
    // ms.
    plat::headless::AdvanceTime(60000);
    FromClient(0, kMsgPingReply, U32s({0}));
    FromClient(2, kMsgPingReply, U32s({0}));
    plat::headless::AdvanceTime(30001);
    server->Update();
    EXPECT_NE(server->FindClient(1), nullptr) << "removed one frame after the silence is seen";
    ASSERT_EQ(server->Inbox().Count(), 1);
    EXPECT_EQ(server->Inbox().At(0)->type, kMsgUserNotice);
    // The first update only queues a notice to the server itself, under sender 10; no link is
    // taken out while the links are being checked. The second update reads the notice and does the
    // removal, as for a player who leaves.
    EXPECT_EQ(server->Inbox().At(0)->sender, 10);
    toClient[0]->sent.clear();
    server->Update();
    EXPECT_EQ(server->FindClient(1), nullptr);
    EXPECT_NE(server->FindClient(2), nullptr);
    const auto notices = toClient[0]->OfType(kMsgUserNotice);
    ASSERT_EQ(notices.size(), 1u);
    // The first word is the client that went. The last is 0 for a lost link, where a kick sends 1.
    EXPECT_EQ(PayloadOf(*notices[0]), U32s({1, 0, 0}));
    EXPECT_TRUE(state.setup.FindPlayerByClientId(1)->left);
    EXPECT_EQ(CharOf(1)->evacuations, 1);
    EXPECT_FALSE(CharOf(1)->visible);
}

// A LAN host counts every link alive; a remote machine silent in the running game still goes, with one line.
// One still loading and the host's own player stay, however long they are quiet.
TEST_F(GameServerTest, OnALanHostAMachineSilentInTheGameIsRemovedOnceAndOneStillLoadingIsNot) {
    // The rule under test holds only on a LAN host, so the fixture's default is checked before
    // anything is built on it.
    ASSERT_NE(state.setup.lan, 0);
    AddClient(0, true);
    AddClient(1);
    AddClient(2);
    StartServer();
    MakeReady(0);
    // Client 2 is left unready on purpose. The entities therefore stay halted throughout, which
    // shows that the check for silent links does not wait for every link to be ready.
    MakeReady(1);
    plat::headless::AdvanceTime(NetPeer::kLinkTimeoutMs - 1);
    server->Update();
    EXPECT_EQ(server->Inbox().Count(), 0) << "just under the time-out";
    // Brings the silence to exactly the time-out, which already counts as too long. The first
    // update then queues the notice and the second removes the link.
    plat::headless::AdvanceTime(1);
    server->Update();
    server->Update();
    EXPECT_EQ(server->FindClient(1), nullptr);
    EXPECT_NE(server->FindClient(0), nullptr);
    EXPECT_NE(server->FindClient(2), nullptr) << "it never said it was ready: it is still loading";
    EXPECT_TRUE(state.setup.FindPlayerByClientId(1)->left);
    // Counted rather than just searched for, because a second line would mean the silence was
    // reported again while the notice was waiting.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), std::string("Server: Client 1 silent for 90 s; dropped")),
              1);
}

TEST_F(GameServerTest, AJoinDuringTheGameIsRefusedWithALine) {
    AddClient(0, true);
    StartServer();
    // The sender is -1 because a joining machine has no client number yet. The address holds its
    // first part in the lowest byte: 0x7F, 0, 0 and 5 read as 127.0.0.5.
    Receive(-1, kMsgSessionJoin, std::vector<uint8_t>(80, 0), 0x0500007F);
    EXPECT_EQ(std::count(debug.begin(), debug.end(),
                         std::string("Join from 127.0.0.5 refused: the game is under way")),
              1);
}

TEST_F(GameServerTest, ALeavingDeathmatchPlayerFallsDownBeforeTheEvacuation) {
    state.setup.gameType = kGameFreeForAll;
    AddClient(0, true);
    AddClient(1);
    StartServer();
    // Delivered as the server's own notice, with sender 10 and the local origin address, so the
    // leaving path runs at once without waiting for a link to time out.
    Receive(10, kMsgUserNotice, U32s({1, 1, 0}), kLocalOriginAddress);
    // The officer keeps 1 point of health and gets the "downed" command, so it falls without being
    // dead when the evacuation takes it away.
    EXPECT_EQ(CharOf(1)->GetHealth(), 1);
    EXPECT_EQ(CharOf(1)->commands, (std::vector<std::string>{"downed"}));
    EXPECT_EQ(CharOf(1)->evacuations, 1);
}

TEST_F(GameServerTest, TheResultsMessageIsTheLeadingByteTheBlockAndOutsideDeathmatchTheSummary) {
    AddClient(0, true);
    StartServer();
    struct Case {
        int32_t gameType;
        size_t size;
    };
    // Co-op gives 1 + 504 + 16 + 4 = 525 bytes: the leading byte, the results block, the summary
    // header and the count of objectives. Team deathmatch ends after the block, at 505.
    for (const Case& c : {Case{kGameCoop, 1 + 504 + 16 + 4}, Case{kGameTeamDeathmatch, 1 + 504}}) {
        state.setup.gameType = c.gameType;
        // Cleared for each case, so that the size check sees the message of this Stop and not the
        // one before it.
        toClient[0]->sent.clear();
        server->Stop();
        const auto results = toClient[0]->OfType(kMsgMissionStats);
        ASSERT_EQ(results.size(), 1u);
        const std::vector<uint8_t> payload = PayloadOf(*results[0]);
        EXPECT_EQ(payload.size(), c.size) << c.gameType;
        if (c.gameType == kGameCoop) {
            // 521 is 1 + 504 + 16. No career was set in this test, and the summary is still sent,
            // with a count of 0.
            EXPECT_EQ(GetU32(&payload[521]), 0u) << "the count sits after the header";
        }
        EXPECT_EQ(toClient[0]->sent.back().mode, kSendStream);
    }
}

TEST_F(GameServerTest, TheResultsMessageCarriesTheCareersResultsAndSummaryAtTheirOffsets) {
    Career career;
    // Has to be in place before the start, because the start is what opens the mission record that
    // the results are taken from.
    host.career = &career;
    AddClient(0, true);
    StartServer();
    ASSERT_NE(career.CurrentRecord(), nullptr) << "the start began the mission record";
    server->Stop();
    const std::vector<uint8_t> payload = PayloadOf(*toClient[0]->OfType(kMsgMissionStats).at(0));
    uint8_t block[kMissionResultsSize];
    career.Results().Write(block);
    // Each objective adds 8 bytes after the count, so a career with two of them would give 525 +
    // 16 = 541 bytes.
    ASSERT_EQ(payload.size(), 1 + 504 + 16 + 4 + 8 * career.Summaries().size());
    EXPECT_TRUE(std::equal(block, block + kMissionResultsSize, payload.begin() + 1));
    MissionSummaryHeader header;
    std::vector<ObjectiveSummary> summaries;
    // Builds the summary a second time from the same career. The message must hold the same bytes:
    // the block from offset 1, the header from 505 and the count at 521.
    career.BuildMissionSummary(nullptr, header, summaries);
    uint8_t head[kMissionSummaryHeaderSize];
    header.Write(head);
    EXPECT_TRUE(std::equal(head, head + kMissionSummaryHeaderSize, payload.begin() + 505));
    EXPECT_EQ(GetU32(&payload[521]), summaries.size());
}

TEST_F(GameServerTest, PlayerCharactersBecomeTheirPlayersAndTheOthersAreEvacuated) {
    AddClient(0, true);
    // No player of the roster has position 3, so this officer has nobody to control it. It is
    // evacuated and gets no link.
    Spawn("testchar", {{"Position", "3"}});
    state.setup.tutorialFlags = kTutorialOn;
    StartServer();
    FakeChar* player = CharOf(0);
    EXPECT_TRUE(player->clientControlled);
    // The controlling number is the client's own; the link and the officer must agree on it.
    EXPECT_EQ(player->GetControllingID(), 0);
    EXPECT_FLOAT_EQ(player->mass, 80.0f);
    EXPECT_EQ(player->marksmanship, 99);
    EXPECT_EQ(player->evacuations, 0);
    EXPECT_EQ(CharOf(3)->evacuations, 1);
    EXPECT_EQ(server->FindClient(3), nullptr);
}

// A computer player of the roster has no machine: its officer stays the AI's and no link is made for it.
TEST_F(GameServerTest, AComputerPlayersOfficerStaysTheAIsWithoutALink) {
    AddClient(0, true);
    // Marked before the start, which is when officers are handed to players. AddPlayer makes no
    // character, so the officer at position 2 is spawned by hand on the next line.
    AddPlayer("bot", 2, 2)->computer = 1;
    Spawn("testchar", {{"Position", "2"}});
    StartServer();
    FakeChar* officer = CharOf(2);
    ASSERT_NE(officer, nullptr);
    EXPECT_FALSE(officer->clientControlled);
    EXPECT_EQ(officer->marksmanship, 0) << "a player's aim was given to the AI's officer";
    // The officer must not be treated as one without a player either: the roster entry is enough
    // to keep it in the mission.
    EXPECT_EQ(officer->evacuations, 0);
    EXPECT_EQ(server->FindClient(2), nullptr);
    EXPECT_TRUE(CharOf(0)->clientControlled);
}

TEST_F(GameServerTest, APlayerWithoutACharacterStartGetsNoLink) {
    PlayerInfo* player = AddPlayer("nobody", 4, 4);
    // Called directly and without a start, so the missing character is the only reason for the
    // refusal. The player is reported and skipped, and no half-made link stays in the count.
    server->CreateRemoteClients(*player);
    EXPECT_EQ(server->ClientCount(), 0);
    EXPECT_EQ(debug.back(), "Client 4 does not have a character start");
}

TEST_F(GameServerTest, ResetKickScoresAndPromptsReachTheClients) {
    AddClient(0, true);
    AddClient(1);
    StartServer();
    server->ResetClients();
    server->BroadcastScores();
    server->BroadcastPromptMessage(4003);
    // Each of the three calls must reach both clients exactly once, the host's own link included.
    for (int32_t id : {0, 1}) {
        EXPECT_EQ(toClient[id]->Count(kMsgMissionLoading20), 1u);
        ASSERT_EQ(toClient[id]->Count(kMsgMissionResultsStatus), 1u);
        EXPECT_EQ(toClient[id]->OfType(kMsgMissionResultsStatus)[0]->payload.Size(), 18u);
        ASSERT_EQ(toClient[id]->Count(kMsgPromptMessage), 1u);
        EXPECT_EQ(PayloadOf(*toClient[id]->OfType(kMsgPromptMessage)[0]), U32s({4003}));
    }
    // While the mission loads, a kick does nothing at all, so the same call can be repeated below
    // once the screen is that of the running game.
    host.screen = 7;
    server->KickClient(*state.setup.FindPlayerByClientId(1));
    EXPECT_NE(server->FindClient(1), nullptr) << "only in a running game";
    host.screen = 6;
    // Unlike a silent link, a kicked one is gone as soon as the call returns, without another
    // update. The client is told to leave before its link is dropped, and the others get the
    // notice.
    server->KickClient(*state.setup.FindPlayerByClientId(1));
    EXPECT_EQ(toClient[1]->Count(kMsgLeaveGame), 1u);
    EXPECT_EQ(server->FindClient(1), nullptr);
    EXPECT_EQ(PayloadOf(*toClient[0]->OfType(kMsgUserNotice)[0]), U32s({1, 0, 1}));
}

TEST_F(GameServerTest, PingsGoOutOncePerSecond) {
    AddClient(0, true);
    StartServer();
    plat::headless::AdvanceTime(1001);
    server->Update();
    EXPECT_EQ(toClient[0]->Count(kMsgPing), 1u);
    // Only 500 ms after the last ping, so none is due. The next 501 ms bring the gap to 1001 ms
    // and the second ping goes out, which shows the time is measured from the last ping sent.
    plat::headless::AdvanceTime(500);
    server->Update();
    EXPECT_EQ(toClient[0]->Count(kMsgPing), 1u);
    plat::headless::AdvanceTime(501);
    server->Update();
    EXPECT_EQ(toClient[0]->Count(kMsgPing), 2u);
}

TEST_F(GameServerTest, TheLightmapBuildRunsOnceFiveSecondsIn) {
    host.lightmapsPending = true;
    StartServer();
    // Six frames of one second carry the clock past the fifth second. No client was added, so the
    // build does not depend on a ready link. The pending mark is cleared when the command runs;
    // without that, later frames would issue it again.
    for (int i = 0; i < 6; ++i) {
        plat::headless::AdvanceTime(1000);
        server->Update();
    }
    EXPECT_EQ(host.commands, (std::vector<std::string>{"blmaps"}));
    EXPECT_FALSE(host.lightmapsPending);
}

TEST_F(GameServerTest, TheAIManagerNeedsTheAISettingAndTheMapsNavigationFile) {
    state.setup.mapName.Assign("lobby");
    host.aiEnabled = true;
    StartServer();
    // AI_Entity is not registered in this program, so a try to spawn it shows up as the line about
    // an unknown type. Its absence here means the server did not even try, because the map's file
    // is missing.
    EXPECT_TRUE(debug.end() == std::find(debug.begin(), debug.end(), "Ignoring unknown entity type AI_Entity"));
    host.files.insert("lobby.ccm");
    // A new server, so that the start runs again from the beginning, now with the file present.
    // The check above had to come first, since debug keeps the lines of both runs.
    server = std::make_unique<GameServer>(&host);
    StartServer();
    EXPECT_TRUE(debug.end() != std::find(debug.begin(), debug.end(), "Ignoring unknown entity type AI_Entity"));
}

TEST_F(GameServerTest, AnOnlineGameAsksForDirectLinksUnlessSwitchedOff) {
    // The LAN default has to be switched off, because a LAN start already ends with no direct
    // links and would not show what the switch does.
    state.setup.lan = 0;
    host.noDirectLinks = true;
    StartServer();
    EXPECT_EQ(server->DirectLinks(), 0);
}

// The level's entities the placement pass reads; the pass itself lives above.
class LevelWorld : public GameEntity {
public:
    LevelWorld() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<1> sClass{"worldspawn", 1110, "GameEntity"};
};
class OfficerStartStub : public GameEntity {
public:
    OfficerStartStub() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<1> sClass{"vsk_start", 1111, "GameEntity"};
};
// Registered for the whole test program and not just for the placement tests, so any start in this
// file can spawn these two classes by name.
PluginRegistration<GameEntity, LevelWorld> gLevelWorld(kPluginEntity, "worldspawn", 1110);
PluginRegistration<GameEntity, OfficerStartStub> gOfficerStartStub(kPluginEntity, "vsk_start", 1111);

// Records what the server start hands it and places the player's officer as a test character.
class RecordingPlacement : public CharacterPlacementService {
public:
    void CollectCharacterStarts(GameEntity& world, Career* passed) override {
        worldName = world.GetName();
        worldClass = world.GetClassName();
        career = passed;
        int32_t cursor = 0;
        // The cursor carries the search on from the last hit. Starting at 0 each time would find
        // the same start for ever.
        while (GameEntity* start = TheGameServer()->MainList().FindByClassName("vsk_start", &cursor)) {
            // A deleted entity stays in the main list until the end of the frame. Without this
            // check a map's start that was just replaced would be counted next to its replacement.
            if (start->Record() && start->Record()->deleted) continue;
            ++officerStarts;
            liveStarts.push_back(start);
        }
        // Position 0 matches the player with number 0, so the server finds this officer when it
        // makes the links after the pass.
        CreateEntityArgs("testchar", {"Position=0"});
        // The pass uses up the worldspawn, which is why the server has none left to return
        // afterwards.
        world.Remove();
    }
    // Differs from the empty name of an unnamed worldspawn, so a pass that never ran cannot look
    // like one that got the right entity.
    std::string worldName = "(not called)";
    std::string worldClass;
    Career* career = nullptr;
    int officerStarts = 0;
    std::vector<GameEntity*> liveStarts;
};

class PlacementTest : public GameServerTest {
protected:
    void SetUp() override {
        GameServerTest::SetUp();
        // The service is one global pointer. The former one is kept and put back in TearDown,
        // since placement is a member and goes away with the fixture.
        previous = TheCharacterPlacement();
        SetCharacterPlacement(&placement);
    }
    void TearDown() override {
        SetCharacterPlacement(previous);
        GameServerTest::TearDown();
    }
    RecordingPlacement placement;
    CharacterPlacementService* previous = nullptr;
};

TEST_F(PlacementTest, WithoutANavigationDatabaseADeathmatchKeepsTheMapsOwnStarts) {
    ScenarioList scenarios;
    host.scenarios = &scenarios;
    host.Setup().gameType = kGameFreeForAll;
    // The player is added without a character. The only officer comes from the pass, so a link for
    // this player proves that the pass ran before the links were made.
    AddPlayer("solo", 0, 0, true);
    Spawn("vsk_start", {{"Origin", "96 0 160"}, {"Position", "7"}});
    StartServer();
    // No maker is set in this fixture, so there is no database to place from, and removing the
    // map's start would leave none.
    EXPECT_EQ(placement.officerStarts, 1) << "nothing could be placed in their stead";
    ASSERT_EQ(server->ClientCount(), 1);
    EXPECT_NE(server->FindClient(0)->Character(), nullptr) << "the pass's officer goes to the player";
}

// A navigation database of one named cell that the placement's maker makes; whether its data loads
// is the test's.
class OneRoomNavigation : public CubeCellMapService {
public:
    // Static, because the server makes the object through the maker during the start and a test
    // has no instance to set up beforehand. The two counters are static for the same reason.
    static inline bool loads = true;
    static inline int made = 0;
    static inline int loadCalls = 0;
    bool Load(int32_t) override {
        ++loadCalls;
        // A failed load leaves no cells, so the object also looks empty to code that asks for the
        // count instead of the result.
        cells = loads ? 1 : 0;
        return loads;
    }
    uint16_t FindCellByName(const char*) override { return 0; }
    int32_t CellCount() override { return cells; }
    int32_t CellSize(uint16_t) override { return 100; }
    void LocatePoint(const GridPoint&, uint16_t& cell, uint32_t& cube) override {
        cell = 0;
        cube = 0;
    }
    void PickBaseCells(uint16_t& a, uint16_t& b) override { a = b = 0; }
    uint16_t GetBaseCell(int32_t) override { return 0; }
    void SetBaseCell(int32_t, uint16_t) override {}
    void PickSpawnCell(int32_t, int32_t mode, const SpawnUsage& usage, GridPoint& point, float& yaw, uint16_t& cell,
                       uint32_t& cube, int32_t*) override {
        cell = 0;
        // Goes through the other pick with the one cell there is, so both ways give the same point
        // for the same usage.
        PickSpawnPoint(0, mode, usage, point, yaw, cube);
    }
    void PickSpawnPoint(uint16_t, int32_t, const SpawnUsage& usage, GridPoint& point, float& yaw,
                        uint32_t& cube) override {
        // Each use recorded so far moves the point on by one, so starts do not fall on the same
        // spot: with none used x is 10, with one used it is 11. The cube follows x and differs as
        // well.
        point.x = 10 + usage.Count();
        point.y = point.z = 0;
        yaw = 0;
        cube = static_cast<uint32_t>(point.x);
    }
    int32_t cells = 0;
};

class MadePlacementTest : public PlacementTest {
protected:
    void SetUp() override {
        PlacementTest::SetUp();
        // The counters outlive each test and must start at zero for the exact counts below.
        OneRoomNavigation::made = OneRoomNavigation::loadCalls = 0;
        SetCubeCellMapMaker([]() -> CubeCellMapService* {
            ++OneRoomNavigation::made;
            return new OneRoomNavigation;
        });
        host.scenarios = &scenarios;
        // Starts are replaced by placed ones in a deathmatch, so the game type has to be set
        // before the start runs.
        host.Setup().gameType = kGameFreeForAll;
        AddPlayer("solo", 0, 0, true);
        mapStart = Spawn("vsk_start", {{"Origin", "96 0 160"}, {"Position", "7"}});
    }
    void TearDown() override {
        // Frees the database that a successful start leaves behind, so the next test again begins
        // with none and its maker is called.
        FreeCubeCellMap();
        SetCubeCellMapMaker(nullptr);
        // Put back because the value is shared by all tests and one of them turns it off.
        OneRoomNavigation::loads = true;
        PlacementTest::TearDown();
    }
    ScenarioList scenarios;
    // The start may delete this entity, so the tests only compare the pointer and do not read
    // through it.
    GameEntity* mapStart = nullptr;
};

// The start makes the database when nobody has yet and loads it before it places; a map whose
// navigation data does not load keeps its own starts.
TEST_F(MadePlacementTest, TheStartMakesAndLoadsTheNavigationDatabaseBeforeItPlaces) {
    StartServer();
    EXPECT_EQ(OneRoomNavigation::made, 1);
    EXPECT_EQ(OneRoomNavigation::loadCalls, 1);
    EXPECT_NE(TheCubeCellMap(), nullptr) << "it stays for the AI";
    // Exactly one live start is left either way. Only the comparison with mapStart tells whether
    // it is the placed one or the map's own.
    ASSERT_EQ(placement.liveStarts.size(), 1u);
    EXPECT_NE(placement.liveStarts[0], mapStart) << "the map's start is replaced by the placed one";
    EXPECT_TRUE(std::find(debug.begin(), debug.end(), "No navigation database: the map's own starts are kept") ==
                debug.end());
    ASSERT_EQ(server->ClientCount(), 1);
}

TEST_F(MadePlacementTest, AMapWhoseNavigationDataDoesNotLoadKeepsItsOwnStarts) {
    // Must come before the start, which makes the database and loads it in one go.
    OneRoomNavigation::loads = false;
    StartServer();
    EXPECT_EQ(OneRoomNavigation::loadCalls, 1);
    EXPECT_TRUE(std::find(debug.begin(), debug.end(), "No navigation database: the map's own starts are kept") !=
                debug.end());
    ASSERT_EQ(placement.liveStarts.size(), 1u);
    EXPECT_EQ(placement.liveStarts[0], mapStart);
    // An object without data must not stay as the global one, or later users would take its
    // presence as a loaded database.
    EXPECT_EQ(TheCubeCellMap(), nullptr) << "the one made for nothing is gone";
}

TEST_F(GameServerTest, TheStartAndEveryFrameReadTheGravitySetting) {
    AddClient(0, true);
    StartServer();
    // One read belongs to the start itself. The two updates add one each, which makes 3, although
    // the link was never made ready and no entity moved.
    EXPECT_EQ(host.gravityReads, 1);
    server->Update();
    server->Update();
    EXPECT_EQ(host.gravityReads, 3) << "also while the link is not ready";
}

TEST_F(PlacementTest, ThePassActsForTheUnnamedWorldspawnWithTheCareer) {
    // The named one is spawned first, so a search that simply took the first worldspawn would hand
    // over the wrong entity and the name check would fail.
    Spawn("worldspawn", {{"TargetName", "annex"}});
    Spawn("worldspawn");
    StartServer();
    EXPECT_EQ(placement.worldName, "");
    EXPECT_EQ(placement.career, host.GetCareer());
    EXPECT_EQ(server->WorldSpawn(), nullptr) << "the pass removed it";
}

TEST_F(PlacementTest, ALevelWithoutAnUnnamedWorldspawnGetsOne) {
    Spawn("worldspawn", {{"TargetName", "annex"}});
    // The named worldspawn does not count as the level's own, so the start has to make another
    // before the pass can run. worldClass is empty until then, so its value also proves the pass
    // was called.
    StartServer();
    EXPECT_EQ(placement.worldClass, "worldspawn");
    EXPECT_EQ(placement.worldName, "");
}

