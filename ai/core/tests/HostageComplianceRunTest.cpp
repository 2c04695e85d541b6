// The building run with the real AI and no suspect: the hostage left alone
// stops complying, and an officer at arm's length who calls for compliance
// (the order's own handler) has it complying again, with its line, within 4 s; and the
// player's calls talking a calm suspect down.
#include "BehaviourTestSupport.h"
#include "ai/core/TeamOrder.h"

namespace {

class HostageComplianceRunTest : public BehaviourWorldTest {};

// Whoever calls, an AI officer or a player (whose officer brain sees but never shouts by itself).
TEST_F(HostageComplianceRunTest, AHostageLeftAloneUncompliesAndAnOfficersCallBringsItBack) {
    for (const bool player : {false, true}) {
        SCOPED_TRACE(player ? "a player calls" : "an AI officer calls");
        StartOver();
        dialog.lines.clear();
        GameSrand(99);
        // In the office, next door to the store but out of the hostage's line: close enough to keep it awake.
        Officer(0, 0, 115, 64);
        Civilian(250, 64, 4);
        ASSERT_NE(MakeManager(), nullptr);
        AICivilian& hostage = manager->civilians[0];
        AIOfficer& officer = manager->officers[0];
        officer.character->mIsClientControlled.value = player ? 1 : 0;
        hostage.vision.lastSeenByAnyone = 0.0f; // last seen as the mission began
        Step(25);
        // An AI officer turns his eyes toward the hostage and keeps it seen; a player's stay where he left them.
        if (!player) {
            EXPECT_EQ(hostage.character->mState.value, kCharComplying) << "hostages start complying";
        }
        Step(300);
        ASSERT_EQ(hostage.character->mState.value, kCharStanding) << "unseen for 10 s it gives up complying";

        const GVector at = hostage.character->mPos.value;
        officer.character->mPos.value = {at.x - 18.0f, at.y, at.z};
        Step(25);
        TeamOrder order;
        order.command = 7;
        order.target.SetFromEntity(hostage.character);
        int frames = 0;
        for (int call = 0; call < 2 && hostage.character->mState.value != kCharComplying; ++call) {
            manager->ReportCompliance(order, officer.character);
            for (int f = 0; f < 50 && hostage.character->mState.value != kCharComplying; ++f, ++frames)
                Step();
        }
        EXPECT_EQ(hostage.character->mState.value, kCharComplying);
        EXPECT_LE(frames, 100) << "within 4 s of the first call";
        EXPECT_TRUE(dialog.Said("COMPLY_1") || dialog.Said("COMPLY_2") || dialog.Said("COMPLY_3"));
    }
}

// The player's calls (the compliance order from his own officer brain, which never shouts by
// itself) weigh on a calm, unarmed suspect at once, and talk him down; merely looked at, he
// is frightened but not told what to do, and stays free.
TEST_F(HostageComplianceRunTest, ThePlayersCallsTalkACalmSuspectDown) {
    for (const bool calls : {true, false}) {
        SCOPED_TRACE(calls ? "called at" : "only looked at");
        StartOver();
        GameSrand(7);
        Officer(0, 0, 115, 36);
        Suspect(150, 36);
        ASSERT_NE(MakeManager(), nullptr);
        AIOfficer& player = manager->officers[0];
        AISuspect& suspect = manager->suspects[0];
        player.character->mIsClientControlled.value = 1;
        suspect.hasWeapon = 0;
        suspect.stress.Set(0);
        suspect.aggression.Set(10);
        suspect.courage.Set(0);
        TeamOrder order;
        order.command = 7;
        order.target.SetFromEntity(suspect.character);
        if (calls) {
            manager->ReportCompliance(order, player.character);
            EXPECT_GT(suspect.stress.Get(), 0) << "the call itself is heard";
        }
        for (int call = 0; call < 8 && suspect.character->mState.value != kCharComplying; ++call) {
            if (calls && call > 0) manager->ReportCompliance(order, player.character);
            for (int f = 0; f < 50 && suspect.character->mState.value != kCharComplying; ++f)
                Step();
        }
        EXPECT_EQ(suspect.character->mState.value == kCharComplying, calls);
    }
}

} // namespace
