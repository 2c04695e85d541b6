// The gun's projectiles on the server's shot path.
#include "game/characters/GunItem.h"

void RunShotPath(const GunShot&) {}
