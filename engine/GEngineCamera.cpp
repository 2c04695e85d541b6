// GEngine's forwarding to its camera, which the game's views and the tools steer.
#include "engine/GCamera.h"
#include "engine/GEngine.h"

// Like the other setters here, this passes its arguments on unchanged and does nothing while the
// engine has no camera.
void GEngine::SetCameraYaw(float angle, bool rebuild) {
    if (camera) camera->SetYaw(angle, rebuild);
}

void GEngine::SetCameraPitch(float angle, bool rebuild) {
    if (camera) camera->SetPitch(angle, rebuild);
}

void GEngine::SetCameraRoll(float angle, bool rebuild) {
    if (camera) camera->SetRoll(angle, rebuild);
}

void GEngine::SetCameraTarget(const GVector& point, bool rebuild) {
    if (camera) camera->SetTarget(point, rebuild);
}

void GEngine::SetCameraEye(const GVector& point) {
    if (camera) camera->SetEye(point);
}

void GEngine::SetCameraZoom(float zoom) {
    if (camera) camera->SetZoom(zoom);
}

// Points into the camera object, so the caller sees later changes of the eye and must not keep the
// pointer beyond the camera's life.
const GVector* GEngine::GetCameraEye() const {
    return camera ? &camera->eye : nullptr;
}

const GVector* GEngine::GetCameraTarget() const {
    return camera ? &camera->target : nullptr;
}
