// Guns and evidence lying in the test building: falling, rounds, visibility,
// the use trace, linked guns, dropping, picking up and launcher rounds.
#include <cmath>

#include "ItemWorldSupport.h"
#include "engine/EngineUtils.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "game/characters/GunAmmoModels.h"
#include "game/data/GunDataTable.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Trace.h"
#include "game/level/WorldItems.h"

using namespace testworld;

namespace {

// Each test gets a fresh world with its own two gun rows. The spawn helpers hand back null on
// failure, so callers assert on the result before using it.
class WorldItemsTest : public ItemWorld {
protected:
    // The added rows go in after the base has set up its world and before the rooms are loaded. A
    // failed ASSERT_TRUE here keeps the test body from running, so no test works on a half-loaded
    // building.
    void SetUp() override {
        ItemWorld::SetUp();
        // A gun of ten magazines, and a launcher of nine-pellet rounds with
        // one round whose template makes nothing.
        AddLines(
            "guns.dat", "Guns",
            "    drum 1.0 1 0.1 0.8 s s 0 0 (rifle556,10,30) () rifle_dry 30 1 6 (0,1.5,12) 100 0 1 1 1 1 0 0 0 D\n"
            "    tube 1.0 1 0.5 0.8 s s 0 0 (_throw_pod,2,4) (_throw_dud,1,1) rifle_dry 4 1 6 (0,1.5,12) 100 0 1 1 "
            "1 1 0 0 0 T\n");
        // The chain for a launcher round runs through three tables: the gun row names the ammo,
        // the ammo row names a template, and the template names the class to spawn. "Pod" leads to
        // a throwable, while "Dud" leads to a class that is not registered.
        AddLines("ammodefs.dat", "AmmoDefs",
                 "    _throw_pod 0.1 0 1 0 1 300 100 Pod\n    _throw_dud 0.1 0 1 0 0 300 100 Dud\n");
        // The template names are lower case although the ammo rows write them with a capital, so
        // both launcher tests also depend on the lookup ignoring case.
        AddLines("EntTemplates.dat", "Entities", "    pod throwable (gravity=0)\n    dud nosuchclass ()\n");
        ASSERT_TRUE(LoadRooms());
    }
    // The keys come by value, so adding the origin changes only this copy. The gun starts at
    // height 40 above the hall. The result is null if the spawn failed or made something other
    // than a Gun.
    Gun* LevelGun(Keys keys) {
        keys.insert(keys.begin(), {"Origin", "128 40 128"});
        return dynamic_cast<Gun*>(SpawnServer("Gun", std::move(keys)));
    }
    // An officer in the hall with the gun in his hand.
    GunItem* Armed(Char& officer, const char* gunName) {
        // Null when the officer does not carry a gun of that name, which is why the tests assert
        // on the result.
        GunItem* gun = AsGunItem(officer.Inventory().FindItem(gunName));
        if (!gun) return nullptr;
        officer.Inventory().SetCurrentItem(officer.Inventory().FindItemIndex(gunName));
        gun->Link();
        return gun;
    }
    // Collects in slot order and passes over empty slots. The cast also accepts classes derived
    // from T. Tests that index into the result rely on the slot order.
    template <class T> std::vector<T*> ServerEntities() {
        std::vector<T*> out;
        for (int32_t slot = 0; slot < server.main.Count(); ++slot)
            if (EntityRecord* r = server.main.At(slot))
                if (auto* e = dynamic_cast<T*>(r->entity)) out.push_back(e);
        return out;
    }
    // Counts over all events recorded since the list was last cleared, so a check for 0 followed
    // by a check for 1 pins down when an event was raised.
    int EventsOf(int32_t code) const {
        int n = 0;
        for (const auto& e : effects.events)
            n += e.code == code ? 1 : 0;
        return n;
    }
};

// One gun with the rounds expected in its first and second load.
struct RoundsCase {
    const char* gun;
    const char* percent; // null: no key
    int rounds1;
    int rounds2;
};

} // namespace

// The bound radius has two values in a gun's life: 1 while it falls, and the 6 from the gun table
// once it rests. The height check leaves 8 units above the floor because the gun's origin need not
// touch it.
TEST_F(WorldItemsTest, ALevelGunFallsAndRestsWithItsOwnRadius) {
    Gun* gun = LevelGun({{"weapon", std::to_string(GunIndex("m4"))}});
    ASSERT_NE(gun, nullptr);
    EXPECT_STREQ(gun->GetItemName(), "m4");
    EXPECT_EQ(gun->mFalling.value, 1) << "placed without \"dropped\", it falls";
    EXPECT_FLOAT_EQ(gun->mBoundRadius.value, 1.0f);
    ASSERT_TRUE(StepUntilRest(*gun));
    EXPECT_FLOAT_EQ(gun->mBoundRadius.value, 6.0f) << "the gun table's radius";
    EXPECT_LE(gun->mPos.value.y, kHallFloor + 8.0f);
    EXPECT_GE(gun->mPos.value.y, kHallFloor);
}

// The total is magazines times rounds times percent, cut to a byte. For the m4 that is 3 * 30 * 50
// / 100 = 45. For the drum it is 10 * 30 = 300, and 300 - 256 = 44.
TEST_F(WorldItemsTest, AmmoPercentGivesRoundsOfEachLoadAsBytes) {
    const RoundsCase cases[] = {
        {"m4", "50", 45, 0},      // 3 magazines of 30, half full
        {"m4", nullptr, 90, 0},   // 100 when absent
        {"sg12", nullptr, 5, 3},  // 0 magazines count as 1
        {"drum", nullptr, 44, 0}, // 300 kept in a byte
    };
    for (const RoundsCase& c : cases) {
        Keys keys{{"weapon", std::to_string(GunIndex(c.gun))}, {"dropped", "1"}};
        // Leaving the key out altogether is what tests the default, since an empty value would be
        // a different input.
        if (c.percent) keys.push_back({"AmmoPercent", c.percent});
        Gun* gun = LevelGun(keys);
        ASSERT_NE(gun, nullptr) << c.gun;
        EXPECT_EQ(gun->GetRounds1(), c.rounds1) << c.gun;
        EXPECT_EQ(gun->GetRounds2(), c.rounds2) << c.gun;
        // The falling flag is set and yet the vertical speed is zero: right after the spawn a
        // dropped gun has not been given any motion.
        EXPECT_EQ(gun->mFalling.value, 1) << "a dropped gun waits for its thrower";
        EXPECT_FLOAT_EQ(gun->mPosVel.value.y, 0.0f);
    }
}

TEST_F(WorldItemsTest, OnlyTheUseTraceFindsEvidence) {
    Gun* gun = LevelGun({{"weapon", std::to_string(GunIndex("m4"))}, {"dropped", "1"}});
    ASSERT_NE(gun, nullptr);
    // The segment runs 60 units along x, straight through the gun's position, so a miss can only
    // come from the trace kind or from the gun being hidden, not from bad aim.
    const GVector from{gun->mPos.value.x - 30, gun->mPos.value.y, gun->mPos.value.z};
    const GVector to{gun->mPos.value.x + 30, gun->mPos.value.y, gun->mPos.value.z};
    for (const uintptr_t kind : {uintptr_t{0}, uintptr_t{1}, kUseTraceKind}) {
        TraceResult hit;
        gun->RayTest(from, to, 0x310088, hit, kind);
        // One comparison covers both outcomes: the gun must be hit for the use kind and must not
        // be hit for kinds 0 and 1.
        EXPECT_EQ(hit.hitEntity == gun, kind == kUseTraceKind) << kind;
    }
    gun->Triggered();
    // A new result is used so that a hit left over from the loop cannot be mistaken for one of
    // this trace.
    TraceResult taken;
    gun->RayTest(from, to, 0x310088, taken, kUseTraceKind);
    EXPECT_FALSE(taken.IsHit()) << "taken: hidden";
}

TEST_F(WorldItemsTest, EvidenceIsHiddenInTheVersusGames) {
    // The game type is set before each spawn, and visibility is read straight after it without
    // stepping a frame. Type 0 shows the item and types 1 to 3 hide it.
    for (const int32_t type : {0, 1, 2, 3}) {
        queries.gameType = type;
        auto* item = dynamic_cast<Evidence*>(SpawnServer("Evidence", {{"Origin", "128 10 128"}, {"itemname", "bag"}}));
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->mItemName.value.Text(), "bag");
        EXPECT_EQ(item->mVisible.value, type == 0 ? 1 : 0) << "game type " << type;
    }
}

// Follows one linked gun through both sides: it takes its character's place, raises nothing while
// the character is visible, and raises the secured event once when the character is hidden.
TEST_F(WorldItemsTest, ALinkedGunIsSecuredWhenItsCharacterDisappears) {
    Char* player = Person("VSK", "0");
    Char* suspect = Person("BG1", "12", "160 0 160");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(suspect, nullptr);
    // The char key is the suspect's class and number joined, "BG1" and "12". The temporary string
    // behind c_str() lives until the call has returned, so the pointer must not be kept in a
    // variable beforehand.
    GameEntity* made = CreateTemplateEntity("LinkedGun_m4", kEntityTemplateFile,
                                            {("weapon=" + std::to_string(GunIndex("m4"))).c_str(), "char=BG112"});
    auto* linked = dynamic_cast<LinkedGun*>(made);
    ASSERT_NE(linked, nullptr);
    EXPECT_FLOAT_EQ(linked->mPos.value.x, 160.0f) << "with its character";
    EXPECT_EQ(linked->mPlayer.GetServerEntity(), player);
    Step(30);
    EXPECT_EQ(EventsOf(kEventSecuredEvidence), 0) << "the character is still there";
    // The copy exists only because the steps above have replicated the gun. Asked for right after
    // the spawn, it would be null.
    auto* copy = dynamic_cast<LinkedGun*>(ClientCopy(*linked));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mRender.value, kLookNone) << "never drawn itself";

    suspect->SetCharVisible(false);
    Step(30);
    // Exactly one event is wanted after 30 more frames: the gun must not be secured again at a
    // later check while its character stays hidden.
    ASSERT_EQ(EventsOf(kEventSecuredEvidence), 1) << "within a second";
    EXPECT_EQ(effects.events.back().concerned, player) << "credited to the character numbered 0";
    EXPECT_EQ(linked->mVisible.value, 0);
    EXPECT_FLOAT_EQ(copy->mLastUpdateTime.value, -1.0f) << "the client hid the held gun once";
}

// With a name that matches no character the handle stays empty, so the gun keeps its own origin (x
// = 100). The missing character counts as gone, and the gun is secured without anyone having to
// disappear.
TEST_F(WorldItemsTest, ALinkedGunWithoutItsCharacterStaysPutAndIsSecuredAtItsFirstCheck) {
    Char* player = Person("VSK", "0");
    ASSERT_NE(player, nullptr);
    auto* linked = dynamic_cast<LinkedGun*>(SpawnServer(
        "LinkedGun",
        {{"Origin", "100 30 100"}, {"weapon", std::to_string(GunIndex("m4"))}, {"char", "nobody"}, {"dropped", "1"}}));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->mLinkedChar.GetServerEntity(), nullptr);
    EXPECT_FLOAT_EQ(linked->mPos.value.x, 100.0f);
    Step(30);
    EXPECT_EQ(EventsOf(kEventSecuredEvidence), 1);
    EXPECT_EQ(linked->mVisible.value, 0);
}

// Compares two independent results: the client copy's pick box, and the bounds of the holster
// faces worked out here from the holder's deformed skin.
TEST_F(WorldItemsTest, AHeldSidearmIsPickedAtItsPartOfTheHoldersModel) {
    // The officers' body, which wears the holster.
    MarkOfficerTexturesLoaded();
    Char* officer = AsChar(
        SpawnServer("VSK", {{"TargetName", "VSK1"}, {"Position", "1"}, {"Skin", "officer"}, {"Origin", "160 0 160"}}));
    ASSERT_NE(officer, nullptr);
    GameEntity* made = CreateTemplateEntity("LinkedGun_1911", kEntityTemplateFile,
                                            {("weapon=" + std::to_string(GunIndex("1911"))).c_str(), "char=VSK1"});
    auto* linked = dynamic_cast<LinkedGun*>(made);
    ASSERT_NE(linked, nullptr);
    // The rest of the test makes sense only for this link type, in which the weapon is drawn as
    // part of the body and has no place of its own to be picked at.
    ASSERT_EQ(linked->mLinkType.value, 1) << "the sidearm is a part of the body's model";
    Step(30);
    auto* copy = dynamic_cast<LinkedGun*>(ClientCopy(*linked));
    auto* holder = AsActor(ClientCopy(*officer));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(holder, nullptr);
    GSkin* skin = holder->mSkins[0].Skin();
    ASSERT_TRUE(skin && skin->data);
    // The skin's positions are read below, so they must first be brought to the holder's current
    // pose.
    skin->Deform(true);
    // Where the holster is drawn: every corner of its faces.
    GBounds part = GBounds::Empty();
    // Only groups whose material is called "handgun" count. Getting from a face to a point takes
    // two lookups: the face holds corner indices, and each corner holds the index of its position
    // in the deformed array.
    for (const GSkinGroup& group : skin->data->groups) {
        if (!StrEqualNoCase(skin->data->materials[group.material]->name, "handgun")) continue;
        for (uint32_t f = group.firstFace; f < uint32_t(group.firstFace) + group.faceCount; ++f)
            for (uint16_t corner : skin->data->faces[f].corners)
                ExtendBounds(part, skin->positions[skin->data->corners[corner].position]);
    }
    // If no group had the material, the bounds would stay empty and the comparison further down
    // would say nothing about the holster.
    ASSERT_FALSE(part.IsEmpty()) << "the figure has a holster";
    const GVector at = holder->GetPos();
    // The holder's own position must lie outside the holster's bounds. Otherwise a box wrongly
    // centred on the holder could pass the final check too.
    ASSERT_FALSE(at.x >= part.min.x && at.x <= part.max.x && at.z >= part.min.z && at.z <= part.max.z &&
                 at.y >= part.min.y && at.y <= part.max.y);
    const GBounds& box = copy->mBounds.value;
    // A half size of 6 on each side of the centre gives the width of 12.
    EXPECT_NEAR(box.max.x - box.min.x, 12.0f, 0.001f) << "twice the default half size";
    // Only the centre is compared, with half a unit of slack on each side, because the pick box
    // has a fixed size and need not match the holster's outline.
    const GVector centre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
    EXPECT_TRUE(centre.x >= part.min.x - 0.5f && centre.x <= part.max.x + 0.5f && centre.y >= part.min.y - 0.5f &&
                centre.y <= part.max.y + 0.5f && centre.z >= part.min.z - 0.5f && centre.z <= part.max.z + 0.5f)
        << "box centred at " << centre.x << " " << centre.y << " " << centre.z << ", holder at " << at.x << " " << at.y
        << " " << at.z;
}

// Follows the rounds from the first officer's item to the gun on the floor and on to the second
// officer's item. The 89 must arrive unchanged, with each giver left empty or hidden.
TEST_F(WorldItemsTest, ADroppedGunFallsWithItsRoundsAndAnotherOfficerPicksItUp) {
    queries.gameType = 0;
    Char* first = Person("VSK", "1");
    Char* second = Person("VSK", "2", "96 0 96");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GunItem* gun = Armed(*first, "m4");
    ASSERT_NE(gun, nullptr);
    // Three magazines of 30 make 90, and the single round used leaves 89. An uneven total shows
    // that the real count travels, not a number of full magazines.
    gun->SetMagazines(3, 0);
    gun->ConsumeRound();
    gun->Drop();
    EXPECT_EQ(gun->IsDropped(), 1);
    EXPECT_EQ(gun->GetTotalPrimary(), 0) << "the item is emptied";
    EXPECT_EQ(EventsOf(kEventDroppedWeapon), 1);
    const std::vector<Gun*> guns = ServerEntities<Gun>();
    // Nobody else has dropped anything, so the one Gun in the server list must be the one just
    // made by Drop.
    ASSERT_EQ(guns.size(), 1u);
    Gun* world = guns[0];
    EXPECT_EQ(world->GetRounds1(), 89);
    EXPECT_STREQ(world->GetName(), "gun");
    EXPECT_EQ(world->mFalling.value, 1);
    ASSERT_TRUE(StepUntilRest(*world));
    auto* copy = dynamic_cast<Gun*>(ClientCopy(*world));
    ASSERT_NE(copy, nullptr);
    // These extra frames let the client's copy settle before the heights are compared. Half a unit
    // of difference is accepted.
    Step(20);
    EXPECT_NEAR(copy->mPos.value.y, world->mPos.value.y, 0.5f) << "it lies where the server put it";

    // The other officer's empty hand takes it.
    EntityHandle handle;
    // The pickup is driven by hand: item 0 becomes the current item, the floor gun becomes its
    // target, and the trigger acts on that target. The target has to be set before the trigger.
    handle.SetFromEntity(world);
    second->Inventory().SetCurrentItem(0);
    second->Inventory().GetItem(0)->mTarget.CopyFrom(handle);
    second->Inventory().GenericTrigger();
    GunItem* taken = AsGunItem(second->Inventory().FindItem("m4"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->IsDropped(), 0);
    EXPECT_EQ(taken->GetTotalPrimary(), 89);
    // The gun taken also becomes the current item, replacing the empty hand.
    EXPECT_EQ(second->Inventory().mCurrentItem.value, second->Inventory().FindItemIndex("m4"));
    EXPECT_EQ(world->mVisible.value, 0) << "taken from the floor";
}

TEST_F(WorldItemsTest, ATotalAboveAByteArrivesModulo256) {
    Char* officer = Person("VSK", "1");
    GunItem* gun = Armed(*officer, "m4");
    ASSERT_NE(gun, nullptr);
    // Ten magazines of 30 make 300 in the item, which holds the full number. Only the dropped
    // gun's count wraps, to 300 - 256 = 44.
    gun->SetMagazines(10, 0);
    ASSERT_EQ(gun->GetTotalPrimary(), 300);
    gun->Drop();
    const std::vector<Gun*> guns = ServerEntities<Gun>();
    ASSERT_EQ(guns.size(), 1u);
    EXPECT_EQ(guns[0]->GetRounds1(), 44);
}

// Unlike Drop, SpawnEvidence leaves a LinkedGun tied to the suspect. The gun is taken straight
// from the inventory without being made the current item. Its 2 * 30 = 60 rounds move over and the
// item ends up empty and marked as dropped.
TEST_F(WorldItemsTest, ASecuredCharactersGunsBecomeLinkedEvidenceWithTheirRounds) {
    Char* suspect = Person("BG1", "12");
    GunItem* gun = AsGunItem(suspect->Inventory().FindItem("mp5"));
    ASSERT_NE(gun, nullptr);
    gun->SetMagazines(2, 0);
    gun->SpawnEvidence();
    const std::vector<LinkedGun*> linked = ServerEntities<LinkedGun>();
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0]->GetRounds1(), 60);
    EXPECT_EQ(linked[0]->mLinkedChar.GetServerEntity(), suspect);
    EXPECT_EQ(gun->IsDropped(), 1);
    EXPECT_EQ(gun->GetTotalPrimary(), 0);
}

TEST_F(WorldItemsTest, NineLauncherPelletsFlyAsNineThrownObjects) {
    Char* officer = Person("VSK", "1");
    officer->mCharID.value = 12;
    officer->mAimType.value = 1; // raised, as the firing gate asks
    GunData* tube = GetGunData("tube");
    ASSERT_NE(tube, nullptr);
    // A launcher held by the officer.
    MagazineGun launcher("tube", tube);
    launcher.SetOwner(officer);
    launcher.SetCount(0);
    launcher.SetCount(100);
    // Only the clock moves on. No frame is stepped, so nothing in the world changes before the
    // shot.
    app.gameTime += 5.0f;
    // Counted before the shot so that nine more can be asked for. The loop below starts at this
    // index, which reaches the new objects as long as they took later slots than the existing
    // ones.
    const size_t before = ServerEntities<throwable>().size();
    launcher.Use(0, EntityHandle());
    const std::vector<throwable*> all = ServerEntities<throwable>();
    ASSERT_EQ(all.size(), before + 9);
    for (size_t i = before; i < all.size(); ++i) {
        // With a speed of 300, the limits come to 300 * 0.89 - 1 = 266 and 300 * 1.1 + 1 = 331.
        // The extra unit on each side absorbs rounding.
        const float speed = all[i]->mInitialVel.value.Length();
        // The draw truncates 0.9 to 0.89 hundredths.
        EXPECT_GE(speed, 300.0f * 0.89f - 1.0f);
        EXPECT_LE(speed, 300.0f * 1.1f + 1.0f);
        EXPECT_EQ(all[i]->mOwner.GetServerEntity(), officer);
    }
}

// A launcher round without an entity must stop the program with a message, not fire nothing
// silently.
TEST_F(WorldItemsTest, ALauncherRoundWhoseTemplateMakesNothingIsFatal) {
    Char* officer = Person("VSK", "1");
    officer->mAimType.value = 1; // raised, as the firing gate asks
    MagazineGun launcher("tube", GetGunData("tube"));
    launcher.SetOwner(officer);
    launcher.SetCount(0);
    launcher.SetCount(100);
    // Reloading with kind 0 switches the launcher to its second load, the dud. The assertion on
    // mUsingPrimary makes sure of that, since the first load would fire normally.
    launcher.SetReloadAmmoKind(0);
    launcher.ReloadDone();
    ASSERT_EQ(launcher.mUsingPrimary.value, 0);
    app.gameTime += 5.0f;
    // The expected text has the template's and the file's names in lower case, although the tables
    // were added as "Dud" and "EntTemplates.dat".
    EXPECT_EQ(FatalTextOf([&] { launcher.Use(0, EntityHandle()); }), "Template entity dud(enttemplates.dat) not found");
}

// Guards the rule that the server alone decides the state of these objects. A variable in
// client-to-server mode on one of these classes would fail here by class and index.
TEST_F(WorldItemsTest, NoVariableOfAThrownObjectOrWorldItemIsWrittenByClients) {
    const std::string weapon = std::to_string(GunIndex("m4"));
    for (const char* className : {"throwable", "Evidence", "Gun", "LinkedGun"}) {
        GameEntity* item = SpawnServer(className, {{"Origin", "128 40 128"}, {"weapon", weapon}, {"dropped", "1"}});
        ASSERT_NE(item, nullptr) << className;
        const EntityRecord* record = item->Record();
        // Without this check, a class that registered no variables would pass through the empty
        // loop unnoticed.
        ASSERT_GT(record->variables.Count(), 0) << className;
        for (int32_t i = 0; i < record->variables.Count(); ++i)
            EXPECT_NE(record->variables.At(i)->Mode(), kModeClientToServer) << className << " variable " << i;
    }
}

// Walks the clock through two delays: the gun stays lowered for half a second after leaving the
// wall, and stays raised for two seconds after a shot.
TEST_F(WorldItemsTest, AGunIsLoweredAtAWallButNeverJustAfterAShot) {
    Char* officer = Person("VSK", "1", "16 0 128");
    ASSERT_NE(officer, nullptr);
    GunItem* gun = Armed(*officer, "m4");
    ASSERT_NE(gun, nullptr);
    gun->SetMagazines(3, 0);
    officer->mAimPitch.value = 0.0f;
    // This is three quarters of a full turn in radians. The 1.5707964 used later is a quarter
    // turn, so the officer then faces exactly the opposite way.
    officer->mAimHeading.value = 4.712389f; // facing the hall's west wall, 16 units away
    // The later checks compare pointers, not text, so GetAimAnimation must return the same string
    // AnimName gave here. The ASSERT_STRNE makes sure the two names really differ.
    const char* lowered = gun->AnimName(kItemAim0);
    const char* raised = gun->AnimName(kItemAim1);
    ASSERT_STRNE(lowered, raised);
    app.gameTime = 100.0f;
    EXPECT_EQ(gun->GetAimAnimation(1), lowered);
    EXPECT_EQ(gun->GetAimAnimation(0), lowered);
    // Turned away from the wall: still lowered for half a second.
    officer->mAimHeading.value = 1.5707964f;
    // At 0.3 seconds the half second is still running. The next 0.3 brings it to 0.6, and the gun
    // comes up.
    app.gameTime += 0.3f;
    EXPECT_EQ(gun->GetAimAnimation(1), lowered);
    app.gameTime += 0.3f;
    EXPECT_EQ(gun->GetAimAnimation(1), raised);
    // At the wall again, right after a shot (the firing gate passed as a player's, the weapon raised).
    officer->mAimHeading.value = 4.712389f;
    officer->mIsClientControlled.value = 1;
    officer->mAimType.value = 1;
    app.gameTime += 5.0f;
    gun->Use(0, EntityHandle());
    // Proves that the shot was really fired at this moment. If the gate had refused it, the
    // two-second window below would be measured from nothing.
    ASSERT_EQ(gun->GetLastShotTime(), app.gameTime);
    // 1.9 seconds after the shot is still inside the window. Another 0.2 makes 2.1, and the wall
    // counts again.
    app.gameTime += 1.9f;
    EXPECT_EQ(gun->GetAimAnimation(1), raised) << "within two seconds of a shot";
    app.gameTime += 0.2f;
    EXPECT_EQ(gun->GetAimAnimation(1), lowered);
}
