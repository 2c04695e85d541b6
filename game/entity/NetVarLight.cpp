/*
 * Holds one light for an entity, made by the first Set or borrowed from the current scene by
 * AttachSceneLight. Once a light is held, neither way in replaces it. While none is held, the
 * other setters do nothing and the getters give zeros.
 */
#include "game/entity/NetVarLight.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/scene/GLight.h"
#include "engine/scene/GScene.h"
#include "game/entity/VarServices.h"
#include "game/entity/VarText.h"

NetVarLight::~NetVarLight() {
    // Only the light made here is ours: a scene's own may already be gone with its scene.
    if (owned_) delete light_;
}

int NetVarLight::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%s", "");
}

void NetVarLight::Set(const GVector& origin, const GVector& colour, float range, const GVector& direction) {
    const float rgb[3] = {colour.x, colour.y, colour.z};
    if (!light_) {
        GEngine* engine = gEngineGlobals->game;
        if (!engine) return;
        light_ = engine->AddSceneLight(TheVarServices().CurrentScene(), origin, rgb, range, &direction);
        if (!light_) return;
        // Ownership follows the flag on the light that came back: one without kDynamic is left
        // alone by the destructor and by the update below.
        owned_ = (light_->flags & GLight::kDynamic) != 0;
    }
    if (light_->flags & GLight::kDynamic) light_->Set(origin, rgb, range, &direction);
}

void NetVarLight::AttachSceneLight(int32_t number) {
    if (light_) return;
    GEngine* engine = gEngineGlobals->game;
    GScene* scene = engine ? engine->GetScene(TheVarServices().CurrentScene()) : nullptr;
    // Numbers start at 1 and the scene's lights at 0, so 1 takes Light(0), while 0 and
    // LightCount() + 1 are ignored. owned_ stays false on this path.
    if (scene && number >= 1 && number <= scene->LightCount()) AttachLight(scene->Light(number - 1));
}

void NetVarLight::SetOrigin(const GVector& position) {
    if (light_) light_->SetOrigin(position);
}

void NetVarLight::AimAt(const GVector& point) {
    if (light_) light_->AimAt(point);
}

void NetVarLight::SetEnabled(int on) {
    if (light_) light_->SetEnabled(on);
}

void NetVarLight::SetFlagBit2() {
    if (light_) light_->flags |= 4;
}

void NetVarLight::GetOrigin(GVector& out) const {
    out = light_ ? light_->origin : GVector{0, 0, 0};
}

void NetVarLight::GetColor(GVector& out) const {
    out = light_ ? GVector{light_->colour[0], light_->colour[1], light_->colour[2]} : GVector{0, 0, 0};
}

void NetVarLight::GetSpotVector(GVector& out) const {
    // IsSpot is false without a light too, so light_ is read here only when set.
    out = IsSpot() ? light_->aim : GVector{0, 0, 0};
}

float NetVarLight::GetFalloff() const {
    return IsSpot() ? light_->falloff : 0.0f;
}

bool NetVarLight::IsSpot() const {
    return light_ && light_->type == GLight::kSpot;
}
