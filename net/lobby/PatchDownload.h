#pragma once
// Where a downloaded patch goes, and which key signs it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "online/services/PatchAddress.h"

namespace lobby {

inline constexpr uint32_t kPatchChunkBytes = 10000;
inline constexpr const char* kPatchFolder = "downloads";
inline constexpr const char* kPatchPartSuffix = ".part";
inline constexpr const char* kDefaultPatchKey = "patchkey.pub";

// "<game folder>/downloads/<name>", and the part file beside it while it comes.
std::string PatchFilePath(std::string_view name);
std::string PatchPartPath(std::string_view name);
// The name the game is told: "downloads/<name>".
std::string PatchShownName(std::string_view name);

// The publisher's public key: the setting "PatchKey" of the application's INI section
// (a game path), else "patchkey.pub" in the game's data folder.
std::string PatchKeyPath();

} // namespace lobby
