// An officer meeting people in the lobby: the compliance shout and its
// levels, its range and the throttle; the down and secured reports; gassing
// the one who keeps refusing; being shot down by a suspect; and the
// free-for-all draw.
#include "DoorTaskTestSupport.h"
#include "game/data/Random.h"

namespace {

// The radio with the case word of each line.
class CaseRadio : public TeamRadio {
public:
    // Records the case word of the line and hands the call on to TeamRadio unchanged, so the key
    // recording and return value of the base class stay in force. A null case becomes an empty
    // string, because std::string can't be built from a null pointer.
    float QueueDialogLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speaker,
                          GameEntity* target, uint8_t a, uint8_t b, uint8_t c, int32_t d) override {
        cases.emplace_back(dialogCase ? dialogCase : "");
        return TeamRadio::QueueDialogLine(noun, verb, dialogCase, speaker, target, a, b, c, d);
    }
    // Filled in step with the keys kept by the base class, so index 0 of both lists describes the
    // same line as long as they are emptied together.
    std::vector<std::string> cases;
};

// Fixture with one leader and one acting officer whose radio lines are caught by a CaseRadio.
// Tests drive the officer's handlers directly and then read the recorded lines and the state of
// the character he met.
class EncountersTest : public DoorTaskTest {
protected:
    // The base set-up runs first, since the radio slot is overwritten here afterwards; in the
    // other order the base could put its own radio back over this one.
    void SetUp() override {
        DoorTaskTest::SetUp();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &caseRadio;
        leader = &Officer(10, 10, 0);
        officer = &Officer(40, 36, 1);
    }
    // Puts the base fixture's radio back before the base teardown, so no entry of the server is
    // left pointing at a member of this class.
    void TearDown() override {
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &radio;
        DoorTaskTest::TearDown();
    }
    // Called once the characters of a test have been placed. A test that places one later has to
    // call Allocate again, as the free-for-all test does.
    void Ready() {
        Allocate();
        Seat(kTeamRed, {officer});
        officer->team = kTeamRed;
        At(app.gameTime);
    }
    // The officer knows the character and has it in view at the AI's time.
    void Sees(AICharacter& c) {
        const float t = app.gameTime;
        officer->vision.Note(&c, t);
        officer->vision.updateTime = t;
        // The counters are indexed by kind less one, so kind 3 goes to entry 2 and kind 0 would
        // fall outside. They are only raised here: calling Sees again for the same character
        // counts it again.
        ++officer->vision.inViewCount[c.kind - 1];
        ++officer->vision.knownCount[c.kind - 1];
    }
    const std::vector<std::string>& Keys() const { return caseRadio.keys; }
    void Clear() { caseRadio.keys.clear(), caseRadio.cases.clear(); }

    CaseRadio caseRadio;
    AIOfficer* leader = nullptr;
    AIOfficer* officer = nullptr;
};

TEST_F(EncountersTest, TheShoutGrowsWithEachOneHeard) {
    AICharacter& s = Place(3, 60, 40);
    Ready();
    struct Case {
        int8_t heardBefore;
        const char* key;
    } cases[] = {{0, "SUS_COMPLY_1"}, {1, "SUS_COMPLY_2"}, {2, "SUS_COMPLY_2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.heardBefore));
        Clear();
        // Set afresh because Challenge raises the count itself. The level follows the count before
        // the shout: 0 gives level 1, while 1 and 2 both give level 2.
        s.disturbanceCount = c.heardBefore;
        officer->Challenge(&s, app.gameTime);
        ASSERT_EQ(Keys().size(), 1u);
        EXPECT_EQ(Keys()[0], c.key);
        EXPECT_EQ(s.disturbanceCount, c.heardBefore + 1) << "the shout counts";
    }
    // From the fourth on: level 3 in about two draws of three, else level 2.
    int level3 = 0, level2 = 0;
    // A fixed seed makes the draws repeatable. Two thirds of 300 is 200, and the bounds of 170 and
    // 230 leave 30 either way for chance.
    GameSrand(5);
    for (int i = 0; i < 300; ++i) {
        Clear();
        // Put back to 3 on each pass, or the shouts would drive the count up and the later draws
        // would test other values.
        s.disturbanceCount = 3;
        officer->Challenge(&s, app.gameTime);
        // The size is tested before the index, so a shout that was not sent adds nothing instead
        // of reading an empty list.
        level3 += Keys().size() == 1 && Keys()[0] == "SUS_COMPLY_3";
        level2 += Keys().size() == 1 && Keys()[0] == "SUS_COMPLY_2";
    }
    // The sum shows that all 300 shouts went out and that none had another level.
    EXPECT_EQ(level2 + level3, 300);
    EXPECT_GT(level3, 170);
    EXPECT_LT(level3, 230);
}

TEST_F(EncountersTest, AShoutOutOfRangeOrRefusedByTheThrottleChangesNothing) {
    AICharacter& s = Place(3, 60, 40);
    Ready();
    // Taken from the tuning data, so the edge cases move with the setting: the distance itself is
    // still in range, one unit more is not.
    const int32_t range = gAITuning.CoverDistance;
    struct Case {
        const char* name;
        int32_t dx;
        bool radioBusy;
        bool heard;
    } cases[] = {
        {"at the cover distance", range, false, true},
        {"one unit beyond it", range + 1, false, false},
        {"near, the officer still speaking", 10, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        s.disturbanceCount = 0;
        s.stress.Set(0);
        // Clears what the previous case left in the timer; the busy case then blocks speech for
        // five seconds past the present time.
        officer->speechTimer.Init();
        if (c.radioBusy) officer->speechTimer.SetUntil(app.gameTime + 5.0f);
        // Moved along x alone, so dx is the whole distance between the two.
        s.position = MakeGridPoint(officer->position.x + c.dx, officer->position.y, officer->position.z);
        officer->Challenge(&s, app.gameTime);
        EXPECT_EQ(Keys().size(), c.heard ? 1u : 0u);
        EXPECT_EQ(s.disturbanceCount, c.heard ? 1 : 0);
        // A shout that isn't heard must leave stress at the 0 set above. For a heard one this test
        // makes no claim about stress.
        if (!c.heard) {
            EXPECT_EQ(s.stress.Get(), 0);
        }
    }
}

// A report is no action of its own: HandleSuspect returns 0 both on the turn that reports and on
// the silent turn a second later.
TEST_F(EncountersTest, ADownOrSecuredSuspectInViewIsReportedOnce) {
    AICharacter& s = Place(3, 60, 40);
    Ready();
    struct Case {
        uint8_t condition;
        const char* key;
        const char* mode;
    } cases[] = {
        {kCharDead, "SUSPECT_NEUT", "STEALTH"},
        {kCharDowned, "SUSPECT_DOWN", "STEALTH"},
        {kCharSecured, "SUS_SECURED", "ALL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Clear();
        // The same suspect serves all three cases, and the flag left by the case before would
        // silence the next report.
        s.reported = 0;
        SetCondition(s, c.condition);
        Sees(s);
        EXPECT_EQ(officer->HandleSuspect(app.gameTime), 0);
        EXPECT_EQ(officer->HandleSuspect(app.gameTime + 1.0f), 0);
        ASSERT_EQ(Keys().size(), 1u) << "once";
        EXPECT_EQ(Keys()[0], c.key);
        EXPECT_EQ(caseRadio.cases[0], c.mode);
        EXPECT_EQ(s.reported, 1);
    }
}

TEST_F(EncountersTest, ThreeDeadCiviliansAreReportedOnceTogether) {
    // Two of kind 2 and one of kind 4, so the joint report has to count both kinds together.
    AICharacter* dead[3] = {&Place(2, 60, 40), &Place(2, 70, 30), &Place(4, 80, 50)};
    Ready();
    for (AICharacter* c : dead) {
        SetCondition(*c, kCharDead);
        Sees(*c);
    }
    // Three turns, enough for one report per body if they were made singly; a single line must
    // cover them and mark all three as reported.
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_EQ(officer->HandleCivilian(app.gameTime + float(turn)), 0);
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Keys()[0], "MULTI_DOWN");
    for (AICharacter* c : dead)
        EXPECT_EQ(c->reported, 1);
}

TEST_F(EncountersTest, TheClaimingOfficerGasesOneWhoKeepsRefusingButNeverAnImmuneCivilian) {
    struct Case {
        const char* name;
        int type; // 3 suspect, 2 civilian
        bool immune;
        bool gassed;
    } cases[] = {
        {"suspect", 3, false, true},
        {"suspect marked immune: not checked", 3, true, true},
        {"civilian", 2, false, true},
        {"civilian immune to the gas", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new character for each case, so the allocation and seating are repeated here instead
        // of using Ready.
        AICharacter& x = Place(c.type, 60, 40);
        Allocate();
        Seat(kTeamRed, {});
        officer->team = kTeamRed;
        At(app.gameTime);
        Give(*officer, "CSGas", 2);
        x.character->mImmuneToCSGas.value = c.immune ? 1 : 0;
        if (c.type == 3) static_cast<AICombatant&>(x).hasWeapon = 0;
        x.disturbed = 1;
        x.disturbanceCount = 7;
        x.claimingOfficer = static_cast<uint8_t>(officer->index);
        Sees(x);
        // The officer is shared between the cases. A Gas state left from the case before would
        // make the immune civilian look gassed.
        officer->gasTarget = nullptr;
        officer->commandState = CmdState::InPosition;
        // The throttle was asked half a second ago: it says no.
        officer->speechTimer.Init();
        officer->speechTimer.lastCheck = app.gameTime - 0.5f;
        const uint8_t acted = c.type == 3 ? officer->HandleSuspect(app.gameTime) : officer->HandleCivilian(app.gameTime);
        // Expected in the immune case too: the officer is still occupied with the civilian, only
        // without choosing him as a gas target.
        EXPECT_EQ(acted, 1);
        EXPECT_EQ(officer->gasTarget == &x, c.gassed);
        EXPECT_EQ(officer->commandState == CmdState::Gas, c.gassed);
        // The character stays in the world after its case, so it is made dead and invisible to
        // keep it from competing with the next one.
        SetCondition(x, kCharDead);
        x.character->SetCharVisible(false);
    }
}

// A hostage who complies and is in view is kept under watch, but holds a clearing up no longer:
// the officer goes on with the room unless the order is to restrain it.
// Each hit of the officer's own fire on the body comes back to him: the death is reported once.
TEST_F(EncountersTest, HitsOnASuspectTheOfficerKilledReportTheDeathOnce) {
    AICharacter& s = Place(3, 60, 40);
    Ready();
    SetCondition(s, kCharDead);
    officer->actionTarget = &s;
    // The hits fall at 0, 5 and 10 seconds. Together they may yield one line, with the reported
    // flag set at the end.
    for (int hit = 0; hit < 3; ++hit)
        static_cast<AISuspect&>(s).OnShot(officer, app.gameTime + 5.0f * float(hit));
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Keys()[0], "SUSPECT_NEUT");
    EXPECT_EQ(s.reported, 1);
}

TEST_F(EncountersTest, AComplyingWatchedHostageHoldsUpNoClearing) {
    AICharacter& x = Place(4, 60, 40);
    Ready();
    AITeam* t = FindAITeam(kTeamRed);
    ASSERT_NE(t, nullptr);
    const struct Case {
        const char* name;
        int32_t action;
        uint8_t acted;
    } cases[] = {
        {"moving to clear", kActMoveToClear, 0},
        {"clearing", kActClearing, 0},
        {"pieing", kActPieing, 0},
        {"no order: covered", kActNone, 1},
        {"following: covered", kActFollow, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCondition(x, kCharComplying);
        Sees(x);
        // Dropped before each case, so the check below proves that this call made the claim and
        // not an earlier one.
        x.claimingOfficer = kNoOfficer;
        x.evacuationDeadline = app.gameTime + 100.0f; // no restraint due
        t->action = c.action;
        officer->commandState = CmdState::InPosition;
        EXPECT_EQ(officer->HandleCivilian(app.gameTime), c.acted);
        EXPECT_EQ(x.claimingOfficer, officer->index) << "watched either way";
        if (c.acted == 0) EXPECT_EQ(officer->commandState, CmdState::InPosition) << "the order goes on";
    }
}

TEST_F(EncountersTest, AnOfficerDownedByASuspectLeavesForHisPairsTeamAndReleasesHisClaims) {
    AICharacter& s = Place(3, 60, 40);
    AICharacter& claimed = Place(2, 80, 20);
    Ready();
    // He was created with role 1 and sits in the red team; role 3 belongs to blue, so a change of
    // team can be seen.
    officer->character->mCharRole.value = 3;
    claimed.claimingOfficer = static_cast<uint8_t>(officer->index);
    // Full and empty meters take the pushes whole.
    s.aggression.Set(0);
    s.stress.Set(100);
    // Set before the call, so OnShotBy deals with an officer who is already down.
    SetCondition(*officer, kCharDowned);
    officer->OnShotBy(&s, app.gameTime);
    // Aggression goes up by 40 from 0 and stress down by 40 from 100, so neither result is cut off
    // at the end of its scale.
    EXPECT_EQ(s.aggression.Get(), 40);
    EXPECT_EQ(s.stress.Get(), 60);
    EXPECT_EQ(caseRadio.voices, std::vector<std::string>{"OFFICER_DOWN"}) << "the suspect's own line";
    EXPECT_EQ(officer->team, kTeamBlue) << "the team of his role";
    EXPECT_EQ(claimed.claimingOfficer, kNoOfficer);
    EXPECT_EQ(officer->shooter, &s);
    EXPECT_EQ(manager->sideDynamic[0], 1) << "the side goes dynamic";
}

TEST_F(EncountersTest, TheFreeForAllDrawFollowsWhatIsKnownAndWhatWasDoneBefore) {
    // The slot just past the officers in use, read before anything has been assigned to it.
    AIOfficer& fresh = manager->officers[manager->officerCount];
    EXPECT_EQ(fresh.freeForAllBehaviour, 0) << "a new brain starts with no behaviour";
    Ready();
    struct Case {
        const char* name;
        int32_t before;
        int32_t after;
    } cases[] = {
        {"nothing before: wanders", 0, 2},
        {"wandering: wanders on", 2, 2},
        {"after cover: nothing", 1, 0},
        {"after hunting: nothing", 3, 0},
        {"after a civilian: nothing", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no threat known, 0 and 2 lead to wandering, while 1, 3 and 4 fall back to 0.
        officer->freeForAllBehaviour = c.before;
        officer->RunFreeForAll(app.gameTime);
        EXPECT_EQ(officer->freeForAllBehaviour, c.after);
    }
    // A threat known outweighs everything else: 1000 against at most 100 + 800 + 400.
    AICharacter& s = Place(3, 60, 40);
    // The suspect was placed after Ready, so the allocation is done again before the officer is
    // made to see him.
    Allocate();
    Sees(s);
    int cover = 0;
    GameSrand(3);
    for (int i = 0; i < 100; ++i) {
        // Started from 0 each time, so the previous draw has no say in this one.
        officer->freeForAllBehaviour = 0;
        officer->RunFreeForAll(app.gameTime);
        cover += officer->freeForAllBehaviour == 1;
    }
    EXPECT_GT(cover, 80);
    EXPECT_EQ(officer->huntTarget, &s);
    // The counterpart of the case without a threat, where 1 fell back to 0: with the suspect
    // known, cover is kept.
    officer->freeForAllBehaviour = 1;
    officer->RunFreeForAll(app.gameTime);
    EXPECT_EQ(officer->freeForAllBehaviour, 1) << "with only cover weighing";
    EXPECT_STREQ(officer->stateName, "Taking Cover");
}

} // namespace
