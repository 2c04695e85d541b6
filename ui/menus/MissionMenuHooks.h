#pragma once
// The mod manager's drop-in mission hooks on the menu reader.
#include <cstdint>

#include "ui/menus/MenuDefinition.h"

class DropInMission;

// The hooks over the running application's mod manager.
MenuReadHooks& ModMenuReadHooks();
// The same generator over a list of missions (the tests' own).
void AddMissionDotsTo(DropInMission* const* missions, int32_t count, const char* name, MenuDefinition& definition);
void BuildMissionScreensIn(DropInMission* const* missions, int32_t count, const char* name, MenuDefinition& definition);
