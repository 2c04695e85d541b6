#pragma once
// A 640x480 game on the reference device for the render variables, with a
// context that looks down +z from the origin.
#include <gtest/gtest.h>

#include "engine/render/tests/RenderFixture.h"

class VarRenderTest : public RenderTest {
protected:
    // A context of the current rasteriser: the view transform, eye at the origin, six frustum planes.
    GRenderContext& Context(const GTransform& transform = kIdentityTransform, const GVector& eye = {0, 0, 0}) {
        view = transform;
        GRasterizer* r = CurrentRasterizer();
        GRenderContext* context = r->NextContext();
        ++r->contextCount;
        EXPECT_EQ(context->Init(nullptr, eye, &view, 0, 6, 1, nullptr, nullptr), 1);
        return *context;
    }

    GTransform view = kIdentityTransform;
};
