// The golden image's player, built where the entity headers do not meet the
// engine fixture's.
#include "GoldenPlayer.h"

#include "game/entity/GameEntity.h"

namespace {

class RedOfficer : public GameEntity {
public:
    bool IsCharacter() const override { return true; }
    int32_t GetCurCharRole() const override { return 1; }
    int32_t GetCharID() const override { return 1; }
};

} // namespace

GameEntity* NewRedOfficer() {
    return new RedOfficer;
}

void DeletePlayer(GameEntity* player) {
    delete player;
}
