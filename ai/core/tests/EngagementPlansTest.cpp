// Engagement and cover plans of a crowd of armed characters in the test building: the
// places each plans to move to, pinned, so that a cheaper search keeps every answer.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/PathPoint.h"

namespace {

// Places five officers and fifteen suspects, arms them all, and turns what each one plans into a
// line of text that must equal a stored row. SetUp puts the characters down before the manager is
// made, then lists the manager's brains in armed, officers first, which is the order of the
// expected rows. For each brain the test picks the nearest opponent, collects the occupied points
// and hands that one list to the engage search, the engage rating and the cover rating. Moving a
// character or changing the tuning can therefore change the pinned rows.
class EngagementPlansTest : public ManagerWorldTest {
protected:
    void SetUp() override {
        ManagerWorldTest::SetUp();
        for (int i = 0; i < 5; ++i) Officer(i, i, 10.0f + 18 * i, 10.0f + 10 * i);
        // Six columns 11 apart and rows 22 apart, with odd indices pushed 6 further along z.
        // Suspect 7, for example, has column 1 and row 1 and stands at x 126, z 40.
        for (int i = 0; i < 15; ++i) Suspect(115.0f + 11 * (i % 6), 12.0f + 22 * (i / 6) + (i % 2) * 6);
        ASSERT_NE(MakeManager(), nullptr);
        ASSERT_TRUE(manager->IsLive());
        ASSERT_EQ(manager->officerCount, 5);
        ASSERT_EQ(manager->suspectCount, 15);
        // These are raw pointers into the manager's arrays, so they hold only while the manager
        // and those arrays stay in place.
        for (int i = 0; i < manager->officerCount; ++i) armed.push_back(&manager->officers[i]);
        for (int i = 0; i < manager->suspectCount; ++i) armed.push_back(&manager->suspects[i]);
        for (AICombatant* b : armed) ArmWithLoadedGun(*b);
    }

    // The nearest brain of the other side.
    AICombatant* Enemy(AICombatant& b) {
        AICombatant* best = nullptr;
        int64_t bestD = 0;
        // Compares squared distance on x and z alone, ignoring height, in 64 bits so that the
        // products do not overflow 32. The strict comparison leaves a tie with the lower index,
        // which keeps the choice repeatable.
        auto consider = [&](AICombatant& o) {
            if (!o.position.IsSet()) return;
            const int64_t dx = o.position.x - b.position.x, dz = o.position.z - b.position.z;
            if (!best || dx * dx + dz * dz < bestD) best = &o, bestD = dx * dx + dz * dz;
        };
        if (b.kind == kBrainOfficer)
            for (int i = 0; i < manager->suspectCount; ++i) consider(manager->suspects[i]);
        else
            for (int i = 0; i < manager->officerCount; ++i) consider(manager->officers[i]);
        return best;
    }

    std::vector<AICombatant*> armed;
};

TEST_F(EngagementPlansTest, EveryCharacterFindsTheSamePlacesToEngageFromAndToTakeCoverAt) {
    ASSERT_NE(gCubeCellMap, nullptr);
    // Taken from the plain search: officers first, then suspects.
    const char* const expected[] = {
        "E1 12 18 36 255 0|E1 12 18 36 255 0|"
        "R12 18 36 467 3|R60 18 12 749 3|R36 18 36 1029 3|R60 18 36 1252 3|C12 18 36 -171 3|",
        "E1 12 18 36 255 0|E1 12 18 36 255 0|"
        "R12 18 36 461 3|R36 18 36 1017 3|R60 18 12 1237 3|R60 18 36 1239 3|C12 18 36 -164 3|",
        "E1 36 18 36 255 0|E1 36 18 36 255 0|"
        "R36 18 36 894 3|R36 18 12 935 3|R60 18 12 1225 3|R60 18 36 1228 3|C12 18 36 -82 3|",
        "E1 36 18 36 255 0|E1 36 18 36 255 0|"
        "R36 18 36 889 3|R36 18 12 941 3|R60 18 36 1215 3|R60 18 12 1218 3|C12 18 36 -62 3|",
        "E1 36 18 12 0 0|E1 36 18 12 0 0|"
        "R36 18 12 983 3|R12 18 12 1031 3|R55 24 33 1195 3|R60 18 12 1215 3|C12 18 36 -39 3|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
        "E1 12 18 36 0 0|E1 12 18 36 0 0|",
    };
    // The table is indexed by n below, so a different head count must stop the test before it
    // reads past the end.
    ASSERT_EQ(armed.size(), std::size(expected));
    char line[96];
    for (size_t n = 0; n < armed.size(); ++n) {
        AICombatant* b = armed[n];
        std::string text;
        AICombatant* e = Enemy(*b);
        ASSERT_NE(e, nullptr);
        PathPointArray occupied(20);
        manager->CollectOccupiedPoints(occupied, b);
        const int32_t proximity = gAITuning.CharacterProximity;
        for (const bool closeIn : {false, true}) {
            EngageModes modes;
            modes.m2 = true;
            EngageResult result;
            // The first pass hands over the cover distance, the second four times the proximity,
            // and the flag after the occupied points flips with them. In the text, E1 12 18 36 255
            // 0 means found, the point 12, 18, 36, kind 255 and lowThreat 0.
            const bool found = FindEngagePosition(*gCubeCellMap, b->position, e->position, b->character, e->character,
                                                  false, result, closeIn ? 4 * proximity : gAITuning.CoverDistance,
                                                  2 * proximity, modes, &occupied, !closeIn, b->kind == kBrainOfficer,
                                                  false);
            std::snprintf(line, sizeof line, "E%d %d %d %d %d %d|", found, result.point.x, result.point.y,
                          result.point.z, result.kind, result.lowThreat);
            text += line;
        }
        // Every place the walk of the character's own cell rates, with the penalties of the
        // occupied places and the passages in its ranks.
        ASSERT_LT(b->cell, gCubeCellMap->cellCount);
        const CubeCell& own = gCubeCellMap->GetCubeCell(b->cell);
        PathPointArray rated(200);
        // Fresh modes, without the m2 that both searches above set, so the rating is pinned with
        // the defaults.
        EngageModes modes;
        RateEngagePositions(own, b->position, e->position, b->character, e->character, false, rated,
                            gAITuning.CoverDistance, 2 * proximity, modes, &occupied, true);
        const int32_t radius = gAITuning.CoverDistance;
        PathPointArray cover(200);
        RateCoverPositions(own, b->position, b->position, e->position, 4 * radius, radius, false, false, cover,
                           &occupied);
        // Entries are written in list order, so the same places found in another order fail too.
        // R12 18 36 467 3 is the point 12, 18, 36 with rank 467 and score 3. The suspects' rows
        // have no R or C entries, which pins both lists as empty for them.
        for (const PathPointArray* list : {&rated, &cover})
            for (int i = 0; i < list->Count(); ++i) {
                const PathPoint& p = list->At(i);
                std::snprintf(line, sizeof line, "%c%d %d %d %d %g|", list == &rated ? 'R' : 'C', p.point.x,
                              p.point.y, p.point.z, p.rank, p.score);
                text += line;
            }
        // A mismatch does not stop the loop, so one run also shows the differences of the later
        // characters.
        EXPECT_EQ(text, expected[n]) << "character " << n;
    }
}

} // namespace
