#pragma once
// The engine's one camera. It orbits a target point at a distance, turned by
// yaw, pitch and roll, and derives the eye, the viewing basis and a view
// transform into a scaled camera space where the visible region is the square
// pyramid |x| <= z, |y| <= z, with its exact inverse. The near and far
// distances and the vertical field of view live here too.
#include "engine/Memory.h"
#include "engine/math/GTransform.h"
#include "engine/math/GVector.h"

class GCamera : public TrackedObject {
public:
    GCamera();
    virtual ~GCamera() = default;

    // Each setter with a rebuild flag leaves the rebuild to a later call when
    // the flag is clear, so several values can change for one rebuild.
    void SetTarget(const GVector& point, bool rebuild);
    // Angles are wrapped into [-2 pi, 2 pi] and not reduced further.
    void SetYaw(float angle, bool rebuild);
    void SetPitch(float angle, bool rebuild);
    void SetRoll(float angle, bool rebuild);
    // The field of view becomes 60 / zoom degrees; rebuilds only when it changes.
    void SetZoom(float zoom);
    // Distance, yaw and pitch that put the eye at the point looking at the target; roll is kept.
    void SetEye(const GVector& point);
    void SetProjection(float nearPlane, float farPlane, float fieldOfView);
    // Any out pointer may be null.
    void GetProjection(float* outNear, float* outFar, float* outFieldOfView) const;
    // Eye, basis, view and inverse view from the orbit and the engine's viewport.
    void UpdateView();

    // The wrapping of the angle setters.
    static float WrapAngle(float angle);

    GVector target{0, 0, 0};
    float yaw = 0;
    float pitch = 0; // positive: the eye above the target, looking down
    float roll = 0;
    float distance = 10.0f;
    GVector eye{0, 0, 0};
    GTransform view;        // world to scaled camera space; unset until the first rebuild
    GTransform inverseView; // scaled camera space to world
    float fov = kPi / 3;    // vertical, radians
    float nearDist = 6.0f;
    float farDist = 2000.0f;
    GVector forward{0, 0, 0};
    GVector up{0, 0, 0};
    GVector right{0, 0, 0};
};
