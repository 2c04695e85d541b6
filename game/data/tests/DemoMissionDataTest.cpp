/*
 * Loads a set of data files through the game's table getters and compares chosen entries, counts
 * and cross-references with fixed values. The fixture's SetUp puts each listed file into the file
 * store that the getters read from, so this has to happen before the first getter runs. Some tests
 * then ask the global tables, while others fill local objective, exclusion and valor tables from
 * sections of objectives.dat. The last two tests walk whole tables and check that names used in
 * one file have their rows in another.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "engine/GKeyValue.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/AnimDataTable.h"
#include "game/data/ArmorDataTable.h"
#include "game/data/CamoDataTable.h"
#include "game/data/CharDataTable.h"
#include "game/data/DialogDataTable.h"
#include "game/data/EffectDataTable.h"
#include "game/data/ExcMissionDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/ItemDataTable.h"
#include "game/data/MODataTable.h"
#include "game/data/MPModelDataTable.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"
#include "game/data/OfficerDataTable.h"
#include "game/data/ScriptDataTable.h"
#include "game/data/SkinDataTable.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SoundEnvDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/data/StringLookup.h"
#include "game/data/TransDataTable.h"
#include "game/data/ValorDataTable.h"

using namespace tabletest;

namespace {

// The item files of the single officer bodies, such as VSK_data.dat, are not in this list; the one
// test that needs them puts them into the store itself. A new table used by several tests needs
// its file added here.
const char* const kDemoFiles[] = {
    "strings.dat",      "ammodefs.dat",      "default_armor.dat", "guns.dat",        "sprites.dat",
    "skins.dat",        "camo.dat",          "sounds.dat",        "effects.dat",     "Maps.dat",
    "characters.dat",   "mpmodels.dat",      "Officers.dat",      "Dialog.dat",      "objectives.dat",
    "officer_data.dat", "officer_anims.dat", "officer_trans.dat", "demo_script.dat",
};

class DemoMissionDataTest : public MissionTableTest {
protected:
    // The base SetUp runs first because `files` is used right after it. A fatal assertion in SetUp
    // makes googletest skip the test body, so a file that is missing or empty shows up once under
    // its name rather than as a string of failed lookups.
    void SetUp() override {
        MissionTableTest::SetUp();
        for (const char* name : kDemoFiles) {
            const std::string text = ReadDataFile(name);
            ASSERT_FALSE(text.empty()) << name;
            files->Put(name, text);
        }
    }
};

} // namespace

// The counts are those of the data files, so adding an ammo type or a gun means raising the 7 or
// the 9 here as well.
TEST_F(DemoMissionDataTest, TheWeaponTablesLoad) {
    ExpectQuiet([] {
        ASSERT_NE(GetAmmoTable(), nullptr);
        EXPECT_EQ(GetAmmoTable()->Count(), 7);
        EXPECT_EQ(GetAmmoTable()->FindEntry("_throw_bang")->thrown, 1);
        EXPECT_EQ(GetAmmoTable()->FindEntry("beanbag")->body[0].kind, kWoundLTL);
        // Asking for "officer" gives an entry whose own name is "default". This is why other
        // checks compare the name of the returned entry with the name asked for: a non-null result
        // alone does not show that the right row was found.
        EXPECT_STREQ(GetArmorData("officer")->name.Text(), "default");
        EXPECT_FLOAT_EQ(GetArmorData("default")->protection[2], 0.1f);
        EXPECT_EQ(GetGunTable()->Count(), 9);
        EXPECT_TRUE(IsSecondaryGun(GetGunIndex("p9")));
        GunData* rifle = GetGunData("r556");
        // A gun holds its ammo as an index into the ammo table, so the expected value is looked up
        // by name and stays right when ammo rows are reordered.
        EXPECT_EQ(rifle->primary.ammo, GetAmmoTable()->FindIndex("rifle556"));
        // The flashlight fields are checked only after this explicit call; keep it ahead of the
        // two checks that follow.
        rifle->ParseFlashlight();
        EXPECT_EQ(rifle->flashlightPresent, 1);
        EXPECT_EQ(rifle->flashlightCorona, GetSpriteTable()->FindIndex("flight_corona"));
        EXPECT_FLOAT_EQ(GetGunData("sg12")->secondary.fireDelay, 0.9f);
        EXPECT_STREQ(GetSpriteData("muzzle_small")->name.Text(), "muzzle_small");
        EXPECT_EQ(GetSpriteData("muzzle_large")->frames.size(), 3u);
    });
}

TEST_F(DemoMissionDataTest, TheLookAndSoundTablesLoad) {
    ExpectQuiet([] {
        EXPECT_STREQ(GetSkinData("officer")->skeletonName.Text(), "officer*S");
        EXPECT_EQ(GetSkinData("gasmask")->gasImmune, 1);
        EXPECT_EQ(GetCamoTable()->Count(), 4);
        EXPECT_STREQ(GetCamoTable()->FindOverride("officer", "urban", "officer_urban_vest"), "officer_grey_vest");
        EXPECT_TRUE(HasSoundData("rifle_shot"));
        // Index 4 is the character after the four letters of "step". A non-zero one shows that the
        // name found goes on past them, without fixing which name it is.
        EXPECT_NE(GetSoundData("step*2")->name.Text()[4], '\0');
        EXPECT_EQ(GetSoundData("door_kick")->locked, 1);
        // The product is just under 7717.5 and the cast drops the fraction, so the expected delay
        // is 7717; a table that rounded up would fail.
        EXPECT_EQ(GetSoundEnvData("warehouse")->delay, static_cast<int32_t>(0.35f * 22050.0));
        EXPECT_STREQ(GetEffectData("Semtex_Generic")->name.Text(), "Semtex_Generic") << "the table reads to its end";
        EXPECT_STREQ(GetEffectData("dust")->name.Text(), "dust") << "the high detail level";
        EXPECT_STREQ(GetMPModelTable()->FindEntry("officer")->armorName.Text(), "vest");
        EXPECT_STREQ(GetDialogTable()->Find("officer", "report", "clear2")->lines[0]->soundName.Text(), "A1001");
        EXPECT_STREQ(GetDialogTable()->Find("dispatch", "demo", "intro")->key.Text(), "dispatch.demo.intro");
    });
}

// A model or pattern of a non-zero team is the officers' side, which every co-op player takes: an officer's
// on the other side would dress each co-op player as a gunman.
TEST_F(DemoMissionDataTest, TheOfficersModelsAndCamouflagesAreOnTheOfficersSide) {
    // One declaration makes both arrays, so they share the unnamed struct type. "tracksuit"
    // appears in each of them, once as a model and once as a pattern.
    const struct {
        const char* name;
        bool officers;
    } models[] = {{"officer", true}, {"gasmask", true}, {"suspect", false}, {"tracksuit", false}},
      camos[] = {{"navy", true}, {"urban", true}, {"woodland", true}, {"tracksuit", false}};
    ExpectQuiet([&] {
        for (const auto& model : models) {
            const MPModelData* entry = GetMPModelTable()->FindEntry(model.name);
            // ASSERT_NE returns from the lambda, so a missing model also leaves the later models
            // and the camouflages unchecked in that run.
            ASSERT_NE(entry, nullptr) << model.name;
            // Comparing with zero reduces the code to a side: 1 and 2 would both count as
            // officers, and only 0 is the other side.
            EXPECT_EQ(entry->teamCode != 0, model.officers) << model.name;
        }
        for (const auto& camo : camos) {
            const CamoData* entry = GetCamoTable()->FindEntry(camo.name);
            ASSERT_NE(entry, nullptr) << camo.name;
            EXPECT_EQ(entry->teamCode != 0, camo.officers) << camo.name;
        }
    });
}

TEST_F(DemoMissionDataTest, TheMissionAndCareerTablesLoad) {
    ExpectQuiet([] {
        const MapData* demo = GetMapData("demo");
        EXPECT_STREQ(demo->name.Text(), "demo");
        EXPECT_STREQ(demo->loadouts[3].rifle.Text(), "BEN"); // the whole word: Blue1 carries the shotgun
        EXPECT_STREQ(demo->previewPicture.Text(), "demo_preview.bmp");
        EXPECT_STREQ(demo->description.Text(), "East dock cannery"); // the short name, whole in its field
        // The load entries of one map are numbered from 0, so with a count of 2 the valid numbers
        // are 0 and 1.
        EXPECT_EQ(GetMapLoadTable()->CountEntries("demo"), 2);
        EXPECT_EQ(GetMapLoadData("demo", 0)->slides.size(), 2u);
        EXPECT_EQ(GetCharTable()->Count(), 5);
        // This ties two sources together: the model named in the character's row must be one that
        // IsSuspectModelName accepts.
        EXPECT_TRUE(IsSuspectModelName(GetCharData("lookout")->model.Text()));
        EXPECT_STREQ(GetOfficerTable()->FindByNumber(2)->lastName.Text(), "Brack");
        EXPECT_EQ(GetOfficerTable()->FindByNumber(5)->race, kRaceWhiteGreenEyes);
        EXPECT_EQ(GetOfficerTable()->Count(), 66); // every record of the squad has its own entry
    });
    // These tables are local objects, not the shared ones behind the getters. They stand outside
    // the lambda so that what it reads can still be checked after it has ended.
    MODataTable objectives;
    ExcMissionDataTable exclusions;
    ValorDataTable valor;
    ExpectQuiet([&] {
        objectives.ReadObjectives("objectives.dat", "Objectives_demo", nullptr);
        // ReadSection gives 1 when it finds the section, and 0 for a missing file or header. Three
        // tables share objectives.dat, each taking only the section it names.
        EXPECT_EQ(exclusions.ReadSection("objectives.dat", "ExcludeMission"), 1);
        EXPECT_EQ(valor.ReadSection("objectives.dat", "ValorEvents"), 1);
    });
    EXPECT_EQ(objectives.Count(), 3);
    // The building holds one worker, held as a hostage.
    const MissionObjective* rescue = objectives.Find("hostage", kObjectiveRescue);
    ASSERT_NE(rescue, nullptr);
    EXPECT_EQ(rescue->requiredCount, 1);
    EXPECT_STRNE(LookupString(rescue->textKey.Text()), rescue->textKey.Text());
    EXPECT_EQ(exclusions.Rules().size(), 1u);
    EXPECT_EQ(valor.Rules().size(), 2u);
}

// The career begins on the table's first map, "MissionA": the demo building under its own name, kept
// off the lists a player picks single missions and games from.
TEST_F(DemoMissionDataTest, TheCareersFirstMapIsMissionAAndOnlyTheDemoIsOffered) {
    MODataTable objectives;
    ExpectQuiet([&] {
        // Starting at -1 makes the check for 0 meaningful: a lookup that left the index unwritten
        // would fail it.
        int32_t index = -1;
        const MapData* first = GetMapData("MissionA", &index);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(first->playable, 0);
        EXPECT_EQ(GetMapData("demo")->playable, 1);
        EXPECT_STRNE(first->description.Text(), "map_missiona_short") << "its text key has a text";
        EXPECT_EQ(GetMapLoadTable()->CountEntries("MissionA"), 2);
        EXPECT_STRNE(LookupString(GetMapLoadData("MissionA", 0)->establishingTextKey.Text()), "ui_missiona_briefing");
        objectives.ReadObjectives("objectives.dat", "Objectives_MissionA", nullptr);
    });
    ASSERT_EQ(objectives.Count(), 2);
    const MissionObjective* save = objectives.Find("hostage", kObjectiveRescue);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->requiredCount, 1) << "the building holds one worker, a hostage";
    EXPECT_STRNE(LookupString(save->textKey.Text()), save->textKey.Text());
}

TEST_F(DemoMissionDataTest, TheOfficerCharacterFilesLoad) {
    ExpectQuiet([] {
        ItemDataTable* items = GetItemDataTable("officer_data.dat");
        EXPECT_TRUE(items->BeginsWithNone());
        EXPECT_STREQ(items->FindEntry("r556")->animNames[3].Text(), "rifle_aim");
        AnimDataTable* anims = GetAnimDataTable("officer_anims.dat");
        EXPECT_EQ(anims->FindEntry("walk")->events.size(), 2u);
        // The expected 0.2 differs from the 1.0f passed in, so an answer that merely echoed the
        // argument would fail.
        EXPECT_FLOAT_EQ(GetTransDataTable("officer_trans.dat")->GetTime("walk", "crouch", 1.0f), 0.2f);
        EXPECT_STREQ(GetScriptDataTable("demo_script.dat")->GetLine(0),
                     "cmd DialogPlayer dialog(officer report clear)");
    });
}

// A multiplayer loadout may name any gun offered for loadouts; an officer's body without its row is left
// empty-handed.
TEST_F(DemoMissionDataTest, EveryOfficerBodyCarriesEveryOfferedGun) {
    // Each name is a file name prefix: "VSK" becomes "VSK_data.dat". The loop that stores the
    // files and the loop that reads the tables build the name the same way and must stay in step.
    const char* const kOfficerBodies[] = {"VSK", "TAC", "BF1", "BG1", "BG2", "BG3"};
    for (const char* body : kOfficerBodies) {
        const std::string file = std::string(body) + "_data.dat";
        files->Put(file.c_str(), ReadDataFile(file.c_str()));
    }
    ExpectQuiet([&] {
        GunDataTable* guns = GetGunTable();
        ASSERT_NE(guns, nullptr);
        for (const char* body : kOfficerBodies) {
            ItemDataTable* items = GetItemDataTable((std::string(body) + "_data.dat").c_str());
            ASSERT_NE(items, nullptr) << body;
            for (int32_t i = 0; i < guns->Count(); ++i) {
                const GunData* gun = guns->GetEntry(i);
                // A gun that is not available may lack a row. EXPECT_NE lets the loops go on after
                // a failure, so one run lists each missing pair of body and gun.
                if (gun && gun->available) EXPECT_NE(items->FindEntry(gun->name.Text()), nullptr) << body << " " << gun->name.Text();
            }
        }
    });
}

// A character leaves "<footstep prefix>_<left|right>_<mud|liquid>" for three steps after mud or liquid; each
// shipped skin's prefix must name four decals whose sprites exist.
TEST_F(DemoMissionDataTest, EveryFootstepPrefixHasItsWetPrints) {
    ExpectQuiet([] {
        SkinDataTable* skins = GetSkinTable();
        ASSERT_NE(skins, nullptr);
        // Counts the skins that pass the filter below. Without the final check on it, a skin table
        // with no prefixes would pass although no decal had been looked up.
        int32_t prefixed = 0;
        for (int32_t i = 0; i < skins->Count(); ++i) {
            const SkinData* skin = skins->GetEntry(i);
            // Null, empty text and "0" all mean that a skin has no prefix. The null test has to
            // come first, since the later ones read the first character and build a std::string
            // from the pointer.
            if (!skin || !skin->extraName.Text() || !skin->extraName.Text()[0] ||
                std::string(skin->extraName.Text()) == "0")
                continue;
            ++prefixed;
            // Two feet times two surfaces give the four names; a prefix "boot" would need
            // "boot_left_mud", "boot_right_mud", "boot_left_liquid" and "boot_right_liquid".
            for (const char* print : {"_left_mud", "_right_mud", "_left_liquid", "_right_liquid"}) {
                const std::string name = std::string(skin->extraName.Text()) + print;
                // EffectDataTable::GetEffectData answers an unknown name with entry 0, which would
                // hide a missing decal. This lookup has to give null instead for the next
                // assertion to catch it.
                const EffectData* effect = GetEffectTable()->FindEntryQuiet(name.c_str());
                ASSERT_NE(effect, nullptr) << name;
                // The key is written in lower case because the effect reader lowers parameter
                // keys: "Sprite=Flash" is kept as "sprite=flash".
                const GKeyValue* sprite = GKeyValue::Find(effect->parameters, "sprite");
                ASSERT_NE(sprite, nullptr) << name;
                // Index 0 counts as found here; only a negative index means that there is no such
                // sprite.
                EXPECT_GE(GetSpriteTable()->FindIndexQuiet(sprite->Value()), 0) << name << " " << sprite->Value();
            }
        }
        EXPECT_GT(prefixed, 0) << "the characters' skins name footstep prefixes";
    });
}
