#pragma once
// Brains that look at each other in the test building over the three-room
// fixture: a manager with no characters of its own, to which each test binds
// the characters it spawns, with the tuning's start values and a sight memory
// of 2 s. Grid x of the lobby runs 0..71 (world 0..107), z 0..47 (world 0..71).
#include <memory>

#include "MotionTestSupport.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/AIVision.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"

// Game type, options and cheats as a test sets them.
class SightGameState : public GameStateSource {
public:
    const GameSetup& GetQuerySetup() const override { return setup; }
    const Preferences& GetQueryPrefs() const override { return prefs; }
    int32_t GetDisplayDevice() const override { return 2; }
    bool IsChangeTrackingOn() const override { return true; }
    bool IsCustomCampaignPlaying() const override { return false; }

    Preferences prefs;
    GameSetup setup;
};

class SightWorldTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        previousState = GetGameStateSource();
        SetGameStateSource(&state);
        manager = std::make_unique<AI_Entity>();
        ResetAITuning();
        gAITuning.SeenDelay = 2.0f;
    }
    void TearDown() override {
        manager.reset();
        SetGameStateSource(previousState);
        MotionWorldTest::TearDown();
    }

    // A character of the type at a world point, facing +z, bound to the next
    // brain of its kind (type 1 officer, 2 civilian, 3 suspect, 4 hostage).
    AICharacter& Place(int type, float x, float z) {
        Char* c = Spawn(type == 1 ? "VSK" : "BG1", type, x, z);
        c->mAimHeading.value = 0.0f;
        c->mCharHeading.value = 0.0f;
        AICharacter* b = nullptr;
        if (type == 1) {
            const int i = manager->officerCount++;
            c->mCharID.value = static_cast<uint8_t>(i);
            c->mAIFriendly.value = 1;
            manager->officers[i].BindToChar(static_cast<int8_t>(i), c);
            b = &manager->officers[i];
        } else if (type == 3) {
            const int i = manager->suspectCount++;
            manager->suspects[i].BindToChar(static_cast<int8_t>(i), c);
            b = &manager->suspects[i];
        } else {
            const int i = manager->civilianCount++;
            manager->civilians[i].BindToChar(static_cast<int8_t>(i), c);
            b = &manager->civilians[i];
        }
        b->position = GridOf(*c);
        b->cell = map.CellOfGridPoint(b->position);
        return *b;
    }
    // Sizes every brain's tables by the counts bound so far.
    void Allocate() {
        manager->othersCount[0] = manager->othersCount[1] =
            static_cast<uint16_t>(manager->suspectCount + manager->civilianCount);
        manager->AllocateVisionTables();
    }
    // Moves a brain (and its character) to a world point.
    void MoveTo(AICharacter& b, float x, float z) {
        b.character->mCharPos.value = {x, b.character->mCharPos.value.y, z};
        b.position = GridOf(*b.character);
        b.cell = map.CellOfGridPoint(b.position);
    }
    // A wall of the fake world across world x and z ranges, and its removal.
    size_t Wall(float x0, float z0, float x1, float z1) {
        nav->AddBox({x0, 0.2f, z0}, {x1, 100.0f, z1}, 128);
        return nav->boxes.size() - 1;
    }
    void RemoveWall(size_t i) { nav->boxes.erase(nav->boxes.begin() + long(i)); }
    static void SetCondition(AICharacter& b, uint8_t condition) { b.character->mState.value = condition; }

    SightGameState state;
    const GameStateSource* previousState = nullptr;
    std::unique_ptr<AI_Entity> manager;
};
