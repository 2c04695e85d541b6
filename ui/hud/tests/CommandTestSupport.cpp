/*
 * Gives the command tests a world made of boxes, a painter that writes its calls down as text, and
 * a game that serves files from memory. The fixture installs these fakes through global setters
 * once the base fixture is up, and clears them in reverse order before the base goes down, so the
 * code under test can reach them only in between. Traces and room lookups walk plain lists of
 * boxes that each test fills.
 */
#include "CommandTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/data/PluginRegistry.h"
#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "ui/hud/HudRoot.h"

namespace {

// These are file-scope objects, so both names are registered before a test body runs and Thing can
// spawn by name.
PluginRegistration<GameEntity, TestActor> gThingPlugin(kPluginEntity, "commandtest_thing", 1903);
PluginRegistration<GameEntity, TestDoor> gDoorPlugin(kPluginEntity, "commandtest_door", 1905);

// The low faces count as inside and the high faces do not. With rooms at x 0 to 100 and 100 to
// 200, a point at x 100 lies only in the second.
bool Inside(const GVector& p, const BoxWorld::Box& b) {
    return p.x >= b.min.x && p.x < b.max.x && p.y >= b.min.y && p.y < b.max.y && p.z >= b.min.z && p.z < b.max.z;
}

// The entry distance of the ray into the box, or a negative value for a miss.
float RayEntry(const GVector& from, const GVector& dir, float length, const BoxWorld::Box& b) {
    // t0 and t1 bound the part of the ray inside every slab so far. Starting at 0 means a ray that
    // begins inside the box enters at distance 0.
    float t0 = 0.0f, t1 = length;
    const float o[3] = {from.x, from.y, from.z}, d[3] = {dir.x, dir.y, dir.z};
    const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, and dividing by its direction
        // would blow up, so it only has to start between them.
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return -1.0f;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i], c = (hi[i] - o[i]) / d[i];
        // Travelling towards lower values meets the high face first. From x 100 to a box at 50 to
        // 60 the distances are 50 and 40, swapped so that entry is 40.
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return -1.0f;
    }
    return t0;
}

} // namespace

TraceResult BoxWorld::Trace(const GVector& from, const GVector& to, GameEntity* ignore, uint32_t flags, uintptr_t) {
    traceFlags.push_back(flags);
    GVector dir{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = dir.Normalize();
    TraceResult result;
    auto test = [&](const Box& b) {
        // A box without an entity is never skipped; without the first test, a null ignore would
        // drop every plain wall.
        if (b.entity && b.entity == ignore) return;
        const float t = RayEntry(from, dir, length, b);
        // Distances are kept squared, so a hit 50 units away is stored as 2500. On a tie the box
        // tested first stays, and walls are tested before things.
        if (t < 0.0f || t * t >= result.distance) return;
        result.distance = t * t;
        result.point = {from.x + dir.x * t, from.y + dir.y * t, from.z + dir.z * t};
        result.hitEntity = b.entity;
    };
    for (const Box& b : walls)
        test(b);
    // Characters are hit by their bounds (bit 20), doors and triggers by either actor bit.
    for (const Box& b : things) {
        const bool isChar = chars.count(b.entity) != 0;
        if ((flags & (isChar ? 0x100000u : 0x300000u)) != 0) test(b);
    }
    return result;
}

GameEntity* BoxWorld::RoomAt(const GVector& point) {
    for (const Box& b : roomBoxes)
        if (Inside(point, b)) return b.entity;
    return nullptr;
}

void RecordingPainter::FrameRect(const plat::Rect& r, uint32_t colour) {
    char line[96];
    std::snprintf(line, sizeof line, "frame %d,%d-%d,%d %06x", r.left, r.top, r.right, r.bottom, colour);
    calls.emplace_back(line);
}

void RecordingPainter::DrawLineText(int32_t slot, const char* font, const char* text, int32_t x) {
    calls.push_back("text " + std::to_string(slot) + " " + font + " '" + text + "' x" + std::to_string(x));
}

void RecordingPainter::BlitLine(int32_t slot, int32_t x, int32_t y) {
    calls.push_back("blit " + std::to_string(slot) + " at " + std::to_string(x) + "," + std::to_string(y));
}

GMemStream* LayoutGame::OpenFile(const char* name) {
    const char* text = std::strcmp(name, "UIOfficer.dat") == 0 ? layout_
                       : std::strcmp(name, "Items.dat") == 0   ? "Items\n{\n}\n"
                                                                : nullptr;
    if (!text) return nullptr;
    const size_t size = std::strlen(text);
    // Each call makes a new stream over its own copy of the text, so readers do not share a
    // position. The caller gets the raw pointer and nothing is kept here.
    void* block = TrackedNew(size + 1);
    std::memcpy(block, text, size);
    auto* stream = new GMemStream;
    stream->OpenOnBuffer(block, static_cast<uint32_t>(size), true, GStream::kRead);
    return stream;
}

// No HudRoot constructor runs on this storage, so the reference is good only for passing along,
// not for calling into.
HudRoot& UnusedRoot() {
    alignas(HudRoot) static unsigned char storage[sizeof(HudRoot)];
    return *reinterpret_cast<HudRoot*>(storage);
}

void CommandTest::SetUp() {
    EntityTest::SetUp();
    SetCommandGame(&game);
    SetAITeamStatus(&status);
    SetLookWorld(&world);
    SetCommandMenuPainter(&painter);
}

void CommandTest::TearDown() {
    SetCommandMenuPainter(nullptr);
    SetLookWorld(nullptr);
    SetAITeamStatus(nullptr);
    SetCommandGame(nullptr);
    EntityTest::TearDown();
}

GameEntity* CommandTest::Thing() {
    GameEntity* e = server.Spawn("commandtest_thing");
    // A failed spawn is recorded but does not stop the test, so the caller then receives null.
    EXPECT_NE(e, nullptr);
    return e;
}
