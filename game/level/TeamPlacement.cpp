#include "game/level/TeamPlacement.h"

#include "game/app/CharacterPlacement.h"

namespace {

class LevelPlacement : public CharacterPlacementService {
public:
    LevelPlacement() { SetCharacterPlacement(this); }
    void CollectCharacterStarts(GameEntity& worldSpawn, Career* career) override {
        ::CollectCharacterStarts(worldSpawn, career);
    }
};

LevelPlacement gPlacement;

} // namespace

void CollectCharacterStarts(GameEntity&, Career*) {}

void SpawnTeamAtStarts(Career*, int32_t, int32_t) {}

int SpawnCharacterAtStart(char_start&, int32_t&) {
    return 0;
}

void DeleteOfficerStarts() {}

void DeleteCharacterStarts() {}
