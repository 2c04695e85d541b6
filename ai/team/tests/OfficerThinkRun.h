#pragma once
// The officers' decision passes of one run: ten officers in six teams in the
// test building over the three-room cell map, the element of each side
// stacking at an office door from the start, then a pair of each side falling
// in behind its walking leader. The benchmark of the pass and the test that
// pins what the pass decides share it.
#include <algorithm>

#include "ManagerTestSupport.h"
#include "ai/team/OfficerTeam.h"

class OfficerThinkRun : public ManagerWorldTest {
public:
    static constexpr int kPasses = 1000;

protected:
    // After SetUp: the teams' real behaviour, the rooms, the officers and the manager.
    bool Populate() {
        startOrders.Uninstall();
        InstallOfficerTeams();
        Rooms();
        for (int i = 0; i < 5; ++i)
            Officer(i, i, 12.0f + 18 * i, i % 2 ? 20.0f : 50.0f);
        for (int i = 5; i < 10; ++i)
            Officer(i, i, 200.0f + 10 * (i - 5), i % 2 ? 20.0f : 50.0f);
        MakeManager();
        if (!manager || !manager->IsLive() || manager->officerCount != 10) return false;
        // The side leaders are players, as in a game: no stall watch, and they walk as told.
        for (int leader : {0, 5})
            manager->officers[leader].character->mIsClientControlled.value = 1;
        return true;
    }

    // Between passes: the orders of the run, the leaders walking, and one
    // frame of the building with every walking officer carried along.
    void Between(int pass) {
        AI_Entity& m = *manager;
        if (pass == kPasses / 3) {
            m.OrderFallIn(kTeamRed, 0.0f);
            m.OrderFallIn(kTeamGreen, 0.0f);
        }
        if (pass >= kPasses / 3) {
            const float swing = float((pass / 100) % 2 ? -1 : 1) * 0.6f;
            for (int leader : {0, 5}) {
                Char* c = m.officers[leader].character;
                c->mPos.value.z = std::min(60.0f, std::max(10.0f, c->mPos.value.z + swing));
            }
        }
        for (int i = 0; i < m.officerCount; ++i) {
            Char* c = m.officers[i].character;
            if (!c || c->MoveToController().GetMode() != CharMoveTo::kWalking) continue;
            const GVector& d = c->MoveToController().GetDirection();
            const float step = kWalkSpeed * testworld::kFrame;
            c->mPos.value = {c->mPos.value.x + d.x * step, c->mPos.value.y, c->mPos.value.z + d.z * step};
        }
        Step();
        m.now = app.gameTime;
    }
};
