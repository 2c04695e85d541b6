/*
 * Selects the stored destination in each "custchatpd_sendto" pulldown as it is added, using the
 * set and line digit in the control's name as the key into the preferences.
 */
#include "ui/prompts/CustomChatPrompt.h"

#include <cstring>
#include <strings.h>

#include "game/app/CustomChatTable.h"
#include "game/app/Preferences.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PulldownMenuControl.h"

CustomChatPrompt::CustomChatPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, PromptPausesGame() ? 1 : 0) {}

int32_t CustomChatPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    if (strcasestr(name, "_disable")) control->Disable();
    auto* menu = dynamic_cast<PulldownMenuControl*>(control);
    if (!menu || !strcasestr(name, "custchatpd_sendto")) return index;
    const int32_t set = SetFromControlName(name);
    // The first digit from 1 to 9 picks the line; without one the menu keeps its value.
    const char* digit = std::strpbrk(name, "123456789");
    Preferences* prefs = PromptPrefs();
    if (set < 0 || !digit || !prefs) return index;
    const int32_t sendTo = prefs->GetCustomChatSendTo(set, *digit - '0');
    // A stored 0 leaves the menu's own value in place.
    if (sendTo != 0) menu->value = ListIndexFromSendTo(set, sendTo);
    return index;
}
