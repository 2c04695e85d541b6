/*
 * Answers questions about the client game's characters by index, where the index is a character's
 * position among the characters of the main entity list. Nothing is cached: each lookup walks the
 * list again through Walk, so an index holds only as long as the list does not change. The local
 * player comes from the current HudRoot, and calls made without a root or a client game get
 * neutral answers.
 */
#include "ui/hud/HudPlayerCharacters.h"

#include "game/app/PlayerCharacters.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/HudRoot.h"

namespace {

// One past the player numbers 0-9. It is both the slot reported for an index with no character and
// the request that lets a character go.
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
    int32_t Count() const override {
        int32_t n = 0;
        // The visitor answers false each time, so the walk runs to the end of the list.
        Walk([&](int32_t, GameEntity&) {
            ++n;
            return false;
        });
        return n;
    }
    int32_t RosterSlot(int32_t index) const override {
        const GameEntity* c = At(index);
        return c ? c->GetCharID() : kComputerControl;
    }
    // Our characters stand for the roster slot they hold.
    int32_t StandsForSlot(int32_t index) const override { return RosterSlot(index); }
    bool IsPlayerControlled(int32_t index) const override {
        const GameEntity* c = At(index);
        return c && c->IsClientControlled();
    }
    int32_t Health(int32_t index) const override {
        const GameEntity* c = At(index);
        return c ? c->GetHealth() : 0;
    }
    void SetController(int32_t index, int32_t clientId) override {
        // Numbers 0-9 pass unchanged; -1 or 12 both become 10, a release.
        if (GameEntity* c = At(index))
            c->SetClientRequestID(clientId >= 0 && clientId < kComputerControl ? clientId : kComputerControl);
    }
    int32_t LocalCharacter() const override {
        const HudRoot* root = HudRoot::Current();
        int32_t found = -1;
        if (root)
            Walk([&](int32_t i, GameEntity& c) {
                // Matched by address. The result stays -1 when there is no root or its player is
                // not in the list.
                if (&c == &root->Player()) found = i;
                return found >= 0;
            });
        return found;
    }

private:
    // Calls visit (index, character) for the client game's characters in list order until it answers true.
    template <class Visit> static void Walk(Visit visit) {
        EntityClientGame* client = TheClientGame();
        if (!client) return;
        EntityList& list = client->MainList();
        int32_t index = 0;
        for (int32_t slot = 0; slot < list.Count(); ++slot) {
            EntityRecord* record = list.At(slot);
            // The tests run left to right, so index grows only for real characters: with a door, a
            // character, an empty record and a character, visit sees 0 and 1.
            if (record && record->entity && record->entity->IsCharacter() && visit(index++, *record->entity)) return;
        }
    }
    static GameEntity* At(int32_t index) {
        GameEntity* found = nullptr;
        // A negative index, or one past the last character, gives null, which the callers turn
        // into their fallbacks.
        if (index >= 0)
            Walk([&](int32_t i, GameEntity& c) {
                if (i == index) found = &c;
                return found != nullptr;
            });
        return found;
    }
};

} // namespace

PlayerCharacters& HudPlayerCharacters() {
    static ClientPlayerCharacters characters;
    return characters;
}
