#pragma once
// The content tool's work: a compiled scene loaded through the engine, its
// lightmaps built from its own lights and the lit scene written back over the
// file, as the engine's lightmap command does inside the game.
#include <string>

namespace lmbuild {

enum class LightResult { Lit, AlreadyLit, Failed };

// path: a .scn file; its folder must also hold the textures the scene names,
// and becomes the current directory (where the scene keeps its scratch copy).
// Needs the engine globals set up and no game object yet; leaves none.
// quality 1 the normal build, 0 the fast one. message: what happened, for the user.
LightResult LightSceneFile(const std::string& path, int quality, std::string& message);

} // namespace lmbuild
