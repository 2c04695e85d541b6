/*
 * Derives the eye, the viewing axes and a pair of opposite transforms from an orbit around a
 * target. The setters store orbit or projection values and end in UpdateView, which computes all
 * derived fields anew from them. It also reads the engine's viewport size, so a new size takes
 * effect only at the next rebuild.
 */
#include "engine/GCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"

namespace {

// Below this the up vector of a view looking straight up or down is noise.
constexpr float kDegenerateUp = 1e-6f;

// Height over width of the engine's viewport; 1 while it has no area.
float ViewportAspect() {
    const GEngine* engine = gEngineGlobals->game;
    if (!engine || engine->viewportWidth <= 0 || engine->viewportHeight <= 0) return 1.0f;
    return static_cast<float>(engine->viewportHeight) / static_cast<float>(engine->viewportWidth);
}

void NormalizeUnlessZero(GVector& v) {
    if (v.Length() != 0.0f) v.Normalize();
}

} // namespace

GCamera::GCamera() {
    view.SetUnset();
    inverseView.SetUnset();
}

// Only whole turns are taken off, and only beyond one full turn: 7.0 becomes about 0.717, while
// 6.0 stays.
float GCamera::WrapAngle(float angle) {
    while (angle < -kTwoPi)
        angle += kTwoPi;
    while (angle > kTwoPi)
        angle -= kTwoPi;
    return angle;
}

void GCamera::SetTarget(const GVector& point, bool rebuild) {
    target = point;
    if (rebuild) UpdateView();
}

void GCamera::SetYaw(float angle, bool rebuild) {
    yaw = WrapAngle(angle);
    if (rebuild) UpdateView();
}

void GCamera::SetPitch(float angle, bool rebuild) {
    pitch = WrapAngle(angle);
    if (rebuild) UpdateView();
}

void GCamera::SetRoll(float angle, bool rebuild) {
    roll = WrapAngle(angle);
    if (rebuild) UpdateView();
}

void GCamera::SetZoom(float zoom) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(zoom > 0.0f)) return; // no field of view belongs to it
    const float value = 60.0f / zoom * (kPi / 180.0f);
    // Zoom 2 gives 30 degrees, about 0.524. An unchanged value returns without a rebuild, so a
    // rebuild put off by an earlier setter stays pending.
    if (value == fov) return;
    fov = value;
    UpdateView();
}

void GCamera::SetEye(const GVector& point) {
    GVector d;
    target.Subtract(point, d);
    distance = d.Length();
    GVector flat{d.x, 0.0f, d.z};
    NormalizeUnlessZero(flat);
    yaw = flat.YawAngle();
    NormalizeUnlessZero(d);
    // The clamp keeps rounding from pushing acos out of its domain. A level view (d.y = 0) gives
    // pitch 0, an eye straight above the target (d.y = -1) gives pi / 2.
    pitch = std::acos(std::clamp(d.y, -1.0f, 1.0f)) - kPi / 2;
    UpdateView();
}

void GCamera::SetProjection(float nearPlane, float farPlane, float fieldOfView) {
    nearDist = nearPlane;
    farDist = farPlane;
    fov = fieldOfView;
    UpdateView();
}

void GCamera::GetProjection(float* outNear, float* outFar, float* outFieldOfView) const {
    if (outNear) *outNear = nearDist;
    if (outFar) *outFar = farDist;
    if (outFieldOfView) *outFieldOfView = fov;
}

void GCamera::UpdateView() {
    GTransform orbit = kIdentityTransform;
    orbit.Translate(0.0f, 0.0f, -distance);
    orbit.RotateX(pitch);
    orbit.RotateY(yaw);
    orbit.Translate(target.x, target.y, target.z);
    orbit.GetTranslation(eye);

    target.Subtract(eye, forward);
    NormalizeUnlessZero(forward);
    const float fx = forward.x, fy = forward.y, fz = forward.z;
    // This is the world's up axis minus its part along forward. Looking 45 degrees down, forward
    // (0, -0.707, 0.707) gives (0, 0.5, 0.5), which still needs normalizing.
    up.Set(-fy * fx, 1.0f - fy * fy, -fy * fz);
    if (up.Length() < kDegenerateUp) {
        // Straight up or down: the limit of the up vector as the pitch nears
        // the vertical, so the top of the picture keeps facing the heading.
        up.Set(std::sin(pitch) * std::sin(yaw), std::cos(pitch), std::sin(pitch) * std::cos(yaw));
    }
    NormalizeUnlessZero(up);
    GVector::Cross(right, up, forward);

    view = {{{right.x, up.x, forward.x},
             {right.y, up.y, forward.y},
             {right.z, up.z, forward.z},
             {-eye.Dot(right), -eye.Dot(up), -eye.Dot(forward)}}};
    if (roll != 0.0f) view.RotateZ(roll);
    const float aspect = ViewportAspect();
    const float t = std::tan(fov / 2);
    // With a 640 by 480 viewport and 60 degrees, x is scaled by 0.75 and z by about 0.577, which
    // brings the edges of the picture to |x| = z and |y| = z.
    view.Scale(aspect, 1.0f, t);

    // The inverse undoes the steps of the view in reverse order: scale, roll, translation, axes. A
    // step added to the view needs its counterpart here.
    inverseView = kIdentityTransform;
    inverseView.m[0][0] = 1.0f / aspect;
    inverseView.m[2][2] = 1.0f / t;
    if (roll != 0.0f) inverseView.RotateZ(-roll);
    inverseView.Translate(eye.Dot(right), eye.Dot(up), eye.Dot(forward));
    const GTransform basis = {
        {{right.x, right.y, right.z}, {up.x, up.y, up.z}, {forward.x, forward.y, forward.z}, {0.0f, 0.0f, 0.0f}}};
    inverseView.Multiply(basis);
}
