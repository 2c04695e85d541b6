#pragma once
// What the optical wand reports for the characters it shows: armed and
// unarmed suspects, hostages and civilians in view, free or complying.
#include <cstdint>

// The "MIRROR_" key for the four counts.
const char* MirrorLine(int32_t armed, int32_t unarmed, int32_t hostages, int32_t civilians);
