// The least a character does with a bullet and before firing: the damage,
// and always ready.
#include "game/characters/Char.h"
#include "game/characters/ShotPath.h"

void Char::Shot(const TraceResult& hit, ShotPath& shot) {
    ApplyHitDamage(shot, hit, *this);
}

int Char::CanShoot() {
    return 1;
}
