/*
 * Keeps a bone's local matrix in step with its rotation; after changing the translation directly,
 * UpdateLocalMatrix must be called.
 */
#include "engine/anim/GBone.h"

GBone::GBone() {
    modelMatrix.SetUnset();
    localMatrix.SetUnset();
}

void GBone::SetRotation(const GQuat& q) {
    rotation = q;
    UpdateLocalMatrix();
}

void GBone::UpdateLocalMatrix() {
    QuatToTransform(rotation, localMatrix);
    localMatrix.m[3][0] = translation.x;
    localMatrix.m[3][1] = translation.y;
    localMatrix.m[3][2] = translation.z;
}
