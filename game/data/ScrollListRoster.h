#pragma once
// A scroll list of the roster: the players of the game setup record that are
// not hidden, in roster order. It keeps nothing of its own, so a player who
// joins, leaves or is hidden shows at the next draw.
#include "game/data/RosterSource.h"
#include "game/data/ScrollList.h"

class RosterScrollList : public ScrollList {
public:
    RosterScrollList(const char* definition, const RosterSource& roster, const plat::Rect* ownerArea = nullptr)
        : ScrollList(definition, ownerArea), roster_(roster) {}

    int32_t GetItemCount() override;
    // The name of the index-th shown player; "" past the shown ones.
    const char* GetItemText(int32_t index) override;

private:
    const RosterSource& roster_;
};
