/*
 * Holds the one installed placement service as a plain pointer it does not own.
 */
#include "game/app/CharacterPlacement.h"

namespace {

CharacterPlacementService* gPlacement = nullptr;

} // namespace

CharacterPlacementService* TheCharacterPlacement() {
    return gPlacement;
}

void SetCharacterPlacement(CharacterPlacementService* service) {
    gPlacement = service;
}
