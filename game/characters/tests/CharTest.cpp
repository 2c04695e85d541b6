// The character entity: spawn keys, the body types, the owner fields and
// the collision overrides.
#include <cmath>
#include <fstream>
#include <iterator>

#include "CharTestSupport.h"
#include "game/data/AnimDataTable.h"

namespace {

// One spawn to try: the two keys as a data file would spell them, then the mCharID and the
// mCharRole they must lead to.
struct RoleCase {
    const char* position;
    const char* charRole; // null: no key
    int id;
    int role;
};

} // namespace

TEST_F(CharTest, PositionAndCharRoleGiveIdAndRole) {
    // Position 3 gives role 3, and a CharRole of 5 replaces it, while -1 counts as no choice and
    // leaves 3. Position 12 gives role 22 with or without a CharRole, so there the key has no say.
    const RoleCase cases[] = {
        {"3", nullptr, 3, 3}, {"12", nullptr, 12, 22}, {"12", "5", 12, 22}, {"3", "5", 3, 5}, {"3", "-1", 3, 3},
    };
    for (const RoleCase& c : cases) {
        Keys keys{{"Position", c.position}};
        // A null role leaves the key out altogether, which is a different case from the "-1" row
        // even though both end at role 3.
        if (c.charRole) keys.push_back({"CharRole", c.charRole});
        Char* ch = SpawnChar("VSK", keys);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->mCharID.value, c.id) << c.position;
        EXPECT_EQ(ch->mCharRole.value, c.role) << c.position << " " << (c.charRole ? c.charRole : "");
        EXPECT_EQ(ch->mCurCharRole.value, c.role);
    }
}

TEST_F(CharTest, HealthAngleAndGasKeys) {
    // Health above the limit is cut to 100. The heading is in radians and runs against the key:
    // Angle 0 gives a quarter turn (1.5708) and Angle 90 gives 0, as 90 minus the angle would.
    Char* full = SpawnChar("BG1", {{"health", "250"}, {"Angle", "0"}});
    EXPECT_EQ(full->mHealth.value, 100);
    EXPECT_NEAR(full->mCharHeading.value, 1.5707963f, 1e-3f);
    EXPECT_NEAR(full->mAimHeading.value, 1.5707963f, 1e-3f);
    Char* turned = SpawnChar("BG1", {{"Angle", "90"}, {"ImmuneToCSGas", "0"}});
    EXPECT_NEAR(turned->mCharHeading.value, 0.0f, 1e-3f);
    EXPECT_EQ(turned->mImmuneToCSGas.value, 0);
    EXPECT_EQ(turned->mHealth.value, 100);
    EXPECT_EQ(turned->mEyeHeight.value, 24.0f);
    EXPECT_EQ(turned->mCharBoundRadius.value, 12.0f);
    EXPECT_STREQ(turned->mArmorClass.value.Text(), "BG1");
    EXPECT_STREQ(turned->mCharName.value.Text(), "guy");
}

TEST_F(CharTest, NoHealthIsKilledAtInitAndEvacuatedInDeathmatch) {
    Char* coop = SpawnChar("BG1", {{"health", "0"}});
    EXPECT_EQ(coop->mState.value, kCharDead);
    EXPECT_EQ(coop->mVisible.value, 1);
    // The game type has to change before the next spawn, because the death at init is what reads
    // it. The same key "health 0" leaves a visible body in the first game type and a hidden one in
    // this one.
    queries.gameType = 1;
    Char* dm = SpawnChar("BG1", {{"health", "0"}});
    EXPECT_EQ(dm->mState.value, kCharDead);
    EXPECT_EQ(dm->mVisible.value, 0);
    // Ten points of health are enough to live but not to stand, so this character starts downed
    // rather than dead.
    Char* downed = SpawnChar("BG1", {{"health", "10"}});
    EXPECT_EQ(downed->mState.value, kCharDowned);
    // No health key is given here: in this game type the KID body is hidden whatever its health.
    Char* kid = SpawnChar("KID");
    EXPECT_EQ(kid->mVisible.value, 0);
}

TEST_F(CharTest, TheTwelveBodyTypesSpawnByTheirFactoriesAndShareTables) {
    const char* names[] = {"VSK", "BG1", "BG2", "BG3", "MH1", "MH2", "BF1", "KID", "PRH", "TAC", "FH1", "FH2"};
    // The order of the names matters, since class ids are checked as 5001 + i: VSK is 5001 and
    // FH2, the twelfth, is 5012. A new body type belongs at the place its id gives it.
    for (int i = 0; i < 12; ++i) {
        Char* c = SpawnChar(names[i]);
        ASSERT_NE(c, nullptr) << names[i];
        EXPECT_STREQ(c->GetClassName(), names[i]);
        EXPECT_EQ(c->GetClassId(), 5001 + i);
        EXPECT_TRUE(c->IsKindOfId(5000));
        EXPECT_TRUE(c->IsKindOf("actor"));
        ASSERT_NE(c->Body().Anims(), nullptr);
        EXPECT_GE(c->Body().FindAnim((std::string(names[i]) + "_Move").c_str()), 0);
        ASSERT_NE(c->StateMachine(), nullptr);
        EXPECT_EQ(c->StateMachine()->HandlerCount(), 49);
    }
    Char* a = SpawnChar("TAC");
    Char* b = SpawnChar("TAC");
    // These compare pointers, not contents: two characters of one body type must use the same
    // table objects, and another body type must have its own.
    EXPECT_EQ(a->Body().Anims(), b->Body().Anims());
    EXPECT_EQ(a->Body().Transitions(), b->Body().Transitions());
    EXPECT_NE(a->Body().Anims(), SpawnChar("VSK")->Body().Anims());
}

TEST_F(CharTest, FieldsFollowTheActorsAndPositionIsLocal) {
    Char* c = SpawnChar("VSK");
    EXPECT_EQ(c->mPos.Mode(), kModeListed);
    // The character's own variables are registered after the inherited ones, so the first has
    // index 48 and the last 48 + kCharFieldCount - 1. Adding a variable to the actor shifts them
    // all and changes the number here.
    EXPECT_EQ(c->mCharPos.Index(), 48);
    EXPECT_EQ(c->mModem.Index(), 48 + kCharFieldCount - 1);
    EXPECT_EQ(c->mNextItem.Mode(), kModeClientToServer);
    EXPECT_EQ(c->mHealth.Mode(), kModeServerToClient);
}

TEST_F(CharTest, OwnerFieldsAndItemsGoToTheOwnSlotOnly) {
    Char* c = SpawnChar("VSK", {{"Position", "3"}});
    // Position 3 makes client slot 3 the owner, so the mask of an owner field is the single bit 8,
    // while health still goes to all destinations.
    EXPECT_EQ(c->mSkill.ClientMask(), 1u << 3);
    EXPECT_EQ(c->mAttacker.ClientMask(), 1u << 3);
    EXPECT_EQ(c->mHealth.ClientMask(), kAllDestinations);
    EXPECT_EQ(c->Inventory().GetItem(1)->mCount.ClientMask(), 1u << 3);
    c->SetOwnerClient(40);
    // Bit 24 does not fit the 16-bit mask, so the cast leaves 0: with owner 40 the field goes to
    // no slot at all.
    EXPECT_EQ(c->mSkill.ClientMask(), static_cast<uint16_t>(1u << 24));
    c->SetOwnerClient(7);
    EXPECT_EQ(c->mTutorialMsg.ClientMask(), 1u << 7);
    // After the owner changes, the field is dirty for the new slot and for no other, so the new
    // owner is sent the value.
    EXPECT_EQ(c->mTutorialMsg.DirtyBits(), 1u << 7);
}

TEST_F(CharTest, BoundRadiusTowardCharactersAndOthers) {
    Char* a = SpawnChar("VSK", {{"CharRadius", "9"}, {"BoundRadius", "20"}});
    Char* b = SpawnChar("BG1");
    actor* crate = SpawnActor({{"BoundRadius", "5"}});
    // The radius depends on who asks: toward another character it is CharRadius (9), toward a
    // plain actor BoundRadius (20). The radius of the other entity plays no part in the result.
    EXPECT_EQ(a->GetBoundRadius(*b), 9.0f);
    EXPECT_EQ(a->GetBoundRadius(*crate), 20.0f);
}

TEST_F(CharTest, TracesLeaveTheCollideFlagAsItWasAndMissInvisibleCharacters) {
    Char* c = SpawnChar("VSK", {{"Origin", "0 0 0"}, {"BoundRadius", "10"}});
    // The flag starts at 0, the value a trace would spoil if it switched collision on for its own
    // test and did not put the old value back. Each mode is tried, as each may leave by a
    // different path.
    c->mCollideActors.value = 0;
    for (uintptr_t mode : {0u, 1u, 2u, 3u, 4u}) {
        float in = 0, out = 0;
        c->SegmentTestBoundSphere({-50, 0, 0}, {50, 0, 0}, kTraceSolids | kTraceSkins, mode, in, out);
        EXPECT_EQ(c->mCollideActors.value, 0) << mode;
    }
    c->mVisible.value = 0;
    // Collision is switched on again so that a miss can only come from the character being
    // invisible; the ray runs straight through its origin.
    c->mCollideActors.value = 1;
    TraceResult result;
    c->RayTest({-50, 0, 0}, {50, 0, 0}, kTraceSolids | kTraceSkins | kTraceBoxes, result, 3);
    EXPECT_FALSE(result.IsHit());
}

TEST_F(CharTest, CrouchedBoundsAreLowered) {
    Char* c = SpawnChar("VSK", {{"BoundBoxHeight", "30"}});
    c->mBoundBoxHeight.value = 30;
    // The height is taken relative to mPos and before the view offset changes, so that the two
    // calls differ in the crouch alone.
    const float top = c->GetBounds().max.y - c->mPos.value.y;
    // Setting the view offset to the crouch offset is enough to count as crouched for GetBounds;
    // no state change is needed. The top then drops to three quarters.
    c->mViewOffset.value.y = c->mCrouchOffset.value;
    EXPECT_FLOAT_EQ(c->GetBounds().max.y - c->mPos.value.y, 0.75f * top);
}

TEST_F(CharTest, DataFileChecksNameTheFile) {
    CharDataText bad = StandardCharData("BG2");
    // Only the word "flying" is wrong here, so the fatal text must come from the state check. The
    // standard file was installed in SetUp, and replacing it works because a body's file is read
    // when that body is spawned.
    bad.states = "StateTable\n{\n standing stand PlayBase\n flying stand PlayBase standing\n}\n";
    SetData("BG2", bad);
    EXPECT_NE(FatalSpawnText("BG2").find("BG2_data.dat: State flying not recognized"),
              std::string::npos);
    CharDataText timers = StandardCharData("BG3");
    timers.anims += "";
    // The single animation lists four timers, which is already enough to stop the load.
    timers.anims = "Animation\n{\n stand 0 full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 (0.1=a,0.2=b,0.3=c,0.4=d)\n}\n";
    SetData("BG3", timers);
    EXPECT_NE(FatalSpawnText("BG3").find("BG3_data.dat: Max of 4 timers exceeded"),
              std::string::npos);
}

TEST_F(CharTest, TheShippedDataFilesLoad) {
    // Puts a real file over the one in memory under the same bare name. A file that can't be
    // opened fails the expectation and leaves an empty text behind, so later failures for that
    // body follow from the first.
    const auto shipped = [&](const std::string& name) {
        std::ifstream in(std::string(VESK_SOURCE_DATA_DIR) + "/" + name);
        EXPECT_TRUE(in) << name;
        files->files->files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    shipped("guns.dat");
    shipped("ammodefs.dat");
    // This is searched as plain text, so an unarmed body must not have a name that occurs anywhere
    // inside it.
    const std::string armed = "VSK BG1 BG2 BG3 BF1 TAC";
    for (const char* body : {"VSK", "BG1", "BG2", "BG3", "MH1", "MH2", "BF1", "KID", "PRH", "TAC", "FH1", "FH2"}) {
        shipped(std::string(body) + "_data.dat");
        Char* c = SpawnChar(body);
        ASSERT_NE(c, nullptr);
        // The armed bodies carry the eight offered guns after the empty hand, officers the seven tactical items too.
        const int32_t items = std::string(body) == "VSK" ? 16 : armed.find(body) != std::string::npos ? 9 : 1;
        EXPECT_EQ(c->Inventory().Count(), items) << body;
        EXPECT_STREQ(c->Inventory().GetItem(0)->GetName(), "None");
        EXPECT_EQ(c->mState.value, kCharStanding);
        // Index 0 means that "stand" has to be the first animation of each shipped table.
        EXPECT_EQ(c->Body().FindAnim("stand"), 0);
        // A deathmatch respawns every kind of body, so each table must know the event.
        ASSERT_NE(c->StateMachine(), nullptr);
        EXPECT_GE(c->StateMachine()->FindEvent("respawn", false), 0) << body;
    }
    // Officers carry every career gun and tactical item, which the placement looks up by name.
    Char* officer = SpawnChar("VSK");
    // At least 1, since index 0 is the empty hand "None" and a missing item must not pass for it.
    for (const char* item : {"m4", "mp5", "benelli", "MP5S", "1911", "Flashbang", "CSGas", "Semtex", "Handcuffs",
                             "Chemlite", "Toolkit", "Optiwand"})
        EXPECT_GE(officer->Inventory().IndexOfItem(item), 1) << item;
}

TEST_F(CharTest, AClientCopySetsUpItsBodyFromTheSameTables) {
    Char* server = SpawnChar("BG1");
    Char* copy = AsChar(ClientCopyOf(*server));
    ASSERT_NE(copy, nullptr);
    // The state machine belongs to the server's character; the copy only shows what it is told.
    EXPECT_EQ(copy->StateMachine(), nullptr);
    // The copy was made from a class name alone and no field values have arrived, so the test sets
    // the ones it needs by hand, before and after ClientStart.
    copy->mSkinIndex[0].value = 0;
    copy->ClientStart();
    EXPECT_EQ(copy->Body().Anims(), server->Body().Anims());
    copy->mCharPos.value = {5, 0, 7};
    // Animation 0 is "stand", the first row of the standard table. The update must both carry
    // mCharPos.x over to mPos and start the pending leg animation.
    copy->Body().Legs().mPending.value = 0;
    copy->UpdateRenderObject(0.04f);
    EXPECT_EQ(copy->mPos.value.x, 5.0f);
    EXPECT_EQ(copy->Body().Legs().LastPlayed(), 0);
}
