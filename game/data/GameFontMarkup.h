#pragma once
// Mark-up text: tags "<font=name>", "<pos=x y>" and "<text=...>" place pieces of
// text in several fonts (">>" inside a value stands for ">"). Anything else ends
// the parse; what was drawn stays.
#include <cstdint>

#include "engine/GResource.h"
#include "platform/types.h"

// With an out height, only measures: the height becomes the lowest edge of the
// wrapped text pieces within the target's width.
void DrawMarkupText(ResourceHandle target, const char* text, const plat::Point* origin, int32_t* outHeight);
