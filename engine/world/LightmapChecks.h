#pragma once
// The checks of a scene's lightmap section once it has been read: every
// face's rectangle inside a page of its cell and its texels inside the cell's
// data, and every light link's intensity map inside that data too.
#include <cstddef>

class GSolid;
class GWSolid;
class GWorldScene;

// 1 when the faces of the solid fit the world's cells; otherwise 0 with the reason in the solid's load problem.
int CheckFacePlacements(GSolid& solid, const GWSolid& world);
// 1 when every link of every light of the scene fits; otherwise 0 and the reason in problem.
int CheckLightLinks(GWorldScene& scene, char* problem, size_t problemSize);
