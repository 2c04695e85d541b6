#pragma once
// The placement pass the server start runs on the level's worldspawn. It
// makes characters, which live above this layer; the level installs it.
#include <cstdint>

class Career;
class GameEntity;

class CharacterPlacementService {
public:
    virtual ~CharacterPlacementService() = default;
    // Places the officers and characters at the level's starts, then removes the starts and the entity.
    virtual void CollectCharacterStarts(GameEntity& worldSpawn, Career* career) = 0;
};

// Null while nothing is installed; null uninstalls.
CharacterPlacementService* TheCharacterPlacement();
void SetCharacterPlacement(CharacterPlacementService* service);
