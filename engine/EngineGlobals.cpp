#include "engine/EngineGlobals.h"

namespace {
// Constant-initialised, so it is in place before any static constructor runs.
EngineGlobals sEngineGlobals;
} // namespace

EngineGlobals* const gEngineGlobals = &sEngineGlobals;

void ResetEngineGlobals() {
    *gEngineGlobals = EngineGlobals{};
}
