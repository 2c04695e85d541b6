#pragma once
// Writes a scene's file again with the light links and lightmaps the scene
// now holds in place of its lightmap section: the lightmap builder's last
// step. Header, solids and entities are copied unchanged.
class GWorldScene;

// fileName is the scene's file ("mission1.scn"), found through the engine's
// file manager list. A scene found inside an archive is written to the game
// folder under its name (with a warning). Every cell's data is read into
// memory first, so the scene's lightmap stream must still be open; the scene
// opens its stream over the new file afterwards. From then on cell lightmaps
// are never released (the engine's lightmap budget is raised), since the file
// no longer matches the pages in memory. 1 when the new file was written whole.
int RewriteSceneLightmaps(GWorldScene& scene, const char* fileName);
