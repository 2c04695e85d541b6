// The cheat words: each toggles one bit of the game's cheat flags.
#include "engine/EngineUtils.h"
#include "game/data/ConsoleGame.h"
#include "game/data/ConsoleInterpreter.h"

namespace {

struct CheatWord {
    const char* word;
    uint32_t bit;
};

// Tried in this order.
constexpr CheatWord kCheatWords[] = {
    {"kelpmoon", 1},       {"fernglow", 2048}, {"quietriver", 2}, {"zimbal", 4},      {"qx42", 8},
    {"lanternfields", 16}, {"orbeta", 64},     {"whirlpen", 32},  {"tukmel", 128},    {"marbleox", 256},
    {"pinecrestway", 512}, {"dravlik", 1024},  {"yonbeck", 4096}, {"rivetjam", 8192},
};

// Toggling these two bits also changes a game setting, beyond the flag.
constexpr uint32_t kCheatLighting = 32;
constexpr uint32_t kCheatTimeDivisor = 1024;
constexpr int32_t kLightingPlain = 2;
constexpr int32_t kLightingLightmapped = 4;

} // namespace

// Returns 0 for an unknown word and also in multiplayer, so RunCommandWord reports both as an
// unknown command.
int32_t ConsoleInterpreter::ToggleCheat(const char* word) {
    if (!word || !*word) return 0;
    if (game_.IsMultiplayer()) return 0;
    for (const CheatWord& cheat : kCheatWords) {
        if (!StrEqualNoCase(cheat.word, word)) continue;
        uint32_t flags = game_.GetCheatFlags();
        // Flags 5 with bit 4 become 1, and the same word again restores 5.
        flags ^= cheat.bit;
        game_.SetCheatFlags(flags);
        Print((flags & cheat.bit) ? "%s enabled" : "%s disabled", cheat.word);
        // The new mode depends on the current mode, not on the flag: 4 becomes 2, and 2 or 3
        // becomes 4.
        if (cheat.bit == kCheatLighting && !game_.IsSoftwareRenderer())
            game_.SetLightingMode(game_.GetLightingMode() == kLightingLightmapped ? kLightingPlain
                                                                                  : kLightingLightmapped);
        // Switching the cheat off puts the divisor back to 1; switching it on sets no divisor
        // here.
        if (cheat.bit == kCheatTimeDivisor && !(flags & cheat.bit)) game_.SetTimeDivisor(1.0f);
        return 1;
    }
    return 0;
}
