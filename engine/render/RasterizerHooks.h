#pragma once
// What the render layer gives the display set-up and the texture surfaces:
// the rasteriser of a renderer kind, the multitexture shaders and the texture
// interfaces of the device. Programs that draw 3-D get them installed at start.
class GRasterizer;

void InstallRasterizerHooks();

// The software rasteriser's maker; InstallRasterizerHooks sets the engine's own, tests may replace it.
using SoftRasterizerMaker = GRasterizer* (*)();
void SetSoftRasterizerMaker(SoftRasterizerMaker maker);
