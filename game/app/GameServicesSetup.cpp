/*
 * Answers questions about the current game setup and reaches the scene's portals and the HUD for
 * the rest of the game. The roster calls pass a slot or client id to the current GameSetup, some
 * replacing an absent or unusable model value with a default. Scenario and scene come through the
 * game state source, which may be missing, so those calls have an answer or a quiet exit for that
 * case.
 */
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/world/GWSolid.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/app/GameSetup.h"
#include "game/app/ScenarioList.h"
#include "game/data/MPModelDataTable.h"
#include "game/entity/HudService.h"

namespace {

// A result of 0 means no scene; the portal calls below test for it before they use the engine.
ResourceHandle CurrentScene() {
    const GameStateSource* source = GetGameStateSource();
    return source ? source->GetQuerySceneHandle() : 0;
}

} // namespace

void GetPlayerLoadout(int32_t clientId, int32_t out[9]) {
    CurrentGameSetup().GetPlayerLoadout(clientId, out);
}

bool IsRosterSlotUsed(int32_t rosterSlot) {
    return CurrentGameSetup().IsSlotOccupied(rosterSlot);
}

const char* GetRosterModelText(int32_t rosterSlot) {
    return CurrentGameSetup().GetSlotModelName(rosterSlot);
}

const char* GetRosterBodyType(int32_t rosterSlot) {
    const MPModelData* model = CurrentGameSetup().GetSlotModel(rosterSlot);
    const char* body = model ? model->armorName.Text() : nullptr;
    // Covers a slot without a model, a null text and an empty one alike, so callers get a usable
    // body type.
    return body && *body ? body : "VSK";
}

float GetRosterModelFactor(int32_t rosterSlot) {
    const MPModelData* model = CurrentGameSetup().GetSlotModel(rosterSlot);
    // A factor of 0 or less counts as not set and becomes 1.
    return model && model->armorFactor > 0.0f ? model->armorFactor : 1.0f;
}

const char* GetRosterName(int32_t rosterSlot) {
    return CurrentGameSetup().GetSlotPlayerName(rosterSlot);
}

const char* GetRosterCamo(int32_t rosterSlot) {
    return CurrentGameSetup().GetSlotCamoName(rosterSlot);
}

int32_t GetRosterClientId(int32_t rosterSlot) {
    return CurrentGameSetup().GetSlotClientId(rosterSlot);
}

int32_t GetRosterTeamValue(int32_t rosterSlot) {
    return CurrentGameSetup().GetSlotRace(rosterSlot);
}

void GetScenarioValues(const char* name, int32_t& a, int32_t& b, int32_t& c, int32_t& d) {
    const GameStateSource* source = GetGameStateSource();
    const ScenarioList* scenarios = source ? source->GetQueryScenarios() : nullptr;
    // Without a scenario list all four outputs are set to 0, so the caller's old values do not
    // survive.
    if (scenarios)
        scenarios->GetCharacterWeapons(name, a, b, c, d);
    else
        a = b = c = d = 0;
}

bool IsLocalPlayerId(int32_t clientId) {
    // Ids run from 0 to 9. The test also keeps out -1, the id computer players carry, before any
    // record is looked up.
    if (clientId < 0 || clientId >= 10) return false;
    const PlayerInfo* player = CurrentGameSetup().FindPlayerByClientId(clientId);
    return player && player->local;
}

void FindPortalsAt(const GVector& point, uint32_t& outId, uint32_t& outNeighbourId) {
    // Cleared first, so both ids read 0 when the engine, the scene or its world is missing.
    outId = outNeighbourId = 0;
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle scene = CurrentScene();
    if (GWSolid* world = engine && scene ? engine->GetSceneWorld(scene) : nullptr)
        world->FindPortalsAt(point, outId, outNeighbourId);
}

void SetPortalOpen(uint32_t portalId, int32_t open) {
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle scene = CurrentScene();
    if (engine && scene) engine->SetScenePortalOpen(scene, portalId, open);
}

void ShowHudMessage(const char* text, int32_t kind) {
    TheHudService().AddChatLine(text ? text : "", kind, 0);
}
