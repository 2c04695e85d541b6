// The pre-game records byte by byte, their readers' refusals, the mod list
// exchange and the merge of set-up updates between a host and a client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "game/app/ModManager.h"
#include "game/entity/LoopbackTransport.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"

using namespace apptest;

namespace {

using Bytes = std::vector<uint8_t>;

// Overwrites bytes in place and does not grow the record, so the position plus the number of
// values must stay within its size.
void Put(Bytes& b, size_t at, std::initializer_list<uint8_t> values) {
    std::copy(values.begin(), values.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
// The closing zero is not copied. Texts end at a zero already in the record, and one that fills
// its whole field stays without an end, which the address test relies on.
void PutText(Bytes& b, size_t at, const char* text) {
    std::copy(text, text + std::strlen(text), b.begin() + static_cast<std::ptrdiff_t>(at));
}
// Lowest byte first on whatever machine runs the test: 0x11223344 becomes 44 33 22 11.
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put(b, at, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

struct Sent {
    int32_t type;
    Bytes payload;
    bool reliable;
};

// The set-up code reaches the network, the local data checksum and the drop-in missions through
// these links. Tests steer the answers with the public fields and read back what was sent or
// printed.
class NetLinks : public RecordingLinks {
public:
    void SendToHost(const GameSetup&, int32_t type, const uint8_t* p, uint32_t n, bool reliable) override {
        // The payload is copied, so a test can inspect it after the sender's buffer is gone.
        sent.push_back({type, Bytes(p, p + n), reliable});
    }
    uint32_t GetLocalDataChecksum() override { return dataChecksum; }
    void DebugText(const char* text) override { debug.push_back(text); }
    void SetCustomCampaign(bool custom) override { customCampaign = custom; }
    // A drop-in mission exists for "lobby" alone, and there only after a test has pointed mission
    // at one. The test keeps ownership of it.
    DropInMission* FindDropInMission(const char* map) override {
        return mission && std::strcmp(map, "lobby") == 0 ? mission : nullptr;
    }
    std::vector<Sent> sent;
    std::vector<std::string> debug;
    uint32_t dataChecksum = 0xD00D;
    bool customCampaign = false;
    DropInMission* mission = nullptr;
};

class GameInfoTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Comes after the base set-up so that these links are the ones left in place when the test
        // body starts.
        SetSetupLinks(&net);
    }
    // The player is not deleted here: AddPlayer puts it in the setup's list, and the returned
    // pointer serves tests that go on to change or inspect it.
    PlayerInfo* Add(GameSetup& to, const char* name, int32_t clientId, int32_t slot, bool local = false) {
        auto* p = new PlayerInfo();
        p->setup = &to;
        p->Set(name, clientId, slot, 1, 0, 0, 0, 0, local ? 1 : 0);
        to.AddPlayer(p);
        return p;
    }
    // The builder is given a pointer and no size, so the buffer must have room for the whole fixed
    // record. The vector starts out as zeros.
    Bytes Full(const GameSetup& from) {
        Bytes b(kFullGameInfoSize);
        from.BuildFullGameInfo(b.data());
        return b;
    }
    Bytes Update(const GameSetup& from, uint16_t mask) {
        Bytes b(kGameInfoUpdateSize);
        from.FillGameInfoUpdate(mask, b.data());
        return b;
    }
    // The application's own setup. Tests that need a second machine create another GameSetup
    // beside it.
    GameSetup& setup = state.setup;
    NetLinks net;
};

} // namespace

TEST_F(GameInfoTest, PlayerRecordByteForByte) {
    PlayerInfo* bot = Add(setup, "Bot", -1, 7);
    bot->status = 0x0102;
    bot->routingId = 0x0A0B0C0D;
    bot->firewall = 1;
    bot->ready = 1;
    // Both bytes of a word differ from those of its neighbour or from each other, so a swapped
    // byte order or a shifted word would show. Word 10 holds 0x010A, which is read back below as
    // kCamo.
    for (int32_t w = 0; w < kLoadoutWords; ++w)
        bot->loadout[w] = static_cast<uint16_t>(0x0100 + w);
    bot->firstSide = 0;
    Bytes expected(kPlayerRecordSize);
    PutText(expected, 0, "Bot");
    // After the 32-byte name come the slot 7, a 1 passed to Set, client id -1 as 255, status
    // 0x0102 as 02 01, the routing id lowest byte first, then firewall and ready. These 11 bytes
    // put the loadout at 43, and its 11 words end at 65.
    Put(expected, 32, {7, 1, 255, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 1, 1});
    for (int w = 0; w < 11; ++w)
        Put(expected, 43 + 2 * w, {uint8_t(w), 1});
    Put(expected, 65, {1, 0});
    Bytes record(kPlayerRecordSize);
    bot->WriteRecord(record.data());
    EXPECT_EQ(record, expected);

    PlayerInfo back;
    // Set beforehand to show that loading a record clears the mission counters rather than leaving
    // those of an earlier player.
    back.missionCounters[0] = 3;
    back.SetFromRecord(record.data());
    EXPECT_EQ(back.clientId, -1) << "255 is the computer player's -1";
    EXPECT_EQ(back.slot, 7);
    EXPECT_EQ(back.local, 0);
    EXPECT_EQ(back.missionCounters[0], 0);
    EXPECT_EQ(back.loadout[kCamo], 0x010A);
}

TEST_F(GameInfoTest, ShortRecordByteForByte) {
    setup.host = 1;
    setup.gameName.Assign("Night shift");
    setup.SetMap("lobby");
    setup.gameType = kGameTeamDeathmatch;
    setup.passwordRequired = 1;
    setup.careerGame = 1;
    setup.hostAddress = 0x11223344;
    setup.hostPort = 0xFFFFFFFF;
    // Gives the second side places to fill. Once the players below are added, slots 3, 4, 7, 8 and
    // 9 are still open; the two computer players' slots count neither as open nor as human.
    for (int32_t s = 5; s < 10; ++s)
        setup.roster[s] = kSlotOpen;
    Add(setup, "A", 0, 0, true);
    Add(setup, "B", 1, 1);
    Add(setup, "C", 2, 5);
    setup.AddAIPlayer(2);
    setup.AddAIPlayer(6);
    Bytes expected(kShortGameInfoSize);
    Put(expected, 0, {12, 0});
    PutText(expected, 2, "Night shift");
    PutText(expected, 66, "lobby");
    // Taken from the setup instead of spelled out, so this checks where the label is stored and
    // not its wording.
    PutText(expected, 98, setup.subTypeLabel.Text());
    Put(expected, 166, {3, 8, 2, 1, 1, 1}); // 3 humans of 5; 5 open slots and 3 held by humans
    // The counts of mods at 214 and players at 218 are -1 in a plain record, which says that no
    // such list comes with it.
    Put32(expected, 214, 0xFFFFFFFF);
    Put32(expected, 218, 0xFFFFFFFF);
    Put32(expected, 222, 0xD00D);
    Put32(expected, 226, 1);
    Put32(expected, 230, 1);
    Put32(expected, 234, 0x11223344);
    Put32(expected, 238, 0xFFFFFFFF);
    Bytes record(kShortGameInfoSize);
    setup.BuildGameInfo(record.data());
    EXPECT_EQ(record, expected);

    GameSetup listed;
    // The address and port given here win over the 0x11223344 and 0xFFFFFFFF in the record. The
    // final false leaves the extension unread, as the record stops at its fixed size.
    ASSERT_TRUE(listed.LoadFromGameInfo(record.data(), kShortGameInfoSize, 0x0A000001, 27015, 1, false));
    EXPECT_STREQ(listed.gameName.Text(), "Night shift");
    EXPECT_EQ(listed.playerCount, 3);
    EXPECT_EQ(listed.maxPlayers, 8);
    EXPECT_EQ(listed.gameType, kGameTeamDeathmatch);
    EXPECT_EQ(listed.passwordRequired, 1);
    EXPECT_EQ(listed.hostAddress, 0x0A000001u) << "the announcement's sender, not bytes 234";
    EXPECT_EQ(listed.hostPort, 27015u);
    EXPECT_EQ(listed.hostDataChecksum, 0xD00Du);
    EXPECT_EQ(listed.lan, 1);
    EXPECT_EQ(listed.recordVersion, 12);
}

TEST_F(GameInfoTest, ReadersRefuseOtherVersionsAndShortRecords) {
    Bytes shortRecord(kShortGameInfoSize);
    setup.BuildGameInfo(shortRecord.data());
    shortRecord[0] = 13;
    // Assigned after the record was built, so the record holds another name and a reader that
    // stored anything before refusing would overwrite "kept".
    setup.gameName.Assign("kept");
    EXPECT_FALSE(setup.LoadFromGameInfo(shortRecord.data(), kShortGameInfoSize, 1, 2, 0, false));
    EXPECT_EQ(net.debug, (std::vector<std::string>{"Ignoring invalid game version: received=13, expected=12"}));
    EXPECT_STREQ(setup.gameName.Text(), "kept");
    EXPECT_FALSE(setup.LoadFromGameInfo(shortRecord.data(), kShortGameInfoSize - 1, 1, 2, 0, false));

    Bytes full = Full(setup);
    full[0] = 108;
    EXPECT_FALSE(setup.JoinFromFullGameInfo(full.data(), kFullGameInfoSize, 1, 2));
    EXPECT_EQ(net.debug.back(), "Ignoring invalid game version: received=108, expected=109");
    EXPECT_STREQ(setup.gameName.Text(), "kept");
    // The right version is restored so that the missing last byte is the sole reason for the next
    // refusal.
    full[0] = 109;
    EXPECT_FALSE(setup.JoinFromFullGameInfo(full.data(), kFullGameInfoSize - 1, 1, 2));
    Bytes update = Update(setup, 0);
    EXPECT_FALSE(setup.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize - 1, 0));
    EXPECT_STREQ(setup.gameName.Text(), "kept");
}

TEST_F(GameInfoTest, AFullAddressTextEndsBeforeTheGroupAndHostId) {
    Bytes record(kShortGameInfoSize);
    setup.BuildGameInfo(record.data());
    // Fills the 32-byte field from 172 to 203 completely, leaving no zero. The letters put at 204
    // follow directly, so a reader that looked for a zero would return them as part of the
    // address.
    const std::string address(32, 'a');
    PutText(record, 172, address.c_str());
    Put(record, 204, {'G', 'H', 'I', 'D'});
    ASSERT_TRUE(setup.LoadFromGameInfo(record.data(), kShortGameInfoSize, 1, 2, 0, false));
    EXPECT_EQ(std::string(setup.hostAddressText.Text()), address);
}

// The extension follows the 242-byte record: 128 bytes of mission text, then the lists whose
// lengths stand at 214 for mods and 218 for players. A player takes 34 bytes, a firewall byte, a
// computer byte and a 32-byte name, so two players make 438 bytes in all.
TEST_F(GameInfoTest, TheExtensionIsReadWithinItsCounts) {
    Bytes record(kShortGameInfoSize);
    setup.BuildGameInfo(record.data());
    Bytes ext = record;
    Put32(ext, 210, 1);
    Put32(ext, 214, 0);
    Put32(ext, 218, 2);
    // The added bytes are zero, and these zeros end the texts written next.
    ext.resize(kShortGameInfoSize + 128 + 2 * 34);
    PutText(ext, 242, "Clear the depot");
    Put(ext, 242 + 128, {1, 0});
    PutText(ext, 242 + 128 + 2, "Ann");
    Put(ext, 242 + 128 + 34, {0, 1});
    PutText(ext, 242 + 128 + 36, "Bot");
    GameSetup listed;
    ASSERT_TRUE(listed.LoadFromGameInfo(ext.data(), static_cast<uint32_t>(ext.size()), 1, 2, 0, true));
    EXPECT_STREQ(listed.hostMissionText.Text(), "Clear the depot");
    EXPECT_EQ(listed.hostMissionTextReceived, 1);
    EXPECT_EQ(listed.modListComplete, 1) << "an empty list is complete";
    ASSERT_EQ(listed.GetPlayerListSize(), 2);
    EXPECT_STREQ(listed.PlayerAt(0)->name.Text(), "Ann");
    EXPECT_EQ(listed.PlayerAt(0)->firewall, 1);
    EXPECT_EQ(listed.PlayerAt(0)->computer, 0);
    EXPECT_EQ(listed.PlayerAt(1)->computer, 1);
    EXPECT_EQ(listed.playersReceived, 1);

    // The sizes miss by little: three players need 102 bytes where 68 follow the text, three mods
    // of 36 bytes need 108 where 72 follow, and 127 bytes are one short of the mission text.
    const struct {
        const char* what;
        int32_t mods, players;
        size_t size;
    } refused[] = {
        {"a player count past the end", -1, 3, kShortGameInfoSize + 128 + 2 * 34},
        {"a negative mod count other than -1", -2, -1, kShortGameInfoSize + 128},
        {"a mod count past the end", 3, -1, kShortGameInfoSize + 128 + 2 * 36},
        {"no room for the mission text", -1, -1, kShortGameInfoSize + 127},
    };
    for (const auto& c : refused) {
        Bytes bad = ext;
        Put32(bad, 214, static_cast<uint32_t>(c.mods));
        Put32(bad, 218, static_cast<uint32_t>(c.players));
        bad.resize(c.size);
        GameSetup other;
        // Still being "kept" afterwards proves that the counts are checked against the size before
        // any field is stored.
        other.gameName.Assign("kept");
        EXPECT_FALSE(other.LoadFromGameInfo(bad.data(), static_cast<uint32_t>(bad.size()), 1, 2, 0, true)) << c.what;
        EXPECT_STREQ(other.gameName.Text(), "kept") << c.what;
    }

    // A mod count of -1 means the host has a list but did not include it. Loading still succeeds,
    // and the reader asks for the list with a reliable message; it stays incomplete until the
    // answer arrives.
    Put32(ext, 214, 0xFFFFFFFF);
    GameSetup asks;
    ASSERT_TRUE(asks.LoadFromGameInfo(ext.data(), static_cast<uint32_t>(ext.size()), 1, 2, 0, true));
    // The links have recorded everything since the test began, so a single message also shows that
    // the earlier loads, refused ones included, asked for nothing.
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type, kMsgModListRequest);
    EXPECT_TRUE(net.sent[0].reliable);
    EXPECT_EQ(asks.modListComplete, 0);
}

// Ten player records of 67 bytes start at 134 and end at 804, where the ten 32-bit roster entries
// begin; those end at 844. The whole record is 1058 bytes.
TEST_F(GameInfoTest, FullRecordByteForByteAndBack) {
    setup.host = 1;
    setup.gameName.Assign("G");
    setup.mapName.Assign("lobby");
    setup.subTypeLabel.Assign("Std");
    setup.suspects = -5;
    setup.civilians = 4;
    setup.respawnLimit = -1;
    setup.timeLimit = 15;
    setup.killLimit = 20;
    setup.entryPointIndex[1] = 2;
    setup.entryPointNames[0].Assign("front");
    setup.careerGame = 1;
    PlayerInfo* ann = Add(setup, "Ann", 0, 0, true);
    Add(setup, "Bot", -1, 1);
    Bytes expected(kFullGameInfoSize);
    Put(expected, 0, {109, 0, 0, 2, static_cast<uint8_t>(setup.maxPlayers), 0});
    PutText(expected, 6, "G");
    PutText(expected, 38, "lobby");
    PutText(expected, 70, "Std");
    Bytes annRecord(kPlayerRecordSize), botRecord(kPlayerRecordSize);
    ann->WriteRecord(annRecord.data());
    setup.PlayerAt(1)->WriteRecord(botRecord.data());
    std::copy(annRecord.begin(), annRecord.end(), expected.begin() + 134);
    std::copy(botRecord.begin(), botRecord.end(), expected.begin() + 134 + 67);
    // A seat holds its player's position in the player list, not the client id: the computer
    // player is 1 here although its client id is -1. Of the negative marks, -1 is an open slot and
    // -2 a closed one.
    const int32_t roster[10] = {0, 1, -1, -1, -1, -2, -2, -2, -2, -2};
    for (int i = 0; i < 10; ++i)
        Put32(expected, 804 + 4 * i, static_cast<uint32_t>(roster[i]));
    Put32(expected, 844, 1);
    Put32(expected, 848, 1);
    PutText(expected, 852, "front");
    Put32(expected, 916, 1);
    Put32(expected, 920, 1);
    Put(expected, 924, {0, 0}); // unlimited respawns
    // Counts are stored one higher so that 0 can mean random. Four civilians become 5, while -5
    // suspects become 0, from which the reader can make no more than -1.
    Put(expected, 938, {0, 5}); // random suspects, 4 civilians
    Put32(expected, 940, 15);
    Put32(expected, 944, 20);
    Put(expected, 948, {0, 0}); // the standard scenario
    Put32(expected, 1050, 2);
    Put32(expected, 1054, 1);
    EXPECT_EQ(Full(setup), expected);

    // The record sits between 4 leading bytes and a 16-bit change mask, 4 + 1058 + 2 = 1064. The
    // mask asked for is a single change, but a host widens it to 0x7FFF; the top bit stays clear
    // because it imposes loadouts on clients.
    Bytes update = Update(setup, kChangeLoadouts);
    EXPECT_EQ(update.size(), 1064u);
    EXPECT_EQ(Bytes(update.begin() + 4, update.begin() + 1062), expected);
    EXPECT_EQ(update[1062], 0xFF);
    EXPECT_EQ(update[1063], 0x7F) << "a host sends everything";

    GameSetup client;
    // These two are set before joining because the record does not carry them, and joining must
    // not reset them.
    client.lan = 1;
    client.objectivesText.Assign("kept");
    ASSERT_TRUE(client.JoinFromFullGameInfo(expected.data(), kFullGameInfoSize, 5, 6));
    EXPECT_EQ(client.suspects, -1) << "random, the magnitude lost";
    EXPECT_EQ(client.civilians, 4);
    EXPECT_EQ(client.respawnLimit, -1);
    EXPECT_EQ(client.scenarioIndex, kScenarioStandard);
    EXPECT_EQ(client.host, 0);
    EXPECT_EQ(client.multiplayer, 1);
    EXPECT_EQ(client.lan, 1);
    EXPECT_STREQ(client.objectivesText.Text(), "kept");
    EXPECT_EQ(client.hostAddress, 5u);
    ASSERT_EQ(client.GetPlayerListSize(), 2);
    EXPECT_EQ(client.PlayerAt(1)->clientId, -1);
    EXPECT_EQ(client.computerPlayerCount, 1);
    // The record does not say who is local. Ann was local on the host, yet the joining machine has
    // to mark its own player afterwards, as the merge tests do.
    EXPECT_EQ(client.GetLocalPlayer(), nullptr);
    EXPECT_EQ(client.entryPointIndex[1], 2);
    EXPECT_EQ(client.careerGame, 1);

    Put32(expected, 804, 40); // no player 40
    // Neither of the two negative marks. Like the 40, which is beyond the two players, it must end
    // up as a closed slot instead of being used as an index.
    Put32(expected, 808, static_cast<uint32_t>(-9));
    ASSERT_TRUE(client.LoadFromFullGameInfo(expected.data(), kFullGameInfoSize));
    EXPECT_EQ(client.roster[0], kSlotClosed);
    EXPECT_EQ(client.roster[1], kSlotClosed);
}

TEST_F(GameInfoTest, ModListChunksInOrder) {
    // Builds one chunk: 20 bytes with the request id at 0, the number of entries at 8, the chunk
    // number at 12 and the chunk count at 16, then 36 bytes for an entry, starting with its name.
    // Names are made of chunk and entry number, so "mod00" is the first entry of chunk 0.
    const auto answer = [](int32_t id, uint32_t n, int32_t chunk, int32_t count) {
        Bytes b(20 + 36 * n);
        Put32(b, 0, static_cast<uint32_t>(id));
        Put32(b, 8, n);
        Put32(b, 12, static_cast<uint32_t>(chunk));
        Put32(b, 16, static_cast<uint32_t>(count));
        for (uint32_t i = 0; i < n; ++i)
            PutText(b, 20 + 36 * i, ("mod" + std::to_string(chunk) + std::to_string(i)).c_str());
        return b;
    };
    setup.SetMap("lobby");
    // Equal to the local checksum, so that a mismatch later in this test can come from the missing
    // mod alone.
    setup.hostDataChecksum = 0xD00D;
    setup.RequestModList();
    const int32_t id = setup.modRequestId;
    // Chunks without entries still count. The list is complete with the last of the three, and the
    // flag stays 0 until then.
    for (int32_t chunk = 0; chunk < 3; ++chunk) {
        const Bytes b = answer(id, 0, chunk, 3);
        EXPECT_TRUE(setup.ReadModList(b.data(), static_cast<uint32_t>(b.size()))) << chunk;
        EXPECT_EQ(setup.modListComplete, chunk == 2 ? 1 : 0);
    }
    EXPECT_EQ(setup.contentMismatch, 0);

    // Lowered by hand so that the second request starts from an unfinished list. Its id is higher
    // than the first one's, which is how late answers are told apart.
    setup.modListComplete = 0;
    setup.RequestModList();
    const int32_t second = setup.modRequestId;
    EXPECT_GT(second, id);
    // A well-formed first chunk except for its id, so the id alone is the reason for the refusal.
    Bytes b = answer(id, 0, 0, 3);
    EXPECT_FALSE(setup.ReadModList(b.data(), static_cast<uint32_t>(b.size()))) << "another request's answer";
    b = answer(second, 1, 0, 3);
    EXPECT_TRUE(setup.ReadModList(b.data(), static_cast<uint32_t>(b.size())));
    EXPECT_EQ(setup.contentMismatch, 1) << "a mod this machine lacks";
    EXPECT_STREQ(setup.requiredMods.At(0)->name, "mod00");
    const size_t sentBefore = net.sent.size();
    // Chunk 1 was due. A gap is not filled in: the reader asks for the whole list again under the
    // next id, after which answers to the old request no longer match.
    b = answer(second, 0, 2, 3);
    EXPECT_FALSE(setup.ReadModList(b.data(), static_cast<uint32_t>(b.size())));
    ASSERT_EQ(net.sent.size(), sentBefore + 1) << "chunk 2 after 0 restarts";
    EXPECT_EQ(setup.modRequestId, second + 1);
    b = answer(second + 1, 5, 0, 1);
    // Five entries need 20 + 5 * 36 = 200 bytes, and 199 are handed over.
    b.resize(b.size() - 1);
    EXPECT_FALSE(setup.ReadModList(b.data(), static_cast<uint32_t>(b.size()))) << "entries past the end";
}

TEST_F(GameInfoTest, ContentMismatches) {
    DropInMission mission;
    mission.checksum = 77;
    const struct {
        const char* what;
        const char* map;
        uint32_t dataChecksum, missionChecksum;
        bool haveMission;
        int32_t mismatch;
    } cases[] = {
        {"all present", "lobby", 0xD00D, 0, false, 0},
        {"another data checksum", "lobby", 0xBEEF, 0, false, 1},
        {"a map this machine lacks", "harbour", 0xD00D, 0, false, 1},
        {"the same drop-in mission", "lobby", 0xD00D, 77, true, 0},
        {"another drop-in mission", "lobby", 0xD00D, 78, true, 1},
        {"a drop-in mission this machine lacks", "lobby", 0xD00D, 77, false, 1},
    };
    for (const auto& c : cases) {
        net.mission = c.haveMission ? &mission : nullptr;
        setup.mapName.Assign(c.map);
        setup.hostDataChecksum = c.dataChecksum;
        setup.hostMissionChecksum = c.missionChecksum;
        // An empty mod list makes the check run without any mod to miss, so the result depends on
        // the data checksum, the map and the mission checksum. A mission checksum of 0 means that
        // no drop-in mission is needed.
        setup.SetRequiredMods(0, nullptr, true, true);
        EXPECT_EQ(setup.contentMismatch, c.mismatch) << c.what;
    }
    setup.careerGame = 1;
    // The current map is still "lobby", which is present, so the failure comes from this listed
    // map. In a career game all maps on the list have to be there.
    setup.requiredMapNames.Add(new Str("harbour"));
    EXPECT_FALSE(setup.AllRequiredMapsPresent());
}

TEST_F(GameInfoTest, PingReplyAndJoinMissionNames) {
    // 128 bytes of mission text, the player count at 128, then 34 bytes for a player whose name
    // starts after two flag bytes, at 134. A count of 2 would need 200 bytes; with these 166 it is
    // refused, and the list of one player stays.
    Bytes reply(132 + 34);
    PutText(reply, 0, "Hold the lobby");
    Put32(reply, 128, 1);
    PutText(reply, 134, "Ann");
    EXPECT_TRUE(setup.SetServerPingReply(reply.data(), static_cast<uint32_t>(reply.size())));
    EXPECT_STREQ(setup.hostMissionText.Text(), "Hold the lobby");
    EXPECT_EQ(setup.GetPlayerListSize(), 1);
    Put32(reply, 128, 2);
    EXPECT_FALSE(setup.SetServerPingReply(reply.data(), static_cast<uint32_t>(reply.size())));
    EXPECT_EQ(setup.GetPlayerListSize(), 1);

    Bytes join(80 + 64);
    Put32(join, 76, 2);
    PutText(join, 80, "depot");
    // Fills the second 32-byte name to its last byte. The reader keeps 31 characters and closes
    // the text itself.
    std::fill(join.begin() + 112, join.end(), 'x'); // a name without its zero
    PlayerInfo* bob = Add(setup, "Bob", 2, 1);
    EXPECT_TRUE(bob->SetMissionNames(join.data(), static_cast<uint32_t>(join.size())));
    // Names are compared without regard to case, since the record says "depot".
    EXPECT_TRUE(bob->HasMission("DEPOT"));
    EXPECT_TRUE(bob->HasMission(std::string(31, 'x').c_str()));
    // Three names would need 80 + 96 = 176 bytes, but the record has 144. The names read before
    // survive the refusal.
    Put32(join, 76, 3);
    EXPECT_FALSE(bob->SetMissionNames(join.data(), static_cast<uint32_t>(join.size())));
    EXPECT_TRUE(bob->HasMission("depot"));
    bob->local = 1;
    EXPECT_TRUE(bob->HasMission("anything")) << "the local player has every mission";
}

namespace {

// A host with Hal (client 0) on slot 0, Cy (client 1) on slot 1 and a computer
// player on slot 2; the client's setup joined from the host's record, Cy local.
class MergeTest : public GameInfoTest {
protected:
    void SetUp() override {
        GameInfoTest::SetUp();
        setup.host = setup.multiplayer = 1;
        setup.mapName.Assign("lobby");
        hal = Add(setup, "Hal", 0, 0, true);
        cy = Add(setup, "Cy", 1, 1);
        bot = setup.AddAIPlayer(2);
        const Bytes record = Full(setup);
        ASSERT_TRUE(client.JoinFromFullGameInfo(record.data(), kFullGameInfoSize, 9, 9));
        // The joined setup has no local player yet. Without this mark the client would not know
        // which loadout is its own when updates are merged.
        client.FindPlayerByClientId(1)->SetLocal(1);
    }
    // The client's update, after a change made there.
    Bytes FromClient(uint16_t mask) { return Update(client, mask); }

    GameSetup client;
    PlayerInfo *hal = nullptr, *cy = nullptr, *bot = nullptr;
};

} // namespace

// The first human on a side leads it. With Hal moved from slot 0 to 3, Cy on slot 1 comes first,
// and the host's entry point 0 must not replace the 1 chosen here. The slot and the roster
// describe the same seat and are changed together.
TEST_F(MergeTest, AClientLeadingSideZeroKeepsItsEntryPoint) {
    PlayerInfo* clientHal = client.FindPlayerByClientId(0);
    clientHal->slot = 3; // Cy leads side 0 on the client's view
    client.roster[0] = kSlotOpen;
    client.roster[3] = 0;
    client.entryPointIndex[0] = 1;
    setup.entryPointIndex[0] = 0;
    setup.suspects = 7;
    const Bytes update = Update(setup, 0);
    ASSERT_TRUE(client.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 5));
    EXPECT_EQ(client.entryPointIndex[0], 1) << "the side's leader owns it";
    EXPECT_EQ(client.suspects, 7) << "the host owns the options";
    // The update's player records carry no local mark, so the merge has to bring it over to Cy by
    // itself.
    EXPECT_EQ(client.GetLocalPlayer(), client.FindPlayerByClientId(1));
}

// The counterpart of the test above: Hal is still on slot 0, Cy leads nothing, and so the host's
// choices for the side are taken over.
TEST_F(MergeTest, AHostUpdateReachesANonLeader) {
    setup.entryPointIndex[0] = 1;
    setup.stealth[0] = 0;
    const Bytes update = Update(setup, 0);
    ASSERT_TRUE(client.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 0));
    EXPECT_EQ(client.entryPointIndex[0], 1);
    EXPECT_EQ(client.stealth[0], 0);
}

// The rifle allows 4 + 2 = 6 magazines, so the 99 becomes 6 while the 3 flashbangs pass unchanged.
// Changes made to Hal, the computer player, the side and the options travel in the same record,
// with their mask bits set, and must all be dropped.
TEST_F(MergeTest, ANonLeadersUpdateChangesOnlyItsOwnLoadoutClamped) {
    PlayerInfo* mine = client.GetLocalPlayer();
    mine->loadout[kPrimaryGun] = 1;    // the rifle, 4 + 2
    mine->loadout[kPrimaryAmmo1] = 99; // clamped on the host
    mine->loadout[kFlashbangs] = 3;
    client.FindPlayerByClientId(0)->loadout[kFlashbangs] = 19;
    client.FindPlayerBySlot(2)->loadout[kFlashbangs] = 18;
    client.entryPointIndex[0] = 2;
    client.suspects = 9;
    const int32_t halFlashbangs = hal->loadout[kFlashbangs];
    const Bytes update = FromClient(kChangeLoadouts | kChangeSide0 | kChangeOptions | kChangeRoster);
    ASSERT_TRUE(setup.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 1));
    EXPECT_EQ(cy->loadout[kPrimaryGun], 1);
    EXPECT_EQ(cy->loadout[kPrimaryAmmo1], 6);
    EXPECT_EQ(cy->loadout[kFlashbangs], 3);
    EXPECT_EQ(hal->loadout[kFlashbangs], halFlashbangs);
    EXPECT_EQ(bot->loadout[kFlashbangs], 10) << "Cy does not lead side 0";
    EXPECT_EQ(setup.entryPointIndex[0], 0);
    EXPECT_EQ(setup.suspects, -5) << "the host keeps the magnitude of its random count";
}

TEST_F(MergeTest, ALeaderSetsItsComputerPlayersLoadout) {
    client.FindPlayerBySlot(2)->loadout[kFlashbangs] = 18;
    client.FindPlayerBySlot(2)->loadout[kGasGrenades] = 2;
    client.entryPointIndex[0] = 1;
    const Bytes update = FromClient(kChangeLoadouts | kChangeSide0);
    // The last argument names the sender. 0 is Hal, the leader of side 0, so the computer player
    // in slot 2 and the side's entry point follow this update; sent by Cy, the same changes are
    // refused.
    ASSERT_TRUE(setup.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 0));
    EXPECT_EQ(bot->loadout[kFlashbangs], 18);
    EXPECT_EQ(setup.entryPointIndex[0], 1);
}

TEST_F(MergeTest, TheSenderIsTheLinksNotTheClaimed) {
    // Cy's update handed over as if from the leader's link would be trusted;
    // from Cy's own link (1) the leader's entry point is refused.
    client.entryPointIndex[0] = 3;
    const Bytes update = FromClient(kChangeSide0);
    ASSERT_TRUE(setup.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 1));
    EXPECT_EQ(setup.entryPointIndex[0], 0);
    // Returning true says that the record could be read, not that anything in it was applied.
    // Client 7 matches no player and so has no rights to change a thing.
    ASSERT_TRUE(setup.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 7)) << "a link of no player";
    EXPECT_EQ(setup.entryPointIndex[0], 0);
}

// The host's copy of Cy has 9 charges and the client's own has 4. An ordinary host update leaves
// the 4 alone, because a local choice may not have reached the host yet.
TEST_F(MergeTest, TheHostImposesTheLoadoutOnlyWithItsBit) {
    PlayerInfo* mine = client.GetLocalPlayer();
    mine->loadout[kC2Charges] = 4;
    cy->loadout[kC2Charges] = 9;
    Bytes update = Update(setup, 0);
    ASSERT_TRUE(client.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 0));
    EXPECT_EQ(client.GetLocalPlayer()->loadout[kC2Charges], 4) << "the client keeps its own";
    // The top bit of the mask, 0x8000, which the host's update leaves clear. Byte 1063 is the
    // mask's high half, so the bit is 0x80 there.
    update[1063] |= 0x80;
    ASSERT_TRUE(client.ApplyGameInfoUpdate(update.data(), kGameInfoUpdateSize, 0));
    EXPECT_EQ(client.GetLocalPlayer()->loadout[kC2Charges], 9);
    EXPECT_EQ(client.GetLocalPlayer()->clientId, 1);
}

namespace {

// The host's end of a client's link: the client id the link is bound to.
class HostEnd : public MessageTarget {
public:
    // The bound id belongs to the link and is kept apart from the sender a message names, so that
    // the two can be compared on arrival.
    HostEnd(GameSetup& s, int32_t id) : setup(s), bound(id) {}
    void OnNetMessage(uint32_t, uint32_t, uint32_t sender, uint32_t type, const uint8_t* payload, uint32_t length,
                      uintptr_t, uint32_t) override {
        // Other message types are passed over. Counting acceptances lets a test tell a refused
        // update from one that was taken but changed nothing.
        if (type == kMsgGameInfoUpdate)
            accepted += setup.AcceptGameInfoUpdate(static_cast<int32_t>(sender), bound, payload, length) ? 1 : 0;
    }
    GameSetup& setup;
    int32_t bound;
    int accepted = 0;
};

} // namespace

TEST_F(MergeTest, OverTheInProcessLinkOnlyTheBoundSenderCounts) {
    // The link is opened on the inbox and the inbox is built on the target, so they are declared
    // in this order and destroyed in the reverse one.
    HostEnd end(setup, 1);
    NetInbox inbox(end);
    LoopbackTransport link;
    link.Open(&inbox);
    client.GetLocalPlayer()->loadout[kC2Charges] = 2;
    const Bytes update = FromClient(kChangeLoadouts);
    // The same bytes go over the link twice, and just the sender named in the message differs.
    // Claiming to be 0 on a link bound to 1 leaves Cy's 10 charges alone; claiming 1 sets them to
    // 2.
    for (int32_t claimed : {0, 1}) {
        NetMessage message;
        message.Set(kUnsequenced, kServerPeerId, claimed, kMsgGameInfoUpdate, update.data(),
                    static_cast<uint32_t>(update.size()));
        link.Send(message, kSendStream);
        // The target sees the message during this call, so the loadout is compared after it.
        inbox.Dispatch();
        EXPECT_EQ(cy->loadout[kC2Charges], claimed == 0 ? 10 : 2) << "claimed " << claimed;
    }
    EXPECT_EQ(end.accepted, 1);
    link.Close();
    // Sender and bound id agree here, so the refusal is due to the receiving setup, which is a
    // client and not a host.
    EXPECT_FALSE(client.AcceptGameInfoUpdate(0, 1, update.data(), kGameInfoUpdateSize)) << "not the host's link";
}
