/*
 * Builds the surroundings in which tests spawn characters: data files held as text in memory, game
 * tables over them, and three item classes registered as plugins so that the item rows can name
 * them. SetUp gives each body type a standard file, which a test may replace before it spawns that
 * body. Characters then come from the fake server, commands carry a reply addressed to a receiver
 * entity, and the posted answers are read back from the server's queue. Time stands still until a
 * test advances it, which is also what runs the due variable updates.
 */
#include "CharTestSupport.h"

#include <algorithm>

#include "engine/GKeyValue.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"

namespace {

// Each item is a class of its own because a registration takes a type, so the name and the
// flashlight must be fixed in a default constructor.
class LightGun : public TestGunItem {
public:
    LightGun() : TestGunItem("lightgun", true) {}
};
class PlainGun : public TestGunItem {
public:
    PlainGun() : TestGunItem("plaingun", false) {}
};
// Registered during static initialization, before any test runs. The names are the ones used in
// the InventoryItems rows below, and each class needs its own id.
PluginRegistration<CharItem, LightGun> gLightGun(kPluginCharItem, "lightgun", 9801);
PluginRegistration<CharItem, PlainGun> gPlainGun(kPluginCharItem, "plaingun", 9802);
// Its row in the standard data is all zeros, which gives tests an item without take-out, put-away
// or reload animations.
class BareItem : public TestGunItem {
public:
    BareItem() : TestGunItem("bare", false) {}
};
PluginRegistration<CharItem, BareItem> gBare(kPluginCharItem, "bare", 9803);

} // namespace

// Writes the smallest data file that the character tests can live on, with the body's name spliced
// into the animations that are looked up per body, such as VSK_Move.
CharDataText StandardCharData(const std::string& body) {
    CharDataText d;
    // A row reads state, event, action and, where the state changes, the next state. So "comply"
    // takes a standing character to complying, and "secure" then takes it on to secured.
    d.states = "StateTable\n{\n"
               " standing stand Play(pose0)\n"
               " standing flashlight Play(pose0)\n"
               " standing debugoff DoNothing crouching\n"
               " standing move Play(" + body + "_Move)\n"
               " standing itemtrans ItemTrans\n"
               " standing itemuse ItemUse\n"
               " standing genericuse GenericUse\n"
               " standing itemreload ItemReload\n"
               " standing comply Play(comply) complying\n"
               " complying secure Play(secure) secured\n"
               " complying itemdrop DoNothing\n"
               " standing hide PlayHide hiding\n"
               " standing killed Killed dead\n"
               " standing downed Downed downed\n"
               " crouching stand CrouchToStand standing\n"
               "}\n";
    // The order gives the inventory index: None is 0 and lightgun 1. Words such as takeout and
    // reload name animations of the section below, and only lightgun has a reload animation.
    d.items = "InventoryItems\n{\n"
              " None 0 0 0 0 use 0 0 0 0 0 0 0\n"
              " lightgun takeout putaway aim 0 0 0 0 0 0 0 reload 0\n"
              " plaingun takeout putaway aim 0 0 0 0 0 0 0 0 0\n"
              " bare 0 0 0 0 0 0 0 0 0 0 0 0\n"
              "}\n";
    // The columns that are the same in all rows, kept in one place so that the rows show only what
    // differs.
    const std::string p = " (0,0,0,0,0,0,0,0,1) 0 0 ";
    // "stand" stays first because a test expects it at index 0. The pairs in brackets are timers,
    // so takeout raises ItemLink at 0.2. Names like legs50 and upper70 repeat the body part and
    // the number of their row.
    d.anims = "Animation\n{\n"
              " stand stand full 0 0" + p + "0 0 0\n"
              " " + body + "_Move " + body + "_Move lower walk 20" + p + "0 0 0\n"
              " takeout 0 upper 0 40" + p + "ItemTakeOutDone ItemTakeOutCanceled (0.2=ItemLink)\n"
              " putaway 0 upper 0 40" + p + "ItemPutAwayDone ItemPutAwayCanceled (0.2=ItemUnlink)\n"
              " use 0 upper 0 50" + p + "ItemDone ItemCanceled (0.3=ItemTrigger)\n"
              " reload 0 upper abs 50" + p + "ItemReloadDone ItemReloadCanceled (0.5=ItemReloadLink)\n"
              " legs50 0 lower walk 50" + p + "0 0 0\n"
              " legs50b 0 lower walk 50" + p + "0 0 0\n"
              " pose0 0 full 0 0" + p + "0 0 0\n"
              " legs40 0 lower walk 40" + p + "0 0 0\n"
              " full60 0 full abs 60" + p + "0 0 0\n"
              " upper10 0 upper 0 10" + p + "0 0 0\n"
              " upper70 0 upper 0 70" + p + "0 0 0\n"
              " comply 0 full abs 70" + p + "0 0 0\n"
              " " + body + "_hide_closet 0 full abs 90" + p + "0 0 0\n"
              " " + body + "_unhide_closet 0 full abs 90" + p + "UnhideDone 0 0\n"
              " " + body + "_hide_attic 0 full abs 90" + p + "0 0 0\n"
              "}\n";
    return d;
}

void CharTest::SetUp() {
    CharacterTest::SetUp();
    files = std::make_unique<InstalledFiles>();
    files->files->files["guns.dat"] = "Guns\n{\n}\n";
    files->files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
    // The only skin is "guy", the same name that SpawnChar gives as TargetName.
    files->files->files["skins.dat"] = "Skins\n{\n    guy guy_mesh 0 guy 0\n}\n";
    files->files->files["sprites.dat"] = "Sprites\n{\n none glow 0 facing 0 0 2 2 1 255 normal\n flight_corona glow 0 corona 0 0 2 2 1 255 corona\n}\n";
    files->files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n}\n";
    files->files->files["default_armor.dat"] =
        "ArmorVsBody\n{\n Head 0 bruise 0 wound_small exit_small wound_large exit_large\n}\n";
    for (const char* body : {"VSK", "BG1", "BG2", "BG3", "MH1", "MH2", "BF1", "KID", "PRH", "TAC", "FH1", "FH2"})
        SetData(body, StandardCharData(body));
    // The tables come after the files they read, and are made known to the game only once they are
    // built.
    tables = std::make_unique<GameTables>();
    SetGameTables(tables.get());
}

void CharTest::TearDown() {
    // The reverse of SetUp: the game forgets the tables before they are freed, and they go before
    // the files beneath them.
    SetGameTables(nullptr);
    tables.reset();
    files.reset();
    CharacterTest::TearDown();
}

void CharTest::SetData(const std::string& body, const CharDataText& data) {
    files->files->files[body + "_data.dat"] = data.Text();
}

Char* CharTest::SpawnChar(const char* body, Keys keys) {
    // The name goes in front of the test's own keys, so the pairs keep the order in which the test
    // wrote them.
    keys.insert(keys.begin(), {"TargetName", "guy"});
    return AsChar(server.Spawn(body, std::move(keys)));
}

// Carries out the steps of a spawn by hand, so that a fatal stop in the constructor, the key
// parsing or Init is caught as text and the record can be put right afterwards.
std::string CharTest::FatalSpawnText(const char* body) {
    EntityRecord* record = NewServerRecord();
    KeyValueList pairs;
    pairs.Append("TargetName", "guy");
    const EntityParams params(&pairs);
    bool built = false;
    const std::string text = FatalTextOf([&] {
        {
            // The record is current only while the entity is constructed; the inner block ends the
            // scope before the keys are parsed.
            CurrentRecordScope scope(record);
            CreatePlugin(kPluginEntity, body, 0);
        }
        // Tells a stop in the constructor from a later one: after this point the entity is whole
        // and may stay in its record.
        built = true;
        if (!record->entity) return;
        record->entity->ParseSpawnKeys(0, 0, params);
        record->entity->Init(0, 0, params);
    });
    // A constructor that stopped left the record naming freed memory.
    if (!built) record->entity = nullptr;
    return text;
}

GameEntity* CharTest::Receiver() {
    // Spawned at the first request and then reused, so all the answers of one test gather at the
    // same entity.
    if (!receiver) receiver = server.Spawn("actor", {{"TargetName", "listener"}});
    return receiver;
}

void CharTest::ReplyTo(EntityMessage& out, GameEntity& target) {
    EntityMessage::Create(out, &target, &target);
}

std::vector<int32_t> CharTest::AnswersTo(const GameEntity& target) const {
    std::vector<int32_t> codes;
    const EntityRecord* record = target.Record();
    for (int32_t i = 0; i < server.queue.RecordCount(); ++i) {
        const EntityMessage* m = server.queue.RecordAt(i);
        // The queue holds messages for all entities as well as free places, so both kinds are
        // passed over; what remains keeps its queue order.
        if (m->due == kFreeMessage || m->targetSlot != record->listIndex) continue;
        codes.push_back(static_cast<int32_t>(m->code));
    }
    return codes;
}

int CharTest::Command(Char& c, const char* text) {
    // The reply lives only for this call. It is addressed to the receiver, where AnswersTo can
    // find what the command posts.
    EntityMessage reply;
    ReplyTo(reply, *Receiver());
    return c.RunCommandText(text, &reply);
}

void CharTest::Advance(Char& c, float seconds) {
    const float end = app.gameTime + seconds;
    while (app.gameTime < end) {
        // Steps of 0.05 with the last one cut short: 0.12 seconds become 0.05, 0.05 and 0.02, so
        // the time ends exactly at the target. With zero seconds nothing runs.
        app.gameTime = std::min(end, app.gameTime + 0.05f);
        EntityRecord* record = c.Record();
        for (int32_t i = 0; i < record->variables.Count(); ++i) {
            NetVar* v = record->variables.At(i);
            if (v && v->NeedsUpdate()) v->Update(0.05f, true);
        }
    }
}
