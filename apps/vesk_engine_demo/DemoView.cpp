/*
 * Loads the demo scene, swings its doors open and keeps a level camera at the eye point and
 * heading stored here. Loading a scene makes the engine report its entities to NoteEntity, so the
 * door list fills while Open is still running, and Open turns the doors afterwards. The placed
 * objects are borrowed pointers, handed to the engine again on every Draw. Turn and Walk change
 * only the stored eye and heading, then PlaceCamera passes both on.
 */
#include "DemoView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GKeyValue.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr float kLookAhead = 64.0f;
constexpr uint32_t kClearColour = 0xFF000000;

// "x y z" with three numbers; false (and v untouched) otherwise.
bool ParsePoint(const char* text, GVector& v) {
    float x = 0, y = 0, z = 0;
    char tail = 0;
    // The extra %c catches trailing text: "1 2 3 x" converts four items and is refused, while "1 2
    // 3 " still converts three, as the blank before %c skips white space.
    if (!text || std::sscanf(text, "%f %f %f %c", &x, &y, &z, &tail) != 3) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    v = {x, y, z};
    return true;
}

} // namespace

void DemoView::NoteEntity(PtrArray* pairs, int tagPlusOne) {
    if (!pairs || tagPlusOne <= 0) return;
    const GKeyValue* classname = GKeyValue::Find(*pairs, "classname");
    if (!classname || std::strcmp(classname->Value(), "door") != 0) return;
    Door door{tagPlusOne, {0, 0, 0}, 90.0f * kDegrees};
    const GKeyValue* origin = GKeyValue::Find(*pairs, "Origin");
    if (!origin || !ParsePoint(origin->Value(), door.hinge)) return; // no hinge: the door stays as it is
    if (const GKeyValue* most = GKeyValue::Find(*pairs, "MaxAngle")) {
        const float degrees = std::strtof(most->Value(), nullptr);
        // "120" gives about 2.09 radians; "0", "270" or text that is no number keeps the 90
        // degrees set above.
        if (std::isfinite(degrees) && degrees > 0 && degrees <= 180) door.angle = degrees * kDegrees;
    }
    doors_.push_back(door);
}

bool DemoView::Open(GEngine& engine) {
    const std::string file = std::string(kSceneName) + ".scn";
    char found[300];
    FileManagerList* files = gEngineGlobals->fileManager;
    if (!files || !files->Find(file.c_str(), found, sizeof found)) return false;
    // Must come before the load, which refills the list through NoteEntity.
    doors_.clear();
    scene_ = engine.FindOrCreateScene(kSceneName, 1, 0);
    GWSolid* world = engine.GetSceneWorld(scene_);
    lit_ = world && world->lightmapsLoaded;
    if (lit_) {
        engine.SetLightingMode(4);
        engine.rebuildLighting = 1;
    }
    // The doors swing about their hinges so the view reaches the next room.
    placed_.clear();
    for (const Door& door : doors_) {
        auto* solid = dynamic_cast<GDSolid*>(engine.GetSceneSolid(scene_, door.tagPlusOne));
        if (!solid) continue;
        GTransform open = kIdentityTransform;
        // Hinge to the origin, turn, and back again, so that the hinge line itself stays in place.
        open.Translate(-door.hinge.x, -door.hinge.y, -door.hinge.z);
        open.RotateY(door.angle);
        open.Translate(door.hinge.x, door.hinge.y, door.hinge.z);
        solid->SetTransform(open);
        placed_.push_back(solid);
    }
    missingFigureFile_.clear();
    // A missing figure file doesn't fail Open; the building is shown without the figure.
    if (figure_.Open(engine, scene_, missingFigureFile_)) placed_.push_back(figure_.Renderable());
    eye_ = kStartEye;
    yaw_ = kStartYaw;
    PlaceCamera(engine);
    return true;
}

void DemoView::Advance(uint32_t timeMs) {
    figure_.Advance(timeMs);
}

void DemoView::Draw(GEngine& engine) {
    engine.ClearViewport(kClearColour, 1, 1);
    if (!scene_) return;
    engine.RenderScene(scene_, placed_.data(), static_cast<int32_t>(placed_.size()), nullptr, 0);
}

void DemoView::Turn(GEngine& engine, float radians) {
    // Wrapped to within half a turn either way: 3.10 + 0.08 becomes about -3.10.
    yaw_ = std::remainder(yaw_ + radians, 2 * 3.14159265358979f);
    PlaceCamera(engine);
}

void DemoView::Walk(GEngine& engine, float distance) {
    // Height never changes; at heading 0 the whole step goes along +z.
    eye_.x += distance * std::sin(yaw_);
    eye_.z += distance * std::cos(yaw_);
    PlaceCamera(engine);
}

void DemoView::PlaceCamera(GEngine& engine) {
    // The engine's camera orbits its target, so the target goes ahead of the eye.
    const GVector target{eye_.x + kLookAhead * std::sin(yaw_), eye_.y, eye_.z + kLookAhead * std::cos(yaw_)};
    engine.SetCameraTarget(target, false);
    engine.SetCameraEye(eye_);
}
