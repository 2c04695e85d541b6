#pragma once
// The two recipes for a texture and its lightmap in one pass. A: stage 0
// texture x vertex colour, stage 1 x lightmap. B: stage 0 the texture alone,
// stage 1 x lightmap, stage 2 x vertex colour (the colour after the lightmap).
#include "engine/display/GMultitextureShader.h"

class GMultitextureShaderA : public GMultitextureShader {
public:
    bool Test(plat::Direct3DDevice* device) override;
    void Enable(plat::Direct3DDevice* device) override;
    void Disable(plat::Direct3DDevice* device) override;
    const char* ChosenNote() const override { return "Using multitexture shader A"; }
};

class GMultitextureShaderB : public GMultitextureShader {
public:
    bool Test(plat::Direct3DDevice* device) override;
    void Enable(plat::Direct3DDevice* device) override;
    void Disable(plat::Direct3DDevice* device) override;
    const char* ChosenNote() const override { return "Using multitexture shader B"; }
};

// Shader A for index 0, B for 1, null beyond: the order the device set-up tries them in.
GMultitextureShader* MakeMultitextureShader(int index);
