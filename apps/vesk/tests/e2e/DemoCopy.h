#pragma once
// A copy of the demo building for the end-to-end runs: its source edited block by
// block, compiled and lit beside the build's textures, and put in a game folder as
// a mod that replaces the demo scene.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace democopy {

// The whole file; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);

// How often `what` occurs in `text`, overlaps included.
size_t Count(const std::string& text, const std::string& what);

// The big-endian 32-bit word at `at` (a PNG header's width at 16, height at 20); 0 past the end.
uint32_t Big32(const std::string& bytes, size_t at);

// The demo's building source, block by block (blocks end at a blank line): a block
// for which `keep` says no is left out; `edit` may change the others.
std::string EditedDemo(const std::function<bool(const std::string& block)>& keep,
                       const std::function<void(std::string& block)>& edit = {});

// Compiles and lights `source` in folder/scene and installs the scene as
// folder/Mods/<mod>/demo.scn. False, with the tools' output in `error`, on failure.
bool MakeDemoMod(const std::filesystem::path& folder, const std::string& mod, const std::string& source,
                 std::string& error);

} // namespace democopy
