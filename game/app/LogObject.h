#pragma once
// The game's log: a file name and an on/off flag. Nothing is ever written;
// the console's log commands act on it.
#include <cstdint>

#include "game/data/Str.h"
#include "game/data/UIElement.h"

class LogObject : public UIElement {
public:
    explicit LogObject(const char* fileName) : fileName(fileName) {}
    Str fileName;
    int32_t word = -1;
    uint32_t enabled = 0;
};
