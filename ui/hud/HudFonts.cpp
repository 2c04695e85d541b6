/*
 * Turns a font index into a name from a fixed table and asks the current HUD game for the font of
 * that name. The position in the table is the index, so moving an entry changes the font that a
 * number picks.
 */
#include "ui/hud/HudFonts.h"

#include "ui/hud/HudGame.h"

namespace {

const char* const kFontNames[kHudFontCount] = {
    "UI_Hel_12pt_gray-CommText",
    "UI_Hel_12pt_blue-CommText",
    "UI_Hel_12pt_gold-CommText",
    "Hel_12pt_GOLD-Slides",
    "ui_Hel_11pt_red",
    "ui_Hel_11pt_blue",
    "ui_Hel_11pt_gray",
    "ui_Hel_12pt_green-Comm",
    "UI_Hel_12pt_gray-Communications",
    "UI_Hel_12pt_blue-Communications",
    "UI_Hel_12pt_gold-Communications",
    "ui_Hel_11pt_green",
    "ui_Hel_11pt_orange",
    "ui_Hel_11pt_purple",
    "ui_Hel_11pt_yellow",
    "ui_Hel_11pt_pink",
    "ui_Hel_11pt_lightblue",
    "ui_Hel_11pt_ltblue",
    "ui_Hel_11pt_copper",
    "ui_Hel_11pt_pstlgreen",
    "ui_Hel_11pt_ltgray",
    "ui_Hel_11pt_ltred",
};

} // namespace

const char* HudFontName(int32_t index) {
    return index >= 0 && index < kHudFontCount ? kFontNames[index] : nullptr;
}

Font* HudFont(int32_t index) {
    const char* name = HudFontName(index);
    // An index outside the table gives null without asking the game.
    return name ? TheHudGame().GetFont(name) : nullptr;
}
