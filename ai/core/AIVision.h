#pragma once
// A brain's perception tables: what it has seen of each kind of character.
#include <cstdint>

class AIVision {};
