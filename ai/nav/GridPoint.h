#pragma once
// The grid points live with the entity layer, which the games share with the navigation.
#include "game/entity/GridPoint.h"
