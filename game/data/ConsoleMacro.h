#pragma once
// A user macro: a word that runs a stored command line.
#include <cstdint>

#include "engine/Memory.h"
#include "game/data/Str.h"

struct ConsoleMacro : TrackedObject {
    Str name; // compared without regard to case
    Str body; // never empty while the macro exists
    // Set while the body runs, so that a macro cannot reach itself.
    uint32_t running = 0;
};
