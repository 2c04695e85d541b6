#pragma once
// The sky of a cell: a cube of six textures drawn around the eye behind
// everything else, so it never moves relative to the viewer. The scene keeps
// one per sky name; the textures stay in the engine's texture table.
#include <cstdint>

#include "engine/GRenderable.h"

class GTexture;

class GSkyBox : public GRenderable {
public:
    // Faces in drawing order.
    enum Face { kLeft, kRight, kDown, kUp, kFront, kBack, kFaceCount };
    // Half the cube's side.
    static constexpr float kExtent = 1024.0f;

    // Finds or creates the six face textures ("<name>_lf" ... "<name>_bk") and
    // loads each keeping its full-size level only.
    explicit GSkyBox(const char* name);
    ~GSkyBox() override;

    const char* TypeName() const override { return "skybox"; }
    // The six faces centred on the context's eye, through its sky polygon.
    void Render(GRenderContext* context, GRenderable** renderables, int32_t count) override;
    void ComputeBounds() override {}
    void ClearDynamicLights() override {}

    // The texture name of a face: the sky name and the face's suffix, or false
    // when that does not fit a resource name.
    static bool FaceTextureName(const char* skyName, int face, char* out, int size);

    GTexture* textures[kFaceCount] = {};
};
