/*
 * Builds the score screen and decides when a key may close it. The constructor refreshes the score
 * table first; as each control is added, its name decides whether it is disabled, hidden or given
 * its row's font. From then on Update counts frames, and OnKeyDown ignores keys until that count
 * is high enough.
 */
#include "ui/prompts/DeathmatchPrompt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/app/GameServices.h"
#include "game/app/GameSetup.h"
#include "game/app/ScoreTable.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleVariables.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/TextControl.h"

namespace {

constexpr const char* kRowTokens[] = {"_name", "_goodkills", "_badkills", "_respawns", "_evacs", "_score"};

// The row a control's name carries: the number at its first digit, 0 outside 0 to 12.
int32_t RowOfName(const char* name) {
    const char* digit = name ? std::strpbrk(name, "0123456789") : nullptr;
    if (!digit) return 0;
    // strtol takes the whole run of digits, so "row12_score" gives 12 and not 1. A name without
    // digits falls back to row 0.
    const long row = std::strtol(digit, nullptr, 10);
    return row >= 0 && row < kScoreRows ? static_cast<int32_t>(row) : 0;
}

} // namespace

DeathmatchPrompt::DeathmatchPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, PromptIsNetworkGame() ? 0 : 1) {
    // Built before any control is added, because RowFontName reads the rows' sides and slots from
    // the set-up.
    if (GameSetup* setup = PromptSetup()) ScoreTable::Build(*setup);
}

const char* DeathmatchPrompt::RowFontName(const char* controlName, char* buffer, uint32_t size) {
    const GameSetup* setup = PromptSetup();
    if (!setup || !buffer || size == 0) return nullptr;
    const ScoreRow& row = setup->scoreRows[RowOfName(controlName)];
    if (setup->gameType == kGameTeamDeathmatch)
        std::snprintf(buffer, size, "ui_hel_11pt_%s", row.firstSide ? "green" : "orange");
    else
        std::snprintf(buffer, size, "ui_hel_11pt_%s", GetPlayerColorName(row.slot));
    return buffer;
}

int32_t DeathmatchPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    if (strcasestr(name, "_disable")) control->Disable();
    const GameSetup* setup = PromptSetup();
    if (setup && setup->gameType == kGameLastManStanding && strcasestr(name, "_nolms")) control->Hide();
    bool scoreControl = false;
    for (const char* token : kRowTokens)
        scoreControl = scoreControl || strcasestr(name, token);
    auto* text = dynamic_cast<TextControl*>(control);
    char font[64];
    if (scoreControl && text && RowFontName(name, font, sizeof font)) {
        text->fontName.Assign(font);
        text->ApplyFont();
    }
    return index;
}

void DeathmatchPrompt::Update() {
    ++framesShown_;
    EPrompt::Update();
}

int32_t DeathmatchPrompt::OnKeyDown(uint32_t key, uint32_t) {
    // With kKeysAfterUpdates at 11, keys pressed before the eleventh update are left unhandled;
    // framesShown_ starts at 0 and Update raises it before the base class runs.
    if (framesShown_ < kKeysAfterUpdates) return 0;
    const ConsoleInterpreter* console = GetGameConsole();
    // Looked up at each accepted press rather than cached; -1 stands for no console.
    const int32_t statusKey = console ? console->FindKeyForCommand("btn +mstatusprompt", 0) : -1;
    if (key != 27 && key != 13 && key != 32 && static_cast<int32_t>(key) != statusKey) return 0;
    ClosePromptLater();
    return 1;
}
