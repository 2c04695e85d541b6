#pragma once
// A brain's movement orders, with its move timer and its path.
#include <cstdint>

class AIMover {};
