/*
 * Sets up a display, an in-memory set of files and a player, so that the HUD can be built without
 * the real game. SetUp installs the fake game and writes the item list, bitmaps and layouts; Build
 * then constructs the root from them. The fake's lookups answer from maps that a test fills, and
 * Trace answers from one configured hit. TearDown takes the root down first, while the player and
 * the fake game it was built over are still there.
 */
#include "HudTestSupport.h"

#include <cmath>
#include <cstring>

#include "engine/2d/tests/BmpBuilder.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/Memory.h"
#include "engine/display/PixelMasks.h"
#include "platform/surface.h"
#include "platform/headless.h"

namespace hudtest {

GEngine* FakeHudGame::Engine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}

// A null key is looked up as the empty one. The pointer leads into the map's own string, so it
// holds only until that entry is changed or erased.
const char* FakeHudGame::StringText(const char* key) {
    auto it = strings.find(key ? key : "");
    return it == strings.end() ? nullptr : it->second.c_str();
}

const char* FakeHudGame::KeyLabel(int32_t button) {
    auto it = keyLabels.find(button);
    // An unknown button gives an empty label, where StringText gives null for an unknown key.
    return it == keyLabels.end() ? "" : it->second.c_str();
}

// No geometry is tested: the hit counts when its set distance lies within both the trace's length
// and the wall's distance. With a hit at 80, a trace of length 100 finds it; put the wall at 40
// and the answer is null. The end point is recorded either way.
GameEntity* FakeHudGame::Trace(const GVector& start, const GVector& end, uint32_t, uint32_t, GameEntity*) {
    traceEnds.push_back(end);
    const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!traceHit || traceHitDistance > length || traceHitDistance > wallDistance) return nullptr;
    return traceHit;
}

GameEntity* FakeHudGame::FindCharBySlot(int32_t slot) {
    auto it = slots.find(slot);
    return it == slots.end() ? nullptr : it->second;
}

std::unique_ptr<GMemStream> StreamOf(const std::string& text) {
    void* block = TrackedNew(text.size() + 1);
    // The terminating zero is copied but not counted in the stream's size: "abc" takes four bytes
    // and opens as three.
    std::memcpy(block, text.c_str(), text.size() + 1);
    auto stream = std::make_unique<GMemStream>();
    stream->OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
    return stream;
}

std::string IndicatorLine(const char* kind, const char* sprite, int sprites, int anchor, int frames) {
    return std::string(kind) + "\t" + sprite + "\t" + std::to_string(sprites) + "\t" + std::to_string(anchor) +
           "\t0\t0\t" + std::to_string(frames) + "\t0\t0\tNONE\t0\tNONE\t0\n";
}

// The button text goes in as it is, so the caller ends each of its lines with a newline. A skipped
// name that matches no kind changes nothing.
std::string LayoutText(const std::vector<std::string>& skipKinds, const std::string& buttons) {
    static const char* const kKinds[] = {"GenericUse", "HealthMeter", "DeathMeter",  "NoxiousGas",   "FlammableGas",
                                         "Exit",       "Mode",        "Progress",    "Throw",        "Compass",
                                         "DialogText", "Chat",        "CommandMenu", "TargetObject", "TargetCharacter",
                                         "InteractTick", "NetGraph"};
    std::string text = "Indicators\n{\n";
    for (const char* kind : kKinds) {
        bool skip = false;
        for (const auto& s : skipKinds)
            skip = skip || s == kind;
        if (!skip) text += IndicatorLine(kind);
    }
    text += "}\nButtons\n{\n" + buttons + "}\n";
    return text;
}

void HudTest::SetUp() {
    CharTest::SetUp();
    // Sprites get pixels only over a display.
    GEngine* engine = gEngineGlobals->game;
    plat::DirectDrawCreate(nullptr, &engine->directDraw);
    engine->directDraw->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL);
    plat::PixelFormat format;
    format.flags = plat::DDPF_RGB;
    format.bitCount = 16;
    // Five bits of red, six of green and five of blue, in a 16-bit pixel.
    format.redMask = 0xF800;
    format.greenMask = 0x07E0;
    format.blueMask = 0x001F;
    SetDisplayMasks(format);
    SetHudGame(&game);
    plat::headless::SetTime(1000);
    Put("Items.dat", "Items\n{\n}\n");
    // The camera views' frame, static, reticle and wand icon, so a layout with the wand's button builds.
    for (const char* name : {"UI_VPORT_TOP640", "UI_VPORT_BOTT640", "UI_VPORT_LEFT640", "UI_VPORT_RIGHT640",
                             "UI_VPORT_TOP1024", "UI_VPORT_BOTT1024", "UI_VPORT_LEFT1024", "UI_VPORT_RIGHT1024",
                             "UI_STATIC_SMALL_01", "UI_STATIC_SMALL_02", "UI_STATIC_SMALL_03", "UI_STATIC_LARGE_01",
                             "UI_STATIC_LARGE_02", "UI_STATIC_LARGE_03", "UI_CAMERA_RETICLE", "UI_OPTIWAND_ICON"}) {
        bmptest::Spec spec;
        spec.width = spec.height = 8;
        Put(std::string(name) + ".bmp", bmptest::Make(spec, [](int, int) { return 0x00808080u; }));
    }
    // The same full layout under each name; a test replaces one by putting another text under that
    // name before Build.
    for (const char* name : {"UIOfficerLead.dat", "UIOfficer.dat", "UIDMLead.dat", "UIDMOfficer.dat",
                             "UIDeathmatch.dat"})
        Put(name, LayoutText());
    player = SpawnChar("VSK");
    player->mCharID.value = 3;
    // Role 0 plays the leader in the mode tests; a test that needs an officer sets 1 before Build.
    player->mCurCharRole.value = 0;
    player->mAIFriendly.value = 1;
}

void HudTest::TearDown() {
    root.reset();
    // The fake game is a member of the fixture, so the HUD must not keep its address past the
    // test.
    SetHudGame(nullptr);
    if (GEngine* engine = gEngineGlobals->game; engine && engine->directDraw) {
        // The sprites go before the display that gives them their pixels, and the pointer is
        // cleared so that nobody later finds a released display.
        engine->UnloadAllSprites();
        engine->directDraw->Release();
        engine->directDraw = nullptr;
    }
    CharTest::TearDown();
}

HudRoot& HudTest::Build() {
    // The old root is destroyed before the new one is constructed, so two never exist at once.
    // References taken from an earlier Build are dead after this.
    root.reset();
    root = std::make_unique<HudRoot>(*player);
    root->Show();
    return *root;
}

// Runs the root's constructor inside FatalTextOf and returns the text that gives. The fixture's
// own root is empty afterwards, so a test must call Build before using it again.
std::string HudTest::FatalBuildText() {
    root.reset();
    HudRoot* built = nullptr;
    const std::string text = FatalTextOf([&] { built = new HudRoot(*player); });
    // A root stopped half-way is left: its elements may name the stopped parts.
    (void)built;
    return text;
}

} // namespace hudtest
