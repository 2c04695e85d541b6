// The gun's projectiles on the server's shot path.
#include "game/characters/GunItem.h"
#include "game/characters/ShotPath.h"

void RunShotPath(const GunShot& shot) {
    ShotPath path(shot.start, shot.direction, shot.energy, static_cast<uint32_t>(shot.ammo),
                  static_cast<uint32_t>(shot.gun), shot.ignore, shot.ignoreCount, shot.shooter, shot.effects);
    path.Run();
}
