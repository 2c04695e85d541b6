/*
 * Runs the form on which a host names a game and picks a map. The create button's code comes back
 * to the prompt itself, where the name is checked and the choice is stored; StartCreate then leads
 * to kCreateGameDone, directly on a LAN and through the lobby's script online. Only that last code
 * packs the record, closes the form and tells the owner. The map choice is an index into the
 * shared map table, and the controls that show it are picked out by name as they are added.
 */
#include "ui/prompts/CreateGamePrompt.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/IniFilePath.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/app/ModManager.h"
#include "game/app/Prompts.h"
#include "game/app/ScenarioList.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringLookup.h"
#include "platform/ini.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/SessionStartWriter.h"
#include "ui/prompts/TextControl.h"

namespace {

constexpr uint32_t kCreateValue = 5;

// Writes the lowest byte first whatever the machine's own order: 258 becomes 02 01 00 00.
void PutU32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

int32_t MapCount() {
    const MapDataTable* maps = GetMapTable();
    return maps ? maps->Count() : 0;
}

bool IsPlayable(int32_t index) {
    const MapData* map = GetMapDataByIndex(index);
    return map && map->playable;
}

void ShowText(TextControl* control, const char* text) {
    if (!control) return;
    control->text.Assign(text);
    control->Layout();
}

} // namespace

// The fields start at offsets 0, 64, 96, 128 and 132, so out must hold kCreateGameRecordSize
// bytes: 132 + 4 = 136.
void WriteCreateGameRecord(uint8_t* out, const char* gameName, const char* password, const char* mapName,
                           uint32_t gameType, uint32_t createValue) {
    CopySessionName(reinterpret_cast<char*>(out), 64, gameName);
    CopySessionName(reinterpret_cast<char*>(out + 64), 32, password);
    CopySessionName(reinterpret_cast<char*>(out + 96), 32, mapName);
    PutU32(out + 128, gameType);
    PutU32(out + 132, createValue);
}

LanCreateGame::LanCreateGame(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 1) {}

// With 8 maps, -1 gives 7 and 8 gives 0. An empty table gives 0 for any index, which names no map,
// so callers still test the lookup for null.
int32_t LanCreateGame::WrapMapIndex(int32_t index) const {
    const int32_t count = MapCount();
    if (index < 0) return count > 0 ? count - 1 : 0;
    return index >= count ? 0 : index;
}

void LanCreateGame::ShowMap() {
    const MapData* map = GetMapDataByIndex(WrapMapIndex(mapIndex));
    if (estabPicture) {
        std::string file = map ? map->previewPicture.Text() : "";
        // The extension serves the file test only: "hill" is looked for as "hill.bmp", while the
        // sprite gets the table's own name.
        if (!file.empty() && file.find('.') == std::string::npos) file += ".bmp";
        FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
        const bool found = !file.empty() && files && files->Exists(file.c_str());
        // found needs a non-empty name and so a map, which is why map can be used here without a
        // test.
        estabPicture->spriteName.Assign(found ? map->previewPicture.Text() : "Create_estab_missionmod");
        estabPicture->ResolveSprite();
    }
    ShowText(shortNameText, map ? map->description.Text() : "");
}

void LanCreateGame::StepMap(int32_t direction) {
    const int32_t count = MapCount();
    int32_t index = WrapMapIndex(mapIndex);
    // One pass round the table: with no playable map the choice stays.
    for (int32_t tried = 0; tried < count; ++tried) {
        // With 5 maps of which 1 and 4 are playable, a step forward from 4 passes 0 and stops at
        // 1. The last try is the starting map itself, so a single playable map is chosen again.
        index = WrapMapIndex(index + direction);
        if (IsPlayable(index)) {
            mapIndex = index;
            ShowMap();
            return;
        }
    }
}

// Starts at the first playable map. An empty table, or one with no playable map, ends the search
// at count and raises the error.
void LanCreateGame::OnPushed() {
    const int32_t count = MapCount();
    mapIndex = 0;
    while (mapIndex < count && !IsPlayable(mapIndex))
        ++mapIndex;
    if (mapIndex >= count) GEngine::Error(PromptEngine(), "Couldn't find any playable maps!");
}

// The base class takes the control first, and one it refuses is not remembered. A control of the
// wrong class leaves its pointer null, which the users of these fields test for.
int32_t LanCreateGame::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    if (strcasecmp(name, "etxtName") == 0) {
        nameEdit = dynamic_cast<EditTextControl*>(control);
    } else if (strcasecmp(name, "etxtPassword") == 0) {
        passwordEdit = dynamic_cast<EditTextControl*>(control);
    } else if (strcasecmp(name, "CreateEstabPic") == 0) {
        estabPicture = control;
        // The picture and the description may be added in either order: ShowMap skips whichever is
        // not there yet, and each is filled when it arrives.
        ShowMap();
    } else if (strcasecmp(name, "txtShortNameCreate") == 0) {
        shortNameText = dynamic_cast<TextControl*>(control);
        const MapData* map = GetMapDataByIndex(WrapMapIndex(mapIndex));
        ShowText(shortNameText, map ? map->description.Text() : "");
    } else if (strcasecmp(name, "txtShortNameCareer") == 0 && careerTextCount < 2) {
        if (auto* text = dynamic_cast<TextControl*>(control)) careerTexts[careerTextCount++] = text;
    }
    return index;
}

// This posts the code to the prompt, not to the owner; the owner gets the same number later,
// together with the record.
void LanCreateGame::Create() {
    PromptOwner::Of(this).Post(kCreateGameCreate);
    if (GameSetup* setup = PromptSetup()) setup->host = 1;
    if (Career* career = PromptCareer()) career->SetEntryPort(0, 0);
}

void LanCreateGame::SetCareerAndMap(const char* text, int32_t index) {
    for (int32_t i = 0; i < careerTextCount; ++i)
        ShowText(careerTexts[i], text);
    mapIndex = WrapMapIndex(index);
    if (estabPicture && IsPlayable(mapIndex)) {
        // ShowMap would also write the map's description, so the text control is hidden from it
        // for the call and only the picture changes.
        TextControl* keep = shortNameText;
        shortNameText = nullptr;
        ShowMap();
        shortNameText = keep;
    }
}

void LanCreateGame::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    switch (code) {
    case kCreateGameCreate: {
        // Both edit fields are read below, so a form without either one ignores the code.
        if (!nameEdit || !passwordEdit) return;
        Str name(nameEdit->Buffer());
        // Trimming comes before the length test, so that blanks cannot make up the two characters
        // a name needs.
        name.Trim(" ");
        if (name.Length() < 2) {
            ThePromptHost().PushPrompt(MakeOkayPrompt(this, LookupString("GameNameTooShort"), 1, kPromptOkayCode,
                                                      kPromptFont));
            return;
        }
        // The choice is kept in members because the record is built later, when kCreateGameDone
        // arrives, and the online script reads them too.
        gameName = name;
        const MapData* map = GetMapDataByIndex(WrapMapIndex(mapIndex));
        mapName.Assign(map ? map->name.Text() : "");
        password.Assign(passwordEdit->Buffer());
        createValue = kCreateValue;
        StartCreate();
        return;
    }
    case kCreateGameCancel:
        ClosePromptLater();
        owner.Post(kCreateGameCancel);
        return;
    case kCreateGameNextMap:
    case kCreateGamePreviousMap:
        StepMap(code == kCreateGameNextMap ? 1 : -1);
        return;
    case kCreateGameDone: {
        uint8_t record[kCreateGameRecordSize] = {};
        WriteCreateGameRecord(record, gameName.Text(), password.Text(), mapName.Text(), gameType, createValue);
        if (GameSetup* setup = PromptSetup()) setup->SetGameType(static_cast<int32_t>(gameType));
        // The lines below still read mapName, so the close has to be a deferred one.
        ClosePromptLater();
        owner.Post(kCreateGameCreate, record, sizeof record);
        if (Career* career = PromptCareer()) career->SetMissionByName(mapName.Text());
        if (GameApp* app = TheGameApp(); app && app->scenarios) app->scenarios->SelectMap(mapName.Text());
        return;
    }
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

// A LAN game has nothing to wait for, so the done code is posted at once.
void LanCreateGame::StartCreate() {
    PromptOwner::Of(this).Post(kCreateGameDone);
}

void LanCreateGame::Draw() {
    if (IsVisible()) PromptBase::Draw();
}

// Activates the mods listed in the ini file before the lobby is asked to create the game. The
// script receives this prompt and the codes to answer with, so kCreateGameDone continues in
// HandleNotify as it does on a LAN.
void QenCreateGame::StartCreate() {
    char list[6000] = {};
    const IniFilePath path("vesk.ini");
    plat::GetPrivateProfileString(gEngineGlobals ? gEngineGlobals->appName : "", "Mods", "", list, sizeof list,
                                  path.Path());
    if (ModManager* mods = TheSetupLinks().GetModManager()) mods->ActivateMods(list);
    // The prompt's own name decides this, and strstr minds case: "Career" counts, "career" does
    // not.
    const bool career = std::strstr(name.Text(), "Career") != nullptr;
    LobbyClient* lobby = TheLobbyClient();
    if (!lobby) return;
    lobby->RunQenCreateGameStatusScript(lobby->GameRoom(), gameName.Text(), mapName.Text(), password.Text(),
                                        static_cast<int32_t>(gameType), career ? 1 : 0,
                                        static_cast<int32_t>(createValue), this, kCreateGameDone,
                                        kCreateGameFailed, kCreateGameFailed);
}
