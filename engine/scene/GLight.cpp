/*
 * Holds the lights of a scene: reads their settings from key pairs or takes them from the game,
 * finds the cells they reach and works out their strength at a point. Light and cell refer to each
 * other, so both sides are recorded together and removed together. A setter that moves or reshapes
 * a light stores the values, refreshes what is derived from them and then reports the change. The
 * box must be current before that report, because a dynamic light is then placed anew by testing
 * portals against it.
 */
#include "engine/scene/GLight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/GKeyValue.h"
#include "engine/math/GTransform.h"
#include "engine/scene/GScene.h"
#include "engine/world/GCell.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GLightLink.h"
#include "engine/world/GSolidFace.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldScene.h"

namespace {

constexpr float kDegrees = 0.017453292f;
// Values closer than this count as unchanged, which spares a new placement and new lightmaps.
constexpr float kSameValue = 0.001f;

// Reads up to n floats; a field that is missing, unreadable or not finite keeps its value.
void ReadFloats(const char* text, float* out, int n) {
    float v[3];
    // Empty text gives a negative count, so the loop below does not run and no unset element of v
    // is used. n may be at most 3.
    const int got = std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
    for (int i = 0; i < n && i < got; ++i)
        if (std::isfinite(v[i])) out[i] = v[i];
}

// A leading decimal integer; text without one is 0.
long LeadingInteger(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end == text ? 0 : v;
}

bool Close(float a, float b) {
    return std::fabs(a - b) < kSameValue;
}

bool Close(const GVector& a, const GVector& b) {
    return Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z);
}

bool SoftwareRenderer() {
    // Without a game the answer is false, so changes are handled in full.
    const GEngine* game = gEngineGlobals->game;
    return game && game->rendererKind == 3;
}

} // namespace

GLight::GLight(GWorldScene* owner) : scene(owner) {}

GLight::GLight(GWorldScene* owner, const PtrArray& pairs) : scene(owner) {
    // Defaults must stand before the keys are read, since a missing key leaves its field alone.
    colour[0] = colour[1] = colour[2] = 1.0f;
    flags = kOn;
    ReadKeys(pairs);
    // Only a spot keeps the direction read from its angles; for other types aim holds the origin.
    aim = type == kSpot ? aim : origin;
    // The keys set only the plain range, so its square and inverse are derived here, and the box
    // after them.
    SetEndRange(endRange);
    UpdateBox();
    const GKeyValue* names = GKeyValue::Find(pairs, "cells");
    char text[kMaxCellsText + 1] = "";
    if (names) SafeStrCopy(text, names->Value(), sizeof text);
    // Text made up of separators alone counts as no names: for " , " both lengths are 3, and the
    // light is placed by its box.
    if (std::strspn(text, " ,\t") < std::strlen(text))
        PlaceByNames(text);
    else
        PlaceByBox();
    UpdateColourBytes();
}

GLight::~GLight() {
    // The lender must forget the light here, or it would keep a pointer to a deleted object.
    if (lender) lender->ForgetGameLight(this);
}

void GLight::ReadKeys(const PtrArray& pairs) {
    const auto value = [&pairs](const char* key) -> const char* {
        const GKeyValue* pair = GKeyValue::Find(pairs, key);
        return pair ? pair->Value() : nullptr;
    };
    if (const char* v = value("origin")) ReadFloats(v, &origin.x, 3);
    if (const char* v = value("color")) ReadFloats(v, colour, 3);
    // Far beyond any useful colour, and the colour bytes stay a defined conversion.
    for (float& c : colour)
        c = std::clamp(c, -1e6f, 1e6f);
    if (const char* v = value("startrange")) ReadFloats(v, &startRange, 1);
    if (const char* v = value("endrange")) ReadFloats(v, &endRange, 1);
    // Ranges given the wrong way round are exchanged: start 300 and end 100 become 100 and 300.
    // The minimum of 1 is applied after that, to the larger one.
    if (startRange > endRange) std::swap(startRange, endRange);
    if (endRange < 1.0f) endRange = 1.0f;

    // Either cone key alone turns the light into a spot. Angles are given in degrees and kept in
    // radians.
    if (const char* v = value("hotspot")) {
        ReadFloats(v, &hotspot, 1);
        hotspot *= kDegrees;
        type = kSpot;
    }
    if (const char* v = value("falloff")) {
        ReadFloats(v, &falloff, 1);
        falloff *= kDegrees;
        type = kSpot;
    }
    if (type == kSpot) {
        float h = 0, v = 0;
        if (const char* t = value("hangle")) ReadFloats(t, &h, 1);
        if (const char* t = value("vangle")) ReadFloats(t, &v, 1);
        // The direction starts along +Z and is turned first about X, then about Y; the order
        // matters when both angles are set. With neither key the spot looks along +Z.
        GTransform turn = kIdentityTransform;
        turn.RotateX(v * kDegrees);
        turn.RotateY(h * kDegrees);
        turn.TransformPoint(aim, GVector{0, 0, 1});
    }

    // A missing key leaves the light on, while text without a number reads as 0 and switches it
    // off.
    if (const char* v = value("enabled"); v && LeadingInteger(v) == 0) flags &= ~kOn;
    if (const char* v = value("style"); v && LeadingInteger(v) > 0) flags |= kSwitchable;
    // Comes last so that ambient overrides a spot type and a range set by earlier keys.
    if (const char* v = value("classname"); v && StrEqualNoCase(v, "light_ambient")) {
        type = kAmbient;
        endRange = kAmbientRange;
    }
}

void GLight::SetEndRange(float range) {
    endRange = range;
    endRangeSquared = range * range;
    inverseEndRangeSquared = endRangeSquared != 0.0f ? 1.0f / endRangeSquared : 0.0f;
}

void GLight::UpdateBox() {
    // Types other than point, spot and ambient get a box without extent at the origin.
    const float r = type == kPoint || type == kSpot ? endRange : (type == kAmbient ? kAmbientRange : 0.0f);
    boxMin = {origin.x - r, origin.y - r, origin.z - r};
    boxMax = {origin.x + r, origin.y + r, origin.z + r};
}

void GLight::AddCell(GCell* cell) {
    // A name given twice would light the cell twice.
    if (cells.IndexOf(cell) >= 0) return;
    cells.Add(cell);
    cell->AddLight(this);
}

// The text is cut up in place by strtok_r, so the caller passes a copy. Names that match no cell
// are skipped, and of several cells with one name only the first is lit.
void GLight::PlaceByNames(char* text) {
    GWSolid* world = scene ? scene->World() : nullptr;
    if (!world) return;
    char* save = nullptr;
    for (char* name = strtok_r(text, " ,\t", &save); name; name = strtok_r(nullptr, " ,\t", &save))
        for (uint32_t c = 0; c < world->CellCount(); ++c)
            if (StrEqualNoCase(world->Cell(c)->name, name)) {
                AddCell(world->Cell(c));
                break;
            }
}

void GLight::PlaceByBox() {
    GWSolid* world = scene ? scene->World() : nullptr;
    if (!world) return;
    for (uint32_t c = 0; c < world->CellCount(); ++c) {
        GCell* cell = world->Cell(c);
        const GCollisionNode& root = cell->CollisionTree();
        // The root of a cell's collision tree stands for the extent of the whole cell. No portal
        // is considered, so a cell behind a wall is included if the boxes overlap.
        if (BoxesOverlap(root.min, root.max, boxMin, boxMax)) AddCell(cell);
    }
}

void GLight::Replace() {
    // The cells must let go of the light while the list still names them; clearing it first would
    // leave the light registered there.
    for (int32_t i = 0; i < cells.Count(); ++i)
        cells.At(i)->RemoveLight(this);
    cells.Reset(false);
    GWSolid* world = scene ? scene->World() : nullptr;
    GCell* start = world ? world->FindCellAt(origin) : nullptr;
    // With its origin outside every cell the light stays in none.
    if (!start) return;
    // Depth first, portals in order, as a recursive walk would go.
    std::vector<GCell*> pending{start};
    while (!pending.empty()) {
        GCell* cell = pending.back();
        pending.pop_back();
        // A cell can be waiting twice if two portals lead to it. Skipping visited cells also ends
        // the walk when portals form a loop.
        if (cells.IndexOf(cell) >= 0) continue;
        cells.Add(cell);
        cell->AddLight(this);
        // Pushed from last to first, so that portal 0 is taken from the stack first.
        for (int32_t p = cell->PortalCount() - 1; p >= 0; --p) {
            const GPortal* portal = cell->Portal(p);
            // The light passes only through portals that its box touches, which keeps it out of
            // near but unconnected cells.
            if (portal->neighbour && portal->neighbour != cell &&
                BoxesOverlap(portal->boxMin, portal->boxMax, boxMin, boxMax))
                pending.push_back(portal->neighbour);
        }
    }
}

void GLight::MarkDirty() {
    for (int32_t i = 0; i < links.Count(); ++i)
        if (GLightLink* link = links.At(i); link && link->face) link->face->flags |= kFaceLightmapDirty;
    for (int32_t i = 0; i < cells.Count(); ++i)
        cells.At(i)->dirty = 1;
}

void GLight::Changed() {
    // With this renderer neither the cells nor the dirty marks are updated.
    if (SoftwareRenderer()) return;
    // A light that is not dynamic keeps the cells from its first placement.
    if (flags & kDynamic) Replace();
    MarkDirty();
}

void GLight::Assign(const GLightParameters& p) {
    type = p.type;
    flags = p.flags;
    origin = p.origin;
    aim = p.aim;
    std::copy(p.colour, p.colour + 3, colour);
    hotspot = p.hotspot;
    falloff = p.falloff;
    startRange = p.startRange;
    endRange = p.endRange;
    // The square and the inverse are copied as given, so the caller must keep them in step with
    // endRange.
    endRangeSquared = p.endRangeSquared;
    inverseEndRangeSquared = p.inverseEndRangeSquared;
    UpdateColourBytes();
    UpdateBox();
    Changed();
}

void GLight::Set(const GVector& newOrigin, const float newColour[3], float range, const GVector* newAim) {
    // Without an aim the call is never skipped, even if all other values are the same.
    if (newAim && Close(newOrigin, origin) && Close(range, endRange) && Close(newColour[0], colour[0]) &&
        Close(newColour[1], colour[1]) && Close(newColour[2], colour[2]) && Close(*newAim, aim))
        return;
    origin = newOrigin;
    aim = newAim ? *newAim : newOrigin;
    std::copy(newColour, newColour + 3, colour);
    SetEndRange(range);
    UpdateColourBytes();
    UpdateBox();
    Changed();
}

void GLight::SetOrigin(const GVector& position) {
    if (Close(position, origin)) return;
    origin = position;
    UpdateBox();
    Changed();
}

// Stores a unit direction, not the point. A point equal to the origin gives a zero vector, which
// is not normalized.
void GLight::AimAt(const GVector& point) {
    GVector d;
    point.Subtract(origin, d);
    if (d.Length() != 0.0f) d.Normalize();
    if (Close(d, aim)) return;
    aim = d;
    UpdateColourBytes();
    UpdateBox();
    Changed();
}

void GLight::SetEnabled(int on) {
    if (!(flags & kSwitchable)) return;
    const bool wanted = on != 0;
    if (wanted == IsOn()) return;
    flags = wanted ? flags | kOn : flags & ~kOn;
    // Switching changes neither place nor reach, so the cells stay as they are and only the
    // lighting is marked.
    MarkDirty();
}

// Returns 1 and writes a factor of at most 1 if the point is lit. On a return of 0 outFactor is
// left untouched, so the caller must check the result first.
int GLight::IntensityAt(const GVector& p, float& outFactor) const {
    if (!IsOn()) return 0;
    if (type == kAmbient) {
        outFactor = 1.0f;
        return 1;
    }
    if (p.x < boxMin.x || p.x > boxMax.x || p.y < boxMin.y || p.y > boxMax.y || p.z < boxMin.z || p.z > boxMax.z)
        return 0;
    GVector offset;
    p.Subtract(origin, offset);
    const float d = offset.Length();
    if (d > endRange) return 0;
    float f = 1.0f;
    if (d > startRange) {
        // Full strength up to startRange, then a quadratic fall to endRange: with 100 and 300, a
        // distance of 200 gives t = 0.5 and f = 0.75. The span of 1 avoids a division by zero if
        // both are equal.
        const float span = endRange - startRange > 0.0f ? endRange - startRange : 1.0f;
        const float t = (d - startRange) / span;
        f = 1.0f - t * t;
        if (f < 0.01f) return 0;
    }
    if (type == kSpot) {
        GVector u = offset;
        if (u.Length() != 0.0f) u.Normalize();
        // Rounding can push the product slightly past 1, for which acos would give no number.
        const float k = std::clamp(u.Dot(aim), -1.0f, 1.0f);
        // The cone angles are full widths, so the angle from the axis is doubled: with a falloff
        // of 60 degrees the light ends 30 degrees off the axis.
        const float a = 2.0f * std::acos(k);
        if (a > falloff) return 0;
        if (a > hotspot) {
            const float span = falloff - hotspot > 0.0f ? falloff - hotspot : 1.0f;
            const float t = (a - hotspot) / span;
            // The cone edge multiplies the distance fade. With a hotspot of 30 and a falloff of
            // 60, a doubled angle of 45 gives t = 0.5 and a further factor of 0.75.
            f *= 1.0f - t * t;
        }
    }
    if (f < 0.01f) return 0;
    outFactor = std::min(f, 1.0f);
    return 1;
}

void GLight::DropLinks() {
    // The links are detached while the array still holds them; null entries are passed over.
    for (int32_t i = 0; i < links.Count(); ++i)
        if (GLightLink* link = links.At(i)) link->Detach();
    links.Clear(false);
}

// Links keep nothing outside main memory, so the second count is left as it is.
uint32_t GLight::MemoryUsage(uint32_t& /*secondBytes*/) const {
    uint32_t bytes = sizeof(GLight);
    for (int32_t i = 0; i < links.Count(); ++i)
        if (const GLightLink* link = links.At(i)) bytes += link->MemoryUsage();
    // Counts four bytes for each entry of the two arrays, null links included.
    return bytes + 4 * static_cast<uint32_t>(links.Count() + cells.Count());
}
