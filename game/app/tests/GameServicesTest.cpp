// The entity services: receivers found through the installed games, colours,
// model names, table sounds, blasts, and every forward without its receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AppTestSupport.h"
#include "ServicesFakes.h"
#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/app/GameServices.h"
#include "game/app/ScenarioList.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/VarServices.h"
#include "game/entity/WireBytes.h"

using namespace apptest;
using namespace servicestest;

namespace {

// Records the sound plays instead of making them.
class RecordingSounds : public VarServices {
public:
    // Holds the arguments the tests check. The resource handle and the last integer of the call
    // are dropped, and the position is kept only as whether one was given.
    struct Play {
        bool positioned;
        float inner, outer;
        int loop;
        float volume;
    };
    void PlaySoundInstance(ResourceHandle, const GVector* position, float inner, float outer, int loop, float volume,
                           int) override {
        // A null position is how a caller asks for a sound without a place, so the pointer test
        // alone tells the two kinds apart.
        plays.push_back({position != nullptr, inner, outer, loop, volume});
    }
    std::vector<Play> plays;
};

// Puts fakes behind the global service pointers that the free functions under test look up. The
// app and the sounds are installed for every test. The two games, the AI, the dispatch and the HUD
// stay out until a test installs them, so a test can also check what happens in their absence.
class GameServicesTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The engine globals outlive a single test, so a NullGame is created only when no game is
        // there yet, and later tests reuse it.
        if (!gEngineGlobals->game) gEngineGlobals->game = new NullGame;
        SetEntityApp(&app);
        SetVarServices(&sounds);
    }
    void TearDown() override {
        // The globals would otherwise keep pointing at members of this fixture or at locals of a
        // finished test body. All of them are cleared here, whichever ones the test set, before
        // the base class takes its own state down.
        SetEntityServerGame(nullptr);
        SetEntityClientGame(nullptr);
        SetEntityApp(nullptr);
        SetVarServices(nullptr);
        SetAIManagerService(nullptr);
        SetTeamOrderDispatch(nullptr);
        SetHudService(nullptr);
        AppTest::TearDown();
    }

    // A room of that number holding every point whose x lies in [x0, x1).
    FakeCell* AddCell(int32_t number, int32_t atmosphere, float x0, float x1) {
        auto* cell = server.Add<FakeCell>(false);
        cell->number = number;
        cell->atmosphere = atmosphere;
        server.cells[number] = cell;
        // Each new room wraps the lookup that was there before, so the newest room is asked first
        // and a miss falls through to the older ones. With room 1 over [0, 10) and room 2 over
        // [10, 20), x = 15 gives 2 at once, x = 5 passes through to 1, and x = 50 reaches the end
        // of the chain and gives 0.
        auto previous = app.sceneCell;
        // Captures by value, because the parameters and the previous function are gone once
        // AddCell returns.
        app.sceneCell = [=](const GVector& p) {
            if (p.x >= x0 && p.x < x1) return number;
            return previous ? previous(p) : 0;
        };
        return cell;
    }
    // Places a character on the x axis, the one coordinate the rooms of AddCell look at. Type 1 is
    // treated as an officer by the blast tests, and the health is left at its starting 100.
    FakeChar* AddChar(int32_t role, int32_t type, float x) {
        auto* character = server.Add<FakeChar>(true);
        character->role = role;
        character->type = type;
        character->pos = {x, 0, 0};
        return character;
    }

    FakeEntityApp app;
    FakeServer server;
    FakeClient client;
    FakeSender sender;
    RecordingSounds sounds;
};

// Builds the event word the senders are expected to receive: code in bits 0-7, target role in bits
// 8-15, actor role from bit 16. Word(4, 255, 1) is 0x0001FF04. The arguments must be 0-255, or
// they spill into the neighbouring field.
uint32_t Word(int32_t code, int32_t target, int32_t actor) {
    return static_cast<uint32_t>(code) | static_cast<uint32_t>(target) << 8 | static_cast<uint32_t>(actor) << 16;
}

} // namespace

// Co-op colours go by role ranges, and the paintball setting switches to another set, so role 0
// turns from gray to purple and role 9 from blue to ltred. Role 10 and above is orange even when
// the character is friendly. Free-for-all and last man standing give neighbouring roles their own
// colours without paintball.
TEST_F(GameServicesTest, CharacterColoursFollowTheGameTypeAndRole) {
    struct Case {
        int32_t type;
        int32_t paintball;
        int32_t role;
        bool friendly;
        const char* colour;
    };
    const Case cases[] = {
        {kGameCoop, 0, 0, false, "gray"},
        {kGameCoop, 0, 5, false, "gray"},
        {kGameCoop, 0, 2, false, "red"},
        {kGameCoop, 0, 7, false, "red"},
        {kGameCoop, 0, 3, false, "blue"},
        {kGameCoop, 0, 9, false, "blue"},
        {kGameCoop, 0, 10, false, "orange"},
        {kGameCoop, 0, 255, true, "orange"},
        {kGameCoop, 1, 0, false, "purple"},
        {kGameCoop, 1, 9, false, "ltred"},
        {kGameCoop, 1, 10, false, "orange"},
        {kGameFreeForAll, 0, 1, false, "green"},
        {kGameFreeForAll, 0, 5, false, "ltblue"},
        {kGameFreeForAll, 0, 12, false, "orange"},
        {kGameLastManStanding, 0, 6, false, "copper"},
        {kGameLastManStanding, 0, 10, false, "orange"},
        // Team deathmatch ignores the role.
        {kGameTeamDeathmatch, 0, 0, true, "green"},
        {kGameTeamDeathmatch, 0, 10, true, "green"},
        {kGameTeamDeathmatch, 0, 3, false, "orange"},
    };
    // One character serves all rows, so each row must set every input the colour depends on, or it
    // would inherit the value of the row before.
    FakeChar character;
    for (const Case& c : cases) {
        state.setup.gameType = c.type;
        state.setup.paintball = c.paintball;
        character.role = c.role;
        character.friendly = c.friendly;
        EXPECT_STREQ(GetCharacterColorName(&character), c.colour) << c.type << " role " << c.role;
    }
    // The game type is still team deathmatch from the last row here; a null character must get the
    // fallback colour without being read.
    EXPECT_STREQ(GetCharacterColorName(nullptr), "orange");
}

// Needs no fixture, since these lookups depend on their argument alone. Slots outside the table,
// here 10 and -1, fall back to orange.
TEST(GameServicesColours, PlayerSlotsAndNamedColours) {
    EXPECT_STREQ(GetPlayerColorName(0), "purple");
    EXPECT_STREQ(GetPlayerColorName(7), "pstlgreen");
    EXPECT_STREQ(GetPlayerColorName(10), "orange");
    EXPECT_STREQ(GetPlayerColorName(-1), "orange");

    GVector c;
    // The name matches without regard to case, as GetPlayerColorName gives "pstlgreen" in lower
    // case.
    ColorByName("PstlGreen", c);
    EXPECT_FLOAT_EQ(c.x, 0.20f);
    EXPECT_FLOAT_EQ(c.y, 0.49f);
    EXPECT_FLOAT_EQ(c.z, 0.40f);
    ColorByName("red", c);
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, 0.0f);
    // A name the table lacks gives white, as do an empty and a null one. "gray" is among them
    // although GetCharacterColorName returns it, so a gray character is drawn from the white
    // fallback. A sum of 3 stands for three components of 1.
    for (const char* white : {"gray", "magenta", "", static_cast<const char*>(nullptr)}) {
        ColorByName(white, c);
        EXPECT_EQ(c.x + c.y + c.z, 3.0f) << (white ? white : "(null)");
    }
}

// The match is on the start of the name: "mh", "fh" and "prh" mark civilians, "tac", "bg" and "bf"
// suspects. A name shorter than the prefix fails, as "PR" and "TA1" show, and so does "hm1", which
// has the letters in the wrong order. Null and empty names are neither.
TEST(GameServicesModels, CivilianAndSuspectPrefixesInAnyCase) {
    struct Case {
        const char* name;
        bool civilian, suspect;
    };
    const Case cases[] = {
        {"mh1", true, false},  {"MH2", true, false}, {"fH", true, false},     {"prh3", true, false},
        {"PR", false, false},  {"M", false, false},  {"", false, false},      {"hm1", false, false},
        {"tac1", false, true}, {"TAC", false, true}, {"bg7", false, true},    {"Bf", false, true},
        {"ta1", false, false}, {"b", false, false},  {nullptr, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCivilianModelName(c.name), c.civilian) << (c.name ? c.name : "(null)");
        EXPECT_EQ(IsSuspectModelName(c.name), c.suspect) << (c.name ? c.name : "(null)");
    }
}

TEST_F(GameServicesTest, TableSoundsUseTheEntryAndFootstepsCarryFurther) {
    // The numbers after the file name are volume, inner range, outer range and loop. Entries count
    // from 0, so index 1 is "step" with volume 80 and ranges 10 to 100.
    files->Put("sounds.dat", "Sounds\n{\n first first.wav 50 1 2 0\n step step.wav 80 10 100 0\n"
                             " flat flat.wav 70 0 0 1\n}\n");
    files->Put("config.dat", "Strings\n{\nFirstKey 7\n}\n");
    const GVector at{1, 2, 3};
    PlayTableSound(1, &at, false);
    PlayTableSound(1, &at, true); // no "DMFootstepMult": three times
    // Without a position the footstep flag has nothing to widen, and the sound plays unpositioned.
    PlayTableSound(1, nullptr, true);
    PlayTableSound(2, &at, true);   // no outer range: not positioned
    PlayTableSound(99, &at, false); // out of range: the first entry
    ASSERT_EQ(sounds.plays.size(), 5u);
    EXPECT_TRUE(sounds.plays[0].positioned);
    EXPECT_EQ(sounds.plays[0].inner, 10.0f);
    EXPECT_EQ(sounds.plays[0].outer, 100.0f);
    EXPECT_EQ(sounds.plays[0].volume, 80.0f);
    // The factor widens both ranges: 10 and 100 become 30 and 300.
    EXPECT_EQ(sounds.plays[1].inner, 30.0f);
    EXPECT_EQ(sounds.plays[1].outer, 300.0f);
    EXPECT_FALSE(sounds.plays[2].positioned);
    EXPECT_FALSE(sounds.plays[3].positioned);
    EXPECT_EQ(sounds.plays[3].loop, 1);
    // Volume 50 and outer range 2 belong to entry 0, which shows that index 99 fell back to it
    // rather than being dropped.
    EXPECT_EQ(sounds.plays[4].volume, 50.0f);
    EXPECT_EQ(sounds.plays[4].outer, 2.0f);
}

TEST_F(GameServicesTest, TheFootstepFactorComesFromTheConfiguration) {
    // The first entry leaves out its numbers, which the table accepts. With a configured factor of
    // 2, the ranges 10 and 100 of "step" become 20 and 200.
    files->Put("sounds.dat", "Sounds\n{\n first first.wav\n step step.wav 80 10 100 0\n}\n");
    files->Put("config.dat", "Strings\n{\nFirstKey 7\nDMFootstepMult 2\n}\n");
    const GVector at{0, 0, 0};
    PlayTableSound(1, &at, true);
    ASSERT_EQ(sounds.plays.size(), 1u);
    EXPECT_EQ(sounds.plays[0].inner, 20.0f);
    EXPECT_EQ(sounds.plays[0].outer, 200.0f);
}

// Atmospheres 0 and 2 both count as not explosive; only a room with 1 lets a blast hurt anyone in
// these tests. Co-op and versus take different paths after that check, so both game types are
// tried.
TEST_F(GameServicesTest, ABlastInARoomWithoutAnExplosiveAtmosphereChangesNothing) {
    SetEntityServerGame(&server);
    server.standard[StandardEntity::kGameEventSender] = &sender;
    AddCell(1, 0, 0, 10);
    AddCell(2, 2, 10, 20);
    FakeChar* officer = AddChar(1, 1, 5);
    FakeChar* suspect = AddChar(12, 3, 15);
    server.players[0] = officer;
    for (int32_t type : {kGameCoop, kGameFreeForAll}) {
        state.setup.gameType = type;
        DownCharactersInCell({5, 0, 0});
        DownCharactersInCell({15, 0, 0});
        DownCharactersInCell({50, 0, 0}); // in no room
    }
    EXPECT_EQ(officer->health, 100);
    EXPECT_EQ(suspect->health, 100);
    EXPECT_TRUE(officer->commands.empty());
    EXPECT_TRUE(sender.events.empty());
}

// In co-op the room decides whether the blast counts, not whom it reaches: the characters at x =
// 500 and 600 suffer too. Officers drop to health 15, the others to 0.
TEST_F(GameServicesTest, ACoopBlastInAnExplosiveRoomDownsOfficersAndKillsTheRestEverywhere) {
    SetEntityServerGame(&server);
    server.standard[StandardEntity::kGameEventSender] = &sender;
    AddCell(1, 1, 0, 10);
    FakeChar* officer = AddChar(1, 1, 5);
    FakeChar* hostage = AddChar(14, 4, 500); // outside the room
    FakeChar* leader = AddChar(0, 1, 600);
    server.players[0] = leader;
    // The counter runs on across tests, so the difference is what matters. One lookup, for the
    // blast point, must do however many characters there are.
    const uint32_t before = CellLookupCounter().total;
    DownCharactersInCell({5, 0, 0});
    EXPECT_EQ(CellLookupCounter().total, before + 1);
    EXPECT_EQ(officer->health, 15);
    EXPECT_EQ(hostage->health, 0);
    EXPECT_EQ(leader->health, 15);
    // The order follows the order in which the characters were added. A downed officer sends code
    // 4 and a killed character code 6. The leader, who has role 0 and is player 0, brings a
    // further code 20 after its own code 4.
    EXPECT_EQ(sender.events,
              (std::vector<uint32_t>{Word(4, 255, 1), Word(6, 255, 14), Word(4, 255, 0), Word(20, 255, 0)}));
}

// In a versus game the room does choose the victims. Both rooms have an explosive atmosphere, so
// the second character is spared for being elsewhere and not for the air around it.
TEST_F(GameServicesTest, AVersusBlastDownsOnlyThoseInTheRoom) {
    SetEntityServerGame(&server);
    server.standard[StandardEntity::kGameEventSender] = &sender;
    state.setup.gameType = kGameTeamDeathmatch;
    AddCell(1, 1, 0, 10);
    AddCell(2, 1, 10, 20);
    FakeChar* inside = AddChar(1, 3, 5);
    FakeChar* next = AddChar(2, 1, 15);
    const uint32_t before = CellLookupCounter().total;
    DownCharactersInCell({5, 0, 0});
    EXPECT_EQ(CellLookupCounter().total, before + 1);
    // A type 3 character would be killed in co-op; here it drops to 15 like an officer. It also
    // gets a "downed" command, and no game event is sent.
    EXPECT_EQ(inside->health, 15);
    EXPECT_EQ(inside->commands, (std::vector<std::string>{"downed"}));
    EXPECT_EQ(next->health, 100);
    EXPECT_TRUE(next->commands.empty());
    EXPECT_TRUE(sender.events.empty());
}

TEST_F(GameServicesTest, BlastCheatsStopEverythingOrSparePlayersOfficers) {
    SetEntityServerGame(&server);
    server.standard[StandardEntity::kGameEventSender] = &sender;
    AddCell(1, 1, 0, 10);
    FakeChar* played = AddChar(0, 1, 5);
    played->charId = 0;
    played->clientControlled = true;
    FakeChar* officer = AddChar(1, 1, 5);
    officer->charId = 1;
    FakeChar* suspect = AddChar(12, 3, 5);
    // A suspect under a client's control: the flag below spares officers alone, so this one must
    // still die.
    suspect->clientControlled = true;

    state.prefs.CheatFlags = 1;
    DownCharactersInCell({5, 0, 0});
    // Three characters at 100 each. Flag 1 ends the blast before it touches anybody, which also
    // leaves them unhurt for the second round.
    EXPECT_EQ(played->health + officer->health + suspect->health, 300);

    // Replaces flag 1 instead of joining it, since with flag 1 still set nobody would be hurt and
    // the exception could not be seen.
    state.prefs.CheatFlags = 2048;
    DownCharactersInCell({5, 0, 0});
    EXPECT_EQ(played->health, 100);
    EXPECT_EQ(officer->health, 15);
    EXPECT_EQ(suspect->health, 0);
}

// No room is added, because this call asks neither for a place nor for an atmosphere.
TEST_F(GameServicesTest, EveryoneGoesDownAfterTheBombOnlyOutsideVersusGames) {
    SetEntityServerGame(&server);
    server.standard[StandardEntity::kGameEventSender] = &sender;
    FakeChar* officer = AddChar(3, 1, 0);
    FakeChar* civilian = AddChar(20, 2, 0);
    // The versus call comes first on purpose: it must leave the characters at 100, and the same
    // two then serve for co-op. The event list is compared once at the end, so an event sent by
    // the first call would show up there too.
    state.setup.gameType = kGameFreeForAll;
    DownAllCharacters();
    EXPECT_EQ(officer->health, 100);
    state.setup.gameType = kGameCoop;
    DownAllCharacters();
    EXPECT_EQ(officer->health, 15);
    EXPECT_EQ(civilian->health, 0);
    EXPECT_EQ(sender.events, (std::vector<uint32_t>{Word(4, 255, 3), Word(6, 255, 20)}));
}

// Calls each forward with nothing installed. Those with an answer must give 0 or false, the rest
// must simply return.
TEST_F(GameServicesTest, ForwardsWithoutAReceiverDoNothing) {
    FakeChar a, b;
    const GVector p{1, 2, 3};
    EntityHandle h;
    PlayServerSound(3, &p);
    SpawnServerEffect("spark", p, p, "");
    EXPECT_EQ(PlayDialog("LT", "EVAC", "ALL", 1001, nullptr, 0, 1, 1), 0.0f);
    EXPECT_EQ(SayDialogAs(a, "v", "c", nullptr, 0, 1, 1), 0.0f);
    CancelDialogFor(a);
    EXPECT_EQ(SendDialogRequest(1, 2, 3, 4, 5, 6), 0.0f);
    SendGameEvent(4, a, &b);
    EXPECT_EQ(PollGameEvent(), 0u);
    BroadcastShotTrace(p, p, 1, 2, 1, 0, nullptr);
    SendClientShot(p, 1, 2, 3, 4, 5, 6, 7);
    RecordCareerEvent(4);
    EXPECT_FALSE(CanAICharactersSeeEachOther(a, b));
    NotifyAIDeathmatchScore(a);
    NotifyAIShotFired(&a, nullptr, 1, 2, 3);
    NotifyAICharacterHit(a, p, 1, 2);
    NotifyAIDoorBreached(a);
    NotifyAIDoorBreachedBy(a, &b);
    NotifyAIDoorClosedAt(p);
    GameEntity* affected[] = {&a};
    NotifyAIExplosion(affected, 1, p);
    NotifyAIGasAt(p);
    NotifyAIRestrained(a);
    // With a running AI this flag is true in free-for-all, so false here comes from the missing AI
    // and not from the game type.
    state.setup.gameType = kGameFreeForAll;
    EXPECT_FALSE(AITeamFlag(0));
    FakeDispatch dispatch;
    SetTeamOrderDispatch(&dispatch);
    // The AI is off: the dispatch still gets the order, and drops it itself with its console line.
    IssueTeamOrderFromChar(3, h, h, p, 0, 0, &a);
    EXPECT_EQ(dispatch.orders, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
    ShowHudMessage("hello", 2);
    DownCharactersInCell(p);
    DownAllCharacters();
    // Both start at 7 so that the zeros prove the call writes its outputs even when it finds
    // nothing.
    uint32_t portal = 7, twin = 7;
    FindPortalsAt(p, portal, twin);
    EXPECT_EQ(portal + twin, 0u);
    SetPortalOpen(1, 1);

    // The receivers exist but the games have no senders yet.
    SetEntityServerGame(&server);
    SetEntityClientGame(&client);
    PlayServerSound(3, &p);
    SendGameEvent(4, a, nullptr);
    EXPECT_EQ(PlayDialog("LT", "EVAC", "ALL", 1001, nullptr, 0, 1, 1), 0.0f);
    EXPECT_EQ(PollGameEvent(), 0u);
    EXPECT_TRUE(client.sent.empty());
}

TEST_F(GameServicesTest, SendersAndTheDialogPlayerAreFoundThroughTheGames) {
    FakeSender serverDialog, clientDialog, events;
    FakeChar speaker;
    speaker.charId = 3;
    SetEntityClientGame(&client);
    client.standard[StandardEntity::kDialogPlayer] = &clientDialog;
    client.standard[StandardEntity::kGameEventSender] = &events;
    events.pollAnswer = 0x1234;
    // With the client game alone, the line goes to the client's dialog player. The 4.0 is the
    // fake's answer, passed back unchanged.
    EXPECT_EQ(PlayDialog("LT", "EVAC", "ALL", 1001, nullptr, 0, 1, 1), 4.0f);
    EXPECT_EQ(PollGameEvent(), 0x1234u);

    // From here on both games are installed, and the server's dialog player takes the same line.
    // The client's list below therefore still holds a single entry.
    SetEntityServerGame(&server);
    server.standard[StandardEntity::kDialogPlayer] = &serverDialog;
    server.standard[StandardEntity::kSoundSender] = &sender;
    server.standard[StandardEntity::kEffectSender] = &sender;
    server.standard[StandardEntity::kGameEventSender] = &events;
    EXPECT_EQ(PlayDialog("LT", "EVAC", "ALL", 1001, nullptr, 0, 1, 1), 4.0f);
    EXPECT_EQ(SayDialogAs(speaker, "HELLO", "A", nullptr, 0, 1, 1), 2.5f);
    CancelDialogFor(speaker);
    const GVector p{1, 2, 3};
    PlayServerSound(5, &p);
    PlayServerSound(6, nullptr);
    SpawnServerEffect("spark", p, p, "size 2");
    FakeChar target;
    target.role = 7;
    speaker.role = 2;
    // Only the low byte of the code travels: 0x10B arrives as 0x0B, and with target role 7 and
    // actor role 2 the word is 0x0002070B. A missing target is sent as 255.
    SendGameEvent(0x10B, speaker, &target);
    SendGameEvent(9, speaker, nullptr);

    EXPECT_EQ(clientDialog.calls, (std::vector<std::string>{"line LT.EVAC.ALL 1001 flag 1"}));
    EXPECT_EQ(serverDialog.calls,
              (std::vector<std::string>{"line LT.EVAC.ALL 1001 flag 1", "say HELLO.A", "cancel 3"}));
    EXPECT_EQ(sender.calls, (std::vector<std::string>{"sound 5 at", "sound 6", "effect spark size 2"}));
    EXPECT_EQ(events.events, (std::vector<uint32_t>{Word(0x0B, 7, 2), Word(9, 255, 2)}));
}

TEST_F(GameServicesTest, MessagesToAndFromTheGames) {
    SetEntityServerGame(&server);
    SetEntityClientGame(&client);
    // The wire form is little-endian: 0x01020304 becomes 4, 3, 2, 1, then 7 takes four bytes and
    // the last four arguments one byte each, 12 in all. The client also handles the same bytes
    // itself.
    EXPECT_EQ(SendDialogRequest(0x01020304, 7, 1, 2, 3, 4), 1.5f);
    ASSERT_EQ(client.sent.size(), 1u);
    const std::vector<uint8_t> dialog{4, 3, 2, 1, 7, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(client.sent[0].type, 23);
    EXPECT_EQ(client.sent[0].data, dialog);
    EXPECT_EQ(client.handled, (std::vector<std::vector<uint8_t>>{dialog}));

    // Every argument has its own value so that swapped fields would show. The position takes 12
    // bytes, three words follow up to offset 24, then come 16 bits, one byte and two more 16-bit
    // values: 12 + 12 + 2 + 1 + 4 = 31.
    SendClientShot({1.5f, -2, 3}, 0xA, 0xB, 0xC, 0x0D0E, 0xF, 0x1011, 0x1213);
    ASSERT_EQ(client.sent.size(), 2u);
    const SentMessage& shot = client.sent[1];
    EXPECT_EQ(shot.type, 89);
    ASSERT_EQ(shot.data.size(), 31u);
    float x;
    // Copied out byte by byte, since the buffer is a byte array and may not be read as a float
    // directly.
    std::memcpy(&x, shot.data.data(), 4);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(GetU32(&shot.data[20]), 0xCu);
    EXPECT_EQ(GetU16(&shot.data[24]), 0x0D0E);
    EXPECT_EQ(shot.data[26], 0xF);
    EXPECT_EQ(GetU16(&shot.data[27]), 0x1011);
    EXPECT_EQ(GetU16(&shot.data[29]), 0x1213);

    const uint8_t records[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The message packs six coordinates as signed 16-bit values, a 16-bit number and one last
    // byte. The two records of 8 bytes travel as a separate second part.
    BroadcastShotTrace({1.5f, -2.5f, 40000}, {-1e9f, 0.49f, -0.5f}, 0x0102, 0x05, 1, 2, records);
    BroadcastShotTrace({0, 0, 0}, {0, 0, 0}, 3, 0x05, 0, 0, nullptr);
    ASSERT_EQ(server.sent.size(), 2u);
    const SentMessage& trace = server.sent[0];
    EXPECT_EQ(trace.type, 88);
    ASSERT_EQ(trace.data.size(), 15u);
    // Halves round away from zero, 1.5 to 2 and -2.5 to -3, and values beyond 16 bits stop at the
    // ends of the range.
    const int16_t expected[6] = {2, -3, 32767, -32768, 0, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<int16_t>(GetU16(&trace.data[2 * i])), expected[i]) << i;
    EXPECT_EQ(GetU16(&trace.data[12]), 0x0102);
    // The flag argument goes into the top bit of the last byte: 0x05 with 0x80 gives 0x85. The
    // second trace has the flag at 0 and keeps 0x05.
    EXPECT_EQ(trace.data[14], 0x85);
    EXPECT_EQ(trace.second, std::vector<uint8_t>(records, records + 16));
    EXPECT_EQ(server.sent[1].data[14], 0x05);
    EXPECT_TRUE(server.sent[1].second.empty());
}

TEST_F(GameServicesTest, ShotTraceCoordinatesRoundHalvesAwayFromZero) {
    SetEntityServerGame(&server);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The value just below a half catches rounding by adding 0.5 and cutting off: in float that
    // sum is exactly 1, while the right answer is 0. Infinities must be held to the range before
    // the conversion, as converting them to an integer is undefined, and NaN is sent as 0.
    const struct {
        float value;
        int16_t sent;
    } cases[] = {
        {0.49999997f, 0},    {-0.49999997f, 0}, {0.5f, 1},      {-0.5f, -1},       {2.5f, 3},
        {-2.5f, -3},         {7.2f, 7},         {-7.7f, -8},    {32766.5f, 32767}, {32767.4f, 32767},
        {-32768.7f, -32768}, {inf, 32767},      {-inf, -32768}, {nan, 0},          {-0.0f, 0},
    };
    for (const auto& c : cases) {
        server.sent.clear();
        // The value goes in as the first and the last of the six coordinates, found at offsets 0
        // and 10, so both ends of the packing are checked.
        BroadcastShotTrace({c.value, 0, 0}, {0, 0, c.value}, 1, 0, 0, 0, nullptr);
        ASSERT_EQ(server.sent.size(), 1u);
        EXPECT_EQ(static_cast<int16_t>(GetU16(&server.sent[0].data[0])), c.sent) << c.value;
        EXPECT_EQ(static_cast<int16_t>(GetU16(&server.sent[0].data[10])), c.sent) << c.value;
    }
    // Six different values, each in its own place, across the range and past both ends.
    for (float base = -33000.0f; base < 33000.0f; base += 97.375f) {
        const float v[6] = {base, base + 0.5f, base - 0.5f, -base + 0.25f, base * 0.001f, base + 0.75f};
        server.sent.clear();
        BroadcastShotTrace({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, 1, 0, 0, 0, nullptr);
        ASSERT_EQ(server.sent.size(), 1u);
        for (int i = 0; i < 6; ++i) {
            // std::round also takes halves away from zero, so it serves as an independent
            // reference for finite values.
            const float expected = std::clamp(std::round(v[i]), -32768.0f, 32767.0f);
            ASSERT_EQ(static_cast<int16_t>(GetU16(&server.sent[0].data[2 * i])), static_cast<int16_t>(expected))
                << v[i] << " at " << i;
        }
    }
}

TEST_F(GameServicesTest, TheAIIsAskedOnlyWhileItRuns) {
    FakeAI ai;
    FakeDispatch dispatch;
    SetAIManagerService(&ai);
    SetTeamOrderDispatch(&dispatch);
    FakeChar a, b, c;
    // The map says whom a brain sees: a sees b, while b has a brain that sees nobody. The question
    // is answered yes in either order, so one of the two seeing the other is enough.
    ai.brains[&a] = &b;
    ai.brains[&b] = nullptr;
    EXPECT_TRUE(CanAICharactersSeeEachOther(a, b));
    EXPECT_TRUE(CanAICharactersSeeEachOther(b, a));
    EXPECT_FALSE(CanAICharactersSeeEachOther(a, c)); // c has no brain

    const GVector p{0, 0, 0};
    NotifyAICharacterHit(a, p, 2, 3);
    GameEntity* affected[] = {&a, &b};
    NotifyAIExplosion(affected, 2, p);
    NotifyAIRestrained(a);
    NotifyAIGasAt(p);
    EXPECT_EQ(ai.calls, (std::vector<std::string>{"wounded 2 3", "explosion 2", "restrain", "gas"}));

    EntityHandle h;
    // Roles 4 and 5 lie on either side of the team border: role 4 gives team 0, role 5 team 1,
    // which is the second number of each recorded order.
    a.role = 4;
    b.role = 5;
    IssueTeamOrderFromChar(7, h, h, p, 0, 0, &a);
    IssueTeamOrderFromChar(8, h, h, p, 0, 0, &b);
    EXPECT_EQ(dispatch.orders, (std::vector<std::pair<int32_t, int32_t>>{{7, 0}, {8, 1}}));

    // The flag is true for both teams in the two types without sides. In co-op and team deathmatch
    // team 1 alone has it.
    struct Case {
        int32_t type;
        bool team0, team1;
    };
    for (const Case& c : {Case{kGameFreeForAll, true, true}, Case{kGameLastManStanding, true, true},
                          Case{kGameCoop, false, true}, Case{kGameTeamDeathmatch, false, true}}) {
        state.setup.gameType = c.type;
        EXPECT_EQ(AITeamFlag(0), c.team0) << c.type;
        EXPECT_EQ(AITeamFlag(1), c.team1) << c.type;
    }
}

TEST_F(GameServicesTest, HudLinesAndSetupQueries) {
    FakeHud hud;
    SetHudService(&hud);
    ShowHudMessage("Door open", 3);
    EXPECT_EQ(hud.lines, (std::vector<std::string>{"Door open /3"}));

    int32_t loadout[9];
    // No player has id 4, so the default loadout comes back.
    GetPlayerLoadout(4, loadout);
    EXPECT_EQ(std::vector<int32_t>(loadout, loadout + 9), (std::vector<int32_t>{0, 3, 5, 5, 5, 5, 11, 11, 11}));
    EXPECT_FALSE(IsRosterSlotUsed(2));
    EXPECT_STREQ(GetRosterName(2), "");
    EXPECT_STREQ(GetRosterBodyType(2), "VSK");
    EXPECT_EQ(GetRosterModelFactor(2), 1.0f);
    // The value for an empty slot is not fixed, so repeated calls are held to the range -1 to 5
    // instead of to one number.
    for (int i = 0; i < 20; ++i) {
        const int32_t value = GetRosterTeamValue(2);
        EXPECT_GE(value, -1);
        EXPECT_LE(value, 5);
    }
    // The last argument marks the player as local. Jones and Smith differ in it, and id 12 belongs
    // to nobody, which must also read as not local.
    AddPlayer("Jones", 2, 2, true);
    AddPlayer("Smith", 3, 3, false);
    EXPECT_TRUE(IsRosterSlotUsed(2));
    EXPECT_STREQ(GetRosterName(2), "Jones");
    EXPECT_EQ(GetRosterClientId(3), 3);
    EXPECT_TRUE(IsLocalPlayerId(2));
    EXPECT_FALSE(IsLocalPlayerId(3));
    EXPECT_FALSE(IsLocalPlayerId(12));
}

// A character asks for its weapons by its name; the current scenario's first character of that name
// answers, without regard to case.
TEST_F(GameServicesTest, ScenarioValuesAreTheCurrentScenariosWeaponsOfTheName) {
    // Starting at 1 shows that the four outputs are set to 0, and not left alone, when there is no
    // scenario list.
    int32_t a = 1, b = 1, c = 1, d = 1;
    GetScenarioValues("gunman", a, b, c, d);
    EXPECT_EQ(std::vector<int32_t>({a, b, c, d}), std::vector<int32_t>({0, 0, 0, 0})) << "no scenario list";

    files->Put("config.dat", "Strings\n{\nFirstKey 7\n}\n");
    ScenarioList scenarios;
    state.scenarios = &scenarios;
    // The list takes ownership of the scenario, which is why the character is added through
    // Current() afterwards.
    scenarios.SetOwnedCurrent(std::make_unique<Scenario>());
    ScenarioCharacter gunman;
    gunman.name.Assign("Gunman");
    gunman.weapon = 5;
    gunman.ammoPercent = 80;
    gunman.weapon2 = 11;
    gunman.ammoPercent2 = 100;
    scenarios.Current()->characters.push_back(std::move(gunman));
    const struct {
        const char* name;
        std::vector<int32_t> values;
    } cases[] = {{"gunman", {5, 80, 11, 100}}, {"nobody", {0, 0, 0, 0}}, {"", {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        // Started at -1, a value no row expects, so the zeros of an unknown or empty name must
        // have been written by the call.
        int32_t w = -1, p = -1, w2 = -1, p2 = -1;
        GetScenarioValues(c.name, w, p, w2, p2);
        EXPECT_EQ(std::vector<int32_t>({w, p, w2, p2}), c.values) << c.name;
    }
    // The list is a local of this test and dies before the fixture is taken down, so the shared
    // state must let go of it first.
    state.scenarios = nullptr;
}
