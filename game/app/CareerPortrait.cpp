// The officer pictures of the menus: the debrief picture of a network player's
// model, the player's own face cut from the face strip, or the officer table's
// portrait.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/Career.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/data/MPModelDataTable.h"
#include "game/data/OfficerDataTable.h"

namespace {

// Gives null when there are no engine globals or they hold no game, so both callers test the
// result before they ask for sprites.
GEngine* PortraitEngine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}

} // namespace

// noFallback counts only in a network game or single mission: when the player or the engine is
// missing there, it gives 0 instead of trying the sources below.
ResourceHandle Career::GetOfficerPortrait(int32_t number, bool noFallback) const {
    GEngine* engine = PortraitEngine();
    // Numbers 68 to 77 map to player slots 0 to 9: 70 gives slot 2, while 67 gives -1 and finds no
    // player.
    const int32_t slot = number - 68;
    const PlayerInfo* player = setup_ && slot >= 0 && slot < 10 ? setup_->FindPlayerBySlot(slot) : nullptr;

    // Players of a network game, or of a single mission, show the model they chose.
    if (IsMultiplayer() || (IsSinglePlayerMode() && !inCareer_)) {
        if (player && engine) {
            const MPModelDataTable* models = GetMPModelTable();
            const int32_t model = player->loadout[kModel];
            // A model number outside the table leaves the name empty. An empty name or a sprite
            // that is not found ends in the VSK picture, so this branch does not reach the officer
            // table.
            const MPModelData* entry =
                models && model >= 0 && model < models->Count() ? models->GetEntry(model) : nullptr;
            const std::string name = entry ? std::string(entry->modelName.Text()) + "_DEBRIEF_UI" : std::string();
            const ResourceHandle picture = name.empty() ? 0 : engine->FindOrCreateSprite(name.c_str(), false);
            return picture ? picture : engine->FindOrCreateSprite("VSK_VSK3_DEBRIEF_UI", false);
        }
        if (noFallback) return 0;
    }

    if (inCareer_ && player && player->clientId == 0) {
        const ResourceHandle face = PlayerFace(officers_[12].race);
        if (face) return face;
    }
    const OfficerDataTable* table = GetOfficerTable();
    // A negative slot is looked up as record 0; without a table or an entry the portrait is 0.
    const int32_t record = GetOfficerSlot(number);
    const OfficerData* entry = table ? table->FindByNumber(record < 0 ? 0 : record) : nullptr;
    return entry ? entry->portrait : 0;
}

ResourceHandle Career::PlayerFace(uint32_t race) const {
    GEngine* engine = PortraitEngine();
    if (!engine) return 0;
    // The faces are cut once, for the engine that asks first.
    if (faceEngine_ != engine) {
        // Remembered before the strip is checked, so after a failed cut later calls for this
        // engine return the zeros filled in below and do not look for the strip again.
        faceEngine_ = engine;
        std::fill(std::begin(playerFaces_), std::end(playerFaces_), ResourceHandle{0});
        const ResourceHandle strip = engine->FindOrCreateSprite("PIS_miniface_strip", true);
        GameSize size;
        engine->GetSpriteSize(strip, &size);
        const int32_t width = size.width / kOfficerRaces;
        if (!strip || width <= 0 || size.height <= 0) return 0;
        for (int32_t i = 0; i < kOfficerRaces; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "__playerface%d__", i);
            playerFaces_[i] = engine->CreateSprite(name, width, size.height);
            const plat::Point origin{0, 0};
            // Face i is one column of the strip: with a width of 40, face 2 covers 80 to 120.
            // Pixels left over by the division are not used.
            const plat::Rect columns{i * width, 0, (i + 1) * width, size.height};
            engine->BlitSprite(playerFaces_[i], strip, &origin, &columns);
        }
    }
    // A race past the last face gets the last face, so the index stays inside the array.
    return playerFaces_[std::min<uint32_t>(race, kOfficerRaces - 1)];
}
