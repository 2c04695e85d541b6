// Doors in a character's way, and how shots, blasts, aimed guns and shouts
// work on its nerves.
#include "ai/core/AICharacter.h"

bool AICharacter::OpenDoor(const EntityHandle&, float) {
    return false;
}
void AICharacter::UseDoor(const EntityHandle&, float) {}
void AICharacter::CloseDoorBehind(float) {}
int32_t AICharacter::ReactionFactor(uint32_t distSq) {
    if (distSq < 10000) return 10;
    if (distSq < 40000) return 8;
    if (distSq < 160000) return 6;
    return 3;
}
void AICharacter::OnFlashbang(float) {}
void AICharacter::OnShotBy(uint32_t, float) {}
void AICharacter::OnShotAt(uint32_t, float) {}
void AICharacter::OnAimedAt(uint32_t, float) {}
void AICharacter::OnYelledAt(uint32_t, float) {}
