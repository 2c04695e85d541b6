/*
 * Holds solids and lights in owning arrays, answers null for an index out of range, and empties
 * both in one fixed order, on destruction too.
 */
#include "engine/world/BasicWorldScene.h"

#include "engine/world/GWSolid.h"

BasicWorldScene::BasicWorldScene() : pool_(std::make_unique<GDynamicLightPool>()) {
    solids_.SetOwnsElements(true);
    lights_.SetOwnsElements(true);
}

BasicWorldScene::~BasicWorldScene() {
    Clear();
}

GSolid* BasicWorldScene::SolidAt(int32_t index) const {
    return index >= 0 && index < solids_.Count() ? solids_.At(index) : nullptr;
}

GWorldLight* BasicWorldScene::LightAt(int32_t index) const {
    return index >= 0 && index < lights_.Count() ? lights_.At(index) : nullptr;
}

void BasicWorldScene::AddSolid(GSolid* solid) {
    // Tested before the Add, while a count of 0 still marks the first solid; if that one is not a
    // GWSolid, world_ stays null.
    if (solids_.Count() == 0) world_ = dynamic_cast<GWSolid*>(solid);
    solids_.Add(solid);
}

void BasicWorldScene::Clear() {
    lights_.Clear(true);
    solids_.Clear(true);
    world_ = nullptr;
    lightmapStream_.reset();
    pool_->Reset();
}
