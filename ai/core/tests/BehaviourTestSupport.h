#pragma once
// Suspects, hostages and civilians in the three-room building with a running
// manager: an officer in the lobby, a suspect in the office, a civilian in the
// store, what each knows written straight into its sight tables, and the
// dialog player's lines recorded as "KEY" strings.
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "game/entity/EntityGames.h"

class BehaviourWorldTest : public ManagerWorldTest {
protected:
    class DialogRecorder : public GameEntity {
    public:
        float PlayCharacterDialog(GameEntity&, const char* key, const char*, GameEntity*, uint8_t, uint8_t,
                                  uint8_t) override {
            lines.push_back(key);
            return 0.0f;
        }
        bool Said(const char* key) const {
            for (const std::string& l : lines)
                if (l == key) return true;
            return false;
        }
        std::vector<std::string> lines;
    };

    void SetUp() override {
        ManagerWorldTest::SetUp();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &dialog;
    }
    void TearDown() override {
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        ManagerWorldTest::TearDown();
    }

    // One officer, one suspect and one civilian (type 2, or 4 for a hostage) and the manager.
    void Cast(Keys suspectKeys = {}, int civilianType = 2) {
        Officer(0, 0, 60, 36);
        Suspect(150, 36, suspectKeys);
        Civilian(220, 36, civilianType);
        ASSERT_NE(MakeManager(), nullptr);
        officer = &manager->officers[0];
        suspect = &manager->suspects[0];
        civilian = &manager->civilians[0];
        manager->now = app.gameTime;
    }

    // The looker knows the target; with now, it is in view at this update too.
    static void Know(AICharacter& looker, AICharacter& target, bool now) {
        const int k = target.kind - 1;
        if (!looker.vision.CanSee(&target, false)) {
            ++looker.vision.knownCount[k];
            if (now) ++looker.vision.inViewCount[k];
        }
        looker.vision.Note(&target, now ? looker.vision.updateTime : looker.vision.updateTime - 1.0f);
    }

    DialogRecorder dialog;
    AIOfficer* officer = nullptr;
    AISuspect* suspect = nullptr;
    AICivilian* civilian = nullptr;
};
