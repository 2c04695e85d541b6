/*
 * Fills a text list with the details of a multiplayer game and marks what the local installation
 * lacks or has in another version. AddControl must first have met the list and title controls,
 * because ShowGameInfo writes through the pointers it keeps. ShowGameInfo then appends rows from
 * top to bottom through Line and FormatLine: data checksum, game type, mission, players and
 * required mods. Problems go in as highlighted rows. Without a list the rows are dropped silently.
 */
#include "ui/prompts/GameInfoPrompt.h"

#include <cstdio>
#include <strings.h>

#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/data/CheckedFormat.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringLookup.h"
#include "game/data/TwoPartList.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/TextControl.h"

namespace {

constexpr const char* kIndent = "          ";
// Indexed by setup.gameType, so the order matters and the length must match the 0 to 3 check in
// ShowGameInfo.
constexpr const char* kGameTypeKeys[] = {"GIP_GameType_Coop", "GIP_GameType_FFA", "GIP_GameType_Team",
                                         "GIP_GameType_LMS"};
constexpr const char* kDifficultyKeys[] = {"GIP_DifficultyEasy", "GIP_DifficultyMedium", "GIP_DifficultyHard"};

bool MapPresent(const char* name) {
    // A missing table and a null or empty name all count as an absent map.
    const MapDataTable* maps = GetMapTable();
    return maps && name && *name && maps->Contains(name);
}

} // namespace

GameInfoPrompt::GameInfoPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 1) {}

int32_t GameInfoPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    // Only controls the base class accepted are remembered. The casts give null for a control of
    // another type, which is why each use of list_ and title_ tests it first.
    if (index < 0 || !control) return index;
    if (strcasecmp(control->name.Text(), "ctrText") == 0) {
        if (auto* container = dynamic_cast<ContainerControl*>(control))
            list_ = dynamic_cast<TwoPartList*>(container->Element());
    } else if (strcasecmp(control->name.Text(), "txtGameName") == 0) {
        title_ = dynamic_cast<TextControl*>(control);
    }
    return index;
}

int32_t GameInfoPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key != 27 && key != 13 && key != 32) return 0;
    ClosePromptLater();
    return 1;
}

void GameInfoPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kGameInfoScrollUp || code == kGameInfoScrollDown) {
        // Both scroll codes are consumed here even without a list, so the base class doesn't see
        // them.
        if (list_) list_->ScrollBy(code == kGameInfoScrollUp ? -1 : 1);
        return;
    }
    EPrompt::HandleNotify(code, argument1, argument2);
}

void GameInfoPrompt::Line(const char* text, bool highlighted) {
    if (list_) list_->AddRow(text ? text : "", highlighted ? 1 : 0);
}

void GameInfoPrompt::FormatLine(const char* key, bool highlighted, const char* first, const char* second,
                                int32_t number) {
    char text[1024];
    // The second string picks the form: without it the number is ignored and a null first string
    // becomes empty.
    if (second)
        CheckedFormat(text, sizeof text, LookupString(key), {first, second, number});
    else
        CheckedFormat(text, sizeof text, LookupString(key), {first ? first : ""});
    Line(text, highlighted);
}

void GameInfoPrompt::ShowGameInfo(const GameSetup& setup, const GameInfoExtras& extras) {
    if (title_) {
        char text[512];
        CheckedFormat(text, sizeof text, LookupString("GIP_InfoPromptTitle"), {setup.gameName.Text()});
        title_->text.Assign(text);
        title_->Layout();
    }
    SetupLinks& links = TheSetupLinks();
    if (links.GetLocalDataChecksum() != setup.hostDataChecksum) {
        Line(LookupString("GIP_MainCRCMismatchFmt"), true);
        Line("");
    }
    bool careerPassed = true;
    if (setup.careerGame) {
        Line(LookupString("GIP_GameType_Career"));
        // One absent map is enough to clear the flag; outside a career game it stays true and so
        // raises no complaint.
        for (int32_t i = 0; i < setup.requiredMapNames.Count(); ++i)
            careerPassed = careerPassed && MapPresent(setup.requiredMapNames.At(i)->Text());
    } else if (setup.gameType >= 0 && setup.gameType < 4) {
        Line(LookupString(kGameTypeKeys[setup.gameType]));
    }
    if (setup.difficulty >= 0 && setup.difficulty < 3) Line(LookupString(kDifficultyKeys[setup.difficulty]));
    if (extras.language != 1) {
        char key[32];
        std::snprintf(key, sizeof key, "GIP_Language%d", extras.language);
        // The lookup reports through found whether the built key exists: language 2 asks for
        // "GIP_Language2", and a language without a text gets the unknown line.
        int32_t found = 0;
        const char* text = LookupString(key, &found);
        Line(found > 0 ? text : LookupString("GIP_LanguageUnknown"));
    }
    const char* map = setup.mapName.Text();
    const bool present = MapPresent(map);
    ModManager* mods = links.GetModManager();
    // Checksums are compared only for a present map that the mod manager knows as a mission;
    // otherwise mission is null and nothing counts as different.
    const DropInMission* mission = present && mods ? mods->FindMission(map) : nullptr;
    const bool different = mission && mission->checksum != setup.hostMissionChecksum;
    FormatLine("GIP_MissionNameFmt", !present || different, map);
    if (!present || different || !careerPassed) {
        // A differing checksum takes precedence, then a missing career map, then the absent
        // mission itself. With the mission present and only a career map missing, the career text
        // appears and no download line follows.
        Line(LookupString(different      ? "GIP_MissionCRCProblem"
                          : careerPassed ? "GIP_MissionDoesntExist"
                                         : "GIP_MissingCareerMission"),
             true);
        if ((!present || different) && extras.downloadUrl && *extras.downloadUrl)
            FormatLine("GIP_MissionDownloadFmt", true, extras.downloadUrl);
    }
    Line("");
    Line(LookupString("GIP_players"));
    for (int32_t i = 0; i < setup.players.Count(); ++i) {
        const PlayerInfo* player = setup.players.At(i);
        if (player->computer) continue;
        const bool firewall = !setup.lan && player->firewall;
        // The host is entry 0 of the whole list, computer players included, so skipping those
        // never moves the host text to another player.
        const char* key = i == 0 ? (firewall ? "GIP_PlayerFmt_Host_FW" : "GIP_PlayerFmt_Host")
                                 : (firewall ? "GIP_PlayerFmt_FW" : "GIP_PlayerFmt");
        FormatLine(key, false, kIndent, player->name.Text());
    }
    Line("");
    if (setup.requiredMods.Count() == 0) {
        Line(LookupString("GIP_NoMods"));
        return;
    }
    Line(LookupString("GIP_ModsList"));
    for (int32_t i = 0; i < setup.requiredMods.Count(); ++i) {
        const RequiredMod* required = setup.requiredMods.At(i);
        char name[sizeof required->name + 1] = {};
        // The precision stops the read at the field's size, so a name filling it without a
        // terminator is still copied whole; the extra byte holds the terminator.
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof required->name), required->name);
        // Without a mod manager every required mod is listed as missing.
        const ModRecord* local = mods ? mods->FindMod(name) : nullptr;
        if (!local)
            FormatLine("GIP_NonExistantMod", true, kIndent, name);
        else if (local->checksum == required->checksum)
            FormatLine("GIP_ModFmt", false, kIndent, name);
        else
            FormatLine("GIP_ModCRCMismatch", true, kIndent, name, static_cast<int32_t>(required->checksum));
    }
}
