#include "DemoFigure.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"

namespace {

constexpr float kFullTurn = 2 * 3.14159265358979f;

float HeadingTowards(const GVector& from, const GVector& to) {
    return std::atan2(to.x - from.x, to.z - from.z);
}

bool IsAmongFiles(const char* name) {
    char found[300];
    FileManagerList* files = gEngineGlobals->fileManager;
    return files && files->Find(name, found, sizeof found);
}

} // namespace

DemoFigure::~DemoFigure() {
    Close();
}

bool DemoFigure::Open(GEngine& engine, ResourceHandle scene, std::string& missing) {
    Close();
    // Checked first: the engine takes a missing file for a fatal error.
    for (const std::string& file : {std::string(kMeshName) + ".gsm", std::string(kWalkName) + ".gsa"}) {
        if (!IsAmongFiles(file.c_str())) {
            missing = file;
            return false;
        }
    }
    const ResourceHandle data = engine.FindOrCreateSkinRes(kMeshName, true);
    const ResourceHandle skeleton = engine.FindOrCreateSkeleton(kMeshName, data);
    GSkin* skin = engine.GetSkin(engine.FindOrCreateSkin(kMeshName, scene, data, skeleton));
    controller_.reset(GAnimController::Create(skeleton));
    walk_ = engine.FindOrCreateSkelAnim(kWalkName, true);
    if (!skin || !controller_ || !engine.GetSkelAnim(walk_)) {
        controller_.reset();
        missing = kMeshName;
        return false;
    }
    skin->Lock();
    skin_ = skin;
    position_ = kPath[0];
    next_ = 1;
    heading_ = HeadingTowards(kPath[0], kPath[1]);
    advanced_ = false;
    Place();
    skin_->Deform(true);
    return true;
}

void DemoFigure::Close() {
    // The controller first: it holds the skeleton the skin is posed by.
    controller_.reset();
    if (skin_) skin_->Unlock();
    skin_ = nullptr;
}

GRenderable* DemoFigure::Renderable() const {
    return skin_;
}

void DemoFigure::Advance(uint32_t timeMs) {
    if (!skin_) return;
    // The clock wraps; a difference of unsigned times stays right across it.
    const uint32_t stepMs = advanced_ ? std::min(timeMs - lastTimeMs_, kLongestStepMs) : 0;
    lastTimeMs_ = timeMs;
    advanced_ = true;
    // Two walks queued, so that the next starts exactly where the last ends.
    while (controller_->PlayerCount() < 2)
        controller_->Play(walk_, 0, -1, 0, nullptr);
    GVector motion{0, 0, 0};
    controller_->Update(timeMs, motion, 1.0f);
    Steer(static_cast<float>(stepMs) * 0.001f);
    // The clip walks along its own +z; the figure walks along its heading.
    const float c = std::cos(heading_), s = std::sin(heading_);
    position_.x += motion.x * c + motion.z * s;
    position_.z += motion.z * c - motion.x * s;
    const GVector& corner = kPath[next_];
    if (std::hypot(corner.x - position_.x, corner.z - position_.z) < kArriveDistance) next_ = (next_ + 1) % kCorners;
    Place();
    // Brought up to the pose now, so that the world finds it in the right cell.
    skin_->Deform(false);
}

void DemoFigure::Steer(float seconds) {
    const float wanted = HeadingTowards(position_, kPath[next_]);
    const float turn = std::remainder(wanted - heading_, kFullTurn);
    const float most = kTurnRate * seconds;
    heading_ = std::remainder(heading_ + std::clamp(turn, -most, most), kFullTurn);
}

void DemoFigure::Place() {
    GSkeleton& bones = *skin_->skeleton;
    GTransform placement = kIdentityTransform;
    placement.RotateY(heading_);
    placement.m[3][0] = position_.x;
    placement.m[3][1] = position_.y;
    placement.m[3][2] = position_.z;
    bones.placement = placement;
    bones.dirty = 1;
}
