#pragma once
// What the Direct3D device set-up needs of the render layer above it. The
// render layer installs these; unset, no shader is tried and the rasteriser
// is left to its owner.
class GMultitextureShader;

struct Device3DHooks {
    // A new shader of the index in the order they are tried (0 first); null past the last.
    GMultitextureShader* (*makeShader)(int index) = nullptr;
    // Deletes the current rasteriser of the engine globals; called as the engine goes.
    void (*deleteRasterizer)() = nullptr;
};

Device3DHooks& GetDevice3DHooks();
