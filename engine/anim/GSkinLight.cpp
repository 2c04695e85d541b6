// Vertex normals and lit vertex colours of a skin, from the lights of the room it stands in.
#include <algorithm>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/anim/SkinMath.h"
#include "engine/world/GCollisionNode.h"

namespace {

// Caps the lights that add to a skin; the collecting loop stops once this many are found.
constexpr int32_t kMaxLights = 64;
constexpr int32_t kLightmappedMode = 4;

struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // Used to choose the main light: the weights add up to 1, so white of strength 1 has
    // brightness 1.
    float Brightness() const { return 0.3f * r + 0.59f * g + 0.11f * b; }
};

float DistanceSquared(const GVector& a, const GVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

uint32_t ColourByte(float base, float c) {
    // A colour scale above 1 would carry into the next byte.
    const float v = base * c;
    // The fraction is cut off, so 255 * 0.5 gives 127. Negative and NaN values give 0.
    return v >= 255.0f ? 255u : v > 0.0f ? static_cast<uint32_t>(v) : 0u;
}

// Every light of the cell: lights that are off or out of reach must not use up the 64 that count.
int32_t RoomLights(GSkinScene& scene, GCell* cell, const GSkinLight*& out) {
    static std::vector<GSkinLight> sLights(kMaxLights);
    int32_t count = 0;
    // A full buffer may mean that lights were left out, so it doubles and asks again until the
    // count is below the size: 64 lights lead to a second call with room for 128.
    while ((count = scene.CellLights(cell, sLights.data(), static_cast<int32_t>(sLights.size()))) >=
           static_cast<int32_t>(sLights.size()))
        sLights.resize(sLights.size() * 2);
    // The caller gets a pointer into the static buffer, which holds only until the next call.
    out = sLights.data();
    return std::max(count, 0);
}

} // namespace

// Picks one main light, sums the rest into a capped ambient, averages the face normals into vertex
// normals and colours each normal. Without a cell it returns early and the old normals and colours
// stay. The face normals must be current for all faces of the mesh.
void GSkin::Light(const GSkinView& view, const GVector* faceNormals) {
    if (!IsLoaded() || cells.Count() == 0) return;
    GEngine* game = gEngineGlobals->game;
    const bool lit = game && game->lightingMode == kLightmappedMode && view.lightmapsLoaded;

    Rgb ambient;
    const GSkinLight* main = nullptr;
    const GVector centre = {(boundsMin.x + boundsMax.x) * 0.5f, (boundsMin.y + boundsMax.y) * 0.5f,
                            (boundsMin.z + boundsMax.z) * 0.5f};
    Rgb base = {255.0f, 255.0f, 255.0f};
    if (lit) {
        if (view.diffuse != 0xFFFFFFFF)
            base = {view.colourScale[0] * 255.0f, view.colourScale[1] * 255.0f, view.colourScale[2] * 255.0f};
        const GSkinLight* lights = nullptr;
        const int32_t lightCount = scene ? RoomLights(*scene, cells.At(0), lights) : 0;
        Rgb collected[kMaxLights];
        int32_t collectedCount = 0;
        int32_t mainEntry = -1;
        bool mainDynamic = false;
        for (int32_t i = 0; i < lightCount && collectedCount < kMaxLights; ++i) {
            const GSkinLight& light = lights[i];
            if (!(light.flags & GSkinLight::kOn)) continue;
            const Rgb colour = {light.colour[0], light.colour[1], light.colour[2]};
            // Ambient lights count in full, with no reach test, and can't become the main light.
            if (light.type == GSkinLight::kAmbient) {
                collected[collectedCount++] = colour;
                continue;
            }
            if (!BoxesOverlap(boundsMin, boundsMax, light.boxMin, light.boxMax)) continue;
            // A dynamic light takes the main role from any static one, and from an earlier dynamic
            // one. It is collected at full strength, without falloff.
            if (light.flags & GSkinLight::kDynamic) {
                mainEntry = collectedCount;
                collected[collectedCount++] = colour;
                main = &light;
                mainDynamic = true;
                continue;
            }
            const float q = DistanceSquared(centre, light.origin);
            if (!(q < light.rangeSquared)) continue;
            // Falls from 1 at the light to 0 at its range by squared distance: at half the range
            // the share is 1 - 0.25 = 0.75.
            const float share = 1.0f - q * light.inverseRangeSquared;
            const Rgb added = {colour.r * share, colour.g * share, colour.b * share};
            if (!mainDynamic && (mainEntry < 0 || added.Brightness() > collected[mainEntry].Brightness())) {
                mainEntry = collectedCount;
                main = &light;
            }
            collected[collectedCount++] = added;
        }
        // The main light is left out because it is added per normal below. A dynamic light that
        // lost the main role is summed here like the others.
        for (int32_t i = 0; i < collectedCount; ++i) {
            if (i == mainEntry) continue;
            ambient.r += collected[i].r, ambient.g += collected[i].g, ambient.b += collected[i].b;
        }
        // The cap leaves room for the main light's shading to show.
        ambient = {std::min(ambient.r, 0.6f), std::min(ambient.g, 0.6f), std::min(ambient.b, 0.6f)};
        // A dynamic main light also lifts the ambient by 0.8 of its colour, so sides turned away
        // from it brighten too: 0.5 with a light of 0.5 becomes 0.9.
        if (mainDynamic) {
            ambient = {std::min(ambient.r + 0.8f * main->colour[0], 1.0f),
                       std::min(ambient.g + 0.8f * main->colour[1], 1.0f),
                       std::min(ambient.b + 0.8f * main->colour[2], 1.0f)};
        }
        ambient = {std::max(ambient.r, 0.0f), std::max(ambient.g, 0.0f), std::max(ambient.b, 0.0f)};
    }
    GVector direction = {0.0f, 0.0f, 0.0f};
    if (main) {
        // Points from the light to the skin's centre, so a normal facing the light has a negative
        // dot product with it.
        centre.Subtract(main->origin, direction);
        direction.Normalize();
    }

    const uint32_t n = data->NormalCount();
    GVector* out = normals.data();
    const uint16_t* lists = data->normalData.data();
    const uint32_t* starts = data->normalStart.data();
    for (uint32_t k = 0; k < n; ++k) {
        // Each list begins with its length, followed by that many face indices: 2, 7, 9 averages
        // faces 7 and 9.
        const uint16_t* list = lists + starts[k];
        const uint32_t count = *list++;
        // A normal of no face keeps the value it had.
        if (count == 0) continue;
        if (count == 1) {
            out[k] = faceNormals[list[0]];
            continue;
        }
        float x = 0.0f, y = 0.0f, z = 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            const GVector& f = faceNormals[list[i]];
            x += f.x, y += f.y, z += f.z;
        }
        const float inv = 1.0f / static_cast<float>(count);
        GVector mean = {x * inv, y * inv, z * inv};
        skinmath::Normalize(mean);
        out[k] = mean;
    }

    uint32_t* colours = vertexColours.data();
    if (!lit) {
        // Normals were still computed above, since environment mapping reads them even when the
        // skin is plain white.
        std::fill(colours, colours + n, 0xFFFFFFFFu);
        return;
    }
    const GVector* p = positions.data();
    const uint16_t* carrier = normalPosition_.data();
    for (uint32_t k = 0; k < n; ++k) {
        Rgb c = ambient;
        const GVector& nk = out[k];
        const float facing = nk.x * direction.x + nk.y * direction.y + nk.z * direction.z;
        if (main && facing < 0.0f) {
            const uint16_t at = carrier[k];
            // Falloff is measured at the position carrying the normal; 0xFFFF marks a normal
            // without one, which uses the skin's centre.
            const float q = DistanceSquared(at != 0xFFFF ? p[at] : centre, main->origin);
            if (q < main->rangeSquared) {
                // Falloff times the cosine of the angle to the light: at half the range with
                // facing -0.8, this is 0.75 * 0.8 = 0.6.
                const float s = (1.0f - q * main->inverseRangeSquared) * -facing;
                c = {std::min(c.r + main->colour[0] * s, 1.0f), std::min(c.g + main->colour[1] * s, 1.0f),
                     std::min(c.b + main->colour[2] * s, 1.0f)};
            }
        }
        // Each component is at most 255, so the sums can't carry between bytes. Alpha is full, and
        // DrawGroups replaces it for a material that isn't opaque.
        colours[k] =
            0xFF000000 + ColourByte(base.r, c.r) * 0x10000 + ColourByte(base.g, c.g) * 0x100 + ColourByte(base.b, c.b);
    }
}
