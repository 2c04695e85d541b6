#include "game/app/PlayerCharacters.h"

namespace {
PlayerCharacters* gCharacters = nullptr;
}

PlayerCharacters* ThePlayerCharacters() {
    return gCharacters;
}
void SetPlayerCharacters(PlayerCharacters* characters) {
    gCharacters = characters;
}
