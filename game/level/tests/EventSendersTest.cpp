// The senders in the test building: what the server posts into each ring, and
// what a client copy does with the slots that changed since its last look.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/characters/GunItem.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/EffectDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/SoundDataTable.h"
#include "game/level/EventSenders.h"

using namespace testworld;

namespace {

struct Spawned {
    std::string name;
    int32_t index;
    GVector position;
    GVector direction;
    std::string extra;
    bool hasExtra;
};

// The two ways of starting an effect leave different marks: a start by name is stored with index
// -1, a start by table index with an empty name. Sounds, server effects and game events sent
// through this view are dropped.
class RecordingEffects : public EffectsView {
public:
    void SpawnEffect(const char* name, const GVector& position, const GVector& direction, const char* extra) override {
        // A std::string cannot hold null, so hasExtra keeps the difference between no text and an
        // empty text.
        started.push_back({name, -1, position, direction, extra ? extra : "", extra != nullptr});
    }
    void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction,
                             const char* extra) override {
        started.push_back({"", index, position, direction, extra ? extra : "", extra != nullptr});
    }
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t, GameEntity&, GameEntity*) override {}
    std::vector<Spawned> started;
};

// Keeps the whole event word but answers with its low byte plus 1000, so word 0xFFFF0B gives 1011.
// An answer of 0 therefore cannot have come from here.
class RecordingQueries : public FakeMissionQueries {
public:
    int32_t RecordGameEvent(uint32_t word) override {
        recorded.push_back(word);
        return static_cast<int32_t>(word & 0xFF) + 1000;
    }
    bool IsPaintballGame() override { return paintball; }
    std::vector<uint32_t> recorded;
    bool paintball = false;
};

class EventSendersTest : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene()) << "the build makes testworld.scn";
        // The current view has to be read before the next line replaces it, or TearDown would have
        // nothing to put back.
        previous = &TheEffectsView();
        SetEffectsView(&effects);
        SetMissionQueries(&game);
    }
    void TearDown() override {
        // The recorders are members of the fixture and are destroyed with it, so the global
        // pointers must leave them before that happens.
        SetMissionQueries(&queries);
        SetEffectsView(previous);
        TestWorld::TearDown();
    }
    // The class name serves both as the spawn class and as the TargetName. The result is null when
    // the spawned entity is of another type, which is why callers assert on it first.
    template <class S> S* Sender() {
        const std::string name = S::sClass.Name();
        return dynamic_cast<S*>(SpawnServer(name.c_str(), {{"TargetName", name}}));
    }
    template <class S> S* CopyOf(S& sender) { return dynamic_cast<S*>(ClientCopy(sender)); }
    // Gives 0 when the lookup does not set the index, so a test that relies on a real entry checks
    // for more than 0.
    static int32_t SoundIndex(const char* name) {
        int32_t index = 0;
        GetSoundData(name, &index);
        return index;
    }
    // Type and role are written straight into the fields after the spawn. The role matters to the
    // event tests, because it is the number that stands for the character in a recorded word.
    Char* Character(const char* body, const char* name, uint8_t type, uint8_t role) {
        Char* c = AsChar(SpawnServer(body, {{"TargetName", name}, {"Origin", "64 40 64"}}));
        if (c) {
            c->mCharType.value = type;
            c->mCharRole.value = role;
        }
        return c;
    }

    RecordingEffects effects;
    RecordingQueries game;
    EffectsView* previous = nullptr;
};

} // namespace

TEST_F(EventSendersTest, SeventeenSoundsInAFrameReachTheClientAsTheNewestSixteen) {
    SoundSender* sender = Sender<SoundSender>();
    ASSERT_NE(sender, nullptr);
    Step();
    SoundSender* copy = CopyOf(*sender);
    ASSERT_NE(copy, nullptr);
    const int32_t shot = SoundIndex("pistol_shot");
    ASSERT_GT(shot, 0);
    // The x coordinate labels each post: the 17th lies at 170, and dividing by 10 later gives back
    // which post a slot holds.
    for (int i = 1; i <= 17; ++i) {
        const GVector at{static_cast<float>(10 * i), 0, 0};
        sender->PostSound(shot, &at);
    }
    // Seventeen posts from position 0 in a ring of sixteen wrap once and leave the cursor at 17 -
    // 16 = 1.
    EXPECT_EQ(sender->mCurPos.value, 1);
    // All the posts come before this frame, so the client sees just the final content of the ring
    // and not the value that was overwritten in between.
    Step();
    std::vector<int> heard;
    for (int32_t i = 0; i < SoundSender::kSlots; ++i) {
        heard.push_back(copy->mEvents[i].Coordinate(0) / 10);
        EXPECT_EQ(copy->mSeen[i].value, copy->mEvents[i].Sequence()) << "slot " << i << " was acted on";
        // Without this check two untouched zeros would also pass the comparison above.
        EXPECT_NE(copy->mSeen[i].value, 0);
    }
    const std::vector<int> expected{17, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(heard, expected) << "slot 0 holds the 17th; the first never reaches the client";
}

TEST_F(EventSendersTest, SoundPositionsAreWholeUnitsRoundedHalfAwayFromZero) {
    SoundSender* sender = Sender<SoundSender>();
    ASSERT_NE(sender, nullptr);
    // The values separate the rounding rules: adding a half and flooring would turn -0.5 into 0,
    // and rounding halves to even would turn 2.5 into 2.
    const GVector at{-0.5f, 0.49f, 2.5f};
    sender->PostSound(SoundIndex("pistol_shot"), &at);
    const SoundEventVar& slot = sender->mEvents[0];
    EXPECT_EQ(slot.Coordinate(0), -1);
    EXPECT_EQ(slot.Coordinate(1), 0);
    EXPECT_EQ(slot.Coordinate(2), 3);
    // The slot stores the table index plus one, not the index itself.
    EXPECT_EQ(slot.SoundPlusOne(), SoundIndex("pistol_shot") + 1);
}

TEST_F(EventSendersTest, ASlotKeepsItsLastPositionForAnUnplacedSound) {
    SoundSender* sender = Sender<SoundSender>();
    ASSERT_NE(sender, nullptr);
    const GVector first{100, 8, -40};
    sender->PostSound(SoundIndex("pistol_shot"), &first);
    const GVector elsewhere{5, 5, 5};
    // Fifteen more posts bring the cursor round to slot 0, where the first position, (100, 8,
    // -40), is still stored. The later loop does the same again after the unplaced sound has moved
    // the cursor to 1.
    for (int i = 1; i < SoundSender::kSlots; ++i)
        sender->PostSound(SoundIndex("pistol_shot"), &elsewhere);
    ASSERT_EQ(sender->mCurPos.value, 0);
    sender->PostSound(SoundIndex("pistol_shot"), nullptr);
    EXPECT_EQ(sender->mEvents[0].Coordinate(0), 100) << "no position";
    for (int i = 1; i < SoundSender::kSlots; ++i)
        sender->PostSound(SoundIndex("pistol_shot"), &elsewhere);
    sender->PostSound(SoundIndex("click"), &elsewhere);
    // A position was passed this time, but the slot still has z = -40 from the very first post
    // rather than 5. The next check shows that the sound itself did replace the old one.
    EXPECT_EQ(sender->mEvents[0].Coordinate(2), -40) << "an entry without an inner distance";
    EXPECT_EQ(sender->mEvents[0].SoundPlusOne(), SoundIndex("click") + 1);
}

TEST_F(EventSendersTest, EffectsStartOnceOnTheClientAndUnknownOnesPostNothing) {
    EffectSender* sender = Sender<EffectSender>();
    ASSERT_NE(sender, nullptr);
    Step();
    // The counter is static and so outlives a single sender; the test compares it with its value
    // just before the post instead of with a fixed number.
    const uint32_t counter = EffectSender::sSequence.next;
    sender->PostEffect("no_such_effect", {1, 2, 3}, {0, 1, 0}, "count=3");
    EXPECT_EQ(sender->mCurPos.value, 0);
    EXPECT_EQ(EffectSender::sSequence.next, counter) << "no counter step";
    int32_t spark = 0;
    ASSERT_NE(GetEffectData("spark", &spark), nullptr);
    ASSERT_GT(spark, 0);
    sender->PostEffect("spark", {1, 2, 3}, {0, 0, 0}, "");
    sender->PostEffect("spark", {4, 5, 6}, {0, 1, 0}, "count=3");
    // The first frame delivers both effects. The second one would start them again if the copy did
    // not note their sequence numbers, and the count of 2 below would fail.
    Step();
    Step();
    ASSERT_EQ(effects.started.size(), 2u);
    // The index is filled in, which shows that the start came through StartEffectOnClient and not
    // by name.
    EXPECT_EQ(effects.started[0].index, spark);
    EXPECT_FLOAT_EQ(effects.started[0].position.z, 3.0f);
    EXPECT_FLOAT_EQ(effects.started[0].direction.y, 0.0f);
    EXPECT_FALSE(effects.started[0].hasExtra) << "an empty text goes as none";
    EXPECT_EQ(effects.started[1].extra, "count=3");
    EXPECT_FLOAT_EQ(effects.started[1].direction.y, 1.0f);
}

TEST_F(EventSendersTest, OnlyFourGameEventsAreRingedAndEveryOneIsRecordedOnTheHost) {
    GameEventSender* sender = Sender<GameEventSender>();
    ASSERT_NE(sender, nullptr);
    // The aftermath of event 19 records an event for a character it hurts, which could disturb the
    // count of 29 below.
    game.gameType = 1; // no bomb aftermath
    std::vector<int32_t> ringed;
    for (int32_t code = 0; code <= 28; ++code) {
        const int32_t at = sender->mCurPos.value;
        // With 255 in the second and third bytes the word names no character. The code stays in
        // the low byte, and Post hands back what the mission queries answered, such as 1011 for
        // code 11.
        EXPECT_EQ(sender->Post(static_cast<uint32_t>(code) | 0xFFFF00), code + 1000) << "the career's answer";
        // A moved cursor is the sign that the event went into the ring; the other codes are
        // recorded without moving it.
        if (sender->mCurPos.value != at) ringed.push_back(code);
    }
    EXPECT_EQ(ringed, (std::vector<int32_t>{11, 18, 19, 20}));
    EXPECT_EQ(game.recorded.size(), 29u);
    // From here Post must not reach the recorder at all: its answer is 0 and the list stays at the
    // 29 entries from codes 0 to 28.
    game.host = false;
    EXPECT_EQ(sender->Post(11), 0) << "a machine that does not host records nothing";
    EXPECT_EQ(game.recorded.size(), 29u);
}

TEST_F(EventSendersTest, ABombOutsideDeathmatchDownsOfficersAndKillsTheRestFirst) {
    GameEventSender* sender = Sender<GameEventSender>();
    ASSERT_NE(sender, nullptr);
    Char* officer = Character("VSK", "alpha", 1, 2);
    Char* suspect = Character("BG1", "bravo", 3, 7);
    ASSERT_NE(officer, nullptr);
    ASSERT_NE(suspect, nullptr);
    sender->Post(19);
    EXPECT_EQ(officer->mHealth.value, 15);
    EXPECT_EQ(suspect->mHealth.value, 0);
    // The low byte is the event code, the second byte is 255 for no second character, and the
    // third is the role of the one concerned. The officer with role 2 gives 0x02FF04 and the
    // suspect with role 7 gives 0x07FF06. The bomb's own word 19 comes last, after the aftermath.
    EXPECT_EQ(game.recorded, (std::vector<uint32_t>{4 | 255u << 8 | 2u << 16, 6 | 255u << 8 | 7u << 16, 19}));
    game.recorded.clear();
    game.gameType = 3;
    // The first bomb left the officer at 15, so his health is raised again to make a second
    // aftermath visible.
    officer->mHealth.value = 100;
    sender->Post(19);
    EXPECT_EQ(officer->mHealth.value, 100) << "deathmatch games have no aftermath";
    EXPECT_EQ(game.recorded, (std::vector<uint32_t>{19}));
}

TEST_F(EventSendersTest, AClientPollsNewEventsOneACallInSlotOrder) {
    GameEventSender* sender = Sender<GameEventSender>();
    ASSERT_NE(sender, nullptr);
    game.gameType = 1;
    Step();
    GameEventSender* copy = CopyOf(*sender);
    ASSERT_NE(copy, nullptr);
    // An answer of 0 means that there is nothing new.
    EXPECT_EQ(copy->PollEvent(), 0u);
    // The codes are posted out of numerical order, so the polls below show that slots are taken in
    // ring order and not by code. Each poll uses up one slot, and the fourth finds none left.
    for (uint32_t code : {11u, 20u, 18u})
        sender->Post(code);
    Step();
    EXPECT_EQ(copy->PollEvent(), 11u);
    EXPECT_EQ(copy->PollEvent(), 20u);
    EXPECT_EQ(copy->PollEvent(), 18u);
    EXPECT_EQ(copy->PollEvent(), 0u);
}

TEST_F(EventSendersTest, TheEventCommandNamesItsCharacters) {
    GameEventSender* sender = Sender<GameEventSender>();
    ASSERT_NE(sender, nullptr);
    ASSERT_NE(Character("VSK", "alpha", 1, 3), nullptr);
    ASSERT_NE(Character("BG1", "bravo", 3, 4), nullptr);
    game.gameType = 1;
    struct Case {
        const char* text;
        uint32_t recorded;
        bool ringed;
    };
    // The first name fills the third byte and the second name the second byte, each with the role:
    // alpha (3) and bravo (4) give 4 << 8 and 3 << 16. A name that is missing or not found leaves
    // 255. Case does not matter, and an unknown event name is recorded as code 0. KilledThreat is
    // recorded but not ringed, since 5 is not one of the four ringed codes.
    const Case cases[] = {
        {"event UsedFlashbang", 11 | 0xFFFF00, true},
        {"EVENT usedflashbang alpha bravo", 11 | 4u << 8 | 3u << 16, true},
        {"event UsedFlashbang nobody", 11 | 0xFFFF00, true},
        {"event NoSuchEvent", 0xFFFF00, false},
        {"event KilledThreat bravo", 5 | 255u << 8 | 4u << 16, false},
    };
    for (const Case& c : cases) {
        game.recorded.clear();
        const int32_t at = sender->mCurPos.value;
        // The command counts as handled even when the event or a character is unknown.
        EXPECT_EQ(sender->RunCommandText(c.text, nullptr), 1) << c.text;
        EXPECT_EQ(game.recorded, (std::vector<uint32_t>{c.recorded})) << c.text;
        EXPECT_EQ(sender->mCurPos.value != at, c.ringed) << c.text;
    }
    game.recorded.clear();
    sender->RunCommandText("event", nullptr);
    EXPECT_TRUE(game.recorded.empty()) << "no event name";
}

TEST_F(EventSendersTest, RecordsPackTheirPayloadAndUnpackExactlyIt) {
    SoundEventVar sound;
    EffectEventVar effect;
    HitEventVar hit;
    GameEventVar event;
    NetVar* records[] = {&sound, &effect, &hit, &event};
    // Payload bytes in the order of the records above. Pack writes two more bytes in front, so the
    // sound record takes 11 bytes, and a buffer of 10 makes it return 0.
    const uint32_t sizes[] = {9, 32, 36, 5};
    for (int i = 0; i < 4; ++i) {
        NetVar& r = *records[i];
        EXPECT_EQ(r.GetTypeCode(), 25u);
        uint8_t wire[64] = {};
        EXPECT_EQ(r.Pack(wire, sizeof wire), 2 + sizes[i]);
        EXPECT_EQ(r.Pack(wire, 1 + sizes[i]), 0u) << "no room";
        uint8_t payload[64];
        for (uint32_t b = 0; b < sizes[i]; ++b)
            payload[b] = static_cast<uint8_t>(b + 1);
        // Unpack takes the payload without the two leading bytes. One byte too few gives 0, and a
        // longer buffer is read just as far as the record's own size.
        EXPECT_EQ(r.Unpack(payload, sizes[i] - 1), 0u) << sizes[i];
        EXPECT_EQ(r.Unpack(payload, sizeof payload), sizes[i]);
        EXPECT_FALSE(r.IsChanged()) << "what arrives is also the last copy";
        // The text starts as "x", so the empty string below must have been written by ToText.
        char text[8] = "x";
        EXPECT_EQ(r.ToText(text, sizeof text), 0);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(r.FromText("1"), 0);
    }
    // The loop left the bytes 1 to 5 in the event: the first four make the word with the lowest
    // byte first, and the fifth is the sequence number.
    EXPECT_EQ(event.Word(), 0x04030201u);
    EXPECT_EQ(event.Sequence(), 5);
    event.SetSequence(9);
    // The first call finds the 9 different from the last copy, which was 5, and commits it, so the
    // second call sees no change.
    EXPECT_TRUE(event.TestAndCommit());
    EXPECT_FALSE(event.TestAndCommit());
}

TEST_F(EventSendersTest, AnImpactPicksItsEffectByMaterial) {
    HitSolidSender* sender = Sender<HitSolidSender>();
    ASSERT_NE(sender, nullptr);
    // Just material 9 gets names here, and the table below expects a decal for that material
    // alone.
    AmmoData ammo;
    ammo.materials[9].name1.Assign("hole_brick");
    ammo.materials[9].name2.Assign("scuff_brick");
    struct Case {
        uint8_t flags;
        std::vector<std::string> effects;
    };
    // The low part of the flags is the material number and the named bits choose what is shown.
    // Material 9 without the material effect bit leaves a decal only, 7 has its effect but no
    // decal, 10 with the alternate bit gives sparks, and 12 starts nothing.
    const Case cases[] = {
        {9 | kHitMaterialEffect, {"decal", "bullet_brick"}},
        {9, {"decal"}},
        {7 | kHitMaterialEffect, {"bullet_wood"}},
        {10 | kHitMaterialEffect | kHitAlternate, {"bullet_sparks"}},
        {12 | kHitMaterialEffect, {}},
    };
    for (const Case& c : cases) {
        effects.started.clear();
        HitEventVar slot;
        // The trace runs along +x, so a point at x = 10 puts the effects at 10 - 2 = 8.
        slot.SetPoint({10, 20, 30});
        slot.SetTraceDirection({1, 0, 0});
        slot.SetEffectDirection(0, 1, 0);
        slot.SetFlags(c.flags);
        sender->PlayImpact(slot, ammo, nullptr);
        std::vector<std::string> names;
        for (const Spawned& s : effects.started)
            names.push_back(s.name);
        EXPECT_EQ(names, c.effects) << int(c.flags);
        for (const Spawned& s : effects.started)
            EXPECT_FLOAT_EQ(s.position.x, 8.0f) << "two units back along the trace";
        if (c.flags == (9 | kHitMaterialEffect)) {
            // The decal uses name2 of the material, not name1. Comparing rfind with 0 tests for a
            // prefix and leaves the rest of the text open.
            EXPECT_EQ(effects.started[0].extra.rfind("sprite=scuff_brick,bank=", 0), 0u) << effects.started[0].extra;
            EXPECT_FLOAT_EQ(effects.started[1].direction.y, 1.0f) << "the material effect takes the effect direction";
        }
    }
    // In a paintball game the same brick impact still starts two effects, but both change: the
    // decal takes a splat sprite and the material effect becomes a splat.
    game.paintball = true;
    effects.started.clear();
    HitEventVar slot;
    slot.SetFlags(9 | kHitMaterialEffect);
    sender->PlayImpact(slot, ammo, nullptr);
    ASSERT_EQ(effects.started.size(), 2u);
    EXPECT_EQ(effects.started[0].extra.rfind("sprite=splatshot_", 0), 0u) << effects.started[0].extra;
    EXPECT_EQ(effects.started[1].name.rfind("bullet_splat_", 0), 0u);
}

TEST_F(EventSendersTest, AClientsImpactSlotWithoutAShooterShowsNothing) {
    HitSolidSender* sender = Sender<HitSolidSender>();
    ASSERT_NE(sender, nullptr);
    Step();
    HitSolidSender* copy = CopyOf(*sender);
    ASSERT_NE(copy, nullptr);
    // The slot is written on the client copy directly, as if it had arrived, but no shooter is
    // set. The new sequence number is what makes the next frame look at it.
    copy->mEvents[3].SetFlags(9 | kHitMaterialEffect);
    copy->mEvents[3].SetSequence(7);
    Step();
    EXPECT_TRUE(effects.started.empty());
    // Noting the slot although nothing was shown keeps later frames from taking it up again.
    EXPECT_EQ(copy->mSeen[3].value, 7) << "the slot counts as seen";
}

TEST_F(EventSendersTest, ClientSlotsNamingNoEntryPlayNothing) {
    EffectSender* sender = Sender<EffectSender>();
    ASSERT_NE(sender, nullptr);
    Step();
    EffectSender* copy = CopyOf(*sender);
    ASSERT_NE(copy, nullptr);
    // Slots store the index plus one, so valid values run from 1 to Count, and Count + 1 is the
    // first that names no entry.
    const uint16_t pastTheTable = static_cast<uint16_t>(GetEffectTable()->Count() + 1);
    for (uint16_t stored : {uint16_t{0}, pastTheTable, uint16_t{65535}}) {
        copy->mEvents[5].SetEffectPlusOne(stored);
        // The slot is looked at again only if its number changes. The cast lets the number wrap
        // from 255 to 0.
        copy->mEvents[5].SetSequence(static_cast<uint8_t>(copy->mEvents[5].Sequence() + 1));
        Step();
        EXPECT_TRUE(effects.started.empty()) << stored;
    }
    // This stores Count, which is index Count - 1. It also proves that the silence before was due
    // to the stored value and not to a slot that was never looked at.
    copy->mEvents[5].SetEffectPlusOne(pastTheTable - 1);
    copy->mEvents[5].SetSequence(static_cast<uint8_t>(copy->mEvents[5].Sequence() + 1));
    Step();
    EXPECT_EQ(effects.started.size(), 1u) << "the table's last entry";
}

TEST_F(EventSendersTest, NoSenderVariableIsOneAClientWrites) {
    GameEntity* senders[] = {Sender<SoundSender>(), Sender<EffectSender>(), Sender<HitSolidSender>(),
                             Sender<GameEventSender>()};
    // The effect sender counts twice because each slot has a text variable besides its record; the
    // other senders send just their ring.
    const int32_t sent[] = {SoundSender::kSlots, 2 * EffectSender::kSlots, HitSolidSender::kSlots,
                            GameEventSender::kSlots};
    for (int s = 0; s < 4; ++s) {
        ASSERT_NE(senders[s], nullptr) << s;
        const EntityRecord* record = senders[s]->Record();
        int32_t toClients = 0;
        for (int32_t i = 0; i < record->variables.Count(); ++i) {
            const NetVar* v = record->variables.At(i);
            EXPECT_NE(v->Mode(), kModeClientToServer) << senders[s]->GetClassName() << " variable " << i;
            toClients += v->Mode() == kModeServerToClient;
        }
        EXPECT_EQ(toClients, sent[s]) << senders[s]->GetClassName() << ": the rings, and the effect texts";
        // The slots are expected at the front of the variable list, so the first variable must
        // have index 0.
        EXPECT_EQ(record->variables.At(0)->Index(), 0) << "the ring comes first";
    }
}

TEST_F(EventSendersTest, GlassAndSteelRingOnlyWithTheAlternateFlagAndWhenSoundsAreAllowed) {
    HitSolidSender* sender = Sender<HitSolidSender>();
    ASSERT_NE(sender, nullptr);
    struct Case {
        uint8_t flags;
        int32_t pellets;
        size_t sounds;
    };
    // Materials 6 and 11 ring when the alternate bit is set. Without that bit 6 stays silent, and
    // with it 4 still does.
    const Case cases[] = {
        {6 | kHitMaterialEffect | kHitAlternate, 0, 1},
        {11 | kHitAlternate, 0, 1},
        {6 | kHitMaterialEffect, 0, 0},
        {6 | kHitAlternate, 1, 0}, // pellets without the material effect are silent
        {6 | kHitMaterialEffect | kHitAlternate, 1, 1},
        {4 | kHitAlternate, 0, 0},
    };
    for (const Case& c : cases) {
        AmmoData ammo;
        ammo.kindFlag3 = c.pellets;
        HitEventVar slot;
        slot.SetPoint({10, 20, 30});
        slot.SetTraceDirection({1, 0, 0});
        slot.SetFlags(c.flags);
        // The sound list grows over the cases, so each one counts only what it added.
        const size_t before = Sounds().size();
        sender->PlayImpact(slot, ammo, nullptr);
        ASSERT_EQ(Sounds().size() - before, c.sounds) << int(c.flags) << " pellets " << c.pellets;
    }
}

namespace {

// An impact takes the load the shooter's gun fires now: a shotgun's bean bags
// leave a large paintball splat, its buckshot does not.
TEST_F(EventSendersTest, AnImpactTakesTheLoadTheShootersGunFiresNow) {
    HitSolidSender* sender = Sender<HitSolidSender>();
    ASSERT_NE(sender, nullptr);
    Char* officer = Character("VSK", "shooter", 1, 0);
    ASSERT_NE(officer, nullptr);
    officer->SelectWeapon(GetGunIndex("benelli"), 100, GetGunIndex("1911"), 100, 0);
    auto* gun = dynamic_cast<GunItem*>(officer->Inventory().GetItem(officer->Inventory().IndexOfItem("benelli")));
    ASSERT_NE(gun, nullptr);
    officer->Inventory().mCurrentItem.value = static_cast<uint8_t>(officer->Inventory().IndexOfItem("benelli"));
    Step();
    Char* copy = AsChar(ClientCopy(*officer));
    ASSERT_NE(copy, nullptr);
    // The item in hand is copied over by hand, so that the client's officer holds the same gun as
    // the server's.
    copy->Inventory().mCurrentItem.value = officer->Inventory().mCurrentItem.value;
    auto* copyGun = dynamic_cast<GunItem*>(copy->Inventory().GetItem(copy->Inventory().IndexOfItem("benelli")));
    ASSERT_NE(copyGun, nullptr);
    game.paintball = true;
    // Only the client's gun is switched, 0 for bean bags and 1 for buckshot, so a different splat
    // shows that the load is read from the client's copy of the shooter. If nothing starts, the
    // empty text makes the bean bag check fail.
    auto splat = [&](uint8_t usingPrimary) {
        copyGun->mUsingPrimary.value = usingPrimary;
        effects.started.clear();
        HitEventVar slot;
        slot.SetFlags(9 | kHitMaterialEffect);
        // The slot names the shooter by list index and serial together, and PlayImpact finds the
        // ammunition from there because none is passed in.
        slot.SetShooter(officer->Record()->listIndex, officer->Record()->serial);
        sender->PlayImpact(slot);
        return effects.started.empty() ? std::string() : effects.started[0].extra;
    };
    const std::string beanbag = splat(0), buckshot = splat(1);
    EXPECT_NE(beanbag.find("_lg"), std::string::npos) << beanbag;
    EXPECT_EQ(buckshot.find("_lg"), std::string::npos) << buckshot;
}

} // namespace
