#include "engine/world/GWorldLight.h"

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
        const auto scaled = static_cast<int32_t>(colour[c] * 255.0f);
        colourBytes[c] = static_cast<uint8_t>((scaled & 0xFF) >> 2);
    }
}
