#pragma once
// The brains' meters: small values from 0 to 100 with their upkeep.
#include <cstdint>

class AIMeter {};
