#pragma once
// The texts the online status screens show: a step in the screen, an error
// or a service status in a notice over it.
#include <cstdint>

#include "engine/RegisteredObject.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/MessagePrompts.h"

namespace lobby {

inline void Status(StatusPrompt& screen, const char* key) {
    screen.SetText(LookupString(key));
}

inline void Error(const RegisteredObject* screen, const char* key) {
    TheSessionServices().OpenOkayPrompt(screen, LookupString(key));
}

// "GenericQenError (n)", the status as a number, never as a format.
inline void StatusError(const RegisteredObject* screen, int32_t status) {
    char text[512];
    CheckedFormat(text, sizeof text, "%s (%d)", {LookupString("GenericQenError"), status});
    TheSessionServices().OpenOkayPrompt(screen, text);
}

} // namespace lobby
