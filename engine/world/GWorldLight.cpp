#include "engine/world/GWorldLight.h"

#include <cstdint>

#include "engine/world/GCell.h"
#include "engine/world/GLightLink.h"

GWorldLight::GWorldLight() {
    links.SetOwnsElements(true);
}

GWorldLight::~GWorldLight() {
    for (int32_t i = 0; i < cells.Count(); ++i)
        if (GCell* cell = cells.At(i)) cell->RemoveLight(this);
    for (int32_t i = 0; i < links.Count(); ++i)
        if (GLightLink* link = links.At(i)) link->Detach();
}

void GWorldLight::UpdateColourBytes() {
    for (int c = 0; c < 3; ++c) {
        // Truncated as the FPU's truncating mode would; then the low 8 bits, as 6 bits.
        // Out-of-range or NaN colours would make the conversion undefined; they take the nearest bound.
        const float value = colour[c] * 255.0f;
        const auto scaled = value >= 2147483520.0f ? INT32_MAX
                            : value > -2147483520.0f ? static_cast<int32_t>(value)
                                                      : INT32_MIN;
        colourBytes[c] = static_cast<uint8_t>((scaled & 0xFF) >> 2);
    }
}
