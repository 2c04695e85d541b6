#include "ui/hud/HudPlayerCharacters.h"

#include <vector>

#include "game/app/PlayerCharacters.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/HudRoot.h"

namespace {

constexpr int32_t kComputerControl = 10;
constexpr int32_t kDownStates[] = {3, 4};

class ClientPlayerCharacters final : public PlayerCharacters {
public:
    bool IsLocalPlayerDown() const override {
        const HudRoot* root = HudRoot::Current();
        if (!root) return false;
        const int32_t state = root->Player().GetViewState();
        return state == kDownStates[0] || state == kDownStates[1];
    }
    int32_t OrderRow() const override {
        const HudRoot* root = HudRoot::Current();
        return root ? static_cast<int32_t>(root->PromptRole()) : 0;
    }
    int32_t Count() const override { return static_cast<int32_t>(Characters().size()); }
    int32_t RosterSlot(int32_t index) const override { return At(index) ? At(index)->GetCharID() : kComputerControl; }
    // Our characters stand for the roster slot they hold.
    int32_t StandsForSlot(int32_t index) const override { return RosterSlot(index); }
    bool IsPlayerControlled(int32_t index) const override { return At(index) && At(index)->IsClientControlled(); }
    int32_t Health(int32_t index) const override { return At(index) ? At(index)->GetHealth() : 0; }
    void SetController(int32_t index, int32_t clientId) override {
        if (GameEntity* c = At(index))
            c->SetClientRequestID(clientId >= 0 && clientId < kComputerControl ? clientId : kComputerControl);
    }
    int32_t LocalCharacter() const override {
        const HudRoot* root = HudRoot::Current();
        if (!root) return -1;
        const std::vector<GameEntity*> list = Characters();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == &root->Player()) return static_cast<int32_t>(i);
        return -1;
    }

private:
    static std::vector<GameEntity*> Characters() {
        std::vector<GameEntity*> out;
        EntityClientGame* client = TheClientGame();
        if (!client) return out;
        EntityList& list = client->MainList();
        for (int32_t slot = 0; slot < list.Count(); ++slot) {
            EntityRecord* record = list.At(slot);
            if (record && record->entity && record->entity->IsCharacter()) out.push_back(record->entity);
        }
        return out;
    }
    static GameEntity* At(int32_t index) {
        const std::vector<GameEntity*> list = Characters();
        return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
    }
};

} // namespace

PlayerCharacters& HudPlayerCharacters() {
    static ClientPlayerCharacters characters;
    return characters;
}
