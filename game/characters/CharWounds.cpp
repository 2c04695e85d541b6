#include "game/characters/CharWounds.h"

void CharWounds::ClientInit() {}

void CharWounds::ClientUpdate(float) {}
