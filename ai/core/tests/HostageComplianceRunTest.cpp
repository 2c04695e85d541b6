// The building run with the real AI and no suspect: the hostage left alone
// stops complying, and an officer at arm's length who calls for compliance
// (the order's own handler) has it complying again, with its line, within 4 s.
#include "BehaviourTestSupport.h"
#include "ai/core/TeamOrder.h"

namespace {

class HostageComplianceRunTest : public BehaviourWorldTest {};

TEST_F(HostageComplianceRunTest, AHostageLeftAloneUncompliesAndAnOfficersCallBringsItBack) {
    GameSrand(99);
    // In the office, next door to the store but out of the hostage's line: close enough to keep it awake.
    Officer(0, 0, 115, 64);
    Civilian(250, 64, 4);
    ASSERT_NE(MakeManager(), nullptr);
    AICivilian& hostage = manager->civilians[0];
    AIOfficer& officer = manager->officers[0];
    hostage.vision.lastSeenByAnyone = 0.0f; // last seen as the mission began
    Step(25);
    EXPECT_EQ(hostage.character->mState.value, kCharComplying) << "hostages start complying";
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

} // namespace
