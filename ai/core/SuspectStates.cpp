// The workers that carry out a suspect's behaviour state.
#include "ai/core/AICharacter.h"

void AISuspect::RunComply(float, bool) {}
void AISuspect::RunFlee(float, bool) {}
void AISuspect::RunHide(float, bool) {}
void AISuspect::RunIdle(float, bool) {}
void AISuspect::RunAttack(float, bool) {}
void AISuspect::RunHunt(float, bool) {}
void AISuspect::RunShootHostage(float) {}
void AISuspect::RunBomb(float, GameEntity*) {}
void AISuspect::RunTakeHostage(float) {}
void AISuspect::Uncomply() {}
void AISuspect::DropWeapon() {}
